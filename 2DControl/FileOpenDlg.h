// The file chooser of the chart tester: a folder, its sub-folders and its matching files in
// a report list, a name edit, OK and Cancel. A double click enters a folder or takes a
// file; a typed name without extension gets the default one and must exist. The process
// folder is never changed (archives are opened relative to it). Disk names are UTF-8; the
// dialog shows them as GBK and leaves out those without a GBK form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"

namespace Ctl2D {
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;
} // namespace Ctl2D

class CFileOpenDlg : public CDialogBase {
public:
    enum Result : int { kNone = 0, kOk = 1, kCancel = 2 };
    enum RowKind : int32_t { kParentRow = 0, kFolderRow = 1, kFileRow = 2 };
    static constexpr const char* kLayout = "FileOpenDlg\\FileOpenDlg.xml";
    static constexpr const char* kPictures = "FileOpenDlg\\";
    static constexpr const char* kTitle = "Open Sound File";
    static constexpr const char* kExtension = ".gn";

    // startFolder: a UTF-8 disk folder; when it cannot be read, the working folder.
    explicit CFileOpenDlg(std::string startFolder);
    ~CFileOpenDlg() override;

    // Enters a UTF-8 folder; false (nothing changed) when it cannot be listed.
    bool EnterFolder(const std::string& utf8Folder);
    // The row's double click: a folder (or "..") is entered, a file taken.
    void OnRowDoubleClick(uintptr_t list, uintptr_t row);
    // A press on a file row puts its name in the edit.
    void OnRowPress(uintptr_t list, uintptr_t row);
    void OnOkClick(uintptr_t, uintptr_t, uintptr_t);
    void OnCancelClick(uintptr_t, uintptr_t, uintptr_t);

    int GetResult() const { return m_result; }
    const std::string& GetFolder() const { return m_folder; }
    // The chosen file, UTF-8 and absolute, and its GBK form; empty until OK.
    const std::string& GetChosenPath() const { return m_chosen; }
    const std::string& GetChosenGbkPath() const { return m_chosenGbk; }
    // The rows shown, GBK, in order (folders end with '\').
    std::vector<std::string> GetRowTexts() const;

    // True when name ends with the extension, ignoring ASCII case.
    static bool HasExtension(const std::string& name, const char* extension);

protected:
    void Initialize() override;

private:
    struct Row {
        RowKind kind;
        std::string utf8; // the disk name
    };
    void Fill();
    // Takes a GBK name typed or chosen in the current folder: the default extension when it
    // has none; a folder is entered; a missing file gives a notice.
    void Take(const std::string& gbkName);
    void Choose(const std::string& utf8Path);
    void Notice(const std::string& gbkText);

    std::string m_folder; // UTF-8, absolute, no trailing '/' (except the root)
    std::vector<Row> m_rows;
    std::string m_chosen, m_chosenGbk;
    int m_result = kNone;
    bool m_picturesLoaded = false;
    Ctl2D::CCtlReportList* m_list = nullptr;
    Ctl2D::CCtlEdit* m_edit = nullptr;
    Ctl2D::CCtlLabel* m_folderLabel = nullptr;
};
