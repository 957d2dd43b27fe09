// The replay view after the results in the team and couple modes, and the recorded events
// the common view leaves to them: the rounds' songs and fighters of a team room (4, 10), and
// the hearts, cameras and photo of a couple room (2 for a heart, 12, 14-17).
#include <algorithm>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "sound/SoundMgr.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/DanceSteps.h"
#include "state/play/GameplayControls.h"
#include "state/play/HeartChase.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayRules.h"
#include "state/play/Replay.h"
#include "state/play/ReplayView.h"
#include "state/play/StateGameplay.h"
#include "state/play/TeamRules.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"
#include "system/RenderQueue.h"

namespace {

// The facings of the round's leaving fighters, by round (as the round switch turns them).
constexpr float kViewTurnFirst[3] = {270, 305, 330};
// Entry 0 of both tables matches the opening facings; NextReplayViewRound raises the round before
// it looks here, so it reads from entry 1 on.
constexpr float kViewTurnSecond[3] = {90, 30, 55};
// The couple seat bytes of the replay header: couple k holds 2k and 2k + 1.
constexpr std::size_t kCoupleSeatsAt = 297;

} // namespace

// The caller gets a borrowed pointer, which may be null. In mode 1 the round is clamped to the
// dances there are: with three dances, round 5 still yields index 2.
CPasFile* CStateGameplay::ReplayViewRoutine() const {
    if (gameMode != 1) {
        return danceSet.get();
    }
    if (roundDances.empty()) {
        return nullptr;
    }
    const auto last = static_cast<int32_t>(roundDances.size()) - 1;
    return roundDances[static_cast<std::size_t>(std::clamp(replayViewRound, 0, last))].get();
}

// In mode 1 only the two current fighters dance; the others stand by. An empty fighter slot cannot
// match, since d is checked for null first.
bool CStateGameplay::StepsInReplayView(int32_t place) const {
    if (gameMode != 1) {
        return true;
    }
    const CDancer* d = place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
    return d != nullptr && (d == viewFighters[0] || d == viewFighters[1]);
}

// The view replays the lighting from the start, so the counts and marks left over from the live
// game have to go back to zero, or event 12 would add to them. Couples whose big heart is gone are
// skipped.
void CStateGameplay::ResetHeartsForReplay() {
    for (int c = 0; c < 3; ++c) {
        CoupleHearts& h = hearts[c];
        if (h.big == nullptr) {
            continue;
        }
        h.big->SetVisible(true);
        for (auto& small : h.small) {
            if (small != nullptr) {
                small->SetVisible(false);
            }
        }
        h.litLeft = 0;
        h.litRight = 0;
        h.tipRecorded = 0;
        h.middleRecorded = 0;
    }
}

// Run before the first event of the view is shown: mode 2 must begin with no heart moving and no
// couple marked, mode 1 with the fighters of round 0. Other modes need nothing here.
void CStateGameplay::StartModeReplayView() {
    if (gameMode == 2) {
        for (HeartMove& m : heartMoves) {
            m = HeartMove{};
        }
        replayMarkedPair = kNone;
        return;
    }
    if (gameMode != 1) {
        return;
    }
    // The live fighters went with the live dancers; the view's own fight round 0.
    fighterA = nullptr;
    fighterB = nullptr;
    replayViewRound = 0;
    replayViewRounds = roundCount;
    int32_t a = 0, b = 0;
    play::RoundFighters(playersAtStart, 0, &a, &b);
    // placeDancers holds the view's dancers by place; a fighter number outside the places leaves
    // the slot null, which the users of viewFighters check for.
    viewFighters[0] = a >= 0 && a < kPlayers ? placeDancers[a] : nullptr;
    viewFighters[1] = b >= 0 && b < kPlayers ? placeDancers[b] : nullptr;
    if (viewFighters[0] != nullptr) {
        viewFighters[0]->SetFacingDegrees(270.0f);
    }
    if (viewFighters[1] != nullptr) {
        viewFighters[1]->SetFacingDegrees(90.0f);
    }
    // The steps wait for the round's song (event 4).
    replayStep = 0;
    replaySongPending = 0;
}

