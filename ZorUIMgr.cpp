/*
 * Keeps a stack of UI screens, each the root of a control tree, and carries input, updates,
 * drawing and fades to them. Opening a screen clears its old content, points the current UI folder
 * at the layout's directory and has the XML reader build the new tree. Input goes from the system
 * screen down, while drawing is split into passes that set a projection, render and flush.
 * Handlers may clear a screen while its tree is being walked, so what they remove is retired and
 * deleted when the outermost walk ends. Two-way indexes tie names to controls and effects, so that
 * a dying object can be dropped from the registry without a search. Initialize must run before
 * screens are opened, as the functions that open or clear one do nothing for a null root.
 */
#include "ZorUIMgr.h"

#include <algorithm>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/DialogBase.h"
#include "2DControl/NoticeBoxDlg.h"
#include "2DControl/UIDrawList.h"
#include "2DControl/XMLInterfacePharse.h"
#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "platform/text/Gbk.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/InputEvent.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/Trace.h"
#include "system/ZorException.h"

CZorUIMgr* g_pZorUIMgr = nullptr;
// Non-zero ends ProcessInput right after the system screen has had the event. OpenSystemScreen
// sets it; CloseSystemScreen and Shutdown clear it.
uint8_t g_uiInputBlocked = 0;

namespace {

std::string g_currentUIFolder;

const char* const kParseError = "解析xml文件错误！\n请安装IE6.0或以上版本,  或者安装微软XML "
                                "Parser(MSXML) 3.0的最新版本。";

// Indexed by the number given to OpenStateScreenById. A null entry clears the state screen and
// builds nothing; entries 6 and 7 share the room layout.
const char* const kStateLayouts[CZorUIMgr::kScreens] = {
    nullptr,
    "Login\\ZorLogin.xml",
    "LobbySel\\ZorLobbySel.xml",
    "Lobby\\ZorLobby.xml",
    "MatchLobby\\ZorLobby.xml",
    "MatchLobbyStage\\ZorLobby.xml",
    "Room\\ZorRoom.xml",
    "Room\\ZorRoom.xml",
    nullptr,
    nullptr,
};

bool LoaderRunning() {
    return g_pStateMgr != nullptr && g_pStateMgr->IsLoaderRunning();
}

// The size is read from the configuration at each call, with 800 by 600 standing in while there is
// no configuration.
RECT ClientRect() {
    const int32_t w = g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->width) : 800;
    const int32_t h =
        g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->height) : 600;
    return RECT{0, 0, w, h};
}

} // namespace

const std::string& GetCurrentUIFolder() {
    return g_currentUIFolder;
}

void SetCurrentUIFolder(const std::string& folder) {
    if (folder != g_currentUIFolder) {
        g_currentUIFolder = folder;
    }
}

// Keeps the path up to and including its last backslash, so "Login\ZorLogin.xml" gives "Login\". A
// path without a backslash gives an empty folder; a null path leaves the folder as it was.
void SetCurrentUIFolderFromPath(const char* layoutPath) {
    if (layoutPath == nullptr) {
        return;
    }
    const char* slash = std::strrchr(layoutPath, '\\');
    SetCurrentUIFolder(slash != nullptr ? std::string(layoutPath, slash + 1) : std::string());
}

CZorUIMgr::CZorUIMgr() : m_reader(new Ctl2D::CXMLInterfacePharse) {
    D3DXMatrixIdentity(&m_projection);
    m_controls.reserve(100);
    m_effects.reserve(100);
    g_pZorUIMgr = this;
}

// The shared edit and the reader outlive the screens, and the global pointer stays set until
// everything is gone, so that code run by the destructors can still reach the manager. The
// comparison keeps a newer manager's pointer from being wiped.
CZorUIMgr::~CZorUIMgr() {
    Shutdown();
    delete m_sharedEdit;
    m_sharedEdit = nullptr;
    delete m_reader;
    m_reader = nullptr;
    if (g_pZorUIMgr == this) {
        g_pZorUIMgr = nullptr;
    }
}

void CZorUIMgr::ReleaseScreen(int) {}

void CZorUIMgr::ReleaseAllScreens() {
    for (int i = 0; i < kScreens; ++i) {
        ReleaseScreen(i);
    }
}

