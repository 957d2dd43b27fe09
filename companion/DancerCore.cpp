// The core's life cycle, its state machine and its server messages.
#include "companion/DancerCore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/BulletinDlg.h"
#include "companion/CompanionConfig.h"
#include "companion/WardRobeDlg.h"
#include "platform/clock/Utilix.h"
#include "platform/net/NetCrypto.h"
#include "platform/net/Netvio.h"
#include "platform/os/Process.h"
#include "platform/text/Gbk.h"
#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "system/PasFile.h"
#include "system/Kernel.h"

namespace {

// Carries one companion session from the login request to the dancing avatar, with m_state as the
// thread through it. Tick polls the network, checks the timeouts and advances states 0, 2, 3, 5
// and 7. States 1, 4, 6 and 8 wait: for SetLoggedIn in 1, and in the others for server replies,
// which Poll delivers through OnNetDelivery to the handlers. State 9 draws the dancer.
// ResetConnection returns to state 0 from anywhere, and modal boxes run nested loops that call
// Tick again, so several flags exist to hold those inner passes back.
CDancerCore* g_dancerCore = nullptr;

constexpr uint16_t kProtocol = 6;
constexpr uint8_t kCompanionLogin = 1;
constexpr int kMaxVolume = 100;
constexpr int kResetVolume = 30;
constexpr const char* kLauncherName = "vktbugrep.bin";

INetHandler* Net() {
    return g_pKernel != nullptr ? g_pKernel->GetNetHandler() : nullptr;
}

// Copies text into a field, cut between characters.
template <std::size_t N> void CopyField(char (&field)[N], const char* text) {
    // The whole field is cleared first, so the copied text is terminated and nothing of a longer
    // earlier value stays behind it. Null text leaves the field empty.
    plat::net::WipeBytes(field, N);
    if (text == nullptr) {
        return;
    }
    // One byte is kept for the terminator: the 21-byte password field takes at most 20 bytes, and
    // a two-byte character that would straddle the limit is dropped whole.
    const std::size_t keep = plat::GbkPrefixLength(std::string_view(text), N - 1);
    std::memcpy(field, text, keep);
}

} // namespace

CDancerCore::CDancerCore(ICompanionFrame* frame) : m_frame(frame) {
    g_dancerCore = this;
}

CDancerCore::~CDancerCore() {
    m_bulletin.reset();
    m_items.clear();
    WipePassword();
    // A core constructed later has taken over the global pointer, and destroying an older one must
    // not clear it.
    if (g_dancerCore == this) {
        g_dancerCore = nullptr;
    }
}

CDancerCore* CDancerCore::GetInstance() {
    return g_dancerCore;
}

void CDancerCore::StartCore() {
    if (!m_clientConfig) {
        m_clientConfig = std::make_unique<zaz::CClientConfig>();
    }
    if (!m_motions) {
        m_motions = std::make_unique<zaz::CMotionLibrary>();
    }
    m_state = 0;
    m_danceMode = 1;
    if (INetHandler* net = Net()) {
        net->m_receivers.Append(MakeMemberDelegate(this, &CDancerCore::OnNetDelivery));
    }
    // This comes before LoadConfig: without a settings file the volume 30 stays and is written to
    // the new file, otherwise the stored volume replaces it.
    SetVolume(kResetVolume);
    m_paused = 0;
    m_exitPending = 0;
    m_exitRequestedAt = 0;
    if (!m_bulletin) {
        m_bulletin = std::make_unique<CBulletinDlg>();
        m_bulletin->Create();
    }
    LoadConfig();
}

// Gives 0 when there is no kernel or no clock. Callers subtract these times as unsigned numbers,
// so a wrap of the counter still gives the right interval.
uint32_t CDancerCore::Now() const {
    if (g_pKernel != nullptr && g_pKernel->GetLocalTime() != nullptr) {
        return g_pKernel->GetLocalTime()->GetTime();
    }
    return 0;
}

void CDancerCore::Send(CMsg& msg) {
    if (INetHandler* net = Net()) {
        net->SendMsg(msg, 1, 0);
    }
}

void CDancerCore::SendEmpty(uint16_t id) {
    CMsg msg;
    msg.ID(id);
    Send(msg);
}

