// The per-user private folder for the music player's temporary songs.
#pragma once

#include <string>

// "zoronline-<uid>" under the user's runtime folder (when it is private to the user), else
// under TMPDIR or /tmp; made with mode 0700. An existing one is used only when it is a real
// folder owned by the user, and is closed to others. Empty when no such folder can be had.
std::string PrivateTempFolder();