// May be called again: the draw list and the shared edit are kept, while the screens and layers
// are deleted and made anew, so pointers to the old ones are void afterwards.
void CZorUIMgr::Initialize() {
    if (m_drawList == nullptr) {
        m_drawList = new CUIDrawList;
    }
    CUIDrawList::SetInstance(m_drawList);

    // The hidden shared edit: the first edit of the program, so it takes the focus
    // whenever no visible edit should keep it.
    if (m_sharedEdit == nullptr) {
        auto* edit = new Ctl2D::CCtlEdit;
        edit->SetFlags(edit->GetFlags() | Ctl2D::EditNoCycle);
        RECT rect{0, 0, 50, 50};
        edit->Create(nullptr, &rect, nullptr);
        edit->SetEnabled(false);
        edit->SetVisible(false);
        edit->SetSingleLine(false);
        edit->SetLimitText(50);
        m_sharedEdit = edit;
    }

    // Must come before the screens are deleted: a control deletes its children, and the tooltips
    // on the tip screen belong to other controls.
    HideTip();
    for (CCtlStatic*& screen : m_screens) {
        delete screen;
        screen = new CCtlStatic;
    }
    // The shades were children of the screens just deleted.
    m_dialogShade = m_systemShade = m_messageShade = nullptr;
    for (CCtlStatic*& layer : m_layers) {
        // The old layers went with the old screen 1.
        layer = new CCtlStatic;
        m_screens[SCREEN_LAYERS]->AddChild(layer);
    }
    const RECT client = ClientRect();
    for (int index : {SCREEN_DIALOG, SCREEN_POPMENU, SCREEN_TIP}) {
        m_screens[index]->Create(nullptr, &client, nullptr, -1);
    }
}

// The order matters. The message box pointer is cleared before the box is deleted, so that a call
// back from its destructor finds none. Tooltips are unlinked before their screen goes, and retired
// content is freed while the screens still stand. The draw list goes last.
void CZorUIMgr::Shutdown() {
    CNoticeBoxDlg* box = m_messageBox;
    m_messageBox = nullptr;
    delete box;
    HideTip();
    PurgeRetired();
    for (CCtlStatic*& screen : m_screens) {
        delete screen;
        screen = nullptr;
    }
    for (CCtlStatic*& layer : m_layers) {
        layer = nullptr;
    }
    m_dialogShade = m_systemShade = m_messageShade = nullptr;
    g_uiInputBlocked = 0;
    if (m_drawList != nullptr) {
        if (CUIDrawList::Instance() == m_drawList) {
            CUIDrawList::SetInstance(nullptr);
        }
        delete m_drawList;
        m_drawList = nullptr;
    }
}

// The system screen gets each event first, even while input is blocked or the loader runs; in
// those cases the event then counts as handled and goes no further. Otherwise the screens are
// asked from the record screen down to the layers, until one handles it.
bool CZorUIMgr::ProcessInput(const InputEvent& record) {
    if (m_screens[SCREEN_SYSTEM] != nullptr) {
        Walk walk(*this);
        m_screens[SCREEN_SYSTEM]->ProcessInput(record);
    }
    if (g_uiInputBlocked != 0 || LoaderRunning()) {
        return true;
    }
    bool handled = false;
    Walk walk(*this);
    for (int index = SCREEN_RECORD; index >= SCREEN_LAYERS; --index) {
        CCtlStatic* screen = m_screens[index];
        if (screen == nullptr) {
            continue;
        }
        handled = screen->ProcessInput(record);
        // What the state screen handles still reaches the play overlay and the layers.
        if (handled && index != SCREEN_STATE) {
            break;
        }
    }
    return handled;
}

// While the loader runs, the background alone is updated and the message box waits.
void CZorUIMgr::Update() {
    const bool loading = LoaderRunning();
    {
        // The walk is confined to this block, so content retired by the updates is freed before
        // the message box is looked at, unless an outer walk is still open.
        Walk walk(*this);
        for (int index = 0; index < kScreens; ++index) {
            if (m_screens[index] != nullptr && (!loading || index == SCREEN_BACKGROUND)) {
                m_screens[index]->Update();
            }
        }
    }
    if (m_messageBox != nullptr && !loading) {
        m_messageBox->Show();
        // Show may have led to the box being closed and deleted, so the pointer is tested again
        // before use.
        if (m_messageBox != nullptr && m_messageBox->IsClosed()) {
            CloseMessageScreen();
        }
    }
}

// Flushes the draw list, then puts back the wrap addressing that SetProjection had changed to
// clamp for the UI.
void CZorUIMgr::EndPass() {
    if (m_drawList != nullptr) {
        m_drawList->Flush();
    }
    if (g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->SetTextureAddress(0, TADDRESS_WRAP);
    }
}

void CZorUIMgr::RenderPass(int index) {
    if (m_screens[index] != nullptr) {
        m_screens[index]->Render(nullptr);
    }
}

void CZorUIMgr::RenderBackground() {
    SetProjection(1);
    RenderPass(SCREEN_BACKGROUND);
    EndPass();
}

void CZorUIMgr::RenderLayers() {
    if (LoaderRunning()) {
        return;
    }
    SetProjection(1);
    RenderPass(SCREEN_LAYERS);
    EndPass();
}

void CZorUIMgr::RenderScreen2() {
    if (LoaderRunning()) {
        return;
    }
    SetProjection(1);
    RenderPass(SCREEN_PLAY);
    EndPass();
}

