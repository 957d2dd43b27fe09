/*
 * Lets the user walk through the disk's folders and choose a file. EnterFolder reads a folder into
 * m_rows and Fill copies the rows to the list control; presses, double clicks and the OK button
 * lead back to EnterFolder or on to Choose, which stores the result and closes the dialog. Paths
 * are kept in UTF-8 for the disk and turned into GBK for the controls. The list's item data ties a
 * visible row to its entry in m_rows.
 */
#include "2DControl/FileOpenDlg.h"

#include <sys/stat.h>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/FrameworkControls.h"
#include "ZorUIMgr.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

// The GBK form of a disk name; false when some character has none.
bool GbkForm(const std::string& utf8, std::string& gbk) {
    // Converting back and comparing reveals a character lost on the way; gbk is filled even when
    // the answer is false.
    gbk = plat::Utf8ToGbk(utf8);
    return plat::GbkToUtf8(gbk) == utf8;
}

// Expects no slash at the end: "/a/b" gives "/a", and "/a" gives "/". The root is its own parent.
std::string ParentFolder(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return folder.substr(0, slash);
}

// The root already ends in a slash, so it is handled apart to avoid a doubled one.
std::string JoinFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TrimmedFolder(std::string folder) {
    // The last character is kept, so the root "/" survives the trimming.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace

CFileOpenDlg::CFileOpenDlg(std::string startFolder) {
    m_fade = true;
    std::string folder = TrimmedFolder(std::move(startFolder));
    // A relative start folder is taken from the current folder, because ParentFolder and the path
    // tests in Choose work on absolute paths. A folder that cannot be read gives way to the
    // current one.
    if (!folder.empty() && folder.front() != '/') {
        folder = JoinFolder(plat::CurrentFolder(), folder);
    }
    m_folder = plat::IsReadableFolder(folder) ? folder : plat::CurrentFolder();
}

CFileOpenDlg::~CFileOpenDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    // Pictures are loaded on the first Show, so a dialog deleted before that has none to give
    // back.
    if (m_picturesLoaded && g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics(kPictures);
    }
}

bool CFileOpenDlg::HasExtension(const std::string& name, const char* extension) {
    const std::string ext(extension);
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // extension. Case does not matter: "A.TXT" has the extension ".txt".
    return name.size() >= ext.size() &&
           plat::EqualsIgnoreAsciiCase(std::string_view(name).substr(name.size() - ext.size()),
                                       ext);
}

void CFileOpenDlg::Initialize() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics(kPictures);
        m_picturesLoaded = true;
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    using FileOpenUi = screenui::Controls<driven::kFileOpen>;
    if (auto* title = FileOpenUi::Find<Ctl2D::CCtlLabel>("title")) {
        title->SetText(kTitle);
    }
    m_folderLabel = FileOpenUi::Find<Ctl2D::CCtlLabel>("folder");
    m_edit = FileOpenUi::Find<Ctl2D::CCtlEdit>("FileName");
    m_list = FileOpenUi::Find<Ctl2D::CCtlReportList>("FileList");
    if (m_list) {
        m_list->m_doubleClicked.Append(MakeMemberDelegate(this, &CFileOpenDlg::OnRowDoubleClick));
        m_list->m_pressed.Append(MakeMemberDelegate(this, &CFileOpenDlg::OnRowPress));
    }
    if (Ctl2D::CCtlBase* ok = g_pZorUIMgr->FindControl("OK")) {
        ok->List(2).Append(MakeMemberDelegate(this, &CFileOpenDlg::OnOkClick));
    }
    if (Ctl2D::CCtlBase* cancel = g_pZorUIMgr->FindControl("Cancel")) {
        cancel->List(2).Append(MakeMemberDelegate(this, &CFileOpenDlg::OnCancelClick));
        m_defaultControl = cancel; // Esc
    }
    if (!EnterFolder(m_folder)) {
        Fill(); // the folder went away meanwhile: show what is known
    }
}

// Nothing is changed until the folder has been listed, so on failure the dialog stays where it was
// with its old rows.
bool CFileOpenDlg::EnterFolder(const std::string& utf8Folder) {
    const std::string folder = TrimmedFolder(utf8Folder);
    std::vector<plat::FolderEntry> entries;
    if (folder.empty() || !plat::IsReadableFolder(folder) || !plat::ListFolder(folder, entries)) {
        return false;
    }
    m_folder = folder;
    m_rows.clear();
    // The root has nothing above it and gets no parent row.
    if (m_folder != "/") {
        m_rows.push_back({kParentRow, ".."});
    }
    for (const plat::FolderEntry& entry : entries) {
        if (entry.folder) {
            m_rows.push_back({kFolderRow, entry.name});
        } else if (HasExtension(entry.name, kExtension)) {
            m_rows.push_back({kFileRow, entry.name});
        }
    }
    Fill();
    return true;
}

void CFileOpenDlg::Fill() {
    if (m_folderLabel) {
        m_folderLabel->SetText(plat::Utf8ToGbk(m_folder + "/").c_str());
    }
    if (m_list == nullptr) {
        return;
    }
    m_list->DeleteAllItems();
    m_list->ClearSelection();
    m_list->SetTopRow(0);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        std::string text;
        if (!GbkForm(m_rows[i].utf8, text)) {
            continue; // a name the client cannot show or open
        }
        if (m_rows[i].kind == kFolderRow) {
            // The backslash marks a folder in the list only; the entry in m_rows keeps the plain
            // name for building paths.
            text += '\\';
        }
        const int32_t row = m_list->AddItemStyled(text.c_str());
        // Names left out above make list rows and m_rows indices drift apart: if entry 1 is
        // skipped, entry 2 stands on list row 1. The handlers therefore go through the stored
        // index.
        m_list->SetItemData(row, static_cast<int32_t>(i));
    }
}

