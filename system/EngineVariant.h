// The companion builds the engine into itself with a few differences from the game's (no
// run-time log, a font whose metrics cannot be read gets a zero cell): one switch for
// the process, set by the companion before its engine starts.
#pragma once

namespace zor {

void SetCompanionEngine(bool on);
bool IsCompanionEngine();

} // namespace zor