// Draws the screens from the state screen up to the tip screen in one pass. The bulletin board and
// the banner are drawn even while the loader runs.
void CZorUIMgr::RenderScreens() {
    SetProjection(0);
    if (!LoaderRunning()) {
        for (int index = SCREEN_STATE; index <= SCREEN_TIP; ++index) {
            RenderPass(index);
        }
    }
    if (g_pBulletinBoard != nullptr) {
        g_pBulletinBoard->Render();
    }
    if (g_pBanner != nullptr) {
        g_pBanner->Render();
    }
    EndPass();
}

void CZorUIMgr::RenderRecordScreen() {
    if (LoaderRunning()) {
        return;
    }
    SetProjection(0);
    RenderPass(SCREEN_RECORD);
    EndPass();
}

// Sets no projection and ends no pass, so it draws with the render state it finds. Unlike the
// other screen passes above the background, it is not held back by the loader.
void CZorUIMgr::RenderTopScreen() {
    RenderPass(SCREEN_SYSTEM);
}

// Draws a black quad with the alpha worked out on the previous call, then works out the next one.
// A finished fade out keeps running at full black until FadeIn, FadeBackIn or StopFade changes it;
// a finished fade in stops itself.
void CZorUIMgr::RenderFade() {
    SetProjection(0);
    if (m_fadeRunning) {
        const uint32_t black = static_cast<uint32_t>(m_fadeAlpha) << 24;
        const D3DXVECTOR3 corners[4] = {
            {0, 0, 0}, {800, 0, 0}, {0, 600, 0}, {800, 600, 0}};
        const UIRectF noTexture{0, 0, 0, 0};
        if (m_drawList != nullptr) {
            m_drawList->DrawQuadPoints(corners, noTexture, 0, black, black, black, black, nullptr);
        }
        // Unsigned subtraction stays right when the clock wraps. A duration of 0 ends the fade
        // here at once, so the division below is not reached with 0.
        const uint32_t elapsed = FrameTime() - m_fadeStart;
        if (elapsed >= m_fadeDuration) {
            if (m_fadeOut) {
                m_fadeDone = true;
                m_fadeAlpha = 255;
                if (m_drawList != nullptr) {
                    // The quad above still had the previous call's alpha; this one makes the very
                    // frame that ends the fade out fully black.
                    const uint32_t opaque = 0xFF000000u;
                    m_drawList->DrawQuadPoints(corners, noTexture, 0, opaque, opaque, opaque,
                                               opaque, nullptr);
                }
            } else {
                m_fadeRunning = false;
                // What a picture of the new screen waits for.
                TraceLine("fade in done");
            }
        } else {
            // For a fade of 1000 ms with 400 elapsed, a fade out gives 400 * 255 / 1000 = 102 and
            // a fade in gives 600 * 255 / 1000 = 153. The 64-bit type keeps the product from
            // overflowing with long durations.
            const uint64_t part = m_fadeOut ? elapsed : m_fadeDuration - elapsed;
            m_fadeAlpha = static_cast<uint8_t>(part * 255u / m_fadeDuration);
        }
    }
    EndPass();
}

// The position is set first, so calling this again for a tooltip already on screen just moves it.
// Adding it twice would corrupt the sibling chain, hence the IsShownTip test.
void CZorUIMgr::ShowTip(int32_t x, int32_t y, CCtlBase* tip) {
    CCtlStatic* screen = m_screens[SCREEN_TIP];
    if (tip == nullptr || screen == nullptr) {
        return;
    }
    tip->m_x = static_cast<float>(x);
    tip->m_y = static_cast<float>(y);
    if (!IsShownTip(tip)) {
        tip->m_nextSibling = nullptr;
        screen->AddChild(tip);
    }
    screen->SetDepth(7000);
}

void CZorUIMgr::HideTip() {
    CCtlStatic* screen = m_screens[SCREEN_TIP];
    if (screen == nullptr) {
        return;
    }
    // The tooltips belong to their controls: unlinked, never deleted here.
    CCtlBase* c = screen->m_firstChild;
    screen->m_firstChild = nullptr;
    // The next sibling is read before the link is cleared, and each tooltip leaves with no parent
    // or sibling, ready for ShowTip to add it again.
    while (c != nullptr) {
        CCtlBase* next = c->m_nextSibling;
        c->m_nextSibling = nullptr;
        c->m_parent = nullptr;
        c = next;
    }
}

// Compares addresses only and does not look into the tooltip it is given.
bool CZorUIMgr::IsShownTip(const CCtlBase* tip) const {
    CCtlStatic* screen = m_screens[SCREEN_TIP];
    for (CCtlBase* c = screen != nullptr ? screen->m_firstChild : nullptr; c != nullptr;
         c = c->m_nextSibling) {
        if (c == tip) {
            return true;
        }
    }
    return false;
}

