#include "state/DrivenControls.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTextList.h"

namespace driven {

namespace {

// Whether the control is of the kind of one of the classes, by the kind each class has.
template <class... T> bool IsOneOf(Kind kind, Ctl2D::CCtlBase* control) {
    return ((KindOf<T>::value == kind && dynamic_cast<T*>(control) != nullptr) || ...);
}

} // namespace

std::string NameOf(const Control& control, int n) {
    if (control.last < control.first) {
        return std::string(control.name);
    }
    if (n < control.first || n > control.last) {
        return "";
    }
    char name[80];
    const std::string format(control.name);
    std::snprintf(name, sizeof name, format.c_str(), n);
    return name;
}

bool Is(Kind kind, Ctl2D::CCtlBase* control) {
    return IsOneOf<Ctl2D::CCtlLabel, Ctl2D::CCtlNumLabel, Ctl2D::CCtlProgressBar,
                   Ctl2D::CCtlTextList, Ctl2D::CCtlReportList, Ctl2D::CCtlEdit,
                   Ctl2D::CCtlAvtShow>(kind, control);
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Label:
        return "a label";
    case Kind::NumLabel:
        return "a number label";
    case Kind::ProgressBar:
        return "a progress bar";
    case Kind::TextList:
        return "a text list";
    case Kind::ReportList:
        return "a report list";
    case Kind::Edit:
        return "an edit box";
    case Kind::AvtShow:
        return "an avatar view";
    }
    return "?";
}

} // namespace driven