void CStateGameplay::ShowModeReplayEvent(const ReplayEvent& e) {
    switch (e.kind) {
    case 2:
        // A big heart's move (place 240 + couple): the first of a swap marks its couple, the
        // second exchanges the two couples' hearts and places, each heart moving on.
        if (gameMode == 2 && e.place >= 240 && e.place < 243) {
            const int c = e.place - 240;
            // Only the target and the start time are stored; StepHeartMoves carries the heart
            // there over the following frames.
            heartMoves[c] = HeartMove{1, c, {e.A(), e.B(), e.C()}, FrameTime()};
            // Event place 240 marks couple 0; a following 242 then exchanges hearts 2 and 0 and
            // clears the mark. A repeat for the marked couple only restarts its move and leaves
            // the mark standing.
            if (replayMarkedPair == kNone || replayMarkedPair == c) {
                replayMarkedPair = static_cast<uint8_t>(c);
            } else {
                const int m = replayMarkedPair;
                std::swap(hearts[c], hearts[m]);
                if (replay != nullptr) {
                    // The seat bytes change along with the hearts, because ReplayCoupleSeat and
                    // PlaceReplayPhotoCouple find the dancers of a couple through them. For
                    // couples 0 and 2, bytes 0 and 4 trade places, then bytes 1 and 5.
                    uint8_t* seats = replay->MutableHeader() + kCoupleSeatsAt;
                    std::swap(seats[2 * c], seats[2 * m]);
                    std::swap(seats[2 * c + 1], seats[2 * m + 1]);
                }
                replayMarkedPair = kNone;
            }
        }
        break;
    case 4:
        if (gameMode == 1) {
            StartReplayViewRound();
        }
        break;
    case 10:
        if (gameMode == 1) {
            NextReplayViewRound();
        }
        break;
    case 12:
        if (gameMode == 2) {
            LightReplayHeart(e.place);
        }
        break;
    case 14:
        if (gameMode == 2) {
            ReleaseHeartBillboards();
        }
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        break;
    case 15:
    // Both kinds restart a camera before switching to it, so that its path runs from the
    // beginning. Kind 15 also clears the last photo's frame and fireworks and sets out the next
    // couple.
    case 16: {
        CCamera* camera = e.kind == 15 ? showCamera.get()
                                       : (useLoverCamera != 0 ? loverCamera.get()
                                                              : photoCamera.get());
        if (camera != nullptr && g_pCameraMgr != nullptr) {
            camera->Restart();
            g_pCameraMgr->ChangeCamera(camera);
        }
        if (e.kind == 15) {
            delete photoFrame;
            photoFrame = nullptr;
            fireworks.reset();
            PlaceReplayPhotoCouple(e.place);
        }
        break;
    }
    case 17:
        delete photoFrame;
        // Cleared at once, since no new frame may follow and a later event 15 or 17 deletes this
        // pointer again.
        photoFrame = nullptr;
        // The results dialog holds the one dialog screen under the view: a frame would
        // take it, and the results with it.
        if (resultsDialog == nullptr) {
            photoFrame = new CPhotoFrameDlg(e.d);
        }
        break;
    default: // kinds no view of this mode shows
        break;
    }
}

// With three rounds the calls lead from round 0 to 1 to 2; a further call only stops the song and
// leaves the last fighters and the round as they are.
void CStateGameplay::NextReplayViewRound() {
    // The round's song ends; the steps wait for the next one's.
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    replayStep = 0;
    replaySongPending = 0;
    if (replayViewRound + 1 >= replayViewRounds) {
        return;
    }
    ++replayViewRound;
    const std::size_t r = static_cast<std::size_t>(std::min(replayViewRound, 2));
    // The leaving pair is turned before the new one is picked, so a dancer who fights again ends
    // up at 270 or 90 and not at the leaving angle.
    if (viewFighters[0] != nullptr) {
        viewFighters[0]->SetFacingDegrees(kViewTurnFirst[r]);
    }
    if (viewFighters[1] != nullptr) {
        viewFighters[1]->SetFacingDegrees(kViewTurnSecond[r]);
    }
    int32_t a = 0, b = 0;
    play::RoundFighters(playersAtStart, replayViewRound, &a, &b);
    const int32_t next[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const int32_t place = next[k];
        CDancer* f = place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
        // A player recorded as having left gets no fighter, and that side of the round stays
        // empty.
        if (f != nullptr && replay != nullptr && replay->GetPlaceState(place) == CReplay::LEFT) {
            f = nullptr;
        }
        viewFighters[k] = f;
        if (f != nullptr) {
            f->SetFacingDegrees(k == 0 ? 270.0f : 90.0f);
        }
    }
}

// The place byte has three ranges: 240 to 242 marks a couple's tip, 224 to 226 its middle, and
// below 6 it is a couple seat, used without a look at the header. Seat 5 therefore lights one more
// heart on the right side of couple 2.
void CStateGameplay::LightReplayHeart(uint8_t place) {
    // The marks and counts light the hearts at the view's next step.
    if (place >= 240 && place < 243) {
        hearts[place - 240].tipRecorded = 1;
    } else if (place >= 224 && place < 227) {
        hearts[place - 224].middleRecorded = 1;
    } else if (place < 6) {
        CoupleHearts& h = hearts[place / 2];
        int32_t& lit = place % 2 == 0 ? h.litLeft : h.litRight;
        // Capped at 20 a side; both sides with the tip and the middle make up the 42 flags
        // StepReplayHearts provides.
        lit = std::min(lit + 1, 20);
    }
}

