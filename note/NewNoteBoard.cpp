// The note board of one player: background, lane overlays, receptors, press animations,
// item slots, the MoveUp panel and the order in which the notes and the effect layer
// join them, once a frame while playing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "2DControl/UIDrawList.h"
#include "2DControl/UINode.h"
#include "data/RoomMgr.h"
#include "note/ItemTransform.h"
#include "note/NewNote.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Alpha 0xB2 is 178 of 255, so the lane shows through at about 30% under a flash.
constexpr uint32_t kOverlayColour = 0xB2FFFFFFu;
constexpr int32_t kFlashMs = 200;
// An item is drawn steadily for 15 s, blinks for the next 5 s and leaves its slot at 20 s.
constexpr uint32_t kItemBlinkMs = 15000;
constexpr uint32_t kItemLifeMs = 20000;

bool ItemBattle() {
    return g_pRoomMgr && g_pRoomMgr->mode == CRoomMgr::kModeItemBattle;
}

// Alpha of a blinking picture: a triangle wave of 1020 ms.
uint32_t Blink(uint32_t ms) {
    // Halving gives 0-509, and the upper half is folded back: 400 ms gives 200, 800 ms gives 400
    // and so 110. The result stays within one byte, as the callers' shift by 24 needs.
    uint32_t v = (ms % 1020) / 2;
    return v > 255 ? 510 - v : v;
}

RECT Source(int32_t w, int32_t h) {
    return RECT{0, 0, w, h};
}

} // namespace

void CNewNote::LoadBoardPictures() {
    if (!g_pTextureMgr) {
        return;
    }
    // The current archive is shared state, so its name is copied here and put back at the end;
    // otherwise later loads elsewhere would look in NoteImage.bin.
    const std::string previous = GetCurrentArc();
    SetCurrentArc("Datas\\NoteImage.bin");
    // A failed load leaves the handle at 0, which the drawing code treats as no picture, and takes
    // no entry in m_boardRefs, so only handles that were really obtained are released later.
    auto load = [this](uint32_t& handle, const char* name) {
        handle = g_pTextureMgr->LoadTexture(nullptr, name);
        if (handle != 0) {
            m_boardRefs.push_back(handle);
        }
    };
    char name[64];
    load(m_board.board1, "notes_board1.png");
    load(m_board.board2, "notes_board2.png");
    load(m_board.board3, "notes_board3.png");
    load(m_board.plain, "notes_board.png");
    load(m_board.board4, "notes_board4.png");
    load(m_board.moveUpBoard, "MoveUp_1\\notes_board.png");
    load(m_board.board5, "notes_board5.png");
    load(m_board.miss, "notes_board_miss.png");
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof(name), "notes_board_click%d.png", i + 1);
        load(m_board.click[i], name);
    }
    load(m_board.drum, "notes_board_drum.png");
    load(m_board.drumWide, "notes_board_drum1.png");
    for (int i = 0; i < 16; ++i) {
        std::snprintf(name, sizeof(name), "Items\\Item%d.png", i);
        load(m_board.items[i], name);
    }
    load(m_board.itemBack, "Items\\ItemBack.png");
    // These pictures are loaded for MoveUp alone, so m_subMode must be settled before this call;
    // in the other modes their handles stay 0.
    if (m_subMode == kSubModeMoveUp) {
        for (int k = 0; k < 6; ++k) {
            for (int d = 0; d < 2; ++d) {
                std::snprintf(name, sizeof(name), "MoveUp_1\\Key_%d_%d.png", k, d);
                load(m_board.moveUpKeys[k][d], name);
            }
        }
        for (int i = 0; i < 3; ++i) {
            std::snprintf(name, sizeof(name), "MoveUp_1\\Key%d.png", i);
            load(m_board.moveUpDecor[i], name);
            for (int p = 0; p < 2; ++p) {
                std::snprintf(name, sizeof(name), "MoveUp_1\\level%d%d.png", i + 1, p);
                load(m_board.moveUpLevels[i][p], name);
            }
        }
        load(m_board.moveUpKeyDown[0], "MoveUp_1\\KeyDown0.png");
        load(m_board.moveUpKeyDown[1], "MoveUp_1\\KeyDown1.png");
        load(m_board.moveUpJudgeLine, "MoveUp_1\\MoveUpJudgeLine.png");
    }
    SetCurrentArc(previous.c_str());
    // Both layers start one full picture height along, or at 600 when the picture is missing.
    // DrawScrollLayer folds the value into 0-599, so 600 draws the same as 0.
    m_scroll2 = m_board.board2 ? static_cast<int32_t>(g_pTextureMgr->GetHeight(m_board.board2)) : 600;
    m_scroll3 = m_board.board3 ? static_cast<int32_t>(g_pTextureMgr->GetHeight(m_board.board3)) : 600;
}

