// What the framework's own dialogs (the message box, the file dialog) cast of their layouts
// (see state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
// The message box, on the message screen.
inline constexpr std::string_view kNoticeBoxLayouts[] = {"logindlg\\NoticeDlg.xml"};
inline constexpr Control kNoticeBoxControls[] = {
    {"State-Label", Kind::Label},
    {"Gaming-ItemName0", Kind::Label},
    {"Gaming-ItemName1", Kind::Label},
    {"Gaming-ItemName2", Kind::Label},
    {"Gaming-ItemAvt", Kind::AvtShow},
};
inline constexpr Screen kNoticeBox{kNoticeBoxLayouts, kNoticeBoxControls};

// Choosing a file on the disk.
inline constexpr std::string_view kFileOpenLayouts[] = {"FileOpenDlg\\FileOpenDlg.xml"};
inline constexpr Control kFileOpenControls[] = {
    {"title", Kind::Label},
    {"folder", Kind::Label},
    {"FileName", Kind::Edit},
    {"FileList", Kind::ReportList},
};
inline constexpr Screen kFileOpen{kFileOpenLayouts, kFileOpenControls};
// clang-format on

} // namespace driven