void CDancerCore::Notice(const char* textUtf8) {
    // The flag is up for as long as the modal box is open, so that ticks from the box's own loop
    // do not raise another connection notice on top of it.
    m_noticeShowing = 1;
    if (m_frame != nullptr) {
        m_frame->MessageBox(plat::Gbk(textUtf8), 0, BoxOwner::Screen);
    }
    m_noticeShowing = 0;
}

// A null or empty host keeps the former one, but the port is taken in either case.
void CDancerCore::SetServer(const char* host, int port) {
    if (host != nullptr && host[0] != 0) {
        CopyField(m_host, host);
    }
    m_port = port;
}

void CDancerCore::SetAccount(const char* user, const char* password) {
    CopyField(m_account, user);
    CopyField(m_password, password);
}

void CDancerCore::WipePassword() {
    plat::net::WipeBytes(m_password, sizeof m_password);
}

// Copies the full fixed-size field, so out must have room for sizeof accountName bytes whatever
// the length of the name.
void CDancerCore::GetAccountName(char* out) const {
    std::memcpy(out, m_record.accountName, sizeof m_record.accountName);
}

const zaz::OwnedItem* CDancerCore::GetOwnedItem(int index) const {
    if (index < 0 || index >= GetOwnedItemCount()) {
        return nullptr;
    }
    return &m_items[static_cast<std::size_t>(index)];
}

bool CDancerCore::GetDancerRect(plat::WinRect& out) const {
    return m_frame != nullptr && m_frame->GetDancerRect(out);
}

void CDancerCore::GetScreenSize(int* width, int* height) const {
    int w = 0, h = 0;
    if (m_frame != nullptr) {
        m_frame->ScreenSize(w, h);
    }
    *width = w;
    *height = h;
}

// Besides the server's results this covers -18, which OnLoginAck also sets itself when the login
// succeeds but the account has no character.
const char* CDancerCore::LoginErrorText(int32_t result) {
    switch (result) {
    case -18:
        return "无法激活Zazevav，请先进入Korvalin建立角色！";
    case -5:
        return "错误的游戏版本！";
    case -4:
        return "该用户已被封！";
    case -3:
        return "该用户已登录！";
    case -2:
        return "用户名密码错误！";
    case -1:
        return "数据库错误！";
    default:
        return "登录失败！";
    }
}

uint8_t CDancerCore::GetVolume() const {
    return static_cast<uint8_t>(m_volume);
}

void CDancerCore::SetVolume(int volume) {
    // 130 becomes 100 and -5 becomes 0, so the casts of m_volume to uint8_t lose nothing.
    m_volume = std::clamp(volume, 0, kMaxVolume);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetSongVolume(static_cast<uint8_t>(m_volume));
        // In the companion the playing song takes it at once.
        if (g_pSoundMgr->songHandle != nullptr) {
            g_pSoundMgr->songHandle->SetVolume(m_volume);
        }
    }
}

