// The UI manager: owns every piece of 2-D interface on screen. Ten root windows
// ("screens") stacked by role, sixteen layer windows under screen 1, the hidden shared
// edit, the message box, the dialog stack, the name registries of controls and effects,
// a full-screen fade and the 2-D projection. States and dialogs build layouts into
// screens through it and find their controls by name; it routes input and draws the
// passes of the frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

namespace Ctl2D {
class CCtlBase;
class CCtlStatic;
class CXMLInterfacePharse;
class IEffect;
} // namespace Ctl2D
using Ctl2D::CCtlBase;
using Ctl2D::CCtlStatic;
class CDialogBase;
class CNoticeBoxDlg;
class CUIDrawList;
struct InputEvent;

// The folder of the last layout built ("Login\" for "Login\ZorLogin.xml"): controls look
// their pictures up under it. Process-wide, no lock (loader threads build layouts).
const std::string& GetCurrentUIFolder();
void SetCurrentUIFolder(const std::string& folder);
// Sets the folder part of a layout path, with its trailing backslash (empty without one).
void SetCurrentUIFolderFromPath(const char* layoutPath);

// Set while the system screen (the quit box) is open: no other screen gets input.
extern uint8_t g_uiInputBlocked;

class CZorUIMgr {
public:
    static constexpr int kScreens = 10;
    static constexpr int kLayers = 16;
    // The screens by role.
    enum Screen : int {
        SCREEN_BACKGROUND = 0,
        SCREEN_LAYERS = 1,
        SCREEN_PLAY = 2,
        SCREEN_STATE = 3,
        SCREEN_DIALOG = 4,
        SCREEN_MESSAGE = 5,
        SCREEN_POPMENU = 6,
        SCREEN_TIP = 7,
        SCREEN_RECORD = 8,
        SCREEN_SYSTEM = 9,
    };

    CZorUIMgr();
    virtual ~CZorUIMgr();
    CZorUIMgr(const CZorUIMgr&) = delete;
    CZorUIMgr& operator=(const CZorUIMgr&) = delete;

    virtual void ReleaseScreen(int index);
    virtual void ReleaseAllScreens();

    // Draw list, shared edit, screens and layers.
    void Initialize();
    // Detaches the tooltips, deletes the screens and the draw list.
    void Shutdown();
    // One input record of the frame: screen 9 first, then 8 down to 1.
    bool ProcessInput(const InputEvent& record);
    void Update();

    void RenderScreens();
    void RenderTopScreen();
    void RenderBackground();
    void RenderLayers();
    void RenderScreen2();
    void RenderRecordScreen();
    void RenderFade();

    // Tooltips live under screen 7 but belong to their controls.
    void ShowTip(int32_t x, int32_t y, CCtlBase* tip);
    void HideTip();
    // The tooltip on screen, or null.
    CCtlBase* GetShownTip() const;
    bool IsShownTip(const CCtlBase* tip) const;
    // Takes a tooltip off screen 7 before its control destroys it.
    void RemoveTip(CCtlBase* tip);

    void OpenDialogScreen(const char* path, bool disableStateScreen);
    void CloseDialogScreen();
    void OpenSystemScreen(const char* path);
    void CloseSystemScreen();
    void OpenMessageScreen(const char* path, bool disableOthers);
    void CloseMessageScreen();
    void CreatePopMenu(const char* path);
    void HidePopMenu();
    void OpenStateScreenById(uint32_t index);
    void OpenStateScreen(const char* path);
    void OpenBackgroundScreen(const char* path);
    void OpenRecordScreen(const char* path);
    void ClearStateScreen();
    void ClearBackgroundScreen();
    void ClearScreen2();
    void SetFlag(bool flag) { m_flag = flag; }

    CCtlBase* FindControl(const std::string& name) const;
    Ctl2D::IEffect* FindEffect(const std::string& name) const;
    void RegisterControl(const std::string& name, CCtlBase* control);
    void RegisterEffect(const std::string& name, Ctl2D::IEffect* effect);
    void RegisterTabStop(int32_t tabId, CCtlBase* button);
    void UnregisterControl(const std::string& name);
    void ClearRegistry();
    // A control being destroyed: every name still bound to it, or to one of its effects,
    // is erased (names bound to other controls stay).
    void ForgetControl(CCtlBase* control);

    // Fades over the whole picture, timed on the frame clock.
    void FadeOut(uint32_t durationMs);
    void FadeIn(uint32_t durationMs);
    void FadeBackIn();
    void StopFade();
    bool IsFading() const { return m_fadeRunning; }
    bool IsFadeDone() const { return m_fadeDone; }
    uint8_t GetFadeAlpha() const { return m_fadeAlpha; }

