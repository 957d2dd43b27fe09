/*
 * Turns a test's wish, such as a click on a named control, into the input records the UI manager
 * processes, each carrying a screen point with x in the low and y in the high 16 bits. Press does
 * the most: it finds the control, works out beforehand what might block it, plants a probe in the
 * control's delegate list, sends the records and reports whether the probe fired. Click and
 * AnswerBox go through it and so fail with the same reasons.
 */
#include "tests/support/Mouse.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "system/InputEvent.h"
#include "system/StateMgr.h"

namespace test {
namespace {

// Rides at the end of a control's click list and notes that the list fired. The list owns
// it: when the list goes with its control, the probe's end says so and nobody removes it.
class ClickProbe : public IDelegate {
public:
    // Held jointly by the probe and the test, so it can still be read after the probe has died
    // with its control.
    struct Seen {
        bool fired = false;
        bool gone = false;
    };
    explicit ClickProbe(std::shared_ptr<Seen> seen) : m_seen(std::move(seen)) {}
    ~ClickProbe() override { m_seen->gone = true; }
    void Invoke(uintptr_t, uintptr_t, uintptr_t) override { m_seen->fired = true; }
    // The shared record's address serves as the identity: a second probe built on the same record
    // matches the first one when Press removes it.
    const void* GetObject() const override { return m_seen.get(); }
    DelegateMethod GetMethod() const override {
        DelegateMethod key;
        key.type = &typeid(ClickProbe);
        return key;
    }

private:
    std::shared_ptr<Seen> m_seen;
};

// Climbs the parent chain to its root; a control belongs to the screen that is its topmost
// ancestor.
bool OnScreen(const CZorUIMgr& ui, const Ctl2D::CCtlBase& control, uint32_t screen) {
    const Ctl2D::CCtlBase* top = &control;
    while (top->GetParent() != nullptr) {
        top = top->GetParent();
    }
    return top == ui.GetScreen(screen);
}

} // namespace

// The local point is turned into screen coordinates and packed: (100, 50) becomes 50 * 65536 + 100
// = 3276900. It has to land on non-negative coordinates below 65536, since a larger x would spill
// into y.
void ClickAt(CZorUIMgr& ui, Ctl2D::CCtlBase& control, float x, float y, bool right) {
    control.LocalToScreen(&x, &y);
    const uint32_t at = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    const uint32_t down = right ? INPUT_RBUTTON_DOWN : INPUT_LBUTTON_DOWN;
    const uint32_t up = right ? INPUT_RBUTTON_UP : INPUT_LBUTTON_UP;
    // The move comes first so that the manager has the pointer over the control before the button
    // goes down.
    for (uint32_t type : {uint32_t{INPUT_MOUSE_MOVE}, down, up}) {
        ui.ProcessInput(InputEvent{type, 0, at});
    }
}

void ClickMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool right) {
    ClickAt(ui, control, static_cast<float>(control.Width()) / 2,
            static_cast<float>(control.Height()) / 2, right);
}

namespace {

uint32_t MiddleOf(const Ctl2D::CCtlBase& control) {
    float x = static_cast<float>(control.Width()) / 2;
    float y = static_cast<float>(control.Height()) / 2;
    control.LocalToScreen(&x, &y);
    return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
}

} // namespace

// Leaves the button down; the test runs its frames and then calls ReleaseMiddle.
void PressMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control) {
    const uint32_t at = MiddleOf(control);
    ui.ProcessInput(InputEvent{INPUT_MOUSE_MOVE, 0, at});
    ui.ProcessInput(InputEvent{INPUT_LBUTTON_DOWN, 0, at});
}

void ReleaseMiddle(CZorUIMgr& ui, Ctl2D::CCtlBase& control) {
    // The middle is worked out anew, so a control that moved since the press gets the release
    // where it stands now.
    ui.ProcessInput(InputEvent{INPUT_LBUTTON_UP, 0, MiddleOf(control)});
}

// Rows count from the start of the list, not of the page. With top row 10 and a height of 20, row
// 12 is clicked at 2 * 20 + 10 = 50 below the top of the item rectangle.
void PressRow(CZorUIMgr& ui, Ctl2D::CCtlReportList& list, int row) {
    const auto height = static_cast<int32_t>(list.m_rowHeight);
    ClickAt(ui, list, static_cast<float>(list.m_itemRect.left + 4),
            static_cast<float>(list.m_itemRect.top + (row - list.GetTopRow()) * height +
                               height / 2));
}

// Returns the first obstacle found, from the control's own state out to the whole interface. An
// empty answer proves little: another control lying over this one is not looked for, which is why
// Press has a fallback reason.
std::string WhyUnreachable(CZorUIMgr& ui, Ctl2D::CCtlBase& control) {
    if (!control.IsShown()) {
        return "hidden";
    }
    if (control.IsDisabled()) {
        return "disabled";
    }
    if (g_uiInputBlocked != 0) {
        return "the interface takes no input now";
    }
    if (g_pStateMgr != nullptr && g_pStateMgr->IsLoaderRunning()) {
        return "the loader runs: the interface takes no input";
    }
    const CNoticeBoxDlg* box = ui.GetMessageBox();
    // Controls on the message screen, the box's own buttons among them, do not count as lying
    // under the box.
    if (box != nullptr && !OnScreen(ui, control, CZorUIMgr::SCREEN_MESSAGE)) {
        return "under the box \"" + plat::GbkToUtf8(box->GetText()) + "\"";
    }
    return "";
}

