/*
 * Owns the note engine and connects it to the room, the keyboard and the renderer. Create builds
 * the engine and loads the skin and effect list that the room's settings call for; Destroy undoes
 * this. In each Update the engine advances first if it is playing, and then the queued key events
 * are turned into lanes and judged. Render sets up a flat projection before the engine draws. Most
 * other calls pass straight to the engine and do nothing while there is none.
 */
#include "note/NoteController.h"

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "platform/clock/Clock.h"
#include "platform/d3dx/D3dxMath.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/InputMapper.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"

namespace {} // namespace

CNoteController::~CNoteController() {
    delete m_note;
}

// MoveUp and drum have one fixed skin each and ignore the skin number. Otherwise several numbers
// may share a file, and an unlisted one falls back to note_image5.
const char* CNoteController::SkinFile(int32_t skin, uint8_t subMode) {
    if (subMode == kSubModeMoveUp) {
        return "note_image_moveup_1.dgn";
    }
    if (subMode == kSubModeDrum) {
        return "note_image_drum_1.dgn";
    }
    const bool down = subMode == kSubModeDown;
    switch (skin) {
    case 1:
    case 2:
    case 6:
        return down ? "note_image6_down.dgn" : "note_image6.dgn";
    case 3:
        return down ? "note_image8_down.dgn" : "note_image8.dgn";
    case 4:
        return down ? "note_image9_down.dgn" : "note_image9.dgn";
    case 5:
        return down ? "note_image10_down.dgn" : "note_image10.dgn";
    case 9:
        return down ? "note_image11_down.dgn" : "note_image11.dgn";
    case 10:
        return down ? "note_image_pet_down.dgn" : "note_image_pet.dgn";
    default:
        return down ? "note_image5_down.dgn" : "note_image5.dgn";
    }
}

const char* CNoteController::EffectListFile(int32_t skin, uint8_t subMode) {
    if (subMode == kSubModeMoveUp) {
        return "game_eft_moveup.dge";
    }
    if (subMode == kSubModeDrum) {
        return "game_eft_10.dge";
    }
    static const char* const kLists[11] = {
        "game_eft_5.dge",  "game_eft_2.dge",  "game_eft_5.dge",   "game_eft_8.dge",
        "game_eft_9.dge",  "game_eft_10.dge", "game_eft_11.dge",  "game_eft_12.dge",
        "game_eft_13.dge", "game_eft_14.dge", "game_eft_pet.dge",
    };
    // Only the low byte counts: 266 gives 10, while -1 gives 255 and falls back to the first list.
    const uint32_t low = static_cast<uint32_t>(skin) & 0xFF;
    return low <= 10 ? kLists[low] : kLists[0];
}

// Returns -1 for a key that plays no lane, and HandleInput then skips the event.
int CNoteController::LaneOfKey(uint32_t keyCode) {
    switch (keyCode) {
    case 31: // S
    case 42: // left Shift
        return 0;
    case 32: // D
    case 54: // right Shift
        return 1;
    case 33: // F
        return 2;
    case 57: // Space
        return 3;
    case 36: // J
        return 4;
    case 37: // K
        return 5;
    case 38: // L
        return 6;
    default:
        return -1;
    }
}

CNoteController* CNoteController::Create() {
    delete m_note;
    m_note = new CNewNote;
    CRoomMgr* room = g_pRoomMgr;
    uint8_t subMode = room ? room->subMode : 0;
    int32_t skin = room ? room->noteSkin : 0;
    // Skin 0 asks for a random one from 1 to 10; a draw of 27 gives 27 % 10 + 1 = 8. The choice is
    // written back to the room, and the mark lets Destroy restore the 0 so that the next Create
    // draws again.
    if (room && room->noteSkin == 0) {
        const uint32_t draw = GameRandom()() + plat::GetTickCount();
        skin = static_cast<int32_t>(draw % 10 + 1);
        room->noteSkin = skin;
        room->randomSkinMark = 1;
    }
    // The archive has to be switched before each load, as pictures and effects come from different
    // ones.
    SetCurrentArc("Datas\\NoteImage.bin");
    m_note->LoadSkin(SkinFile(skin, subMode));
    SetCurrentArc("Datas\\Effect.bin");
    m_note->LoadEffectList(EffectListFile(skin, subMode));
    return this;
}

void CNoteController::Destroy() {
    if (g_pRoomMgr && g_pRoomMgr->randomSkinMark) {
        g_pRoomMgr->noteSkin = 0;
        g_pRoomMgr->randomSkinMark = 0;
    }
    if (m_note) {
        m_note->Unload();
        delete m_note;
        m_note = nullptr;
    }
}

