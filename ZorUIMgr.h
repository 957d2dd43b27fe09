// The UI manager: screens, dialogs, the message box, tooltips and the 2-D passes of the
// frame. Temporary: screens are not built or drawn yet; the message box is kept in
// memory so the frame's lost-connection path works; tooltips are only recorded. The draw
// list, the 2-D projection and the current UI folder are real. The full manager replaces
// this.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3dx/D3dxMath.h"

class CCtlBase;
class CNoticeBoxDlg;
class CUIDrawList;
struct InputEvent;

// The folder of the last layout built ("Login\" for "Login\ZorLogin.xml"): controls look
// their pictures up under it. Process-wide, no lock (loader threads build layouts).
const std::string& GetCurrentUIFolder();
void SetCurrentUIFolder(const std::string& folder);
// Sets the folder part of a layout path, with its trailing backslash (empty without one).
void SetCurrentUIFolderFromPath(const char* layoutPath);

class CZorUIMgr {
public:
    CZorUIMgr();
    ~CZorUIMgr();
    CZorUIMgr(const CZorUIMgr&) = delete;
    CZorUIMgr& operator=(const CZorUIMgr&) = delete;

    // Creates the draw list and publishes it as the process-wide one.
    void Initialize();
    // Deletes the draw list after clearing the process-wide pointer.
    void Shutdown();
    void Update();
    // This frame's input records, once each (the input manager's dispatch).
    void ProcessInput(const InputEvent&) {}

    // Tooltips: recorded only until the tooltip screen exists.
    void ShowTip(int32_t x, int32_t y, CCtlBase* tip);
    void HideTip();
    CCtlBase* GetShownTip() const { return m_tip; }
    int32_t GetTipX() const { return m_tipX; }
    int32_t GetTipY() const { return m_tipY; }
    int TipsShown() const { return m_tipsShown; }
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

    // The 2-D state of one pass: view identity, orthographic projection over the configured
    // client size with near -1024 x layer and far 1024 above it, lighting, depth and alpha
    // test off, alpha blending, sampler 0 clamped; the draw list drawing immediately.
    void SetProjection(float layer);
    const D3DXMATRIX* GetProjection() const { return &m_projection; }
    CUIDrawList* GetDrawList() const { return m_drawList; }

    void RenderBackground() {}
    void RenderLayers() {}
    void RenderScreens() {}
    void RenderFade() {}
    void RenderTopScreen() {}
    void RenderRecordScreen() {}

private:
    CNoticeBoxDlg* m_messageBox = nullptr;
    CUIDrawList* m_drawList = nullptr;
    D3DXMATRIX m_projection;
    CCtlBase* m_tip = nullptr;
    int32_t m_tipX = 0;
    int32_t m_tipY = 0;
    int m_tipsShown = 0;
    int m_messageBoxesOpened = 0;
};

extern CZorUIMgr* g_pZorUIMgr;
