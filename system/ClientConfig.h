// The client configuration: config.dat, the command line, the player's options that the
// server keeps for the account (messages 2039 and 2042), the play-key layouts, and the
// song lists of serverconfig.dat. Created first by WinMain; one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CMsg;

// The options block in the order of message 2039 (without the full-screen byte and the
// six trailing zeros, which the message adds).
struct ClientOptions {
    uint8_t accountBytes[6] = {}; // kept for the server, sent back unchanged
    // Two sets of four lanes (left, down, up, right): A, S, W, D and the arrows.
    uint8_t keys[8] = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
    uint8_t bgmVolume = 127;
    uint8_t effectVolume = 127;
    uint8_t songVolume = 127;
    uint8_t fourthVolume = 127;
    uint8_t deviceMode = 1;  // 1 keyboard, 0 dance mat
    uint8_t notesPadPos = 0; // 0 left, 1 centre
    uint8_t transparency = 255;
    uint8_t leanView = 0;
    uint8_t glow = 1;
    uint8_t sceneEffects = 1;
    uint8_t playerEffects = 1;
    uint8_t fixedView = 0;
};

// The lists and flags of one play mode (groups 1 to 6 of serverconfig.dat). Ids are
// zero-based song ids: id k is the song whose number modulo 10000 is k + 1.
struct ServerModeLists {
    bool flags[3] = {};
    std::vector<uint32_t> a; // e-pairs with a value below 0x1000000
    std::vector<uint32_t> b; // e-pairs with a non-zero top byte
    std::vector<uint32_t> c; // f-pairs with a zero low byte
    std::vector<uint32_t> d; // f-pairs with a non-zero low byte
    std::vector<uint32_t> e; // available MoveUp songs listed in a
    std::vector<uint32_t> f; // available MoveUp songs listed in b
    std::vector<uint32_t> g; // available drum songs listed in a
    std::vector<uint32_t> h; // available drum songs listed in b
};

// What serverconfig.dat holds, read without the song catalogue.
struct ServerConfigImage {
    bool deciphered = false; // a header and the key were there
    bool versionRead = false;
    int32_t version = -1;
    int groupsRead = 0; // groups read whole
    std::vector<uint32_t> header1;
    std::vector<uint32_t> header2;
    std::vector<std::pair<uint32_t, uint32_t>> group0; // song id, flag value
    ServerModeLists modes[6];
};

// Deciphers and reads a whole file image (header and body); false when anything is
// missing or damaged (what was read stays in out).
bool ReadServerConfigImage(const uint8_t* data, std::size_t size, ServerConfigImage& out);

class CClientConfig {
public:
    static constexpr int kHostSize = 256;
    static constexpr int kAccountSize = 32;
    static constexpr int kModeCount = 6;
    static constexpr std::size_t kOptionsMessageSize = 33;
    static constexpr const char* kConfigFileName = "config.dat";
    static constexpr const char* kServerConfigFileName = "serverconfig.dat";
    // S, D, F, J, K, L, Space, left Shift, right Shift.
    static constexpr uint8_t kDefaultKeys[9] = {0x1F, 0x20, 0x21, 0x24, 0x25,
                                                0x26, 0x39, 0x2A, 0x36};

    // Defaults, then config.dat (read, or created when missing).
    CClientConfig();
    virtual ~CClientConfig();
    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;

    // Rewrites config.dat with the three option bytes (full screen, login flag, level-up help).
    void WriteConfigFile() const;

    // Copies the login host, cut to the field's size.
    void SetLoginHost(const char* host);
    const char* GetLoginHost() const { return m_loginHost; }
    // Cut to 31 bytes without splitting a double-byte character.
    void SetAccountName(const char* name);
    const char* GetAccountName() const { return m_accountName; }

    // The options block.
    const uint8_t* GetKeyBindings() const { return m_options.keys; }
    const ClientOptions& GetOptions() const { return m_options; }
    uint8_t GetBGVolume() const { return m_options.bgmVolume; }
    uint8_t GetSEVolume() const { return m_options.effectVolume; }
    uint8_t GetGameMusicVolume() const { return m_options.songVolume; }
    uint8_t GetDeviceMode() const { return m_options.deviceMode; }
    uint8_t GetNotesPadPos() const { return m_options.notesPadPos; }
    uint8_t GetTransparence() const { return m_options.transparency; }
    bool IsFixedView() const { return m_options.fixedView != 0; }
    bool IsSceneEffectOn() const { return m_options.sceneEffects != 0; }
    bool IsPlayerEffectOn() const { return m_options.playerEffects != 0; }
    bool IsLeanView() const { return m_options.leanView != 0; }
    bool IsGlowOn() const { return m_options.glow != 0; }
    void SetDeviceMode(uint8_t mode) { m_options.deviceMode = mode; }
    void SetNotesPadPos(uint8_t pos) { m_options.notesPadPos = pos; }
    void SetFixedView(bool on) { m_options.fixedView = on ? 1 : 0; }
    void SetSceneEffect(bool on) { m_options.sceneEffects = on ? 1 : 0; }
    void SetPlayerEffect(bool on) { m_options.playerEffects = on ? 1 : 0; }
    void SetTransparence(uint8_t alpha) { m_options.transparency = alpha; }
    void SetLeanView(bool on) { m_options.leanView = on ? 1 : 0; }
    void SetGlow(bool on) { m_options.glow = on ? 1 : 0; }
    // Store the volume and apply it to the sound module at once.
    void SetBGVolume(uint8_t volume);
    void SetSEVolume(uint8_t volume);
    void SetGameMusicVolume(uint8_t volume);

