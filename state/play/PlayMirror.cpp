// Sub-mode 2 (mirror): every player's chart mirrors the same notes. The first frame waits
// in phase 1; the start message (4028) answers with the local picks (4023) until the
// server's tick map (4024) brings the room's picks, and the state then says it is ready
// again (4027).
#include <array>

#include "data/MsgReader.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "state/play/StateGameplay.h"

namespace {

constexpr std::size_t kTickMapBytes = 2 * chart::kMaxMirrorPicks;

} // namespace

void CStateGameplay::SendTickMap() {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (note == nullptr) {
        return;
    }
    const std::array<uint16_t, chart::kMaxMirrorPicks> words = note->Chart().MirrorPickWords();
    if (words[0] == 0xFFFF) {
        return; // no picks: nothing to share
    }
    CMsg msg;
    msg.ID(4023);
    for (uint16_t w : words) {
        msg << w;
    }
    Send(msg, 1);
}

void CStateGameplay::OnTickMapAck(CMsg& msg) {
    CMsgReader r(msg);
    if (r.Left() != kTickMapBytes) {
        r.Fail("not 120 bytes");
        r.Drop("CStateGameplay::OnTickMapAck");
        return;
    }
    std::array<uint16_t, chart::kMaxMirrorPicks> words{};
    for (uint16_t& w : words) {
        w = r.Get<uint16_t>();
    }
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnTickMapAck");
        return;
    }
    if (playSubMode != 2) {
        return;
    }
    if (CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr) {
        note->Chart().SetMirrorPickWords(words);
    }
    sceneReady = 1;
}

bool CStateGameplay::WaitTickMap() {
    if (playPhase != 1) {
        return false;
    }
    if (sceneReady != 0) {
        playPhase = 2;
        SendReady();
    }
    DrawLoadingImage(0, 1, 1);
    return true;
}