int32_t CDancerCore::Tick() {
    if (m_stopped != 0) {
        return kNoEvent;
    }
    // The clocks are updated before the network is polled, so that message handlers that call Now
    // get the time of this pass.
    if (g_pKernel != nullptr) {
        if (INormalTimer* timer = g_pKernel->GetNormalTimer()) {
            timer->Update();
        }
        if (ILocalTime* clock = g_pKernel->GetLocalTime()) {
            clock->Update();
        }
    }
    INetHandler* net = Net();
    // A box opened while a message is handled runs its own loop, whose timer ticks here
    // again: the messages behind it wait until it is closed.
    if (net != nullptr && m_polling == 0) {
        m_polling = 1;
        net->Poll();
        m_polling = 0;
    }
    // A handler, or the loop of a box it opened, may have called Shutdown during Poll. The rest of
    // the pass would then work with objects already released.
    if (m_stopped != 0) {
        return kNoEvent;
    }
    // Read after Poll, because handlers may just have stamped m_onlineSince. A time taken earlier
    // could be smaller than the stamp, and the unsigned difference would become huge.
    const uint32_t now = Now();
    // The normal way out is OnExperienceAck, which clears m_exitPending. This quits without the
    // answer once 30 seconds have passed.
    if (m_exitPending != 0 && now - m_exitRequestedAt > kExitWaitMs) {
        m_exitPending = 0;
        if (m_frame != nullptr) {
            m_frame->PostQuit();
        }
    }
    // m_connected is set only after a connection was made, so a failing attempt is left to state
    // 3. It stays set while the notice is open, hence the return for nested ticks.
    if (m_connected != 0 && (net == nullptr || !net->IsConnected())) {
        if (m_noticeShowing != 0) {
            return kNoEvent;
        }
        Notice("与服务器连接中断");
        // This puts the state back to 0, so the switch below asks for a login in the same pass and
        // Tick returns kLoginWanted.
        ResetConnection();
    }
    if (m_onlineSince != 0) {
        m_onlineSeconds = (now - m_onlineSince) / 1000;
    }
    // m_lastReport is 0 until state 5 starts the interval. After that 3806 goes out every 900000
    // ms, or 15 minutes, and OnExperienceAck adds up the answers.
    if (m_lastReport != 0 && now - m_lastReport > kReportEveryMs) {
        SendEmpty(3806);
        m_lastReport = now;
    }
    switch (m_state) {
    // Asks for the login once. State 1 has no case here, so the core rests until SetLoggedIn moves
    // it to 2.
    case 0:
        m_loginWanted = 1;
        m_state = 1;
        break;
    case 2:
        Connect();
        break;
    case 3:
        if (net != nullptr && net->IsConnected()) {
            m_connected = 1;
            SendLogin();
            m_state = 4;
        } else if (m_noticeShowing == 0 && (net == nullptr || !net->IsConnecting() ||
                                            now - m_connectAt > kConnectWaitMs)) {
            // Failed (a refusal is known at once), or given up: its socket goes too.
            if (net != nullptr) {
                net->Close();
            }
            // The state is still 3 while this box is open. The test of m_noticeShowing above keeps
            // nested ticks from failing the same attempt again.
            Notice("与服务器连接失败！");
            m_state = 0;
        }
        break;
    case 5:
        m_lastReport = now;
        SendEmpty(1002);
        m_state = 6;
        // The channel list can arrive in several parts and OnChannelListAck keeps the best one
        // across them, so the search is reset once here, before the first part.
        m_bestChannel = 0;
        m_bestLoad = 999999;
        break;
    case 7:
        SendEmpty(7000);
        m_state = 8;
        break;
    case 9:
        UpdateDancer();
        RenderFrame();
        break;
    default:
        break;
    }
    // One event is returned per pass, in this order, and only its own flag is cleared. With size
    // and topmost both changed, this pass returns kSizeChanged and the next kTopmostChanged.
    for (auto [flag, event] : {std::pair{&m_loginWanted, kLoginWanted},
                               std::pair{&m_loginError, kLoginError},
                               std::pair{&m_sizeChanged, kSizeChanged},
                               std::pair{&m_topmostChanged, kTopmostChanged}}) {
        if (*flag != 0) {
            *flag = 0;
            return event;
        }
    }
    return kNoEvent;
}

void CDancerCore::Connect() {
    INetHandler* net = Net();
    if (net == nullptr || !net->Connect(m_host, m_port)) {
        Notice("与服务器连接失败！");
        m_state = 0;
        return;
    }
    // Connect only begins the attempt. State 3 watches it from here and gives up after
    // kConnectWaitMs.
    m_connectAt = Now();
    m_state = 3;
}

void CDancerCore::SendLogin() {
    CMsg msg;
    // A buffer that grew while being filled could leave a copy of the password that Wipe does not
    // reach, so 17 + 21 + 8 = 46 bytes are reserved beforehand.
    msg.Reserve(sizeof m_account + sizeof m_password + 8);
    msg.ID(1000) << m_account;
    msg << m_password;
    msg << kProtocol << uint16_t{0} << kCompanionLogin;
    Send(msg);
    msg.Wipe();
    // The password serves for one login only: another attempt needs SetAccount again before
    // SetLoggedIn.
    WipePassword();
}

void CDancerCore::OnNetDelivery(CMsg* msg) {
    if (msg != nullptr) {
        OnNetMessage(*msg);
    }
}

void CDancerCore::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 1001:
        OnLoginAck(msg);
        break;
    case 1003:
        OnChannelListAck(msg);
        break;
    case 1005:
        OnEnterChannelAck(msg);
        break;
    case 2001:
        OnAccountInfoAck(msg);
        break;
    case 2016:
        OnBulletin(msg);
        break;
    case 2072:
        OnServerConfigAck(msg);
        break;
    case 3805:
        // A song answer that comes before the dancer is up is dropped.
        if (m_state == 9) {
            OnPlaySongAck(msg);
        }
        break;
    case 3807:
        OnExperienceAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    default:
        break;
    }
}

