// The mouse as the UI manager receives it from the input manager: moved onto a point of a
// control, then a button pressed and released there. Hidden, disabled and covered controls
// take the click as they would from a player: not at all.
#pragma once

#include <gtest/gtest.h>

#include <string>

class CZorUIMgr;
namespace Ctl2D {
class CCtlBase;
class CCtlReportList;
}

namespace test {

// x and y in the control's own coordinates.
void ClickAt(CZorUIMgr& ui, Ctl2D::CCtlBase& control, float x, float y, bool right = false);
// In the middle of the control.
void ClickMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool right = false);
// The left button pressed in the middle of the control (the mouse moved there first), or
// released there: for controls that act on the press and on the release, frames apart.
void PressMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control);
void ReleaseMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control);
// A left click on a row of a report list, near its left edge (the row on the list's
// current page).
void PressRow(CZorUIMgr& ui, Ctl2D::CCtlReportList& list, int row);
// The mouse moved onto the middle of the control, or off it to the point just below and
// right of its corner.
void Hover(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool leave = false);
// The wheel turned by notches (positive away from the player), as the input manager
// reports it: every control that listens to the wheel hears it.
void Wheel(CZorUIMgr& ui, int notches);
// What keeps a player's mouse from the control (hidden, disabled, the interface taking no
// input, a box over it); empty when nothing known does.
std::string WhyUnreachable(CZorUIMgr& ui, Ctl2D::CCtlBase& control);
// The control exists and nothing known keeps the mouse from it.
bool Reachable(CZorUIMgr& ui, const std::string& name);
// The mouse on the middle of the control of that name until its list fires: 2 a left
// click, 3 a double click (two clicks, the first firing as a click), 4 a right click.
// Fails naming the control and what kept the mouse from it (missing, hidden, disabled, a
// box or another control over it).
::testing::AssertionResult Press(CZorUIMgr& ui, const std::string& name, int list);
// Press(ui, name, 2).
::testing::AssertionResult Click(CZorUIMgr& ui, const std::string& name);
// The name of the open box's button for that answer (0 close, 1 OK, 2 cancel, 3 yes, 4 no:
// the box's results).
const char* BoxButton(const CZorUIMgr& ui, int result);
// A click on the open box's button for that answer, once the box has opened; its closing
// effect is not waited for.
::testing::AssertionResult AnswerBox(CZorUIMgr& ui, int result);
// The answer of the open box's one button: Close on a one-button or item box, else OK.
int OneButtonResult(const CZorUIMgr& ui);

} // namespace test
