// The OpenGL implementation the device draws with, named for the run-time log.
#pragma once

#include <string>

namespace gfx {

// The version and renderer strings of a context made as the device makes its own, on a
// hidden window of a moment, once a process. False (error says why) on the null window backend,
// with the null device forced, or when no context can be made.
bool QueryDriverStrings(std::string& version, std::string& renderer, std::string* error);

} // namespace gfx