void CZorUIMgr::RemoveTip(CCtlBase* tip) {
    CCtlStatic* screen = m_screens[SCREEN_TIP];
    if (tip == nullptr || screen == nullptr) {
        return;
    }
    // Walks the links rather than the nodes, so the first child and a later one are unlinked by
    // the same assignment. A tooltip that is not shown is left alone.
    for (CCtlBase** link = &screen->m_firstChild; *link != nullptr; link = &(*link)->m_nextSibling) {
        if (*link == tip) {
            *link = tip->m_nextSibling;
            tip->m_nextSibling = nullptr;
            tip->m_parent = nullptr;
            return;
        }
    }
}

CCtlBase* CZorUIMgr::GetShownTip() const {
    return m_screens[SCREEN_TIP] != nullptr ? m_screens[SCREEN_TIP]->GetFirstChild() : nullptr;
}

// The index is not checked: callers pass one of the screen constants. A shade counts as content
// too, being a child of its screen.
bool CZorUIMgr::HasContent(int index) const {
    return m_screens[index] != nullptr && m_screens[index]->GetFirstChild() != nullptr;
}

// Empties a screen but keeps its root. Outside a walk the content is deleted at once; inside one
// it is unlinked and put aside for PurgeRetired, because callers further up the stack may still be
// using it.
void CZorUIMgr::ClearScreen(CCtlStatic* screen) {
    if (screen == nullptr) {
        return;
    }
    // Effects on the screen itself came from a top-level "Effects" of the layout that
    // filled it; kept, every rebuild would add another set.
    const std::vector<Ctl2D::IEffect*> effects = screen->GetEffects();
    // Works on the copy, since removing an effect changes the screen's own list. ForgetEffect
    // comes first, so that no registered name is left pointing at a deleted effect.
    for (Ctl2D::IEffect* effect : effects) {
        ForgetEffect(effect);
        screen->RemoveEffect(effect);
        if (!InWalk()) {
            delete effect;
        } else {
            m_retiredEffects.push_back(effect);
        }
    }
    // A control deletes its first child and its next siblings: the chain goes whole.
    CCtlBase* first = screen->m_firstChild;
    screen->m_firstChild = nullptr;
    if (first == nullptr) {
        return;
    }
    if (!InWalk()) {
        delete first;
        return;
    }
    // A click handler may be closing the very screen its button is on: the content is off
    // the screen now and takes no more input, and goes once the walk is over.
    for (CCtlBase* c = first; c != nullptr; c = c->GetNextSibling()) {
        c->SetEnabled(false);
    }
    // The first control is enough, as deleting it takes its siblings along. Adding the others
    // would delete them twice.
    m_retired.push_back(first);
}

// Walks nest: just the outermost one records the thread, and just its end frees what was retired.
// Input handling that sets off another walk therefore cannot free controls still in use further
// up.
void CZorUIMgr::BeginWalk() {
    if (m_walking++ == 0) {
        m_walker.store(std::this_thread::get_id());
    }
}

void CZorUIMgr::EndWalk() {
    if (m_walking > 0 && --m_walking == 0) {
        // The walker is reset before the purge, so that a destructor which clears a screen deletes
        // its content directly instead of retiring it again. An empty thread id matches no running
        // thread.
        m_walker.store(std::thread::id{});
        PurgeRetired();
    }
}

// True just for the thread that opened the walk; on another thread ClearScreen deletes straight
// away.
bool CZorUIMgr::InWalk() const {
    return m_walker.load() == std::this_thread::get_id();
}

void CZorUIMgr::PurgeRetired() {
    // The lists are swapped into locals first, so a destructor that retires something more adds to
    // the members and does not disturb these loops.
    std::vector<CCtlBase*> retired;
    retired.swap(m_retired);
    for (CCtlBase* first : retired) {
        delete first;
    }
    std::vector<Ctl2D::IEffect*> effects;
    effects.swap(m_retiredEffects);
    for (Ctl2D::IEffect* effect : effects) {
        delete effect;
    }
}

