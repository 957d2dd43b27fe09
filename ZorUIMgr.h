// The UI manager: screens, dialogs, the message box, tooltips and the 2-D passes of the
// frame. Temporary: screens are not built or drawn yet; the message box is kept in
// memory so the frame's lost-connection path works. The full manager replaces this.
#pragma once

#include <cstdint>

class CNoticeBoxDlg;
struct InputEvent;

class CZorUIMgr {
public:
    CZorUIMgr();
    ~CZorUIMgr();
    CZorUIMgr(const CZorUIMgr&) = delete;
    CZorUIMgr& operator=(const CZorUIMgr&) = delete;

    void Initialize() {}
    void Shutdown();
    void Update();
    // This frame's input records, once each (the input manager's dispatch).
    void ProcessInput(const InputEvent&) {}

    void HideTip() {}
    void HidePopMenu() {}
    void ReleaseAllScreens() {}
    void OpenDialogScreen(const char* path, bool modal) {
        (void)path;
        (void)modal;
    }
    void CreatePopMenu(const char* path) { (void)path; }
    void ClearRegistry() {}
    void Refresh() {}

    // Deletes the open box without firing it and opens a new one of the type (0 to 5).
    CNoticeBoxDlg* MessageBox(int type, bool param);
    void SetMessageText(const char* text);
    void CloseMessageBox();
    CNoticeBoxDlg* GetMessageBox() const { return m_messageBox; }
    int MessageBoxesOpened() const { return m_messageBoxesOpened; }

    void RenderBackground() {}
    void RenderLayers() {}
    void RenderScreens() {}
    void RenderFade() {}
    void RenderTopScreen() {}
    void RenderRecordScreen() {}

private:
    CNoticeBoxDlg* m_messageBox = nullptr;
    int m_messageBoxesOpened = 0;
};

extern CZorUIMgr* g_pZorUIMgr;