void CDancerCore::OnLoginAck(CMsg& msg) {
    zaz::LoginReply reply;
    if (!zaz::ReadLoginReply(msg, m_state == 4, reply)) {
        return;
    }
    // A refusal is reported in whatever state it arrives, through kLoginError and
    // GetLastLoginResult, while a success counts only in state 4.
    m_loginResult = reply.result;
    if (reply.result != 0) {
        m_loginError = 1;
        return;
    }
    if (m_state != 4) {
        return;
    }
    if (reply.hasCharacter == 0) {
        m_loginResult = -18;
        m_loginError = 1;
        return;
    }
    // The first settings byte says whether to show this box. The answer 0 clears and saves it, so
    // the next login goes on without asking.
    if (m_config[0] != 0 && m_frame != nullptr) {
        const int result =
            m_frame->MessageBox(plat::Gbk("开启Zazevav可积累同帐号Korvalin的经验值。"), 1,
                                BoxOwner::Screen);
        if (result == 0) {
            m_config[0] = 0;
            SaveConfig();
        }
    }
    m_state = 5;
}

void CDancerCore::OnChannelListAck(CMsg& msg) {
    zaz::ChannelListPart part;
    if (!zaz::ReadChannelList(msg, part)) {
        return;
    }
    // Picks the least loaded channel of server 9. Loads of 40, 12 and 12 select the first 12,
    // because an equal load does not replace the best one.
    for (const zaz::ChannelEntry& e : part.entries) {
        if (e.serverId == kCompanionServer && static_cast<int64_t>(e.load) < m_bestLoad) {
            m_bestChannel = e.index;
            m_bestLoad = e.load;
        }
    }
    // Flag 0 marks the last part, so the choice is made only when the whole list was seen. If no
    // entry matched, the index is still the 0 set in state 5.
    if (part.flag == 0) {
        CMsg enter;
        enter.ID(1017) << kCompanionServer << m_bestChannel;
        Send(enter);
    }
}

void CDancerCore::OnEnterChannelAck(CMsg& msg) {
    msg.Clear();
    int32_t result = 0;
    msg >> result;
    if (msg.IsShort()) {
        return;
    }
    if (result == 0) {
        // Online time starts with the first successful entry. A repeated answer in a later state
        // neither restarts it nor moves the state back.
        if (m_state == 6) {
            m_onlineSince = Now();
            m_state = 7;
        }
        return;
    }
    Notice(result == -1 ? "频道已满失败！" : result == -2 ? "频道不存在！" : "进入频道失败！");
    ResetConnection();
}

void CDancerCore::OnAccountInfoAck(CMsg& msg) {
    int32_t result = 0;
    const bool read = zaz::ReadAccountInfo(msg, m_record, &result);
    if (read) {
        // Dressing needs the owned items, which is why the item list (7000) is requested before
        // this record (2000).
        zaz::WearOwnedItems(m_record, m_items);
        zaz::FillDefaultParts(m_record);
        // While loading, the avatar does not exist yet and is built. A record that comes later
        // only changes the clothes.
        if (m_state == 8) {
            BuildAvatar();
        } else {
            RedressAvatar();
        }
    } else if (result == 0) {
        return; // cut short: nothing of it is used
    }
    // A refused record keeps the old one, but the loading goes on: without 2071 the
    // server sends no configuration and the dancer would never appear.
    if (m_state == 8) {
        // The stored configuration is loaded first because its version number goes into the
        // request.
        m_clientConfig->LoadServerConfig();
        CMsg request;
        request.ID(2071) << static_cast<uint32_t>(m_clientConfig->GetServerConfigVersion());
        Send(request);
    }
}

void CDancerCore::OnItemListAck(CMsg& msg) {
    // Read into a local list, so a message that cannot be read leaves the current items and slots
    // untouched.
    std::vector<zaz::OwnedItem> items;
    if (!zaz::ReadItemList(msg, items)) {
        return;
    }
    // The slots were filled from the old list. They are emptied here, and the record requested
    // below is dressed again from the new one.
    for (int32_t& slot : m_record.equippedItems) {
        slot = kEmptyItem;
    }
    m_items = std::move(items);
    SendEmpty(2000);
}

