/*
 * Keeps the client's local settings and the player's options and hands them to the modules that
 * use them. The constructor reads config.dat and creates it when it cannot be opened. SendOptions
 * packs the options into message 2039; OnOptionsAck unpacks message 2042 and applies it to keys,
 * sound and glow. The play keys to release are found through m_options.keys, so they are unbound
 * before that array changes.
 */
#include "system/ClientConfig.h"

#include <unistd.h>

#include <cstring>

#include "platform/fs/Path.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "system/GlowFilter.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"

CClientConfig* g_pClientConfig = nullptr;
std::string g_loginAccountName;

namespace {

constexpr uint32_t kLaneKeys[4] = {KEY_LANE_LEFT, KEY_LANE_DOWN, KEY_LANE_UP, KEY_LANE_RIGHT};

// Null becomes an empty string. strncpy does not terminate a text that fills the field: 300 bytes
// into 256 keep the first 255.
void CopyCut(char* out, std::size_t size, const char* text) {
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

} // namespace

std::FILE* CClientConfig::OpenFile(const char* name, const char* mode) {
    // Names are matched against the disk case-insensitively, like every data file.
    return std::fopen(plat::ResolvePath(name).c_str(), mode);
}

CClientConfig::CClientConfig() {
    g_pClientConfig = this;
    char folder[4096] = {};
    if (getcwd(folder, sizeof(folder))) {
        workingFolder = folder;
    }
    ReadConfigFile();
}

CClientConfig::~CClientConfig() {
    if (g_pClientConfig == this) {
        g_pClientConfig = nullptr;
    }
}

void CClientConfig::ReadConfigFile() {
    // Mode r+b neither creates nor truncates, so a short file can be completed in place.
    std::FILE* file = OpenFile(kConfigFileName, "r+b");
    if (!file) {
        fullScreen = 1;
        loginFlag = 1;
        if (std::FILE* created = OpenFile(kConfigFileName, "wb")) {
            // This run has loginFlag 1 while the file gets 0, so the next start reads 0.
            // levelUpHelp is not written here and keeps its initial 1.
            const uint8_t bytes[2] = {1, 0};
            std::fwrite(bytes, 1, sizeof(bytes), created);
            std::fclose(created);
        }
        return;
    }
    const auto append = [file](const uint8_t* bytes, std::size_t n) {
        // Switching from reading to writing needs a positioning call in between.
        std::fseek(file, 0, SEEK_END);
        std::fwrite(bytes, 1, n, file);
    };
    const int byte0 = std::fgetc(file);
    if (byte0 == EOF) {
        fullScreen = loginFlag = levelUpHelp = 1;
        const uint8_t bytes[3] = {1, 0, 1};
        append(bytes, sizeof(bytes));
    } else {
        fullScreen = byte0 != 0 ? 1 : 0;
        const int byte1 = std::fgetc(file);
        // A file of one byte is completed to three: a single 1 becomes 1, 0, 1, and fullScreen
        // stays 1.
        if (byte1 == EOF) {
            loginFlag = levelUpHelp = 1;
            const uint8_t bytes[2] = {0, 1};
            append(bytes, sizeof(bytes));
        } else {
            loginFlag = byte1 != 0 ? 1 : 0;
            const int byte2 = std::fgetc(file);
            if (byte2 != EOF) {
                levelUpHelp = byte2 != 0 ? 1 : 0;
            }
        }
    }
    std::fclose(file);
}

void CClientConfig::WriteConfigFile() const {
    std::FILE* file = OpenFile(kConfigFileName, "wb");
    if (!file) {
        return;
    }
    const uint8_t bytes[3] = {fullScreen, loginFlag, levelUpHelp};
    std::fwrite(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
}

void CClientConfig::SetLoginHost(const char* host) {
    CopyCut(m_loginHost, kHostSize, host);
}

void CClientConfig::SetAccountName(const char* name) {
    const std::string_view text = name ? name : "";
    const std::size_t n = plat::GbkPrefixLength(text, kAccountSize - 1);
    std::memcpy(m_accountName, text.data(), n);
    m_accountName[n] = '\0';
}

void CClientConfig::SetBGVolume(uint8_t volume) {
    m_options.bgmVolume = volume;
    if (g_pSoundMgr) {
        g_pSoundMgr->SetBgmVolume(volume, 1);
    }
}

void CClientConfig::SetSEVolume(uint8_t volume) {
    m_options.effectVolume = volume;
    if (g_pSoundMgr) {
        g_pSoundMgr->SetEffectVolume(volume, 1);
    }
}

void CClientConfig::SetGameMusicVolume(uint8_t volume) {
    m_options.songVolume = volume;
    if (g_pSoundMgr) {
        g_pSoundMgr->SetSongVolume(volume);
    }
}

void CClientConfig::SuppressStickyKeys(bool suppress) {
    (void)suppress;
}

void CClientConfig::SendOptions() {
    if (!g_pKernel || !g_pKernel->GetNetHandler()) {
        return;
    }
    const ClientOptions& o = m_options;
    CMsg msg;
    msg.ID(2039);
    msg.WriteData(o.accountBytes, sizeof(o.accountBytes));
    msg.WriteData(o.keys, sizeof(o.keys));
    // The message's own field list has 32 bytes and no lean view, but the block is 33
    // bytes: lean view is taken to follow the transparency. The server must agree.
    msg << o.bgmVolume << o.effectVolume << o.songVolume << o.fourthVolume << o.deviceMode
        << o.notesPadPos << o.transparency << o.leanView << o.glow << o.sceneEffects
        << o.playerEffects << o.fixedView << fullScreen;
    // Six account bytes, eight keys, thirteen single bytes and these six zeros add up to the 33
    // bytes of kOptionsMessageSize.
    const uint8_t zeros[6] = {};
    msg.WriteData(zeros, sizeof(zeros));
    g_pKernel->GetNetHandler()->SendMsg(msg, 1, 0);
}

void CClientConfig::OnOptionsAck(CMsg& msg) {
    uint32_t result = 0;
    msg >> result;
    if (msg.IsShort() || result != 0) {
        return;
    }
    // Everything is read into local copies, so a message that turns out too short leaves the
    // stored options untouched. The new keys stay apart from o, which still carries the old ones.
    ClientOptions o = m_options;
    uint8_t remoteFullScreen = 0;
    uint8_t ignored[6] = {};
    msg.ReadData(o.accountBytes, sizeof(o.accountBytes));
    uint8_t keys[8] = {};
    msg.ReadData(keys, sizeof(keys));
    msg >> o.bgmVolume >> o.effectVolume >> o.songVolume >> o.fourthVolume >> o.deviceMode >>
        o.notesPadPos >> o.transparency >> o.leanView >> o.glow >> o.sceneEffects >>
        o.playerEffects >> o.fixedView >> remoteFullScreen;
    msg.ReadData(ignored, sizeof(ignored));
    if (msg.IsShort()) {
        ZOR_LOG(LOG_ERROR, "CClientConfig::OnOptionsAck", "2042 of %zu bytes is too short; ignored",
                msg.Body().size());
        return;
    }
    m_options = o; // still the old keys: ApplyKeyBindings unbinds them first
    ApplyKeyBindings(keys);
    if (g_pSoundMgr) {
        g_pSoundMgr->SetBgmVolume(o.bgmVolume, 1);
        g_pSoundMgr->SetEffectVolume(o.effectVolume, 1);
        g_pSoundMgr->SetSongVolume(o.songVolume);
    }
    if (g_pGlowFilter) {
        g_pGlowFilter->enabled = o.glow != 0;
    }
    if (remoteFullScreen != fullScreen) {
        SendOptions(); // the server learns the local value
    }
}

void CClientConfig::UnbindUserKeys() {
    if (!g_pInputMapper) {
        return;
    }
    for (const uint8_t key : m_options.keys) {
        g_pInputMapper->Bind(key, 0);
    }
}

void CClientConfig::BindUserKeyPairs() {
    if (!g_pInputMapper) {
        return;
    }
    // Both sets of four share the lanes through i % 4: entries 0 and 4, by default A (0x1E) and
    // the left arrow (0xCB), both give KEY_LANE_LEFT.
    for (int i = 0; i < 8; ++i) {
        g_pInputMapper->Bind(m_options.keys[i], kLaneKeys[i % 4]);
    }
}

// The order matters: the old keys are released while m_options.keys still names them, the mapper's
// defaults come next, and the new keys are bound last, so the player's choice is the final binding
// made for a key.
void CClientConfig::ApplyKeyBindings(const uint8_t keys[8]) {
    uint8_t copy[8];
    std::memcpy(copy, keys, sizeof(copy)); // keys may be the stored ones
    UnbindUserKeys();
    if (g_pInputMapper) {
        g_pInputMapper->SetDefaultBindings();
    }
    std::memcpy(m_options.keys, copy, sizeof(copy));
    BindUserKeyPairs();
}

// Leaves the seven-key or Shift layout by releasing the nine keys those use. With default options
// S (0x1F) and D (0x20) are also player keys, so the stored keys are bound last to bring them
// back.
void CClientConfig::BindUserKeys() {
    if (g_pInputMapper) {
        for (const uint8_t key : kDefaultKeys) {
            g_pInputMapper->Bind(key, 0);
        }
        g_pInputMapper->SetDefaultBindings();
    }
    BindUserKeyPairs();
}

// Unbinding comes first because S and D can be player keys as well; done afterwards, it would
// clear lanes just bound. m_options.keys is not changed, so BindUserKeys can restore the player's
// layout.
void CClientConfig::BindSevenKeys() {
    UnbindUserKeys();
    if (!g_pInputMapper) {
        return;
    }
    // Physical S, D, F, J, K, L, Space onto the seven logical lanes.
    const uint32_t logical[7] = {KEY_LANE_LEFT, KEY_LANE_DOWN, KEY_LANE_UP, KEY_LANE_RIGHT,
                                 KEY_LANE_J,    KEY_LANE_K,    KEY_LANE_L};
    for (int i = 0; i < 7; ++i) {
        g_pInputMapper->Bind(kDefaultKeys[i], logical[i]);
    }
}

void CClientConfig::BindShiftKeys() {
    UnbindUserKeys();
    if (!g_pInputMapper) {
        return;
    }
    g_pInputMapper->Bind(kDefaultKeys[7], kDefaultKeys[7]);
    g_pInputMapper->Bind(kDefaultKeys[8], kDefaultKeys[8]);
}

void CClientConfig::ResetOptions() {
    // Must run before the defaults are copied in: ApplyKeyBindings unbinds what m_options.keys
    // holds, which by then are the default keys, and custom ones would stay bound.
    UnbindUserKeys();
    const ClientOptions defaults;
    std::memcpy(m_options.keys, defaults.keys, sizeof(defaults.keys));
    ApplyKeyBindings(defaults.keys);
    // deviceMode, leanView and accountBytes keep their values.
    m_options.bgmVolume = m_options.effectVolume = m_options.songVolume = m_options.fourthVolume =
        127;
    m_options.notesPadPos = 0;
    m_options.glow = 1;
    m_options.playerEffects = 1;
    m_options.sceneEffects = 1;
    m_options.fixedView = 0;
    m_options.transparency = 255;
}
