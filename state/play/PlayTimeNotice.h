// The play-time notices of the result dialogs, for the local player's own row: after
// three hours once per run of the program, from five hours at every result.
#pragma once

#include <cstdint>

namespace play {

// name is the row's player; a warning flag other than 0 (the server's) suppresses both.
void ShowPlayTimeNotice(const char* name, uint8_t warningFlag, int32_t minutes);

} // namespace play
