// The companion program: its command line, start-up and message loop.
//   Zazevav [HOST [PORT]]   in the installation's folder
// Without a host the settings companion_host and companion_port name the server; a host
// alone takes port 15010.
#pragma once

#include <string>

struct CompanionCommandLine {
    std::string host;
    int port = 0;
};

// False with a reason for a port outside 1-65535, a host over 259 bytes or more arguments.
bool ParseCompanionCommandLine(int argc, const char* const* argv, CompanionCommandLine& out,
                               std::string& error);

// The whole program: 0 after an orderly end, 1 when the data cannot be opened, 2 for a
// bad command line.
int RunZazevav(int argc, const char* const* argv);