// Works out the picture anew from the counts and marks each time, so an event only has to change
// those. With fewer than two wink pictures, 0 is passed in place of the missing one.
void CStateGameplay::StepReplayHearts() {
    const uint32_t still = winkPictures.empty() ? 0 : winkPictures[0];
    const uint32_t wink = winkPictures.size() >= 2 ? winkPictures[1] : 0;
    for (CoupleHearts& h : hearts) {
        // Both hearts are handed on by reference below, so neither may be null.
        if (h.big == nullptr || h.inner == nullptr) {
            continue;
        }
        const int32_t lit[2] = {h.litLeft, h.litRight};
        bool shown[42];
        play::ShowLitHearts(h.small, h.tipRecorded != 0, h.middleRecorded != 0, lit, h.chaseLimit,
                            still, shown);
        play::AnimateHeartChase({*h.big, *h.inner, h.small, h.chaseStyle, h.chaseTick,
                                 h.chaseIndex, h.chaseLimit},
                                wink);
    }
}

// Each active move runs for 1000 ms from its start. Without a clock the moves stay pending.
void CStateGameplay::StepHeartMoves() {
    ILocalTime* clock = FrameClock();
    for (HeartMove& m : heartMoves) {
        if (m.active == 0 || m.couple < 0 || m.couple >= 3 || clock == nullptr) {
            continue;
        }
        // Looked up by couple on every call, so after a swap the move carries whichever heart then
        // sits at that index.
        CBillboardAnim* big = hearts[m.couple].big.get();
        // IsTimeUp takes a pointer to the stamp; the copy keeps m.start the same for every frame
        // of the move.
        uint32_t stamp = m.start;
        const bool over = clock->IsTimeUp(&stamp, 1000, 0);
        if (big != nullptr) {
            big->SetPosition(
                play::Toward(big->GetPosition(), D3DXVECTOR3{m.to[0], m.to[1], m.to[2]}, over));
        }
        // Cleared only after the position was set with over true, so the final step is still made.
        if (over) {
            m = HeartMove{};
        }
    }
}

// The position of the matching byte gives both answers: byte 3 is couple 1, seat 1. The first
// match counts, and on false the outputs are left untouched.
bool CStateGameplay::ReplayCoupleSeat(uint8_t place, int* couple, int* seat) const {
    if (replay == nullptr || place >= kPlayers) {
        return false;
    }
    const uint8_t* seats = replay->Header() + kCoupleSeatsAt;
    for (int k = 0; k < 6; ++k) {
        if (seats[k] == place) {
            *couple = k / 2;
            *seat = k % 2;
            return true;
        }
    }
    return false;
}

// Takes a player out of the running view: the avatars leave the render queue, the remaining events
// are marked done, the panel is hidden, and the part as fighter or couple member is given up. The
// dancer itself stays in placeDancers.
void CStateGameplay::ReplayPlaceLeft(uint8_t place) {
    if (replay == nullptr || place >= kPlayers) {
        return;
    }
    CDancer* d = placeDancers[place];
    if (d != nullptr && g_pRenderQueue != nullptr) {
        // A pet room's dancer is its pet avatar.
        for (CAvatar* node : {d->GetAvatar(), d->GetCompanion(), d->GetPetAvatar()}) {
            if (node != nullptr) {
                g_pRenderQueue->GetRoot()->RemoveChild(node);
            }
        }
    }
    replay->MarkPlaceEventsDone(place);
    if (d != nullptr) {
        d->StopRingEffect();
    }
    // Its panel: the name and arrow of its entry of the header.
    for (uint32_t k = 0; k < replay->GetPlayerCount() && k < static_cast<uint32_t>(kPlayers); ++k) {
        // Tags and arrows go by the order of the header's entries and not by place, so the entry
        // that names this place has to be searched for.
        if (replay->GetPlaceOrder(static_cast<int>(k)) == place) {
            for (Ctl2D::CCtlBase* panel :
                 {static_cast<Ctl2D::CCtlBase*>(m_ui->tags[k]), m_ui->arrows[k]}) {
                if (panel != nullptr) {
                    panel->SetVisible(false);
                }
            }
        }
    }
    if (gameMode == 1) {
        for (CDancer*& f : viewFighters) {
            if (f != nullptr && f == d) {
                // StepsInReplayView and the round functions then pass over this slot until the
                // next round fills it.
                f = nullptr;
            }
        }
    } else if (gameMode == 2) {
        int c = 0, seat = 0;
        uint8_t* seats = replay->MutableHeader() + kCoupleSeatsAt;
        // Each pass overwrites the seat it found, which ends the loop even if the place is entered
        // twice. A couple loses its hearts only when both seats are empty; its pending move is
        // dropped with them.
        while (ReplayCoupleSeat(place, &c, &seat)) {
            seats[2 * c + seat] = kNone;
            if (seats[2 * c] == kNone && seats[2 * c + 1] == kNone) {
                ReleaseCoupleHearts(c);
                heartMoves[c] = HeartMove{};
            }
        }
    }
}