// Clears the screen before anything else, so a null path simply leaves it empty. An index out of
// range, or a screen not yet made, is ignored.
void CZorUIMgr::CreateScreenFromXml(int index, const char* path) {
    if (index < 0 || index >= kScreens || m_screens[index] == nullptr) {
        return;
    }
    CCtlStatic* screen = m_screens[index];
    ClearScreen(screen);
    // ClearScreen has taken the shade along with the other children; a pointer kept here would
    // dangle, and the opener would think a shade was already there.
    if (index == SCREEN_DIALOG) {
        m_dialogShade = nullptr;
    } else if (index == SCREEN_MESSAGE) {
        m_messageShade = nullptr;
    } else if (index == SCREEN_SYSTEM) {
        m_systemShade = nullptr;
    }
    if (path == nullptr) {
        return;
    }
    SetCurrentUIFolderFromPath(path);
    if (!m_reader->CreateScreen(screen, path)) {
        RaiseError("ZorUIMgr", 467, "CZorUIMgr::CreateScreenFromXml", "%s", plat::Gbk(kParseError));
    }
    if (index >= SCREEN_LAYERS && index <= SCREEN_STATE) {
        // A control of one pixel that carries the escape handler for this screen, leading its key
        // events to OnEscapeKey.
        auto* escape = new CCtlStatic;
        RECT rect{0, 0, 1, 1};
        escape->Create(nullptr, &rect, screen, -1);
        escape->List(1).Append(MakeMemberDelegateEx<CZorUIMgr>(this, &CZorUIMgr::OnEscapeKey, 0));
    }
}

// The picture lies in a folder of its own, so the current UI folder is switched for the call and
// restored before the result is tested, on success and failure alike. Returns null when the
// picture cannot be created. The screen at the index must exist; it owns the shade from then on.
CCtlStatic* CZorUIMgr::CreateShade(int index) {
    const std::string saved = GetCurrentUIFolder();
    SetCurrentUIFolder("LoginDlg\\");
    auto* shade = new CCtlStatic;
    RECT rect{0, 0, 800, 600};
    const bool created = shade->Create("bg.an", &rect, nullptr, -1);
    SetCurrentUIFolder(saved);
    if (!created) {
        delete shade;
        return nullptr;
    }
    shade->m_stretch = true;
    m_screens[index]->AddChild(shade);
    return shade;
}

void CZorUIMgr::OpenDialogScreen(const char* path, bool disableStateScreen) {
    HideTip();
    CreateScreenFromXml(SCREEN_DIALOG, path);
    if (m_screens[SCREEN_DIALOG] == nullptr) {
        return;
    }
    if (disableStateScreen) {
        EnableStateScreen(false);
    }
    // The depths set in this code are 1000 apart: state 3000, dialog 4000, message 5000, pop-up
    // menu 6000, tooltip 7000, record 8000, system 9000, with the background at 0.
    m_screens[SCREEN_DIALOG]->SetDepth(4000);
    if (path != nullptr && m_dialogShade == nullptr) {
        m_dialogShade = CreateShade(SCREEN_DIALOG);
    }
}

void CZorUIMgr::CloseDialogScreen() {
    ClearScreen(m_screens[SCREEN_DIALOG]);
    // An open message screen may have disabled the state screen as well; it stays off until
    // CloseMessageScreen finds no dialog left.
    if (!HasContent(SCREEN_MESSAGE)) {
        EnableStateScreen(true);
    }
    m_dialogShade = nullptr;
}

void CZorUIMgr::OpenSystemScreen(const char* path) {
    HideTip();
    CreateScreenFromXml(SCREEN_SYSTEM, path);
    if (m_screens[SCREEN_SYSTEM] == nullptr) {
        return;
    }
    m_screens[SCREEN_SYSTEM]->SetDepth(9000);
    // From here on ProcessInput stops after the system screen, until CloseSystemScreen is called.
    g_uiInputBlocked = 1;
    if (path != nullptr && m_systemShade == nullptr) {
        m_systemShade = CreateShade(SCREEN_SYSTEM);
    }
}

void CZorUIMgr::CloseSystemScreen() {
    ClearScreen(m_screens[SCREEN_SYSTEM]);
    g_uiInputBlocked = 0;
    m_systemShade = nullptr;
}

void CZorUIMgr::OpenMessageScreen(const char* path, bool disableOthers) {
    HideTip();
    CreateScreenFromXml(SCREEN_MESSAGE, path);
    if (m_screens[SCREEN_MESSAGE] == nullptr) {
        return;
    }
    if (disableOthers) {
        EnableDialogScreen(false);
        EnableStateScreen(false);
    }
    m_screens[SCREEN_MESSAGE]->SetDepth(5000);
    // When a dialog already has its shade, no second one is made for the message.
    if (path != nullptr && m_dialogShade == nullptr && m_messageShade == nullptr) {
        m_messageShade = CreateShade(SCREEN_MESSAGE);
    }
}

void CZorUIMgr::CloseMessageScreen() {
    ClearScreen(m_screens[SCREEN_MESSAGE]);
    EnableDialogScreen(true);
    if (!HasContent(SCREEN_DIALOG)) {
        EnableStateScreen(true);
    }
    m_messageShade = nullptr;
    // Taken out of the member before deletion: the box's destructor may come back into this
    // function, which then finds no box and an empty screen.
    CNoticeBoxDlg* box = m_messageBox;
    m_messageBox = nullptr;
    delete box;
}