bool Reachable(CZorUIMgr& ui, const std::string& name) {
    Ctl2D::CCtlBase* control = ui.FindControl(name);
    return control != nullptr && WhyUnreachable(ui, *control).empty();
}

void Hover(CZorUIMgr& ui, Ctl2D::CCtlBase& control, bool leave) {
    const auto w = static_cast<float>(control.Width());
    const auto h = static_cast<float>(control.Height());
    float x = leave ? w + 1 : w / 2;
    float y = leave ? h + 1 : h / 2;
    control.LocalToScreen(&x, &y);
    const uint32_t at = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    // A hand's move arrives as several records; a control just shown lets the first pass.
    for (int i = 0; i < 2; ++i) {
        ui.ProcessInput(InputEvent{INPUT_MOUSE_MOVE, 0, at});
    }
}

void Wheel(CZorUIMgr& ui, int notches) {
    // One notch is 120, the Windows wheel unit; a negative turn wraps to its two's complement, so
    // -1 notch is sent as 0xFFFFFF88.
    ui.ProcessInput(InputEvent{INPUT_WHEEL, 0, static_cast<uint32_t>(notches * 120)});
}

::testing::AssertionResult Press(CZorUIMgr& ui, const std::string& name, int list) {
    Ctl2D::CCtlBase* control = ui.FindControl(name);
    if (control == nullptr) {
        return ::testing::AssertionFailure() << "no control " << name;
    }
    // Judged before the click: the click may close the control.
    std::string why = WhyUnreachable(ui, *control);
    if (why.empty()) {
        why = "out of the mouse's reach (another control over it?)";
    }
    auto seen = std::make_shared<ClickProbe::Seen>();
    // The list number picks both the delegate list that is watched and, below, the button records
    // that are sent.
    control->List(list).Append(new ClickProbe(seen));
    float x = static_cast<float>(control->Width()) / 2;
    float y = static_cast<float>(control->Height()) / 2;
    control->LocalToScreen(&x, &y);
    const uint32_t at = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    // As the input manager reports them: a move after each left release.
    std::vector<uint32_t> records = {INPUT_MOUSE_MOVE};
    if (list == 4) {
        records.insert(records.end(), {INPUT_RBUTTON_DOWN, INPUT_RBUTTON_UP});
    } else {
        records.insert(records.end(), {INPUT_LBUTTON_DOWN, INPUT_LBUTTON_UP, INPUT_MOUSE_MOVE});
    }
    if (list == 3) {
        // The second press arrives as a down and a double-click record before its release, after
        // the complete single click queued above.
        records.insert(records.end(), {INPUT_LBUTTON_DOWN, INPUT_LBUTTON_DBLCLK, INPUT_LBUTTON_UP,
                                       INPUT_MOUSE_MOVE});
    }
    for (uint32_t type : records) {
        ui.ProcessInput(InputEvent{type, 0, at});
    }
    // Once the probe is gone its control went with it, so the pointer must not be touched. The key
    // probe built here shares the record and sets gone when it dies, so the flag has no meaning
    // after this step; fired stays as it was.
    if (!seen->gone) {
        control->List(list).Remove(new ClickProbe(seen));
    }
    if (!seen->fired) {
        const char* what = list == 3 ? "double click" : list == 4 ? "right click" : "click";
        return ::testing::AssertionFailure() << name << " takes no " << what << ": " << why;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Click(CZorUIMgr& ui, const std::string& name) {
    return Press(ui, name, 2);
}

// Gives an empty string, never null, for a result outside 0 to 4, so AnswerBox can test the first
// character.
const char* BoxButton(const CZorUIMgr& ui, int result) {
    static const char* const kButtons[] = {"Dialog-Close", "Dialog-OK", "Dialog-Cancel",
                                           "Dialog-Yes", "Dialog-No"};
    const CNoticeBoxDlg* box = ui.GetMessageBox();
    if (result == CNoticeBoxDlg::kClose && box != nullptr && box->GetType() == 5) {
        return "Gaming-Close"; // the item box's own
    }
    return result >= 0 && result <= 4 ? kButtons[result] : "";
}

::testing::AssertionResult AnswerBox(CZorUIMgr& ui, int result) {
    CNoticeBoxDlg* box = ui.GetMessageBox();
    if (box == nullptr) {
        return ::testing::AssertionFailure() << "no box to answer";
    }
    // Checked before the click, so an unknown result leaves the box as it was.
    if (*BoxButton(ui, result) == '\0') {
        return ::testing::AssertionFailure() << "no button answers " << result;
    }
    const ::testing::AssertionResult clicked = Click(ui, BoxButton(ui, result));
    // A handler that opened another box replaced this one; else it is closing.
    if (ui.GetMessageBox() == box) {
        // Done even when the click failed, so that the box does not cover the steps that follow;
        // the failure itself is still returned.
        ui.CloseMessageBox();
    }
    return clicked;
}

// Without a box the answer is OK, and AnswerBox then reports that there is nothing to answer.
int OneButtonResult(const CZorUIMgr& ui) {
    const CNoticeBoxDlg* box = ui.GetMessageBox();
    const bool close = box != nullptr && (box->GetType() == 1 || box->GetType() == 5);
    return close ? CNoticeBoxDlg::kClose : CNoticeBoxDlg::kOk;
}

} // namespace test