// Starts the song, the clocks and the first dance group of the current round together. With no
// replay or routine, or a round out of range, it returns before touching any of them.
void CStateGameplay::StartReplayViewRound() {
    const int32_t r = replayViewRound;
    CPasFile* routine = ReplayViewRoutine();
    if (replay == nullptr || r < 0 || r >= CReplay::kRounds || routine == nullptr) {
        return;
    }
    // The round's song, from the list the game was set up with.
    int32_t song = -1;
    // The song numbers are four bytes each from byte 180, so round 2 reads bytes 188 to 191.
    // Copying avoids relying on the alignment of the header bytes.
    std::memcpy(&song, replay->Header() + 180 + 4 * static_cast<std::size_t>(r), 4);
    SongRecord record{};
    if (g_pSongMgr != nullptr && song >= 0) {
        g_pSongMgr->CopySong(song, &record, replay->Header()[41]);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySong(play::SongOggPath(record.GetFileName()).c_str());
        g_pSoundMgr->ResumeSong();
    }
    replaySongPending = 1;
    songStartClock = FrameTime();
    if (playSubMode == 3) {
        // In sub-mode 3 this clock has to start at the same moment as the song.
        sevenLaneStartClock = songStartClock;
    }
    // The round's own lengths: its chart's and its dance set's.
    const auto index = static_cast<std::size_t>(r);
    CNewNote* note = index < roundNotes.size() && roundNotes[index] != nullptr
                         ? roundNotes[index]->GetNote()
                         : nullptr;
    // Without a chart for the round, measureMs keeps the value it had.
    if (note != nullptr) {
        measureMs = play::MeasureMs(note->GetLevelLength(), routine->GetHeaderValue(),
                                   note->GetLastMeasure());
    }
    // The first group's length in measures times the measure length: 4 measures of 2000 ms give
    // 8000. An empty dance set has no group 0 to ask, hence the test and the return after it.
    stepMs = routine->GetGroupCount() > 0 ? routine->GetGroupValue(0) * measureMs : 0;
    if (routine->GetGroupCount() == 0) {
        return;
    }
    for (CDancer* f : viewFighters) {
        if (f != nullptr) {
            play::StartGroup(*f, *routine, 0);
        }
    }
}

void CStateGameplay::ShowReplayCoupleAction(const ReplayEvent& e) {
    CDancer* d = e.place < kPlayers ? placeDancers[e.place] : nullptr;
    if (d == nullptr) {
        return;
    }
    int couple = 0, seat = 0;
    // Only actions 14 to 16 shift a dancer, and only one that holds a couple seat; for the rest
    // just the motion is played.
    if ((e.f == 14 || e.f == 15 || e.f == 16) && ReplayCoupleSeat(e.place, &couple, &seat)) {
        // Added to the present x, so the result depends on where the dancer already stands, such
        // as the show spot set by PlaceReplayPhotoCouple.
        d->stagePosition.x += play::ShowShift(seat, e.f, e.g);
        if (e.f == 16) {
            // Assigning a new handle destroys the previous one, so at most one fireworks effect is
            // held at a time.
            fireworks = std::make_unique<CEft3DHandle>();
            fireworks->Start(26, D3DXVECTOR3{0, 45, 10}, D3DXVECTOR3{0, 0, 0},
                             D3DXVECTOR3{30, 30, 30}, CEft3DHandle::kAlwaysOn, 0);
        }
    }
    d->PlayMotionOf(e.f, e.g, 0);
}

// All dancers are first moved down and back, then the chosen couple is put on its show spots. The
// order matters, as the first loop moves that couple too.
void CStateGameplay::PlaceReplayPhotoCouple(uint8_t c) {
    if (replay == nullptr) {
        return;
    }
    for (CDancer* d : placeDancers) {
        if (d != nullptr) {
            d->stagePosition = D3DXVECTOR3{0, -50, -150};
        }
    }
    // A couple number past 2 would read beyond the six seat bytes; everybody then simply stays
    // moved away.
    if (c >= 3) {
        return;
    }
    const uint8_t* seats = replay->Header() + kCoupleSeatsAt;
    for (int seat = 0; seat < 2; ++seat) {
        const uint8_t place = seats[2 * c + seat];
        CDancer* d = place < kPlayers ? placeDancers[place] : nullptr;
        if (d != nullptr) {
            play::PutOnShowSpot(*d);
        }
    }
}
