// The mouse as the UI manager receives it from the input manager: moved onto a point of a
// control, then a button pressed and released there. Hidden, disabled and covered controls
// take the click as they would from a player: not at all.
#pragma once

class CZorUIMgr;
namespace Ctl2D {
class CCtlBase;
}

namespace test {

// x and y in the control's own coordinates.
void ClickAt(CZorUIMgr& ui, Ctl2D::CCtlBase& control, float x, float y, bool right = false);
// In the middle of the control.
void ClickMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool right = false);

} // namespace test
