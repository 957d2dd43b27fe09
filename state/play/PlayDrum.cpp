// The drum sub-mode's play step (the big-hit hint and every dancer's drum item over its
// steps) and what phase 6 hides.
#include "2DControl/CtlAvtShow.h"
#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "sound/SoundMgr.h"
#include "state/play/GameplayControls.h"
#include "state/play/StateGameplay.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"

namespace {

void ShowDrumControl(const char* name, bool shown) {
    if (Ctl2D::CCtlBase* c = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr) {
        c->SetVisible(shown);
    }
}

} // namespace

// Works only in phase 5 of sub-mode 4, outside ShowTime and not for a spectator; in other cases
// the drum state stays as it was.
void CStateGameplay::StepDrum() {
    if (playSubMode != 4 || showTime != 0 || spectator != 0 || playPhase != 5) {
        return;
    }
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    // The engine's running combo is the drum counter.
    drumValue = note != nullptr ? static_cast<int32_t>(note->m_combo) : 0;
    // A missing note counts as over, so it can't raise the hint, and its zero combo hides the hint
    // below.
    const bool over = note == nullptr || note->GetState() == CNewNote::STATE_OVER;
    // The hint needs a combo 50 above drumShownValue: from 0, a combo of 49 shows nothing and 50
    // shows it.
    if (drumValue - drumShownValue > 49 && !over) {
        ShowDrumControl("DrumSpace", true);
    }
    // A combo back at 0 hides the hint and restarts the count from 0.
    if (drumValue == 0) {
        ShowDrumControl("DrumSpace", false);
        drumShownValue = drumValue;
    }
    // The local dancer first, then every other occupied place's.
    const auto step = [&](uint8_t d, bool local) {
        if (d >= kPlayers || drumOn[d] == 0) {
            return;
        }
        // The new mark is used up once, at the latest 3 steps after the start: with drumFrom 10
        // that is step 13. The judge is thus widened once per mark, and for the local dancer only.
        if (drumNew[d] != 0 && drumFrom[d] + 3 >= stepIndex) {
            drumNew[d] = 0;
            if (local && note != nullptr) {
                note->WidenJudge();
            }
        }
        // The last step still counts: with drumTo 20 the drum ends at step 21. Judge, effects and
        // sounds belong to the local player, so another dancer's drum just goes off.
        if (drumTo[d] < stepIndex) {
            drumOn[d] = 0;
            if (local) {
                if (note != nullptr) {
                    note->ResetJudge();
                }
                for (int i = 0; i < 4; ++i) {
                    playEffects[i].Stop();
                }
                if (g_pSoundMgr != nullptr) {
                    g_pSoundMgr->StopEffects(1);
                }
                if (g_pEft3DMgr != nullptr) {
                    g_pEft3DMgr->SetTextureAddress(0, 0);
                    g_pEft3DMgr->SetTextureAddress(0, 0);
                }
            }
        }
    };
    step(ownDisplayIndex, true);
    for (uint8_t p = 0; p < kPlayers; ++p) {
        const uint8_t d = seatToDancer[p];
        // The own dancer was stepped above with local set and must not be stepped again.
        if (d != ownDisplayIndex && g_pRoomMgr != nullptr && g_pRoomMgr->places[p] != nullptr &&
            d < kPlayers && dancers[d] != nullptr) {
            step(d, false);
        }
    }
}

void CStateGameplay::EndDrumPlay() {
    if (playSubMode != 4) {
        return;
    }
    // The big-hit hint and the drum's effects go with the notes, before the result poses.
    ShowDrumControl("DrumSpace", false);
    for (int i = 0; i < 4; ++i) {
        playEffects[i].Stop();
    }
}

void CStateGameplay::HideAfterPlay() {
    if (playPhase != 6) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        playEffects[i].Stop();
    }
    if (playSubMode == 4) {
        ShowDrumControl("DrumSpace", false);
    }
    ShowDrumControl("itemavtar", false);
    ShowDrumControl("space", false);
    if (m_ui->petShow != nullptr) {
        m_ui->petShow->SetVisible(false);
    }
    if (g_pClientConfig != nullptr) {
        // Lifts the sticky-key suppression once play is over.
        g_pClientConfig->SuppressStickyKeys(false);
    }
}