void CNewNote::ReleaseBoardPictures() {
    if (g_pTextureMgr) {
        // One release for each successful load, even if two names gave the same handle. The
        // handles in m_board are then zeroed so that no later draw uses a released picture.
        for (uint32_t handle : m_boardRefs) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
    m_boardRefs.clear();
    m_board = BoardPictures{};
}

uint32_t CNewNote::BoardColour() const {
    // The player's transparency setting becomes the top byte over white; without a configuration
    // the board is opaque.
    const uint32_t alpha = g_pClientConfig ? g_pClientConfig->GetTransparence() : 255u;
    return alpha << 24 | 0xFFFFFFu;
}

// Draws back to front and changes state on the way: item slots expire, flashes end and animations
// advance inside the draw helpers. It must therefore run once per frame, not once per view.
void CNewNote::Render(bool drawEffects) {
    if (m_state != STATE_PLAYING) {
        return;
    }
    CRenderSysD3D* render = g_pRenderSysD3D;
    const uint32_t itemStart = m_itemEffectStart;
    // An effect id counts only while its start time is non-zero, so an id left over from an ended
    // effect cannot hide the receptors.
    const uint8_t itemEffect = itemStart ? m_itemEffect : 0;
    // With the notes hidden or play stopped, only the effect layer is drawn, without an item
    // effect, and not even that once a stopped board has reached STATE_GO_DONE. The return also
    // skips the press edges below, so a key pressed meanwhile and still held starts its animation
    // on the next full frame.
    if (m_notesHidden || m_stopped) {
        if (drawEffects && m_effects &&
            !(m_stopped && m_effects->GetState() == CNoteEffect::STATE_GO_DONE)) {
            m_effects->Render(0, 0);
        }
        return;
    }
    const bool down = m_subMode == kSubModeDown;
    // The item panel uses screen coordinates, so it has to be drawn before the board camera and
    // viewport are set. Depth is switched off for the layers that follow, which rely on drawing
    // order alone.
    if (down) {
        if (ItemBattle()) {
            DrawItemPanel();
        }
        if (render) {
            render->SetDepthState(false, false);
        }
        if (m_effects) {
            m_effects->SetBoardCamera();
            m_effects->SetBoardViewport();
        }
    }
    DrawBoard(m_subMode);
    // In MoveUp the receptors and keys go over the notes; in the other modes the notes go over the
    // receptors.
    if (m_subMode == kSubModeMoveUp) {
        DrawMoveUpNotes(drawEffects);
        DrawReceptors();
        DrawMoveUpKeys();
    } else {
        if (itemEffect != item::kNoReceptors) {
            DrawReceptors();
        }
        DrawNotes(drawEffects);
    }
    // Clip planes go off before the effect layer, so that none left on by the drawing above can
    // cut it.
    if (down && render) {
        render->SetClipPlaneEnable(0);
    }
    if (drawEffects && m_effects) {
        m_effects->Render(m_itemEffect, m_itemEffectStart);
    }
    // Undoes the Down setup (viewport, projection, depth), so whatever is drawn after the board
    // gets the normal screen state.
    if (down) {
        if (m_effects) {
            m_effects->SetScreenViewport();
            m_effects->SetScreenOrtho();
        }
        if (render) {
            render->SetDepthState(true, true);
        }
    }
    // Press edges: one animation per press.
    for (int lane = 0; lane < kLaneCount; ++lane) {
        // Compares with the previous frame, so a key held down does not restart its animation.
        // This runs after DrawReceptors, so the first press frame appears one frame later.
        if (m_heldKeys[lane] == 1 && m_laneWasHeld[lane] != 1) {
            // The drum has a single receptor, so a press on any lane animates column 0, the only
            // one DrawReceptors steps in that mode.
            const int column = m_subMode == kSubModeDrum ? 0 : lane;
            m_pressAnim[column] = 1;
            m_pressFrame[column] = 0;
            m_pressStamp[column] = CNoteEffect::Now();
        }
        m_laneWasHeld[lane] = m_heldKeys[lane];
    }
}

void CNewNote::DrawItemSlot(int slot, float x, float y, bool clearDirectly) {
    // A closed slot returns before the age test, so its item does not expire here until the slot
    // is open.
    if (!m_itemSlotOpen[slot] || m_itemIds[slot] == 0) {
        return;
    }
    // Unsigned subtraction keeps the age right even when the millisecond counter wraps.
    const uint32_t elapsed = CNoteEffect::Now() - m_itemTimes[slot];
    // Expiry happens while drawing: the Down panel passes clearDirectly and just empties the slot,
    // while the slots beside the board go through UseItem.
    if (elapsed >= kItemLifeMs) {
        if (clearDirectly) {
            m_itemIds[slot] = 0;
            m_itemTimes[slot] = 0;
        } else {
            UseItem(static_cast<uint32_t>(slot));
        }
        return;
    }
    // Ids come from the server's grid: one beyond the pictures draws nothing.
    const uint32_t id = m_itemIds[slot];
    const uint32_t picture = id < 16 ? m_board.items[id] : 0;
    uint32_t colour = kWhite;
    // Blink takes the item's age, so the blinking starts partway through a wave: 15000 % 1020 is
    // 720, which gives alpha 150 and falling.
    if (elapsed >= kItemBlinkMs) {
        colour = Blink(elapsed) << 24 | 0xFFFFFFu;
    }
    const RECT source = Source(50, 50);
    if (m_itemEffect == item::kShake && m_itemEffectStart) {
        x += item::ShakeOffset(CNoteEffect::Now() - m_itemEffectStart);
    }
    m_node->DrawPicture(x, y, picture, &source, colour);
}

void CNewNote::DrawItemPanel() {
    const RECT back = Source(200, 200);
    m_node->DrawPicture(596.0f, 476.0f, m_board.itemBack, &back, kWhite);
    for (int s = 0; s < 3; ++s) {
        // The slots stand at x 610, 657 and 704, inside the 200-pixel panel that starts at 596.
        DrawItemSlot(s, static_cast<float>(610 + 47 * s), 488.0f, true);
    }
}

// Draws a 600-row picture as an endless vertical loop, fading it in from nothing at the top of the
// screen to full colour at row 200. A widthBound of 0 means the picture's own width.
void CNewNote::DrawScrollLayer(uint32_t picture, int32_t scroll, uint32_t colour,
                               int32_t widthBound) {
    if (picture == 0 || !g_pTextureMgr) {
        return;
    }
    int32_t width = static_cast<int32_t>(g_pTextureMgr->GetWidth(picture));
    if (widthBound > 0) {
        width = std::min(width, widthBound);
    }
    const uint32_t alpha = colour >> 24;
    float shake = 0.0f;
    if (ItemBattle() && m_itemEffect == item::kShake && m_itemEffectStart) {
        shake = item::ShakeOffset(CNoteEffect::Now() - m_itemEffectStart);
    }
    // The second modulo is needed because % keeps the sign in C++: -10 becomes 590, and 600
    // becomes 0.
    scroll = ((scroll % 600) + 600) % 600;
    // Screen row y shows picture row (y + scroll) mod 600: cut at the seam and at row 200.
    const int32_t seam = 600 - scroll;
    // Sorting lets the seam fall on either side of row 200. Scroll 150 puts it at 450: strips
    // 0-200, 200-450 and 450-600 show picture rows 150-350, 350-600 and 0-150. Scroll 500 puts it
    // at 100, so the fading part itself is split in two.
    int32_t cuts[4] = {0, 200, seam, 600};
    std::sort(cuts, cuts + 4);
    for (int i = 0; i < 3; ++i) {
        const int32_t top = cuts[i];
        const int32_t bottom = cuts[i + 1];
        // Two cuts coincide when the seam lies at 200 or 600, which leaves an empty strip.
        if (bottom <= top) {
            continue;
        }
        const int32_t row = (top + scroll) % 600;
        const RECT source{0, row, width, row + (bottom - top)};
        const float x = -1.0f + shake;
        if (top >= 200) {
            m_node->DrawPicture(x, static_cast<float>(top), picture, &source, colour);
        } else {
            // Alpha follows the screen row, not the picture row, so strips meet without a step: at
            // full alpha, 0-100 runs from 0 to 127 and 100-200 from 127 to 255.
            const uint32_t a0 = alpha * static_cast<uint32_t>(top) / 200;
            const uint32_t a1 = alpha * static_cast<uint32_t>(bottom) / 200;
            const uint32_t c0 = a0 << 24 | 0xFFFFFFu;
            const uint32_t c1 = a1 << 24 | 0xFFFFFFu;
            m_node->DrawPictureGradient(x, static_cast<float>(top), picture, &source, c0, c0, c1,
                                        c1);
        }
    }
}

void CNewNote::DrawBoard(uint8_t subMode) {
    uint32_t colour = BoardColour();
    const uint32_t now = CNoteEffect::Now();
    // A miss flash replaces the click flashes on all four columns. Times are checked after
    // drawing, so a flash still shows in the frame that ends it; -1 means off. All seven lane
    // times expire, although only four columns are drawn.
    auto overlays = [&]() {
        const RECT source = Source(67, 558);
        for (int i = 0; i < 4; ++i) {
            const float x = static_cast<float>(m_boardX + 69 * i + 15);
            if (m_missFlashTime != -1) {
                m_node->DrawPicture(x, 42.0f, m_board.miss, &source, kOverlayColour);
            } else if (m_laneFlashTime[i] != -1) {
                m_node->DrawPicture(x, 42.0f, m_board.click[i], &source, kOverlayColour);
            }
        }
        for (int32_t& t : m_laneFlashTime) {
            if (t != -1 && static_cast<int32_t>(now) - t > kFlashMs) {
                t = -1;
            }
        }
        if (m_missFlashTime != -1 && static_cast<int32_t>(now) - m_missFlashTime > kFlashMs) {
            m_missFlashTime = -1;
        }
    };
    switch (subMode) {
    case 0:
    case kSubModeMirror:
        if (!ItemBattle()) {
            // For the first 3 s of show time the board pulses instead of using the player's
            // transparency. The low byte of the elapsed time makes a 256 ms wave: 100 gives alpha
            // 200, while 200 gives 400, folded to 110.
            if (m_showTime && now - m_showTimeStart < 3000) {
                const uint32_t d = (now - m_showTimeStart) & 0xFF;
                uint32_t a = 2 * d;
                if (a >= 256) {
                    a = 510 - a;
                }
                colour = a << 24 | 0xFFFFFFu;
            }
            const RECT source = Source(315, 600);
            m_node->DrawPicture(static_cast<float>(m_boardX), 0.0f, m_board.board1, &source,
                                colour);
        } else {
            float shake = 0.0f;
            if (m_itemEffect == item::kShake && m_itemEffectStart) {
                shake = item::ShakeOffset(now - m_itemEffectStart);
            }
            // This board is wider, 500 instead of 315, and the three item slots are drawn over it
            // at y 45, 94 and 143. The board and the slots add the same shake offset, so they move
            // together.
            const RECT source = Source(500, 600);
            m_node->DrawPicture(static_cast<float>(m_boardX) + shake, 0.0f, m_board.board4,
                                &source, colour);
            for (int s = 0; s < 3; ++s) {
                DrawItemSlot(s, static_cast<float>(m_boardX + 292), static_cast<float>(45 + 49 * s),
                             false);
            }
        }
        overlays();
        break;
    case kSubModeMoveUp:
        if (m_moveUpPage) {
            m_node->DrawPicture(275.0f, 339.0f, m_board.moveUpBoard, nullptr, kWhite);
            m_node->DrawPicture(275.0f, 328.0f, NotePicture(160 + static_cast<uint32_t>(m_noteFrame)),
                                nullptr, kWhite);
            // MoveUp keys 0-5 are lanes 0-5: a key shows down while the controller marks
            // it pressed.
            for (int k = 0; k < 6; ++k) {
                if (m_pressedKeys[k]) {
                    // Keys 1 and 4 have their own pressed picture; the other four share the first.
                    const uint32_t picture =
                        m_board.moveUpKeyDown[(k == 1 || k == 4) ? 1 : 0];
                    m_node->DrawPicture(static_cast<float>(278 + 35 * k), 347.0f, picture,
                                        nullptr, kWhite);
                }
            }
        }
        break;
    case kSubModeDrum: {
        const uint32_t picture = m_widened ? m_board.drumWide : m_board.drum;
        const RECT source = Source(74, 900);
        // The board's node keeps whole-picture coordinates from now on.
        m_node->m_stretch = true;
        // DrawReceptorPicture applies the same matrix in drum mode, so board and receptor have to
        // change together to stay aligned.
        const D3DXMATRIX turn = item::DrumTurn();
        m_node->DrawPictureTransformed(static_cast<float>(m_boardX + 8), 69.0f, picture, &source,
                                       colour, colour, colour, colour, &turn);
        break;
    }
    case kSubModeDown: {
        if (CNoteEffect::TimeUp(&m_scrollStamp, 30)) {
            // A chart's tempo is outside data: the step stays within one turn of the layer.
            const float raw = m_tempo * m_speed;
            // The finite test comes first because clamp lets NaN through, and converting NaN to an
            // integer is undefined. The limit of 48000 times 0.0125 is 600 rows.
            const float v = std::isfinite(raw) ? std::clamp(raw, -48000.0f, 48000.0f) : 0.0f;
            // The two layers run in opposite directions. Tempo 120 at speed 2 moves each by 3 rows
            // per step; a product below 80 truncates to 0 and they stand still.
            m_scroll2 += static_cast<int32_t>(-0.0125f * v);
            if (m_scroll2 <= 0) {
                m_scroll2 = 600;
            }
            m_scroll3 += static_cast<int32_t>(0.0125f * v);
            if (m_scroll3 >= 600) {
                m_scroll3 = 0;
            }
        }
        // In an item battle the first layer is cut to the width of board5; the second keeps its
        // full width.
        const int32_t bound =
            ItemBattle() && m_board.board5 && g_pTextureMgr
                ? static_cast<int32_t>(g_pTextureMgr->GetWidth(m_board.board5))
                : 0;
        DrawScrollLayer(m_board.board2, m_scroll2, colour, bound);
        DrawScrollLayer(m_board.board3, m_scroll3, colour, 0);
        break;
    }
    default:
        break;
    }
}

void CNewNote::DrawReceptorPicture(float x, float y, uint32_t picture) {
    if (picture == 0 || !g_pTextureMgr) {
        return;
    }
    const RECT source =
        Source(static_cast<int32_t>(g_pTextureMgr->GetWidth(picture)),
               static_cast<int32_t>(g_pTextureMgr->GetHeight(picture)));
    if (m_subMode == kSubModeDrum) {
        const D3DXMATRIX turn = item::DrumTurn();
        m_node->DrawPictureTransformed(x, y, picture, &source, kWhite, kWhite, kWhite, kWhite,
                                       &turn);
        return;
    }
    // Item effects move receptors only in an item battle with a running effect. When the start
    // time is 0, the elapsed time below means nothing, but it is then not used.
    const uint8_t effect = ItemBattle() && m_itemEffectStart ? m_itemEffect : 0;
    const uint32_t t = CNoteEffect::Now() - m_itemEffectStart;
    if (effect == item::kShake || effect == item::kPulse) {
        D3DXMATRIX m;
        if (effect == item::kShake) {
            D3DXMatrixTranslation(&m, item::ShakeOffset(t), 0.0f, 0.0f);
        } else {
            // The pulse is centred on the middle of the receptor, so each column swells in place
            // instead of drifting sideways.
            m = item::PulseMatrix(x + static_cast<float>(source.right) / 2.0f, t);
        }
        if (CUIDrawList* list = CUIDrawList::Instance()) {
            list->DrawStretchedPieces(1, x, y, picture, source, kWhite, kWhite, kWhite, kWhite,
                                      &m);
        }
        return;
    }
    m_node->DrawPicture(x, y, picture, &source, kWhite);
}

namespace {

// A skin with too few pictures yields 0 here instead of a read past the end, and
// DrawReceptorPicture then draws nothing.
uint32_t PictureAt(const std::vector<uint32_t>& pictures, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < pictures.size() ? pictures[index] : 0;
}

} // namespace

void CNewNote::DrawReceptors() {
    if (m_subMode == kSubModeMoveUp) {
        if (CNoteEffect::TimeUp(&m_receptorStamp, 300)) {
            m_moveUpPhase = (m_moveUpPhase + 1) % 3;
        }
        if (m_moveUpLineShown && g_pTextureMgr) {
            const uint32_t line = m_board.moveUpJudgeLine;
            // The line picture fills the gap from 50 below the moving line down to y 557, where
            // the key row begins: with the line at 300 it is 207 high, from 350 to 557. From 507
            // on nothing is left and it is skipped.
            const RECT source{0, 0, static_cast<int32_t>(g_pTextureMgr->GetWidth(line)),
                              507 - m_moveUpLineY};
            if (source.bottom > 0) {
                m_node->DrawPicture(275.0f, static_cast<float>(m_moveUpLineY + 50), line, &source,
                                    kWhite);
            }
            m_node->DrawPicture(275.0f, static_cast<float>(m_moveUpLineY),
                                PictureAt(m_pictures[0], 17 + m_moveUpPhase), nullptr, kWhite);
        }
        return;
    }
    if (CNoteEffect::TimeUp(&m_receptorStamp, 300)) {
        m_receptorPhase ^= 1;
    }
    const int columns = m_subMode == kSubModeDrum ? 1 : 4;
    for (int c = 0; c < columns; ++c) {
        // A press plays frames 0-4 at 50 ms each, about a quarter of a second, and then the idle
        // picture returns.
        if (m_pressAnim[c] && CNoteEffect::TimeUp(&m_pressStamp[c], 50)) {
            if (++m_pressFrame[c] > 4) {
                m_pressAnim[c] = 0;
                m_pressFrame[c] = 0;
            }
        }
    }
    // The first idle picture's height places every frame, so its lower edge rests at y 119 and the
    // receptor does not jump when frames differ in height.
    const uint32_t first = PictureAt(m_pictures[0], 0);
    const int32_t h = g_pTextureMgr ? static_cast<int32_t>(g_pTextureMgr->GetHeight(first)) : 0;
    if (m_subMode == kSubModeDrum) {
        const int widened = m_widened ? 1 : 0;
        // The widened pictures follow the normal ones in each set: widened press frame 3 is index
        // 8, and widened idle phase 1 is index 3.
        const uint32_t picture =
            m_pressAnim[0] ? PictureAt(m_pictures[2], m_pressFrame[0] + 5 * widened)
                           : PictureAt(m_pictures[0], m_receptorPhase + 2 * widened);
        DrawReceptorPicture(-1.0f, static_cast<float>(119 - h), picture);
        return;
    }
    for (int c = 0; c < 4; ++c) {
        // Columns start at -1, or at 242 for a centred pad, and are 69 apart. Down ignores the
        // centring because it draws through its own camera.
        float x = static_cast<float>((m_centredPad && m_subMode != kSubModeDown ? 242 : -1) + 69 * c);
        float y = m_subMode == kSubModeDown ? 484.0f : static_cast<float>(119 - h);
        // Press pictures are stored five per column and idle pictures two per column: column 2
        // uses index 13 for press frame 3 and index 5 for idle phase 1.
        const uint32_t picture = m_pressAnim[c] ? PictureAt(m_pictures[2], 5 * c + m_pressFrame[c])
                                                : PictureAt(m_pictures[0], 2 * c + m_receptorPhase);
        DrawReceptorPicture(x, y, picture);
    }
}

void CNewNote::DrawMoveUpKeys() {
    if (!m_moveUpPage) {
        return;
    }
    static const int32_t kKeyX[6] = {276, 313, 348, 383, 418, 453};
    for (int k = 0; k < 6; ++k) {
        m_node->DrawPicture(static_cast<float>(kKeyX[k]), 557.0f,
                            m_board.moveUpKeys[k][m_pressedKeys[k] ? 1 : 0], nullptr, kWhite);
    }
    // The decorations sit over the joints between the keys, mirrored about the middle one at 378.
    static const struct {
        int picture;
        int32_t x;
    } kDecor[5] = {{0, 308}, {0, 448}, {1, 343}, {1, 413}, {2, 378}};
    for (const auto& d : kDecor) {
        m_node->DrawPicture(static_cast<float>(d.x), 557.0f, m_board.moveUpDecor[d.picture],
                            nullptr, kWhite);
    }
    // Level 0 shows no badge, and the range test also guards the index: level 2 reads row 1. The
    // two pictures alternate every 250 ms.
    if (m_moveUpLevel >= 1 && m_moveUpLevel <= 3) {
        const int phase = CNoteEffect::Now() % 500 < 250 ? 0 : 1;
        m_node->DrawPicture(488.0f, 335.0f, m_board.moveUpLevels[m_moveUpLevel - 1][phase],
                            nullptr, kWhite);
    }
}