void CZorUIMgr::CreatePopMenu(const char* path) {
    CCtlStatic* screen = m_screens[SCREEN_POPMENU];
    if (screen == nullptr) {
        return;
    }
    ClearScreen(screen);
    // HidePopMenu merely makes the screen invisible and keeps its content, so a new menu has to
    // turn it on again.
    screen->SetVisible(true);
    screen->SetEnabled(true);
    if (path == nullptr) {
        return;
    }
    SetCurrentUIFolderFromPath(path);
    if (!m_reader->CreateScreen(screen, path)) {
        RaiseError("ZorUIMgr", 388, "CZorUIMgr::CreatePopMenu", "%s", plat::Gbk(kParseError));
    }
    screen->SetDepth(6000);
}

void CZorUIMgr::HidePopMenu() {
    if (m_screens[SCREEN_POPMENU] != nullptr) {
        m_screens[SCREEN_POPMENU]->SetVisible(false);
    }
}

void CZorUIMgr::OpenStateScreenById(uint32_t index) {
    // An empty path or an index out of the table clears the state screen.
    OpenStateScreen(index < kScreens ? kStateLayouts[index] : nullptr);
}

void CZorUIMgr::OpenStateScreen(const char* path) {
    CreateScreenFromXml(SCREEN_STATE, path);
    if (m_screens[SCREEN_STATE] != nullptr) {
        m_screens[SCREEN_STATE]->SetDepth(3000);
    }
}

void CZorUIMgr::OpenBackgroundScreen(const char* path) {
    CreateScreenFromXml(SCREEN_BACKGROUND, path);
    if (m_screens[SCREEN_BACKGROUND] != nullptr) {
        m_screens[SCREEN_BACKGROUND]->SetDepth(0);
    }
}

void CZorUIMgr::OpenRecordScreen(const char* path) {
    CreateScreenFromXml(SCREEN_RECORD, path);
    if (m_screens[SCREEN_RECORD] != nullptr) {
        m_screens[SCREEN_RECORD]->SetDepth(8000);
    }
}

void CZorUIMgr::ClearStateScreen() {
    ClearScreen(m_screens[SCREEN_STATE]);
}

void CZorUIMgr::ClearBackgroundScreen() {
    ClearScreen(m_screens[SCREEN_BACKGROUND]);
}

void CZorUIMgr::ClearScreen2() {
    ClearScreen(m_screens[SCREEN_PLAY]);
}

namespace {

// Takes one name off a value's list and drops the entry once the list is empty, so the index holds
// no value without names.
template <class Key> void EraseName(std::unordered_map<Key, std::vector<std::string>>& names,
                                    Key key, const std::string& name) {
    auto it = names.find(key);
    if (it == names.end()) {
        return;
    }
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    if (list.empty()) {
        names.erase(it);
    }
}

// Sets name -> value, keeping the reverse index of the names bound to each value.
template <class Value>
void Bind(std::unordered_map<std::string, Value*>& registry,
          std::unordered_map<const Value*, std::vector<std::string>>& names,
          const std::string& name, Value* value) {
    // When "ok" moves from control A to control B, it is taken off A's list and put on B's;
    // forgetting A later then leaves "ok" pointing at B. Binding the same pair again returns
    // early, which keeps duplicates out of the list. A null value is registered but has no reverse
    // entry.
    auto [it, added] = registry.try_emplace(name, value);
    if (!added) {
        if (it->second == value) {
            return;
        }
        EraseName<const Value*>(names, it->second, name);
        it->second = value;
    }
    if (value != nullptr) {
        names[value].push_back(name);
    }
}

// Erases each name bound to the value, then its entry. The value serves as a key alone and is not
// dereferenced.
template <class Value>
void Forget(std::unordered_map<std::string, Value*>& registry,
            std::unordered_map<const Value*, std::vector<std::string>>& names,
            const Value* value) {
    auto it = names.find(value);
    if (it == names.end()) {
        return;
    }
    for (const std::string& name : it->second) {
        registry.erase(name);
    }
    names.erase(it);
}

} // namespace

CCtlBase* CZorUIMgr::FindControl(const std::string& name) const {
    auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}

Ctl2D::IEffect* CZorUIMgr::FindEffect(const std::string& name) const {
    auto it = m_effects.find(name);
    return it != m_effects.end() ? it->second : nullptr;
}

void CZorUIMgr::RegisterControl(const std::string& name, CCtlBase* control) {
    Bind(m_controls, m_controlNames, name, control);
}

void CZorUIMgr::RegisterEffect(const std::string& name, Ctl2D::IEffect* effect) {
    Bind(m_effects, m_effectNames, name, effect);
}

void CZorUIMgr::RegisterTabStop(int32_t, CCtlBase*) {}