    // Deletes the open box without firing it and opens a new one of the type (0 to 5).
    CNoticeBoxDlg* MessageBox(int type, bool param);
    void SetMessageText(const char* text);
    void SetMessageItem(uint32_t item, const char* text);
    void CloseMessageBox();
    CNoticeBoxDlg* GetMessageBox() const { return m_messageBox; }

    int GetTopModalScreen() const;
    // The topmost of screens 5, 4 and 3 with content, shown and enabled; 0 when none.
    int GetTopEscapeScreen() const;
    bool IsModalOpen() const;
    void EnableStateScreen(bool enabled);
    void EnableDialogScreen(bool enabled);
    void ShowStateScreen(bool visible);
    void ShowDialogShade(bool visible);
    void ShowMessageShade(bool visible);
    void Refresh() {}

    CCtlStatic* GetScreen(uint32_t index) const;
    CCtlStatic* GetLayer(uint32_t index) const;
    // Relinks the layers under screen 1 in this order; anything but a permutation of
    // 0 to 15 is ignored.
    void SetLayerOrder(const int order[kLayers]);
    CCtlBase* GetSharedEdit() const { return m_sharedEdit; }

    void PushDialog(CDialogBase* dialog);
    // Removes the dialog's most recent entry (a dialog deleted out of order must not
    // leave itself behind for the next Esc).
    void PopDialog(CDialogBase* dialog);
    const std::vector<CDialogBase*>& GetDialogStack() const { return m_dialogs; }

    // Builds a layout into a screen (a null path only clears it); a layout that cannot be
    // built raises the parser error.
    void CreateScreenFromXml(int index, const char* path);
    // Takes the window's whole content off it and deletes it; while the screens are being
    // walked (input or update) the deletion waits until the walk is over, as a handler of
    // that content may be running.
    void ClearScreen(CCtlStatic* screen);
    // The 2-D state of one pass: view identity, orthographic projection over the configured
    // client size with near -1024 x layer and far 1024 above it, lighting, depth and alpha
    // test off, alpha blending, sampler 0 clamped; the draw list drawing immediately.
    void SetProjection(float layer);
    const D3DXMATRIX* GetProjection() const { return &m_projection; }
    CUIDrawList* GetDrawList() const { return m_drawList; }
    Ctl2D::CXMLInterfacePharse* GetReader() const { return m_reader; }

    // The key-up handler of every state screen: Esc to the top dialog, nothing on a
    // message box, else to the state.
    void OnEscapeKey(uintptr_t key, uintptr_t modifiers, uintptr_t control);

private:
    bool HasContent(int index) const;
    CCtlStatic* CreateShade(int index);
    void EndPass();
    void RenderPass(int index);
    // Held while screens are walked: content cleared meanwhile is deleted when the
    // outermost walk is over (also when a handler raised an error through it). Only the
    // walking thread defers: a state's loader clears and builds screens the walk leaves
    // alone, and deletes at once.
    class Walk {
    public:
        explicit Walk(CZorUIMgr& ui) : m_ui(ui) { m_ui.BeginWalk(); }
        ~Walk() { m_ui.EndWalk(); }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        CZorUIMgr& m_ui;
    };
    void BeginWalk();
    void EndWalk();
    bool InWalk() const;
    void PurgeRetired();
    void ForgetEffect(Ctl2D::IEffect* effect);

    Ctl2D::CXMLInterfacePharse* m_reader = nullptr;
    CCtlStatic* m_screens[kScreens] = {};
    CCtlStatic* m_layers[kLayers] = {};
    CCtlBase* m_sharedEdit = nullptr;
    CNoticeBoxDlg* m_messageBox = nullptr;
    D3DXMATRIX m_projection;
    bool m_fadeRunning = false;
    bool m_fadeDone = false;
    bool m_fadeOut = true;
    uint32_t m_fadeDuration = 0;
    uint8_t m_fadeAlpha = 0;
    uint32_t m_fadeStart = 0;
    std::unordered_map<std::string, CCtlBase*> m_controls;
    std::unordered_map<std::string, Ctl2D::IEffect*> m_effects;
    // The names bound to each registered control and effect.
    std::unordered_map<const CCtlBase*, std::vector<std::string>> m_controlNames;
    std::unordered_map<const Ctl2D::IEffect*, std::vector<std::string>> m_effectNames;
    CCtlStatic* m_dialogShade = nullptr;
    CCtlStatic* m_systemShade = nullptr;
    CCtlStatic* m_messageShade = nullptr;
    CUIDrawList* m_drawList = nullptr;
    std::vector<CDialogBase*> m_dialogs;
    bool m_flag = true;
    // Screens being walked by ProcessInput or Update (depth and thread), and the content
    // cleared meanwhile.
    int m_walking = 0;
    std::atomic<std::thread::id> m_walker{};
    std::vector<CCtlBase*> m_retired;
    std::vector<Ctl2D::IEffect*> m_retiredEffects;
};

extern CZorUIMgr* g_pZorUIMgr;