void CDancerCore::OnServerConfigAck(CMsg& msg) {
    uint32_t flag = 0;
    const zaz::CClientConfig::Chunk chunk = m_clientConfig->AddServerConfigChunk(msg, &flag);
    if (chunk == zaz::CClientConfig::Chunk::Last) {
        // The finished configuration is saved and then loaded back, so the version reported at the
        // next login is the one just received.
        m_clientConfig->SaveServerConfig();
        m_clientConfig->LoadServerConfig();
    }
    // The road goes on after the last chunk, even when its assembly was dropped.
    if (flag == 0 || flag == 1) {
        // Only the first configuration after a login shows the window and starts the dance; one
        // that arrives in state 9 changes no state.
        if (m_state == 8) {
            ShowDancerWindow();
            m_state = 9;
        }
    }
}

void CDancerCore::ShowDancerWindow() {
    if (m_frame != nullptr && m_hidden == 0) {
        m_frame->ShowDancer(true);
    }
}

void CDancerCore::OnExperienceAck(CMsg& msg) {
    msg.Clear();
    uint32_t gained = 0;
    msg >> gained;
    if (msg.IsShort()) {
        return;
    }
    // Answers to the periodic reports only add to the total. The answer after RequestExit also
    // shows the summary and quits.
    m_experience += gained;
    if (m_exitPending == 0) {
        return;
    }
    // Cleared before the box opens, otherwise the exit timeout in Tick could post the quit while
    // the user is still reading.
    m_exitPending = 0;
    // For example, 7505 seconds give 2 hours, and the remaining 305 seconds give 5 minutes.
    const unsigned hours = m_onlineSeconds / 3600;
    const unsigned minutes = m_onlineSeconds % 3600 / 60;
    char text[128];
    std::snprintf(text, sizeof text, plat::Gbk("Zazevav在线时间%d小时%d分，共获得经验值%d。"),
                  hours, minutes, m_experience);
    if (m_frame != nullptr) {
        m_frame->MessageBox(text, 0, BoxOwner::MainDialog);
        m_frame->PostQuit();
    }
}

void CDancerCore::OnBulletin(CMsg& msg) {
    // With bulletins switched off the text is dropped, not kept for later.
    if (m_bulletinOn == 0) {
        return;
    }
    msg.Clear();
    char text[1024] = {};
    msg.ReadString(text, sizeof text);
    if (m_hidden == 0 && m_bulletin) {
        m_bulletin->SetText(text);
    }
}

// Does not quit by itself: it asks for the final experience with 3806, and either OnExperienceAck
// or the timeout in Tick posts the quit.
void CDancerCore::RequestExit() {
    StopSong();
    m_exitPending = 1;
    m_exitRequestedAt = Now();
    SendEmpty(3806);
}

void CDancerCore::SwitchToGame() {
    char cwd[kHostSize] = {};
    // If the working folder cannot be read, or does not fit the buffer, the launcher is sought
    // relative to the current folder as "./" plus its name.
    const std::string folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    const std::vector<std::string> args = {folder + "/" + kLauncherName, m_host,
                                           std::to_string(m_port), "0", "0"};
    std::string error;
    // Other companions are told and this one quits only once the launcher has started. After a
    // failed start the companion keeps running.
    if (plat::ProcessLauncher().Spawn(args, &error)) {
        if (m_frame != nullptr) {
            m_frame->BroadcastSwitch();
            m_frame->PostQuit();
        }
        return;
    }
    Notice("运行Korvalin失败！");
}