// A finished game stops the song and returns before any input is read. In the other states keys
// are still handled unless the engine is stopped.
void CNoteController::Update(bool judge) {
    if (!m_note) {
        return;
    }
    if (m_note->GetState() == CNewNote::STATE_PLAYING) {
        m_note->Update();
    } else if (m_note->GetState() == CNewNote::STATE_OVER) {
        m_note->StopSong();
        return;
    }
    if (!m_note->m_stopped) {
        HandleInput(judge);
    }
}

void CNoteController::HandleInput(bool judge) {
    if (!g_pInputMapper || !m_note) {
        return;
    }
    // Copied: a grade's callback may read input of its own.
    const std::vector<InputEvent> events = g_pInputMapper->GetEvents();
    for (const InputEvent& event : events) {
        const int lane = LaneOfKey(event.a);
        // Auto play ignores the keys, but the events are still cleared below, so they do not pile
        // up and get judged later.
        if (lane < 0 || m_note->IsAutoPlay()) {
            continue;
        }
        if (event.type == INPUT_KEY_DOWN) {
            if (judge) {
                OnKeyDown(lane);
            }
            // m_pressedKeys follows the key even when judging is off, whereas m_heldKeys is set
            // only in OnKeyDown.
            m_note->m_pressedKeys[lane] = 1;
        } else if (event.type == INPUT_KEY_UP) {
            if (judge) {
                OnKeyUp(lane);
            }
            m_note->m_pressedKeys[lane] = 0;
        }
    }
    g_pInputMapper->ClearEvents();
}

void CNoteController::OnKeyDown(int lane) {
    if (!m_note || lane < 0 || lane >= CNewNote::kLaneCount) {
        return;
    }
    const uint8_t subMode = g_pRoomMgr ? g_pRoomMgr->subMode : 0;
    if (subMode != kSubModeDrum) {
        m_note->JudgeKeyDown(lane, true);
        m_note->m_heldKeys[lane] = 1;
        return;
    }
    // In the drum only lanes 0 and 1 are pads; higher lanes are noted as held but not judged.
    // Striking pad 1 while pad 0 is held is judged as lane 2.
    m_note->m_heldKeys[lane] = 1;
    if (lane > 1) {
        return;
    }
    // A pad struck while the other is held makes a two-pad hit.
    const int other = 1 - lane;
    if (m_note->m_heldKeys[other]) {
        m_note->JudgeKeyDown(2, true);
    } else {
        m_note->JudgeKeyDown(lane, true);
    }
}

void CNoteController::OnKeyUp(int lane) {
    if (!m_note || lane < 0 || lane >= CNewNote::kLaneCount) {
        return;
    }
    // A release counts only if its press went through OnKeyDown, so a key pressed while judging
    // was off is not judged on release.
    if (m_note->m_heldKeys[lane]) {
        m_note->JudgeKeyUp(lane);
    }
    m_note->m_heldKeys[lane] = 0;
}

// Auto flags stay on for the whole ShowTime; EndShowTime has to follow to switch them off.
void CNoteController::BeginShowTime() {
    if (m_note) {
        m_note->SetAutoFlags(1);
        m_note->BeginShowTime();
    }
}

void CNoteController::EndShowTime() {
    if (m_note) {
        m_note->SetAutoFlags(0);
        m_note->EndShowTime();
    }
}

void CNoteController::ShowTimeEnding() {
    if (m_note) {
        m_note->ShowTimeEnding();
    }
}

// Uses the same flag as ShowTime's ending, so BeginShowTime and EndShowTime also stop this blink.
void CNoteController::StartNoteBlink() {
    if (m_note) {
        m_note->m_blink = 1;
    }
}

void CNoteController::StopNoteBlink() {
    if (m_note) {
        m_note->m_blink = 0;
    }
}

void CNoteController::ApplyItemEffect(int kind) {
    if (m_note) {
        m_note->ApplyItemEffect(kind);
    }
}

void CNoteController::ClearItemEffect(int kind) {
    if (m_note) {
        m_note->ClearItemEffect(kind);
    }
}

void CNoteController::SetOrtho() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    if (!render) {
        return;
    }
    const float w = g_pClientConfig ? static_cast<float>(g_pClientConfig->width) : 800.0f;
    const float h = g_pClientConfig ? static_cast<float>(g_pClientConfig->height) : 600.0f;
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    // Passing h as the bottom and 0 as the top puts the origin in the upper left corner with y
    // growing downwards, as the sprite code expects.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, w, h, 0.0f, 0.0f, 1024.0f);
    render->SetViewMatrix(&view);
    render->SetProjectionMatrix(&projection);
    render->SetLighting(false);
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    // Lets every pixel through whatever its alpha, so faint fades are blended and not cut off.
    render->SetAlphaTest(CMP_ALWAYS, 0);
}

void CNoteController::Render(bool drawEffects) {
    SetOrtho();
    if (m_note) {
        m_note->Render(drawEffects);
    }
}
