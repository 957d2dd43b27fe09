// The 3-D note board of the playing state: a room on note skin 11 plays on it instead of
// the 2-D lanes; a ShowTime room keeps a second board for the ShowTime, and a team room
// shows the chart of the round its player fights in.
#include <iterator>
#include <string>

#include "2DControl/CtlNotesShow.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "note/SongMgr.h"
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

void CStateGameplay::MakeNotesBoards(CNewNote* note, const char* chartPath,
                                     const NoteHeader& header, const BoardPlace& place,
                                     int count) {
    const CRoomMgr* room = g_pRoomMgr;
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
    for (int i = 0; i < count; ++i) {
        DropBoard(notes3D[i]);
        auto* board = new Ctl2D::CCtlNotesShow;
        board->Create(nullptr, &rect, screen);
        board->m_noteScale = place.scale;
        board->m_offset = place.offset;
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

void CStateGameplay::CreateNotes3D(const char* chartPath, const NoteHeader& header) {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    MakeNotesBoards(note, chartPath, header, BoardPlace{1.1f, {0.0f, 0.0f, 0.0f}},
                    showTime != 0 ? 2 : 1);
}

void CStateGameplay::CreateTeamNotes3D() {
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || roundCount <= 0) {
        return;
    }
    // A spectator's slot is its place: it watches the round of that place's slot.
    const auto u = static_cast<size_t>(ownDisplayIndex % static_cast<uint32_t>(roundCount));
    const NoteHeader* header = u < std::size(room->noteHeaders) ? room->noteHeaders[u] : nullptr;
    if (u >= roundNotes.size() || u >= roundSongs.size() || header == nullptr) {
        return;
    }
    SongRecord record{};
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(roundSongs[u], &record, room->deviceList);
    }
    const std::string chartPath = "Music\\" + std::string(record.GetFileName());
    MakeNotesBoards(roundNotes[u]->GetNote(), chartPath.c_str(), *header,
                    BoardPlace{1.2f, {0.0f, -10.0f, 0.0f}}, 1);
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
