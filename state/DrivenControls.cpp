/*
 * Runtime side of the control tables: turns a table entry and its numbers into control names, and
 * tests whether a live control is of a listed kind. NamesOf builds its list through NameOf, so
 * both follow the same ranges and "%d" rules. Is matches a kind to its class through KindOf and
 * lets dynamic_cast decide, so a derived control passes as its base kind. A new kind needs a place
 * in both Is and KindName.
 */
#include "state/DrivenControls.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"

namespace driven {

namespace {

// Whether the control is of the kind of one of the classes, by the kind each class has.
template <class... T> bool IsOneOf(Kind kind, Ctl2D::CCtlBase* control) {
    // Only the class whose kind matches is cast to. A null control gives false, as dynamic_cast of
    // null is null.
    return ((KindOf<T>::value == kind && dynamic_cast<T*>(control) != nullptr) || ...);
}

} // namespace

std::string NameOf(const Control& control, int n, int m) {
    const int numbers = control.Numbers();
    if (numbers == 0) {
        // A plain name takes no numbers; passing one gives "" rather than ignoring it.
        return n < 0 && m < 0 ? std::string(control.name) : "";
    }
    if (n < control.first || n > control.last) {
        return "";
    }
    // With one range, a second number is refused; with two, m must lie in the second range, so
    // leaving it at -1 fails unless the range includes -1.
    if (numbers == 1 ? m >= 0 : m < control.first2 || m > control.last2) {
        return "";
    }
    std::string name;
    std::size_t from = 0;
    // Each pass copies the text up to the next mark, then the number. "pass%d_%d" with 3 and 1
    // yields "pass3", then "_1". A name with one mark leaves the loop on the second pass, so the
    // unused m is never written.
    for (const int number : {n, m}) {
        const std::size_t mark = control.name.find("%d", from);
        if (mark == std::string_view::npos) {
            break;
        }
        name.append(control.name.substr(from, mark - from)).append(std::to_string(number));
        from = mark + 2;
    }
    return name.append(control.name.substr(from));
}

std::vector<std::string> NamesOf(const Control& control) {
    std::vector<std::string> names;
    switch (control.Numbers()) {
    case 0:
        names.push_back(NameOf(control));
        break;
    case 1:
        for (int n = control.first; n <= control.last; ++n) {
            names.push_back(NameOf(control, n));
        }
        break;
    default:
        // The second number runs fastest: ranges 0-1 and 0-2 give six names, 0,0 0,1 0,2 and then
        // 1,0 1,1 1,2.
        for (int n = control.first; n <= control.last; ++n) {
            for (int m = control.first2; m <= control.last2; ++m) {
                names.push_back(NameOf(control, n, m));
            }
        }
        break;
    }
    return names;
}

bool Is(Kind kind, Ctl2D::CCtlBase* control) {
    // Number and Picture have no class in the list below and would match nothing there, so they
    // are first turned into kinds that do. A button passes as Number too, being a label.
    if (kind == Kind::Number) {
        return Is(Kind::NumLabel, control) || Is(Kind::Label, control);
    }
    if (kind == Kind::Picture) {
        return Is(Kind::Static, control);
    }
    return IsOneOf<Ctl2D::CCtlStatic, Ctl2D::CCtlLabel, Ctl2D::CCtlButton, Ctl2D::CCtl3StateButton,
                   Ctl2D::CCtlComboBox, Ctl2D::CCtlNumLabel, Ctl2D::CCtlProgressBar,
                   Ctl2D::CCtlScrollBar, Ctl2D::CCtlTextList, Ctl2D::CCtlReportList,
                   Ctl2D::CCtlEdit, Ctl2D::CCtlAvtShow, Ctl2D::CCtlTab, Ctl2D::CCtlPopMenu>(
        kind, control);
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Static:
        return "a static control";
    case Kind::Label:
        return "a label";
    case Kind::Button:
        return "a button";
    case Kind::CheckBox:
        return "a check box";
    case Kind::ComboBox:
        return "a combo box";
    case Kind::NumLabel:
        return "a number label";
    case Kind::ProgressBar:
        return "a progress bar";
    case Kind::ScrollBar:
        return "a scroll bar";
    case Kind::TextList:
        return "a text list";
    case Kind::ReportList:
        return "a report list";
    case Kind::Edit:
        return "an edit box";
    case Kind::AvtShow:
        return "an avatar view";
    case Kind::Tab:
        return "a tab";
    case Kind::PopMenu:
        return "a pop menu";
    case Kind::Number:
        return "a number label or a label";
    case Kind::Picture:
        return "a picture";
    }
    // Reached only by a value outside the enum.
    return "?";
}

} // namespace driven