    // Left to the desktop: on X the sticky-keys shortcut is a setting of the whole display,
    // which a client killed in play could not give back.
    void SuppressStickyKeys(bool suppress);

    // Message 2039: the options block, sent with flag 1.
    void SendOptions();
    // Message 2042: the stored options (result 0), applied to keys, sound and glow.
    void OnOptionsAck(CMsg& msg);

    // Key layouts through the input mapper (no mapper: the keys are only stored).
    void ApplyKeyBindings(const uint8_t keys[8]);
    void BindUserKeys();
    void BindSevenKeys();
    void BindShiftKeys();
    void ResetOptions();

    // serverconfig.dat.
    // Writes the downloaded buffer to the file, frees it and forgets the lists read so far.
    void SaveServerConfig();
    // Reads the file unless its header lists already hold values; a missing file (or one
    // shorter than its header) changes nothing.
    void LoadServerConfig();
    // The reader behind LoadServerConfig: a whole file image (header and enciphered body).
    // Damaged content stops the reading with an Error event; what was read is kept.
    void LoadServerConfigFromMemory(const uint8_t* data, std::size_t size);
    // Sets the list flags (value bits 0-7, 8-15, 16-23) of every record of song id + 1 in
    // the song manager's all, keyboard, dance-mat and MoveUp records.
    void SetSongFlags(uint32_t id, uint32_t value);

    int32_t GetServerConfigVersion() const { return m_serverConfigVersion; }
    const std::vector<uint32_t>& GetHeaderList1() const { return m_headerList1; }
    const std::vector<uint32_t>& GetHeaderList2() const { return m_headerList2; }
    const std::vector<uint32_t>& GetGroup0List() const { return m_group0List; }
    // Zero-based mode index k: group k + 1 of the file.
    // Outside the six server kinds: empty lists.
    const ServerModeLists& GetModeLists(int k) const {
        static const ServerModeLists kNone;
        return k >= 0 && k < kModeCount ? m_modes[k] : kNone;
    }

    // The serverconfig.dat download, filled chunk by chunk by the lobby.
    uint32_t serverConfigReceived = 0;
    uint32_t serverConfigTotal = 0;
    std::vector<uint8_t> serverConfigBuffer;

    // config.dat bytes 1, 0 and 2.
    uint8_t loginFlag = 0;
    uint8_t fullScreen = 0;
    uint8_t levelUpHelp = 1;
    uint32_t windowed = 1; // the device always runs windowed; full screen is the window's
    uint32_t hideCursor = 0;
    uint32_t width = 800;
    uint32_t height = 600;
    uint8_t movieFlag = 0; // command-line token 3
    std::string workingFolder;
    uint8_t areaNumber = 0; // command-line token 4
    uint8_t webPageCode = 0;
    std::string webPageAddress;
    // Bytes kept for the entry, lobby and tutorial states.
    uint8_t optionsPrompt = 0;
    uint8_t characterCreated = 0;
    uint8_t tutorialProgress = 255;
    uint8_t tutorialLesson = 0;
    uint8_t startingSet = 1; // 1 male
    char playerName[17] = {}; // the login reply's, 16 bytes at most
    uint8_t adapterWorkaround = 0;
    int32_t loginPort = 0; // command-line token 2
    std::string replayFileName;
    uint8_t recordVideo = 0; // the replay state writes the replay it plays into a video

private:
    // The one place that opens the configuration files (plain relative paths).
    static std::FILE* OpenFile(const char* name, const char* mode);
    void ReadConfigFile();
    void BindUserKeyPairs();
    void UnbindUserKeys();
    void ClearServerLists();

    int32_t m_serverConfigVersion = -1;
    std::vector<uint32_t> m_headerList1;
    std::vector<uint32_t> m_headerList2;
    ServerModeLists m_modes[kModeCount];
    std::vector<uint32_t> m_group0List;
    char m_loginHost[kHostSize] = {};
    char m_accountName[kAccountSize] = {};
    ClientOptions m_options;
};

extern CClientConfig* g_pClientConfig;

// The account that logged in last (set when the login request goes out); other states
// read it.
extern std::string g_loginAccountName;