void CZorUIMgr::UnregisterControl(const std::string& name) {
    auto it = m_controls.find(name);
    if (it == m_controls.end()) {
        return;
    }
    // Done first, because it needs the value that the erased entry holds.
    EraseName<const CCtlBase*>(m_controlNames, it->second, name);
    m_controls.erase(it);
}

// Drops names only; the controls and effects themselves live on.
void CZorUIMgr::ClearRegistry() {
    m_controls.clear();
    m_effects.clear();
    m_controlNames.clear();
    m_effectNames.clear();
}

// Reads the control's effect list, so it must be called while the control and its effects are
// still alive.
void CZorUIMgr::ForgetControl(CCtlBase* control) {
    if (control == nullptr) {
        return;
    }
    if (!m_controlNames.empty()) {
        Forget(m_controls, m_controlNames, static_cast<const CCtlBase*>(control));
    }
    if (!m_effectNames.empty()) {
        // A node owns its effects: they go with it.
        for (Ctl2D::IEffect* effect : control->GetEffects()) {
            ForgetEffect(effect);
        }
    }
}

void CZorUIMgr::ForgetEffect(Ctl2D::IEffect* effect) {
    Forget(m_effects, m_effectNames, static_cast<const Ctl2D::IEffect*>(effect));
}

// With instant transitions the duration becomes 0 and the next RenderFade completes the fade.
void CZorUIMgr::FadeOut(uint32_t durationMs) {
    if (Ctl2D::InstantTransitions()) {
        durationMs = 0;
    }
    m_fadeRunning = true;
    m_fadeOut = true;
    m_fadeDone = false;
    m_fadeDuration = durationMs;
    m_fadeAlpha = 0;
    m_fadeStart = FrameTime();
}

void CZorUIMgr::FadeIn(uint32_t durationMs) {
    if (Ctl2D::InstantTransitions()) {
        durationMs = 0;
    }
    m_fadeRunning = true;
    m_fadeOut = false;
    m_fadeDone = false;
    m_fadeDuration = durationMs;
    m_fadeAlpha = 255;
    m_fadeStart = FrameTime();
}

// Turns a running or finished fade out into a fade in from full black, with the same duration.
// After StopFade or a completed fade in it does nothing.
void CZorUIMgr::FadeBackIn() {
    if (!m_fadeRunning) {
        return;
    }
    m_fadeOut = false;
    m_fadeDone = false;
    m_fadeAlpha = 255;
    m_fadeStart = FrameTime();
}

void CZorUIMgr::StopFade() {
    m_fadeRunning = false;
    m_fadeDone = true;
}

// The manager owns the box returned. It is deleted by the next call, by CloseMessageScreen or by
// Shutdown, so callers must not delete it or keep it beyond that.
CNoticeBoxDlg* CZorUIMgr::MessageBox(int type, bool param) {
    // Forgotten before it goes: its destructor may close the message screen.
    CNoticeBoxDlg* old = m_messageBox;
    m_messageBox = nullptr;
    delete old;
    m_messageBox = new CNoticeBoxDlg(type, param);
    return m_messageBox;
}

void CZorUIMgr::SetMessageText(const char* text) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetText(text);
    }
}

void CZorUIMgr::SetMessageItem(uint32_t item, const char* text) {
    if (m_messageBox != nullptr) {
        m_messageBox->SetItem(item, text);
    }
}

void CZorUIMgr::CloseMessageBox() {
    CloseMessageScreen();
}

// Takes no account of the message screen, and gives the state screen even when that is empty.
int CZorUIMgr::GetTopModalScreen() const {
    return HasContent(SCREEN_DIALOG) ? SCREEN_DIALOG : SCREEN_STATE;
}

// Looks from the message screen down for one that has content, is shown and is not disabled.
// Returns 0 when there is none, which OnEscapeKey handles like the state screen.
int CZorUIMgr::GetTopEscapeScreen() const {
    for (int index : {SCREEN_MESSAGE, SCREEN_DIALOG, SCREEN_STATE}) {
        CCtlStatic* screen = m_screens[index];
        if (HasContent(index) && screen->IsShown() && !screen->IsDisabled()) {
            return index;
        }
    }
    return 0;
}

bool CZorUIMgr::IsModalOpen() const {
    return HasContent(SCREEN_DIALOG) || HasContent(SCREEN_MESSAGE);
}

void CZorUIMgr::EnableStateScreen(bool enabled) {
    CCtlStatic* screen = m_screens[SCREEN_STATE];
    if (screen == nullptr) {
        return;
    }
    const bool was = !screen->m_disabled;
    screen->SetEnabled(enabled);
    if (was != enabled) {
        // What a test waits on before clicking a state's screen (a wait box gone).
        TraceLine("screen %s", enabled ? "on" : "off");
    }
}

void CZorUIMgr::EnableDialogScreen(bool enabled) {
    if (m_screens[SCREEN_DIALOG] != nullptr) {
        m_screens[SCREEN_DIALOG]->SetEnabled(enabled);
    }
}

