// The mouse cursor shown over the game window.
#pragma once

namespace plat {

struct CursorObj;
using HCURSOR = CursorObj*;

// The standard arrow; null while no window shows (nothing to draw a cursor on).
HCURSOR LoadArrowCursor();
// Null leaves the cursor as it is.
void SetCursor(HCURSOR cursor);
void DestroyCursor(HCURSOR cursor);
// The cursor last shown through SetCursor; null when none is (or it was destroyed).
HCURSOR GetShownCursor();

} // namespace plat
