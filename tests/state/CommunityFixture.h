// The square's tests: the room tests' world (the sample's UI folders and layouts, fake
// clocks and network, the models) with a community state built and stepped as the state
// manager does, its boxes answered as their buttons would, and a log whose warnings count.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZorUIMgr.h"
#include "state/community/StateCommunity.h"
#include "system/LogMgr.h"
#include "tests/state/RoomFixture.h"

namespace commtest {

using roomtest::G;
using roomtest::Msg;

class CommunityWorld : public roomtest::RoomWorld {
protected:
    CommunityWorld();
    // Over a real connection: no fake network to read back.
    CommunityWorld(INetHandler* realNet, INormalTimer* serverTimer);
    ~CommunityWorld() override;

    // The local player "Mira" (female, married with ring 2 to "Kai", in a family).
    CPlayerInfo* Own() const;
    // Builds the square and runs PreLoad and Initialize; the sent messages are forgotten.
    CStateCommunity& EnterSquare();
    // Through the models, then the square (as the state manager hands messages on).
    void Hand(CMsg msg);
    void Hand(Msg& msg) { Hand(msg.m); }
    // One frame of ms: the square's step, the UI, the fade.
    void Step(uint32_t ms = 16);
    // A dialog's first frames with its opening effects.
    void OpenFrames();
    int BoxType() const;
    // The body of the last message sent with id, or empty.
    std::vector<uint8_t> SentBody(uint16_t id) const;
    int CountSent(uint16_t id) const;
    bool Shown(const std::string& name) const;
    bool Enabled(const std::string& name) const;
    std::string LabelText(const std::string& name) const; // UTF-8
    // Puts an item into the bag.
    void AddBagItem(uint16_t slot, uint32_t item, const char* name = "item");
    // Events logged so far (compare before and after).
    static uint32_t Warnings() { return g_pLogMgr->CurrentSink()->EventCount(); }

    // The log of this world when no other is open (in the working folder).
    std::unique_ptr<CLogMgr> ownLog;
    std::unique_ptr<CStateCommunity> square;
};

// One of the square's dialogs on its own over the world: opened through its opening
// frames, each frame showing it, closed with any box left open.
template <class D> class CommunityDialogWorld : public CommunityWorld {
protected:
    void TearDown() override {
        dlg.reset();
        g_pZorUIMgr->CloseMessageBox();
    }
    void Frame(uint32_t ms = 16) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
        if (dlg) {
            dlg->Show();
        }
        ui->Update();
    }
    void Open() {
        dlg = std::make_unique<D>();
        Frame();
        for (int i = 0; i < 10; ++i) {
            Frame(50);
        }
    }

    std::unique_ptr<D> dlg;
};

// Little-endian bytes of a message body built field by field. Not inlined: g++ 12 at -O3
// wrongly warns (-Wstringop-overflow) on these appends inlined into a test body.
class Bytes {
public:
    [[gnu::noinline]] Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    [[gnu::noinline]] Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    [[gnu::noinline]] Bytes& Str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    std::vector<uint8_t> b;
};

} // namespace commtest