// Reads the texts back from the list, not from m_rows, so folders carry their backslash and names
// that were left out are absent. Without a list the result is empty.
std::vector<std::string> CFileOpenDlg::GetRowTexts() const {
    std::vector<std::string> out;
    if (m_list) {
        for (int32_t row = 0; row < m_list->RowCount(); ++row) {
            std::string text;
            m_list->GetCellText(row, 0, text);
            out.push_back(text);
        }
    }
    return out;
}

// Pressing a file copies its name to the edit, ready for OK; pressing a folder or the parent row
// leaves the edit as it is.
void CFileOpenDlg::OnRowPress(uintptr_t, uintptr_t row) {
    int32_t index = -1;
    if (m_list == nullptr || m_edit == nullptr ||
        !m_list->GetItemData(static_cast<int32_t>(row), &index) || index < 0 ||
        static_cast<std::size_t>(index) >= m_rows.size() || m_rows[index].kind != kFileRow) {
        return;
    }
    m_edit->SetText(plat::Utf8ToGbk(m_rows[index].utf8).c_str());
}

void CFileOpenDlg::OnRowDoubleClick(uintptr_t, uintptr_t row) {
    int32_t index = -1;
    if (m_list == nullptr || !m_list->GetItemData(static_cast<int32_t>(row), &index) ||
        index < 0 || static_cast<std::size_t>(index) >= m_rows.size()) {
        return;
    }
    const Row chosen = m_rows[index]; // entering a folder refills the rows
    switch (chosen.kind) {
    case kParentRow:
        EnterFolder(ParentFolder(m_folder));
        break;
    case kFolderRow:
        EnterFolder(JoinFolder(m_folder, chosen.utf8));
        break;
    case kFileRow:
        Choose(JoinFolder(m_folder, chosen.utf8));
        break;
    }
}

void CFileOpenDlg::OnOkClick(uintptr_t, uintptr_t, uintptr_t) {
    // Typed text wins over the selected row. With an empty edit, OK acts like a double click on
    // the selection, so it can also open a folder.
    const std::string typed = m_edit ? m_edit->GetText() : std::string();
    if (!typed.empty()) {
        Take(typed);
        return;
    }
    if (m_list) {
        const int32_t row = m_list->GetSelectedItem();
        if (row >= 0) {
            OnRowDoubleClick(0, static_cast<uintptr_t>(row));
        }
    }
}

// Esc ends here too, since Cancel is the default control.
void CFileOpenDlg::OnCancelClick(uintptr_t, uintptr_t, uintptr_t) {
    m_result = kCancel;
    Close();
}

// Handles a typed name, absolute or relative to the folder on show. A folder is entered and the
// edit cleared; anything else has to be a regular file, or a notice appears and the dialog stays
// open.
void CFileOpenDlg::Take(const std::string& gbkName) {
    std::string utf8 = plat::GbkPathToUtf8(gbkName.c_str());
    if (utf8.empty()) {
        return;
    }
    std::string path = utf8.front() == '/' ? utf8 : JoinFolder(m_folder, utf8);
    if (plat::IsReadableFolder(plat::ResolveUtf8Path(path))) {
        if (EnterFolder(plat::ResolveUtf8Path(path)) && m_edit) {
            m_edit->SetText("");
        }
        return;
    }
    const std::size_t slash = path.find_last_of('/');
    // The search for a dot starts after the last slash, so a dot in a folder's name does not
    // count: "v1.2/level" still gets the extension.
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
        path += kExtension;
    }
    const std::string found = plat::ResolveUtf8Path(path);
    if (!IsRegularFile(found)) {
        Notice(gbkName + plat::Gbk("\n找不到该文件。"));
        return;
    }
    Choose(found);
}

void CFileOpenDlg::Choose(const std::string& utf8Path) {
    // Below the working folder the path is kept relative, so only the part the dialog
    // showed (GBK names) has to have a GBK form.
    const std::string cwd = plat::CurrentFolder();
    std::string rest = utf8Path;
    // The slash test keeps a folder that merely begins with the same letters from matching: with
    // "/home/a" as the working folder, "/home/a/maps/x" becomes "maps/x", while "/home/ab/x" stays
    // whole.
    if (!cwd.empty() && cwd != "/" && utf8Path.size() > cwd.size() &&
        utf8Path.compare(0, cwd.size(), cwd) == 0 && utf8Path[cwd.size()] == '/') {
        rest = utf8Path.substr(cwd.size() + 1);
    }
    std::string gbk;
    if (!GbkForm(rest, gbk)) {
        Notice(plat::Gbk("文件名无法使用。"));
        return;
    }
    // Two-byte characters are stepped over whole, so the change to backslashes touches single-byte
    // slashes alone.
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        if (plat::IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) {
            ++i;
        } else if (gbk[i] == '/') {
            gbk[i] = '\\';
        }
    }
    // The UTF-8 path is kept in full, while the GBK one is the shortened form with backslashes.
    // Both are stored before Close, so they are in place once the dialog reports itself closed.
    m_chosen = utf8Path;
    m_chosenGbk = gbk;
    m_result = kOk;
    Close();
}

// Shows a message over the dialog without closing it, so another file can be chosen. Without a UI
// manager the message is dropped.
void CFileOpenDlg::Notice(const std::string& gbkText) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->MessageBox(1, false);
    g_pZorUIMgr->SetMessageText(gbkText.c_str());
}
