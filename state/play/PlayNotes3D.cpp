// The 3-D note board of the playing state: a room on note skin 11 plays on it instead of
// the 2-D lanes; a ShowTime room keeps a second board for the ShowTime.
#include "2DControl/CtlNotesShow.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "state/play/StateGameplay.h"
#include "system/File.h"

namespace {

constexpr int32_t kBoardSkin = 11;

void DropBoard(Ctl2D::CCtlNotesShow*& board) {
    if (board == nullptr) {
        return;
    }
    board->Detach();
    board->SetNextSibling(nullptr);
    delete board;
    board = nullptr;
}

} // namespace

void CStateGameplay::CreateNotes3D(const char* chartPath, const NoteHeader& header) {
    const CRoomMgr* room = g_pRoomMgr;
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (room == nullptr || room->noteSkin != kBoardSkin || note == nullptr) {
        return;
    }
    // The board draws the notes: the lanes draw only their effects.
    note->m_notesHidden = 1;
    if (note->Effects() != nullptr) {
        note->Effects()->m_hideLaneEffects = 1;
    }
    notes3DOn = 1;
    SetCurrentArc("Datas\\3DNotes.bin");
    Ctl2D::CCtlBase* screen =
        g_pZorUIMgr != nullptr ? g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_PLAY) : nullptr;
    const RECT rect{0, playSubMode == 1 ? 300 : 0, 800, 600};
    for (int i = 0; i < (showTime != 0 ? 2 : 1); ++i) {
        DropBoard(notes3D[i]);
        auto* board = new Ctl2D::CCtlNotesShow;
        board->Create(nullptr, &rect, screen);
        board->m_noteScale = 1.1f;
        board->m_difficulty = room->songLevel;
        board->AttachNoteEngine(note);
        board->m_side = playSubMode == 1 ? -1 : 1;
        // The second board reads the chart again: the held notes go to the engine once.
        board->LoadNote(chartPath, 0, 0, header);
        if (i == 1) {
            board->SetVisible(false);
        }
        notes3D[i] = board;
    }
}

void CStateGameplay::SwapNotes3D(bool showTimeOn) {
    if (notes3D[0] == nullptr || notes3D[1] == nullptr) {
        return;
    }
    notes3D[0]->SetVisible(!showTimeOn);
    notes3D[1]->SetVisible(showTimeOn);
    if (showTimeOn) {
        notes3D[1]->PlaceSideEffects();
    } else {
        notes3D[1]->ResetLaneEffects();
    }
}

void CStateGameplay::DropNotes3D() {
    for (Ctl2D::CCtlNotesShow*& board : notes3D) {
        DropBoard(board);
    }
    notes3DOn = 0;
}
