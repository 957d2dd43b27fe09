/*
 * Swaps the animated backgrounds behind the UI. CBGMgr::SetType only records a wanted type; the
 * next Update deletes the current screen, has CreateScreen build the replacement and then passes
 * the frame update on to it. Folder screens do their work in the constructor, loading pictures and
 * opening a layout through the shared g_pUIPicMgr and g_pZorUIMgr, and undo it in the destructor,
 * so a screen's lifetime is the time its background is up.
 */
#include "2DControl/BGMgr.h"

#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/UIPicMgr.h"

CBGMgr* g_pBGMgr = nullptr;

namespace {

constexpr const char* kUIArc = "Datas\\UI.bin";
constexpr const char* kLobbyFolder = "BG\\BG_Lobby\\";
constexpr const char* kLobbyLayout = "BG\\BG_Lobby\\BG_Lobby.xml";

// The login background's effects: template, position, uniform scale, draw pass.
struct LoginEffect {
    int templateId;
    D3DXVECTOR3 position;
    float scale;
    int pass;
};
const LoginEffect kLoginEffects[CBGLogin::kEffects] = {
    {92, {-37.0f, 95.5f, 0}, 10.0f, 0},
    {79, {-5.0f, 95.0f, 0}, 20.0f, 2},
    {79, {42.0f, 96.0f, 0}, 25.0f, 2},
    {79, {20.0f, 102.0f, 0}, 20.0f, 2},
};

// MatchLayout makes the same choice for the layout, so the two must change together. Any other
// server, or no room manager (server 0), gives null, and the base constructor then builds nothing.
const char* MatchFolder() {
    const uint16_t server = g_pRoomMgr != nullptr ? g_pRoomMgr->currentServer : 0;
    return server == 5 ? "BG\\BG_MatchLobby\\" : server == 6 ? kLobbyFolder : nullptr;
}

const char* MatchLayout() {
    const uint16_t server = g_pRoomMgr != nullptr ? g_pRoomMgr->currentServer : 0;
    return server == 5 ? "BG\\BG_MatchLobby\\BG_Match.xml" : server == 6 ? kLobbyLayout : nullptr;
}

} // namespace

CBGFolderScreen::CBGFolderScreen(const char* folder, const char* layout) {
    if (folder == nullptr) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(folder);
    }
    // Only the pointer is kept, so the name must outlive the screen; the ones passed in here are
    // literals. While m_folder is null the destructor has nothing to undo.
    m_folder = folder;
    if (g_pZorUIMgr != nullptr) {
        // The current archive is a shared setting, so it is put back both after a normal return
        // and when the layout throws.
        const std::string previous = GetCurrentArc();
        SetCurrentArc(kUIArc);
        try {
            g_pZorUIMgr->OpenBackgroundScreen(layout);
        } catch (...) {
            SetCurrentArc(previous.c_str());
            throw;
        }
        SetCurrentArc(previous.c_str());
    }
}

CBGFolderScreen::~CBGFolderScreen() {
    if (m_folder == nullptr) {
        return;
    }
    // Reverse of construction: the screen goes before the pictures it was built with.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearBackgroundScreen();
    }
    if (g_pUIPicMgr != nullptr) {
        // A folder that vanished while shown must not throw out of a destructor.
        try {
            g_pUIPicMgr->UnloadPics(m_folder);
        } catch (...) {
        }
    }
}

CBGLobby::CBGLobby() : CBGFolderScreen(kLobbyFolder, kLobbyLayout) {}

// The lobby base is complete before the effects start, and the destructor stops them before the
// base is torn down.
CBGLogin::CBGLogin() {
    const D3DXVECTOR3 still(0, 0, 0);
    for (int i = 0; i < kEffects; ++i) {
        const LoginEffect& e = kLoginEffects[i];
        m_effects[i].StartAtTransform(e.templateId, CEft3DHandle::kAlwaysOn, e.pass);
        m_effects[i].SetTransform(e.position, still, D3DXVECTOR3(e.scale, e.scale, e.scale));
    }
}

CBGLogin::~CBGLogin() {
    for (CEft3DHandle& effect : m_effects) {
        effect.Stop();
    }
}

CBGMatchLobby::CBGMatchLobby() : CBGFolderScreen(MatchFolder(), MatchLayout()) {}

CBGTeaching::CBGTeaching()
    : CBGFolderScreen("BG\\BG_Teaching\\", "BG\\BG_Teaching\\BG_Teaching.xml") {}

CBGShop::CBGShop() : CBGFolderScreen("BG\\BG_Shop\\", "BG\\BG_Shop\\BG_Shop.xml") {}

CBGMgr::CBGMgr() {
    g_pBGMgr = this;
}

CBGMgr::~CBGMgr() {
    Shutdown();
    // A manager constructed later may have taken over the global, which then must stay.
    if (g_pBGMgr == this) {
        g_pBGMgr = nullptr;
    }
}

void CBGMgr::SetType(int type) {
    INetHandler* net = g_pKernel != nullptr ? g_pKernel->GetNetHandler() : nullptr;
    const bool connected = net != nullptr && net->IsConnected();
    // Without a connection, type 3 is ignored, while type 16 passes if the login background is the
    // one now showing. A later accepted request replaces one still pending.
    if (connected || type == kLogin || (type == kWeb && m_type == kLogin)) {
        m_requested = type;
    }
}

// The caller owns the result. Types 6 and 7 get a plain screen that does nothing, while an
// unlisted type such as 5 gives null and leaves no background.
CBGScreen* CBGMgr::CreateScreen(int type) {
    switch (type) {
    case 1:
        return new CBGLogin;
    case 2:
        return new CBGLobbySel;
    case 3:
        return new CBGLobby;
    case 4:
        return new CBGMatchLobby;
    case 6:
    case 7:
        return new CBGScreen;
    case 9:
        return new CBGTeaching;
    case 13:
        return new CBGShop;
    default:
        return nullptr;
    }
}

void CBGMgr::Update() {
    // Zero means that no request is pending.
    if (m_requested != 0 && m_requested != m_type) {
        m_previousType = m_type;
        m_type = m_requested;
        m_requested = 0;
        // The old background goes first: the new one builds into the same screen.
        m_previous = m_screen;
        // Cleared before the delete, so GetScreen returns null during the swap, and also if
        // building the new screen throws.
        m_screen = nullptr;
        delete m_previous;
        m_previous = nullptr;
        m_screen = CreateScreen(m_type);
    }
    if (m_screen != nullptr) {
        m_screen->Update();
    }
}

// Can be called repeatedly, because the pointers are nulled; the destructor calls it again.
void CBGMgr::Shutdown() {
    delete m_previous;
    m_previous = nullptr;
    delete m_screen;
    m_screen = nullptr;
}
