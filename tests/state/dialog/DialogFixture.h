// The lobby dialogs' tests: the room tests' world (sample UI folders and layouts, the
// recording device, fake clocks and network, the models) with one dialog shown as its
// owner does, boxes answered as their buttons would, and a log whose warnings count.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "system/LogMgr.h"
#include "tests/state/RoomFixture.h"

namespace dlgtest {

using roomtest::G;
using roomtest::Msg;

class DialogWorld : public roomtest::RoomWorld {
protected:
    DialogWorld();
    // Over a real connection: no fake network to read back.
    DialogWorld(INetHandler* realNet, INormalTimer* serverTimer);
    ~DialogWorld() override;

    // Opens the dialog as an owner does and runs its opening frames.
    template <class D> D* Open(D* dialog) {
        dlg.reset(dialog);
        OpenFrames();
        return dialog;
    }
    void OpenFrames();
    // One frame of ms: the dialog's Show, the UI.
    void Step(uint32_t ms = 16);
    // Frames of 50 ms while closing effects run.
    void CloseFrames();
    // A message handed to the dialog (rewound first).
    template <class D> void Hand(D* dialog, CMsg msg) {
        msg.Clear();
        dialog->OnNetMessage(msg);
    }
    std::vector<uint8_t> SentBody(uint16_t id) const;
    int CountSent(uint16_t id) const;
    bool Shown(const std::string& name) const;
    bool Enabled(const std::string& name) const;
    bool Checked(const std::string& name) const;
    std::string Text(const std::string& name) const; // UTF-8
    std::string Tip(const std::string& name) const;  // UTF-8
    // The mouse on a control until its list fires (2 click, 3 double click, 4 right click);
    // a control the player could not reach fails the test.
    void Fire(const std::string& name, int list = 2);
    static uint32_t Warnings() { return g_pLogMgr->CurrentSink()->EventCount(); }

    std::unique_ptr<CLogMgr> ownLog;
    std::unique_ptr<CDialogBase> dlg;
};

// Little-endian bytes built field by field. Not inlined: g++ 12 at -O3 wrongly warns on
// these appends inlined into a test body.
class Bytes {
public:
    [[gnu::noinline]] Bytes& U8(uint8_t v);
    [[gnu::noinline]] Bytes& U16(uint16_t v);
    [[gnu::noinline]] Bytes& U32(uint32_t v);
    [[gnu::noinline]] Bytes& Str(const std::string& s);
    std::vector<uint8_t> b;
};

// A message of id with the bytes as body.
CMsg MsgOf(uint16_t id, const std::vector<uint8_t>& body);

} // namespace dlgtest