void CZorUIMgr::ShowStateScreen(bool visible) {
    if (m_screens[SCREEN_STATE] != nullptr) {
        m_screens[SCREEN_STATE]->SetVisible(visible);
    }
}

void CZorUIMgr::ShowDialogShade(bool visible) {
    if (m_dialogShade != nullptr) {
        m_dialogShade->SetVisible(visible);
    }
}

void CZorUIMgr::ShowMessageShade(bool visible) {
    if (m_messageShade != nullptr) {
        m_messageShade->SetVisible(visible);
    }
}

CCtlStatic* CZorUIMgr::GetScreen(uint32_t index) const {
    return index < kScreens ? m_screens[index] : nullptr;
}

CCtlStatic* CZorUIMgr::GetLayer(uint32_t index) const {
    return index < kLayers ? m_layers[index] : nullptr;
}

// Relinks the layers in the order given, so an order starting 2, 0, 1 makes layer 2 the first
// child, followed by 0 and then 1.
void CZorUIMgr::SetLayerOrder(const int order[kLayers]) {
    CCtlStatic* holder = m_screens[SCREEN_LAYERS];
    if (holder == nullptr || order == nullptr) {
        return;
    }
    // The order has to name each layer exactly once: a repeated one would tie the chain into a
    // loop and a missing one would drop out of the tree. All of it is checked before a link is
    // touched, so a bad order changes nothing.
    bool seen[kLayers] = {};
    for (int k = 0; k < kLayers; ++k) {
        if (order[k] < 0 || order[k] >= kLayers || seen[order[k]] || m_layers[order[k]] == nullptr) {
            return;
        }
        seen[order[k]] = true;
    }
    // The layers are screen 1's first sixteen children; anything a state put after them
    // stays after them.
    CCtlBase* rest = holder->GetFirstChild();
    while (rest != nullptr && std::find(std::begin(m_layers), std::end(m_layers), rest) != std::end(m_layers)) {
        rest = rest->GetNextSibling();
    }
    holder->m_firstChild = m_layers[order[0]];
    for (int k = 0; k + 1 < kLayers; ++k) {
        m_layers[order[k]]->SetNextSibling(m_layers[order[k + 1]]);
    }
    m_layers[order[kLayers - 1]]->SetNextSibling(rest);
}

// The list does not own the dialogs; its last entry is the one that receives escape.
void CZorUIMgr::PushDialog(CDialogBase* dialog) {
    m_dialogs.push_back(dialog);
}

void CZorUIMgr::PopDialog(CDialogBase* dialog) {
    // Searches from the back, so of several entries for one dialog the latest goes: with A, B, A,
    // popping A leaves A, B. A reverse iterator's base lies one past its element, hence the step
    // with next before the erase.
    auto it = std::find(m_dialogs.rbegin(), m_dialogs.rend(), dialog);
    if (it != m_dialogs.rend()) {
        m_dialogs.erase(std::next(it).base());
    }
}

void CZorUIMgr::OnEscapeKey(uintptr_t key, uintptr_t, uintptr_t) {
    const int top = GetTopEscapeScreen();
    if (key != 1) {
        return;
    }
    // A dialog screen passes the key to the dialog pushed last. With a message screen on top
    // nothing happens here; in the remaining cases the current state gets it.
    if (top == SCREEN_DIALOG) {
        if (!m_dialogs.empty()) {
            m_dialogs.back()->OnEscape();
        }
    } else if (top != SCREEN_MESSAGE) {
        if (g_pStateMgr != nullptr && g_pStateMgr->GetCurrentState() != nullptr) {
            g_pStateMgr->GetCurrentState()->OnEscape();
        }
    }
}

// Starts a UI pass with the origin at the top left, y pointing down and one unit per pixel. Layer
// 0 covers depths 0 to 1024 and layer 1 covers -1024 to 0. It also clears the draw list, so quads
// of an earlier pass must have been flushed by EndPass before.
void CZorUIMgr::SetProjection(float layer) {
    CRenderSysD3D* render = g_pRenderSysD3D;
    if (render == nullptr) {
        return;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    render->SetViewMatrix(&identity);
    const RECT client = ClientRect();
    const float nearPlane = -1024.0f * layer;
    D3DXMatrixOrthoOffCenterLH(&m_projection, 0.0f, static_cast<float>(client.right),
                               static_cast<float>(client.bottom), 0.0f, nearPlane,
                               nearPlane + 1024.0f);
    render->SetProjectionMatrix(&m_projection);
    render->SetLighting(false);
    render->SetDepthState(false, false);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetTextureAddress(0, TADDRESS_CLAMP);
    if (m_drawList != nullptr) {
        m_drawList->SetBatching(false);
        m_drawList->Clear();
    }
}
