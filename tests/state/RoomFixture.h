// The room state's tests share one world: an archive of the sample's UI folders and
// layouts written once per process, the recording device, fake clocks and network, and the
// models the room reads. Each test seats its players, builds a room state and feeds it
// messages through the models, as the state manager does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZorUIMgr.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "sound/SoundMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Keyboard.h"
#include "tests/support/StandInState.h"
#include "tests/support/TempDir.h"

namespace roomtest {

class ServerClock : public test::FakeNormalTimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 100000;
};

// The server clock of a client playing against the loopback world: the world's own clock.
class WorldTime : public test::FakeNormalTimer {
public:
    explicit WorldTime(const uint64_t* now) : m_now(now) {}
    uint32_t GetTime() override { return static_cast<uint32_t>(*m_now); }

private:
    const uint64_t* m_now;
};

class MilliClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return 0; }
    uint64_t Frequency() override { return 1000; }
    uint32_t TickCount() override { return ms; }
    uint32_t MilliTime() override { return ms; }
    void Sleep(uint32_t) override {}
    uint32_t ms = 50000;
};

// A message built field by field.
class Msg {
public:
    explicit Msg(uint16_t id) { m.ID(id); }
    template <class T> Msg& operator<<(T v) {
        m << v;
        return *this;
    }
    Msg& F(float v) {
        m.WriteData(&v, 4);
        return *this;
    }
    Msg& Bytes(std::size_t n, uint8_t v = 0) {
        for (std::size_t i = 0; i < n; ++i) {
            m << v;
        }
        return *this;
    }
    CMsg m;
};

struct SeatedPlayer {
    const char* name = "p";
    uint8_t sex = 1;
    uint8_t team = 0;
    uint8_t ready = 0;
    uint8_t device = 0; // 0 dance mat
    uint8_t pose = 255;
    bool pet = false;
};

class RoomWorld : public ::testing::Test {
protected:
    RoomWorld();
    // Over a real connection with the server's clock: no fake network to read back.
    RoomWorld(INetHandler* realNet, INormalTimer* serverTimer);
    ~RoomWorld() override;

    // The local player on place own (255: none yet); owner place; room mode.
    CPlayerInfo* SetLocal(const char* name, uint8_t sex = 1);
    CPlayerInfo* Seat(int place, const SeatedPlayer& player);
    // Before the state makes its screens: the state target gives (the room unless told)
    // becomes the state manager's current state under the game's id for it, as it is in
    // the game, so an Esc the UI manager hands on reaches it.
    void MakeCurrent(uint32_t id = 6, std::function<IState*()> target = {});
    // Builds the room state and runs PreLoad and Initialize (no message sent is kept).
    CStateRoom& Enter(bool keepSent = false);
    // Esc as the player presses it, through the UI manager; fails the test when no state is
    // current (the key would reach nothing).
    void PressEsc();
    // Through the models, then the state (as the state manager hands messages on).
    void Deliver(CMsg msg);
    void Deliver(Msg& msg) { Deliver(msg.m); }
    // The ids sent since the last ClearSent.
    std::vector<uint16_t> SentIds() const;
    const CMsg* LastSent(uint16_t id) const;
    void ClearSent();
    std::string BoxText() const; // UTF-8; empty without a box
    bool BoxOpen() const { return g_pZorUIMgr->GetMessageBox() != nullptr; }
    void Frame(uint32_t ms = 16);
    // A left click in the middle of the control, through the UI manager's input; a control
    // the player could not click (hidden, disabled, covered) fails the test.
    void Click(const std::string& name);
    // A click on the open box's button for result (OK 1, Cancel 2, Yes 3, No 4, Close 0).
    void Answer(int result);
    // Types utf8 over the whole text of an edit as a player does (a frame, a click on it,
    // the keys); an edit that does not take the focus fails the test.
    void SetEdit(const std::string& name, const std::string& utf8);

    test::KeyWindow keyWindow; // before any edit of the world
    test::ScopedTempDir dir; // the working folder
    MilliClock milli;
    test::FakeLocalTime* clock = nullptr;
    ServerClock* timer = nullptr;
    test::FakeNetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CRoomMgr> room;
    std::unique_ptr<CUserMgr> users;
    std::unique_ptr<CChatMgr> chat;
    std::unique_ptr<CMailBox> mail;
    std::unique_ptr<CItemBag> bag;
    std::unique_ptr<CStateRoom> state;
    std::unique_ptr<test::StandInState> current; // after MakeCurrent
};

// A dialog in a slot of the room that notes what the room hands it: "name esc", and
// "name id@read position" for each message.
class RecordingDlg : public CDialogBase {
public:
    RecordingDlg(std::vector<std::string>* log, std::string name)
        : m_log(log), m_name(std::move(name)) {}
    void OnEscape() override { m_log->push_back(m_name + " esc"); }
    void Message(CMsg& msg);

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A recording dialog put in the room's slot, taking the messages the room offers it.
void OpenRecording(CStateRoom& room, CStateRoom::Slot slot, std::vector<std::string>* log,
                   const char* name);

// A UTF-8 text in the client's code page.
std::string G(const char* utf8);

} // namespace roomtest
