// The process entry of the game client: registry values, the exit page, the instance
// lock, the crash record, the configuration, the command line, then the system root.
#pragma once

// commandLine: up to four blank-separated tokens: host, port, movie flag, area number.
// Fewer than three end the program at once. Returns 1 after an error was shown (the log
// is kept), 0 otherwise; the program's exit status.
int WinMain(void* instance, void* prevInstance, const char* commandLine, int showMode);

class CClientConfig;

// Splits the command line at blanks and stores at most four tokens in the configuration.
// Returns the number of tokens taken.
int ParseCommandLine(const char* commandLine, CClientConfig& config);

// Shows a fatal error: no owner, caption "Exception", error icon.
void ShowErrorBox(const char* text);