// Ends the session and returns to the state before login. The server address, the account name and
// the playlist survive, so the user can log in again without a restart.
void CDancerCore::ResetConnection() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    m_currentSong = -1;
    m_nextSong = -1;
    DeleteAvatar();
    m_danceFile.reset();
    m_stepBar = -1;
    m_barStart = 0xFFFFFFFFu;
    m_barLength = 0xFFFFFFFFu;
    if (m_bulletin) {
        m_bulletin->ShowWindow(false);
    }
    // Cleared before Close, so that Tick does not take this deliberate end for a lost connection
    // and show the notice.
    m_connected = 0;
    if (INetHandler* net = Net()) {
        net->Close();
    }
    m_movedX = m_movedY = -1;
    m_moved = 0;
    m_refreshMarker = kNoMarker;
    m_resume = 0;
    m_speed = 1.0f;
    // Events still waiting from the old session are discarded; state 0 raises the login request
    // afresh in Tick.
    m_sizeChanged = 0;
    m_topmostChanged = 0;
    m_loginWanted = 0;
    m_loginError = 0;
    if (m_frame != nullptr) {
        m_frame->HideDialogs();
    }
    m_pitch = m_yaw = m_basePitch = m_baseYaw = 0;
    // Zero switches off both the periodic report and the online clock in Tick until the next login
    // sets them.
    m_lastReport = 0;
    m_onlineSince = 0;
    m_onlineSeconds = 0;
    m_experience = 0;
    m_arrowKey = -1;
    m_numpadKey = -1;
    m_state = 0;
    m_danceMode = 1;
    SetVolume(kResetVolume);
    m_paused = 0;
    m_musicOnly = 0;
    m_exitPending = 0;
    m_items.clear();
    if (m_frame != nullptr) {
        // The dancer is hidden before the desktop is captured, so that it does not end up in its
        // own background picture.
        m_frame->ShowDancer(false);
        int w = 0, h = 0;
        if (m_frame->ScreenSize(w, h)) {
            CaptureDesktop(w, h);
        }
    }
}

void CDancerCore::Shutdown() {
    // Set first, so that any tick that still comes in during the teardown returns at once.
    m_stopped = 1;
    if (m_wardrobe != nullptr) {
        m_wardrobe->Teardown();
        m_wardrobe = nullptr;
    }
    m_jukebox = nullptr;
    StopSong();
    if (INetHandler* net = Net()) {
        // An equal delegate, built as in StartCore, finds the entry to remove. Left in the list,
        // it would let the network call a core that is gone.
        net->m_receivers.Remove(MakeMemberDelegate(this, &CDancerCore::OnNetDelivery));
    }
    m_desktop.clear();
    m_backBuffer.clear();
    ReleaseRenderTargets(0);
    // The avatar and the motions are released while the engine still exists; ShutdownEngine
    // follows them.
    DeleteAvatar();
    if (m_motions) {
        m_motions->Unload();
    }
    ShutdownEngine();
    m_motions.reset();
    m_clientConfig.reset();
}

// Settings.

void CDancerCore::LoadConfig() {
    std::FILE* file = std::fopen(kConfigFileName, "rb");
    if (file == nullptr) {
        // Only the two bytes without a mirror need a value here. SaveConfig fills the other four
        // from the members, so the first start writes a complete file.
        m_config[0] = 1;
        m_config[1] = 1;
        SaveConfig();
        return;
    }
    uint8_t bytes[6] = {1, 1, 2, 30, 1, 1}; // a short file keeps these for what is missing
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    (void)n;
    std::fclose(file);
    std::memcpy(m_config, bytes, sizeof m_config);
    m_sizeIndex = m_config[2];
    // Makes the next free Tick return kSizeChanged, so the program around the core applies the
    // stored size.
    m_sizeChanged = 1;
    SetVolume(m_config[3]);
    // The byte is taken back after clamping: a stored 200 becomes 100 here as well as in m_volume.
    m_config[3] = GetVolume();
    m_topmost = m_config[4] != 0 ? 1 : 0;
    m_bulletinOn = m_config[5] != 0 ? 1 : 0;
}

// Bytes 2 to 5 are refreshed from the members that hold the live settings, while bytes 0 and 1
// live in m_config alone and go out as they are.
void CDancerCore::SaveConfig() {
    m_config[2] = static_cast<uint8_t>(m_sizeIndex);
    m_config[3] = GetVolume();
    m_config[4] = m_topmost;
    m_config[5] = m_bulletinOn;
    // A folder that cannot be written keeps the values in memory only.
    if (std::FILE* file = std::fopen(kConfigFileName, "wb")) {
        std::fwrite(m_config, 1, sizeof m_config, file);
        std::fclose(file);
    }
}

// Only records the choice and raises the event. The file changes when SaveConfig is called.
void CDancerCore::SetSizeIndex(int32_t index) {
    m_sizeIndex = index;
    m_sizeChanged = 1;
}

void CDancerCore::SetTopmost(uint8_t on) {
    m_topmost = on;
    m_topmostChanged = 1;
}
