/*
 * Checks the client's settings in the three places they meet the outside: the small config.dat
 * file, the key bindings in the input mapper, and the options block exchanged with the server.
 * Constructing a config reads or repairs config.dat in the current folder, so a temporary folder
 * has to be set up before it. The options tests first feed acknowledgements to a config over a
 * fake network handler, then repeat the exchange over a real connection to the loopback server.
 * Mapper, sound, glow and kernel are reached through shared process-wide objects, so the fixtures
 * create them before the config.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "system/ClientConfig.h"
#include "system/GlowFilter.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Bindings = std::map<uint32_t, uint32_t>;

// The name is relative, so the file lands in the current folder; callers must already hold the
// ScopedTempDir they later read it from.
void WriteBytes(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const test::ScopedTempDir& dir, const std::string& name) {
    const std::string text = dir.Read(name);
    return Bytes(text.begin(), text.end());
}

// ---- config.dat

TEST(ClientConfigFile, ReadsOrRepairsConfigDat) {
    struct Case {
        const char* name;
        bool present;
        Bytes file;
        uint8_t fullScreen, loginFlag, levelUpHelp;
        Bytes after;
    };
    // With fewer than two bytes the constructor rewrites the file; from two bytes on it leaves it
    // alone, extra bytes included. A flag missing from the file counts as 1. The repaired file can
    // differ from memory: an absent file gives loginFlag 1 but stores 0 as the second byte.
    const Case cases[] = {
        {"absent", false, {}, 1, 1, 1, {1, 0}},
        {"empty", true, {}, 1, 1, 1, {1, 0, 1}},
        {"one byte 0", true, {0}, 0, 1, 1, {0, 0, 1}},
        {"one byte 1", true, {1}, 1, 1, 1, {1, 0, 1}},
        {"two bytes", true, {0, 0}, 0, 0, 1, {0, 0}},
        {"three bytes", true, {0, 1, 0}, 0, 1, 0, {0, 1, 0}},
        {"non-zero bytes count as 1", true, {7, 0, 9}, 1, 0, 1, {7, 0, 9}},
        {"longer file", true, {0, 0, 0, 5}, 0, 0, 0, {0, 0, 0, 5}},
    };
    for (const auto& c : cases) {
        test::ScopedTempDir dir;
        if (c.present) {
            WriteBytes("config.dat", c.file);
        }
        CClientConfig config;
        EXPECT_EQ(config.fullScreen, c.fullScreen) << c.name;
        EXPECT_EQ(config.loginFlag, c.loginFlag) << c.name;
        EXPECT_EQ(config.levelUpHelp, c.levelUpHelp) << c.name;
        EXPECT_EQ(ReadBytes(dir, "config.dat"), c.after) << c.name;
        EXPECT_EQ(config.workingFolder, dir.Path()) << c.name;
    }
}

TEST(ClientConfigFile, WritersRewriteAllThreeBytes) {
    test::ScopedTempDir dir;
    // Loading keeps a fourth byte, but WriteConfigFile replaces the whole file, so the 4 must be
    // gone afterwards. The middle byte stays 1 because loginFlag is not touched.
    WriteBytes("config.dat", {1, 1, 1, 4});
    CClientConfig config;
    config.fullScreen = 0;
    config.levelUpHelp = 0;
    config.WriteConfigFile();
    EXPECT_EQ(ReadBytes(dir, "config.dat"), (Bytes{0, 1, 0}));
    CClientConfig again;
    EXPECT_EQ(again.fullScreen, 0);
    EXPECT_EQ(again.loginFlag, 1);
    EXPECT_EQ(again.levelUpHelp, 0);
}

TEST(ClientConfigFile, DefaultsOfTheOtherFields) {
    test::ScopedTempDir dir;
    CClientConfig config;
    EXPECT_EQ(g_pClientConfig, &config);
    EXPECT_EQ(config.windowed, 1u);
    EXPECT_EQ(config.hideCursor, 0u);
    EXPECT_EQ(config.width, 800u);
    EXPECT_EQ(config.height, 600u);
    EXPECT_EQ(config.GetServerConfigVersion(), -1);
    EXPECT_EQ(config.GetTransparence(), 255);
}

// ---- key layouts

class ClientConfigKeys : public ::testing::Test {
protected:
    // Collects the bindings by physical key, so a comparison does not depend on the order in which
    // the mapper lists them.
    Bindings Current() const {
        Bindings out;
        for (const auto& [physical, logical] : m_mapper.GetBindings()) {
            out[physical] = logical;
        }
        return out;
    }
    // These bindings stay in place under every layout tested below. The dance mat bit keeps mat
    // codes apart from keyboard codes: 0xCB with the bit is bound here, while plain 0xCB is bound
    // only by a layout.
    static Bindings Defaults() {
        return {{0x25, 0x24},
                {0x26, 0x25},
                {0x39, 0x26},
                {kDanceMatBit | 0xCB, 0x1F},
                {kDanceMatBit | 0xD0, 0x20},
                {kDanceMatBit | 0xC8, 0x21},
                {kDanceMatBit | 0xCD, 0x39}};
    }
    // Entries in the second map win over those in the base, which is taken by value and so left
    // unchanged for the caller.
    static Bindings With(Bindings base, const Bindings& more) {
        for (const auto& [k, v] : more) {
            base[k] = v;
        }
        return base;
    }

    // Members are built in this order: the folder must exist before the config reads config.dat,
    // and the mapper is in place before the config binds keys through it.
    test::ScopedTempDir m_dir;
    CInputMapper m_mapper;
    CClientConfig m_config;
};

constexpr uint8_t kArrowKeys[8] = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
// Both arrays hold two sets of four, and entries i and i + 4 share a logical key: here 0x10 and
// 0x4B both give 0x1F.
constexpr uint8_t kOtherKeys[8] = {0x10, 0x12, 0x13, 0x14, 0x4B, 0x50, 0x48, 0x4D};

// A S W D and the arrows, each set onto left, down, up, right.
Bindings ArrowLayout() {
    return {{0x1E, 0x1F}, {0x1F, 0x20}, {0x11, 0x21}, {0x20, 0x39},
            {0xCB, 0x1F}, {0xD0, 0x20}, {0xC8, 0x21}, {0xCD, 0x39}};
}

TEST_F(ClientConfigKeys, LayoutsBindTheirKeys) {
    struct Step {
        const char* name;
        std::function<void(CClientConfig&)> run;
        Bindings want;
    };
    const Bindings other = {{0x10, 0x1F}, {0x12, 0x20}, {0x13, 0x21}, {0x14, 0x39},
                            {0x4B, 0x1F}, {0x50, 0x20}, {0x48, 0x21}, {0x4D, 0x39}};
    // The steps run in order on one config, and each expects what the earlier ones left behind.
    // Binding seven lanes drops the user keys from the mapper but not from the config, so the next
    // step can bring them back. Shift keys replace the user keys, yet the reset leaves the shift
    // bindings standing beside the arrow layout.
    const Step steps[] = {
        {"apply", [](CClientConfig& c) { c.ApplyKeyBindings(kArrowKeys); },
         With(Defaults(), ArrowLayout())},
        {"apply other keys unbinds the old ones",
         [](CClientConfig& c) { c.ApplyKeyBindings(kOtherKeys); }, With(Defaults(), other)},
        {"seven lanes", [](CClientConfig& c) { c.BindSevenKeys(); },
         With(Defaults(), {{0x1F, 0x1F}, {0x20, 0x20}, {0x21, 0x21}, {0x24, 0x39}})},
        {"user keys again", [](CClientConfig& c) { c.BindUserKeys(); }, With(Defaults(), other)},
        {"shift keys", [](CClientConfig& c) { c.BindShiftKeys(); },
         With(Defaults(), {{0x2A, 0x2A}, {0x36, 0x36}})},
        {"reset", [](CClientConfig& c) { c.ResetOptions(); },
         With(With(Defaults(), {{0x2A, 0x2A}, {0x36, 0x36}}), ArrowLayout())},
    };
    for (const auto& step : steps) {
        step.run(m_config);
        EXPECT_EQ(Current(), step.want) << step.name;
    }
    EXPECT_EQ(Bytes(m_config.GetKeyBindings(), m_config.GetKeyBindings() + 8),
              Bytes(kArrowKeys, kArrowKeys + 8));
}

TEST_F(ClientConfigKeys, ResetOptionsRestoresTheDefaults) {
    // The first six setters move their options off the defaults, so a reset that missed one of
    // them would show.
    m_config.SetNotesPadPos(1);
    m_config.SetFixedView(true);
    m_config.SetTransparence(10);
    m_config.SetSceneEffect(false);
    m_config.SetPlayerEffect(false);
    m_config.SetGlow(false);
    m_config.SetLeanView(true);
    m_config.ResetOptions();
    EXPECT_EQ(m_config.GetNotesPadPos(), 0);
    EXPECT_FALSE(m_config.IsFixedView());
    EXPECT_EQ(m_config.GetTransparence(), 255);
    EXPECT_TRUE(m_config.IsSceneEffectOn());
    EXPECT_TRUE(m_config.IsPlayerEffectOn());
    EXPECT_TRUE(m_config.IsGlowOn());
    EXPECT_TRUE(m_config.IsLeanView()); // not an option the reset touches
    EXPECT_EQ(m_config.GetBGVolume(), 127);
    EXPECT_EQ(m_config.GetOptions().fourthVolume, 127);
}

TEST(ClientConfigKeysWithoutMapper, KeysAreOnlyStored) {
    test::ScopedTempDir dir;
    // The config must cope with a null mapper. This also confirms that no earlier fixture left its
    // mapper registered.
    ASSERT_EQ(g_pInputMapper, nullptr);
    CClientConfig config;
    config.ApplyKeyBindings(kOtherKeys);
    config.BindUserKeys();
    config.BindSevenKeys();
    config.BindShiftKeys();
    // The seven-lane and shift layouts do not overwrite the stored user keys.
    EXPECT_EQ(Bytes(config.GetKeyBindings(), config.GetKeyBindings() + 8),
              Bytes(kOtherKeys, kOtherKeys + 8));
}

// ---- options messages

Bytes OptionsBlock(uint8_t fullScreen) {
    // Starting from the server's block keeps the right size and leaves the bytes after 26 at their
    // defaults.
    Bytes block = CLoopbackServer::DefaultOptions();
    for (int i = 0; i < 6; ++i) {
        // Distinct values, so that the answer can be seen to return them unchanged.
        block[i] = static_cast<uint8_t>(0xA0 + i); // account bytes
    }
    for (int i = 0; i < 8; ++i) {
        block[6 + i] = kOtherKeys[i];
    }
    block[14] = 10; // volumes
    block[15] = 20;
    block[16] = 30;
    block[17] = 40;
    block[18] = 0;  // dance mat
    block[19] = 1;  // centred
    block[20] = 99; // transparency
    block[21] = 1;  // lean view
    block[22] = 0;  // glow off
    block[23] = 0;  // scene effects
    block[24] = 1;  // player effects
    block[25] = 1;  // fixed view
    block[26] = fullScreen;
    return block;
}

CMsg Ack(uint32_t result, const Bytes& block) {
    CMsg msg;
    // The result comes before the block; 0 means success, and the test uses 1 for a refusal.
    msg.ID(2042) << result;
    msg.WriteData(block.data(), block.size());
    return msg;
}

class ClientConfigOptions : public ::testing::Test {
protected:
    // m_net is declared ahead of m_kernel because the kernel's initializer reads it. The plain
    // pointer stays here so that tests can inspect what was sent.
    ClientConfigOptions() : m_net(new test::FakeNetHandler) {}

    test::ScopedTempDir m_dir;
    test::FakeNetHandler* m_net;
    CKernel m_kernel{new test::FakeNormalTimer, new test::FakeLocalTime, m_net};
    CInputMapper m_mapper;
    CSoundMgr m_sound;
    CGlowFilter m_glow{256, 3, 0};
    CClientConfig m_config;
};

TEST_F(ClientConfigOptions, AckAppliesTheBlockAndAnswersADifferentFullScreen) {
    struct Case {
        const char* name;
        CMsg msg;
        bool applied;
        bool answered;
    };
    Bytes shortBlock = OptionsBlock(0);
    // One byte short of the full 33, which must be enough to ignore the whole message.
    shortBlock.resize(32);
    const Case cases[] = {
        {"refused", Ack(1, OptionsBlock(0)), false, false},
        {"short", Ack(0, shortBlock), false, false},
        {"same full screen", Ack(0, OptionsBlock(1)), true, false},
        {"other full screen", Ack(0, OptionsBlock(0)), true, true},
    };
    for (const auto& c : cases) {
        test::ScopedTempDir dir; // no config.dat: full screen 1
        CClientConfig config;
        ASSERT_EQ(config.fullScreen, 1);
        // The fake handler serves all the cases, so its record is emptied to count only this
        // case's messages.
        m_net->sent.clear();
        m_net->flags.clear();
        // Glow and sound are shared by the cases too. They start at values the block does not
        // hold, on against off and 255 against 10, so an unapplied block is told from an applied
        // one.
        m_glow.enabled = true;
        m_sound.SetBgmVolume(255, 1);
        CMsg msg = c.msg;
        config.OnOptionsAck(msg);

        EXPECT_EQ(config.GetBGVolume() == 10, c.applied) << c.name;
        EXPECT_EQ(m_sound.GetBgmVolume() == 10, c.applied) << c.name;
        EXPECT_EQ(m_glow.enabled, !c.applied) << c.name;
        if (c.applied) {
            EXPECT_EQ(m_sound.GetEffectVolume(), 20) << c.name;
            EXPECT_EQ(m_sound.GetSongVolume(), 30) << c.name;
            EXPECT_EQ(config.GetDeviceMode(), 0) << c.name;
            EXPECT_EQ(config.GetNotesPadPos(), 1) << c.name;
            EXPECT_EQ(config.GetTransparence(), 99) << c.name;
            EXPECT_TRUE(config.IsLeanView()) << c.name;
            EXPECT_FALSE(config.IsSceneEffectOn()) << c.name;
            EXPECT_TRUE(config.IsPlayerEffectOn()) << c.name;
            EXPECT_TRUE(config.IsFixedView()) << c.name;
            Bindings bound;
            for (const auto& [physical, logical] : m_mapper.GetBindings()) {
                bound[physical] = logical;
            }
            // The first and last of the eight keys. A missing key would be read as 0 and fail the
            // comparison.
            EXPECT_EQ(bound[0x10], 0x1Fu) << c.name;
            EXPECT_EQ(bound[0x4D], 0x39u) << c.name;
        }
        ASSERT_EQ(m_net->sent.size(), c.answered ? 1u : 0u) << c.name;
        if (c.answered) {
            EXPECT_EQ(m_net->sent[0].GetID(), 2039);
            EXPECT_EQ(m_net->flags[0], 1);
            // Comparing the whole body also shows that the account bytes 0xA0 to 0xA5 are sent
            // back as received.
            EXPECT_EQ(m_net->sent[0].Body(), OptionsBlock(1)); // the local full screen
        }
    }
}

TEST_F(ClientConfigOptions, SendOptionsWritesTheBlockInMessageOrder) {
    // Gives known values to what is not set below: the arrow keys, the fourth volume of 127, and
    // both effects on.
    m_config.ResetOptions();
    m_config.SetDeviceMode(0);
    m_config.SetNotesPadPos(1);
    m_config.SetTransparence(7);
    m_config.SetLeanView(true);
    m_config.SetGlow(false);
    m_config.SetFixedView(true);
    m_config.SetBGVolume(1);
    m_config.SetSEVolume(2);
    m_config.SetGameMusicVolume(3);
    // The volume setters act on the sound manager at once, before anything is sent.
    EXPECT_EQ(m_sound.GetBgmVolume(), 1);
    EXPECT_EQ(m_sound.GetEffectVolume(), 2);
    EXPECT_EQ(m_sound.GetSongVolume(), 3);
    m_config.fullScreen = 0;
    m_config.SendOptions();
    ASSERT_EQ(m_net->sent.size(), 1u);
    // Six account bytes, still zero because no acknowledgement has arrived, then eight keys and
    // four volumes up to index 17. Device mode is at 18, pad position at 19, transparency 7 at 20,
    // then lean view, glow, the two effects and fixed view. Full screen is the 0 at index 26.
    const Bytes want = {0,   0, 0, 0, 0, 0, 0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD, 1, 2, 3,
                        127, 0, 1, 7, 1, 0, 1,    1,    1,    0,    0,    0,    0,    0,    0, 0};
    EXPECT_EQ(m_net->sent[0].Body(), want);
    EXPECT_EQ(m_net->flags[0], 1);
}

// The real network handler against the loopback server, which keeps the block.
TEST(ClientConfigExchange, LoopbackServerLearnsTheLocalFullScreen) {
    test::ScopedTempDir dir; // no config.dat: full screen 1
    CLoopbackServer server;
    // Port 0 lets the system pick a free port, which Port() reports for the connection.
    ASSERT_TRUE(server.Start(0));
    CKernel kernel(new test::FakeNormalTimer, new test::FakeLocalTime, CreateNetvio());
    CClientConfig config;
    ASSERT_EQ(config.fullScreen, 1);

    struct Handler {
        CClientConfig* config;
        int acks = 0;
        int clocks = 0;
        void OnNetMessage(CMsg& msg) {
            if (msg.GetID() == 2042) {
                config->OnOptionsAck(msg);
                // Counted after the config has handled the message, so once acks rises any answer
                // has already been handed to the network handler.
                ++acks;
            } else if (msg.GetID() == 2030) {
                ++clocks;
            }
        }
    } handler{&config};
    INetHandler* net = kernel.GetNetHandler();
    net->m_receivers.Append(MakeMemberDelegate(&handler, &Handler::OnNetMessage));
    // The handler is polled between checks, so messages arrive and the delegate runs only while a
    // test step is waiting here.
    const auto pollUntil = [net](const std::function<bool()>& done) {
        return test::StepUntil(done, [net] { net->Poll(); });
    };
    const auto count = [&server](uint16_t id) {
        int n = 0;
        for (const auto& m : server.ReceivedMessages()) {
            n += m.id == id ? 1 : 0;
        }
        return n;
    };
    const auto send = [net](uint16_t id) {
        CMsg msg;
        msg.ID(id) << uint32_t{1};
        return net->SendMsg(msg, 0, 0);
    };
    ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
    // Connect only starts the connection, so requests have to wait until it is up.
    ASSERT_TRUE(pollUntil([net] { return net->IsConnected(); }));

    // Request 2041 brings back the stored block as 2042. Its full screen differs from the local 1,
    // so the config answers with 2039, which the server stores.
    ASSERT_TRUE(send(2041));
    // The server records a message before its handler stores the block: wait for both.
    ASSERT_TRUE(pollUntil([&] {
        // The stored block can differ from the default only once the answer is in, as byte 26 has
        // then changed.
        return handler.acks == 1 && count(2039) == 1 &&
               server.Options() != CLoopbackServer::DefaultOptions();
    }));
    EXPECT_EQ(config.GetBGVolume(), 127);
    const Bytes stored = server.Options();
    ASSERT_EQ(stored.size(), CLoopbackServer::kOptionsSize);
    EXPECT_EQ(stored[26], 1);

    // The stored block now agrees: no second answer. The clock request behind it proves
    // that nothing else was sent in between.
    ASSERT_TRUE(send(2041));
    ASSERT_TRUE(pollUntil([&] { return handler.acks == 2; }));
    ASSERT_TRUE(send(2029));
    ASSERT_TRUE(pollUntil([&] { return handler.clocks == 1; }));
    EXPECT_EQ(count(2039), 1);
    net->Close();
}

} // namespace
