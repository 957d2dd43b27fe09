// Note sprites: one picture of the notes with the sub-mode's geometry (mirror, drum turn,
// the top fade of the falling board), the grey of finished long notes, the blink of
// ShowTime's end and the item battle's transforms; long notes in three pieces; the
// MoveUp page; the item battle's timed disturbances.
#include <algorithm>
#include <cmath>

#include "2DControl/UIDrawList.h"
#include "2DControl/UINode.h"
#include "data/RoomMgr.h"
#include "note/ItemTransform.h"
#include "note/NewNote.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Marks a piece that carries no start-cap row; the lane merge tests for it before using startCapY.
constexpr int32_t kNoStartCap = -10000;
constexpr int32_t kScreenHeight = 600;
constexpr uint32_t kDisturbanceMs = 20000;

// Replaces the alpha byte and does not scale the old one: 0xFFFFFFFF with alpha 0x80 becomes
// 0x80FFFFFF.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
    return (alpha & 0xFF) << 24 | (colour & 0xFFFFFFu);
}

// A body cut again after its ends moved to top and bottom, so its tiles still end on a
// tile edge at the bottom. False when nothing is left to draw (or the tile has no height).
bool Recut(float top, float bottom, uint32_t tileHeight, RECT& source) {
    const int32_t n = static_cast<int32_t>(bottom - top);
    if (tileHeight == 0 || n < 0) {
        return false;
    }
    const int32_t h = static_cast<int32_t>(tileHeight);
    // Starting n % h rows above a tile edge makes the cut end on one. With h = 30 and n = 100 the
    // source runs from 20 to 120, and 120 is four whole tiles.
    source.top = h - (n % h);
    source.bottom = source.top + (static_cast<int32_t>(bottom) - static_cast<int32_t>(top));
    return true;
}

} // namespace

// Returns 0 for an index past the end, which the drawing methods take as nothing to draw.
uint32_t CNewNote::NotePicture(uint32_t index) const {
    const std::vector<uint32_t>& notes = m_pictures[1];
    return index < notes.size() ? notes[index] : 0;
}

// A pictureIndex of -1 means the lane's first frame, 4 * lane. The lane must be valid even when an
// explicit index is given, and on failure the output rectangle is left alone.
bool CNewNote::GetPictureRect(int lane, bool flag, RECT* out, int pictureIndex) const {
    (void)flag;
    if (lane < 0 || lane >= kLaneCount || out == nullptr || !g_pTextureMgr) {
        return false;
    }
    const int index = pictureIndex == -1 ? 4 * lane : pictureIndex;
    if (index < 0) {
        return false;
    }
    const uint32_t picture = NotePicture(static_cast<uint32_t>(index));
    if (picture == 0) {
        return false;
    }
    *out = RECT{0, 0, static_cast<int32_t>(g_pTextureMgr->GetWidth(picture)),
                static_cast<int32_t>(g_pTextureMgr->GetHeight(picture))};
    return true;
}

void CNewNote::DrawNoteIndex(float x, float y, uint32_t index, const RECT* source,
                             int32_t startCapY, bool active, uint32_t colour) {
    const uint32_t picture = NotePicture(index);
    if (picture == 0 || !g_pTextureMgr) {
        return;
    }
    RECT full{0, 0, static_cast<int32_t>(g_pTextureMgr->GetWidth(picture)),
              static_cast<int32_t>(g_pTextureMgr->GetHeight(picture))};
    const bool drum = m_subMode == kSubModeDrum;
    // Outside the drum, the index tells the piece: 16 to 31 are bodies, 32 to 47 start caps, 48 to
    // 63 end caps, with four lanes of four frames in each group. Index 37 = 32 + 4 * 1 + 1 is lane
    // 1's start cap in frame 1. Drum pieces get none of these marks, as DrawNotePicture draws them
    // by a path of their own.
    const bool body = !drum && index >= 16 && index < 32;
    const bool startCap = !drum && index >= 32 && index < 48;
    const bool endCap = !drum && index >= 48 && index < 64;
    DrawNotePicture(x, y, picture, source ? source : &full, body, startCap, endCap, startCapY,
                    active, colour);
}

// Draws the body first and the two caps after it, so the caps lie over its ends. The drum picks
// its pictures by drumValue instead of by lane: value 1 at frame 0 gives body picture 24.
void CNewNote::DrawLongNote(float x, int lane, int32_t y1, int32_t y2, int32_t y3, int32_t m,
                            bool active, uint32_t drumValue) {
    const uint32_t f = static_cast<uint32_t>(m_noteFrame);
    const bool drum = m_subMode == kSubModeDrum;
    const uint32_t part = drum ? 4 * drumValue : 4 * static_cast<uint32_t>(lane);
    const uint32_t bodyIndex = f + part + (drum ? 20 : 16);
    const uint32_t startIndex = f + part + (drum ? 12 : 32);
    const uint32_t endIndex = f + part + (drum ? 28 : 48);
    // The tile comes from the lane's first body frame, in the drum too.
    const uint32_t tile = NotePicture(4 * static_cast<uint32_t>(lane) + 16);
    const int32_t g = g_pTextureMgr ? static_cast<int32_t>(g_pTextureMgr->GetHeight(tile)) : 0;
    const int32_t w = g_pTextureMgr ? static_cast<int32_t>(g_pTextureMgr->GetWidth(tile)) : 0;
    const uint32_t colour = 0xFFFFFFFFu;
    // A missing tile (height 0) leaves the body out rather than divide by it.
    if (g > 0 && m >= 0) {
        // The source is m + 2 rows high, one spare row at each end, which is why the body is drawn
        // from y1 - 1. With g = 30 and m = 100 it runs from 19 to 121. That goes past the tile's
        // own height, so the texture has to be sampled with wrap addressing.
        const RECT source{0, g - (m % g) - 1, w, g + m - (m % g) + 1};
        DrawNoteIndex(x, static_cast<float>(y1 - 1), bodyIndex, &source, kNoStartCap, active,
                      colour);
    }
    DrawNoteIndex(x, static_cast<float>(y2), startIndex, nullptr, kNoStartCap, active, colour);
    // The end cap also carries the start cap's row y2, from which the lane merge works out its
    // sideways shift.
    DrawNoteIndex(x, static_cast<float>(y3), endIndex, nullptr, y2, active, colour);
}

// Settles position and colour before any item effect is applied. The order matters: the flip comes
// first because later steps work in screen rows, and the drum leaves before the grey, the fade and
// the item effects.
void CNewNote::DrawNotePicture(float x, float y, uint32_t picture, const RECT* source, bool body,
                               bool startCap, bool endCap, int32_t startCapY, bool active,
                               uint32_t colour) {
    if (picture == 0 || source == nullptr || !m_node) {
        return;
    }
    const int32_t h = source->bottom - source->top;
    // Except on the falling board, y counts up from the bottom of the screen to the picture's
    // lower edge. With y = 100 and h = 40 the top edge lands at 600 - 100 - 40 = 460.
    if (m_subMode != kSubModeDown) {
        y = static_cast<float>(kScreenHeight) - y - static_cast<float>(h);
    }
    if (m_blink) {
        // A triangle wave of 1020 ms: v climbs from 0 to 255 and falls back. At 600 ms the half is
        // 300, which folds to 510 - 300 = 210.
        uint32_t v = (CNoteEffect::Now() % 1020) / 2;
        if (v > 255) {
            v = 510 - v;
        }
        // With a full alpha of 0xFF the AND gives v itself.
        colour = WithAlpha(colour, (colour >> 24) & v);
    }
    if (m_subMode == kSubModeDrum) {
        const D3DXMATRIX turn = item::DrumTurn();
        m_node->DrawPictureTransformed(x, y, picture, source, colour, colour, colour, colour,
                                       &turn);
        return;
    }
    // The grey replaces the whole colour, blinked alpha included, so finished long notes stay
    // steady while the others blink.
    if (!active) {
        colour = 0xFF808080u;
    }
    // Only bodies get a tile height. It is what Recut needs to cut the piece again once an effect
    // has moved its ends.
    const uint32_t tile =
        body && g_pTextureMgr ? g_pTextureMgr->GetHeight(picture) : 0;
    if (m_subMode != kSubModeDown) {
        DrawTransformedPiece(x, y, picture, *source, body, startCap, endCap, startCapY, colour,
                             colour, tile);
        return;
    }
    // The falling board fades in over its top 200 rows.
    const float bottom = y + static_cast<float>(h);
    if (bottom <= 0.0f) {
        return;
    }
    RECT piece = *source;
    float top = y;
    if (top < 0.0f) {
        // Rows above the screen are cut from the source as well, so the visible part keeps its
        // place in the picture.
        piece.top += static_cast<int32_t>(-top);
        top = 0.0f;
    }
    if (top < 200.0f) {
        const float end = std::min(bottom, 200.0f);
        RECT faded = piece;
        faded.bottom = faded.top + static_cast<int32_t>(end - top);
        // Alpha grows linearly with the row. A piece from row 50 to row 150 gets 63 at its top and
        // 191 at its bottom.
        const uint32_t a0 = static_cast<uint32_t>(255.0f * top / 200.0f);
        const uint32_t a1 = static_cast<uint32_t>(255.0f * end / 200.0f);
        if (faded.bottom > faded.top) {
            DrawTransformedPiece(x, top, picture, faded, body, startCap, endCap, startCapY,
                                 WithAlpha(colour, a0), WithAlpha(colour, a1), tile);
        }
        // The rest starts where the faded part stopped. A piece 100 rows high at row 150 is split
        // into 50 faded rows and 50 rows in plain colour from row 200.
        piece.top = faded.bottom;
        top = end;
    }
    if (bottom > top && piece.bottom > piece.top) {
        DrawTransformedPiece(x, top, picture, piece, body, startCap, endCap, startCapY, colour,
                             colour, tile);
    }
}

// Applies the running item effect to one piece. Cases that return have done their own drawing;
// those that break go on to the plain draw at the end. The matrix and strip effects need the draw
// list and draw nothing without it, while the plain draw goes through m_node.
void CNewNote::DrawTransformedPiece(float x, float y, uint32_t picture, const RECT& source,
                                    bool body, bool startCap, bool endCap, int32_t startCapY,
                                    uint32_t top, uint32_t bottom, uint32_t bodyHeight) {
    const bool battle =
        g_pRoomMgr && g_pRoomMgr->mode == CRoomMgr::kModeItemBattle && m_itemEffectStart;
    // Effect 0 is used outside an item battle and while no start time is set.
    const uint8_t effect = battle ? m_itemEffect : 0;
    const uint32_t t = CNoteEffect::Now() - m_itemEffectStart;
    CUIDrawList* list = CUIDrawList::Instance();
    auto plain = [&](float px, float py, const RECT& src) {
        // A split colour, as in the top fade, needs the gradient call with two top and two bottom
        // corners; a single colour takes the simpler one.
        if (top == bottom) {
            m_node->DrawPicture(px, py, picture, &src, top);
        } else {
            m_node->DrawPictureGradient(px, py, picture, &src, top, top, bottom, bottom);
        }
    };
    auto through = [&](const D3DXMATRIX& m) {
        if (list) {
            list->DrawStretchedPieces(1, x, y, picture, source, top, top, bottom, bottom, &m);
        }
    };
    auto moved = [&](float dx, float dy) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, dx, dy, 0.0f);
        through(m);
    };
    const float w = static_cast<float>(source.right - source.left);
    const float h = static_cast<float>(source.bottom - source.top);
    const bool tap = !body && !startCap && !endCap;
    // The lane tables hold four lanes; MoveUp columns beyond them use the last.
    const int lane = std::clamp(static_cast<int>((x + 1.5f) / 69.0f), 0, 3);
    switch (effect) {
    case item::kSpin:
        if (tap) {
            through(item::TurnAbout(x + w / 2.0f, y + h / 2.0f, item::SpinAngle(t)));
            return;
        }
        // Long-note pieces are not turned, since each would spin about its own centre and the note
        // would come apart.
        break;
    case item::kShake:
        moved(item::ShakeOffset(t), 0.0f);
        return;
    case item::kWave:
        if (body) {
            // Each end of the body follows the wave by itself, so the body stretches and shrinks.
            // For y = 117 and h = 100 the top moves by +20 and the bottom by -20, leaving rows 137
            // to 197, and Recut fits the tiles to those 60 rows.
            const float dt = 20.0f * std::sin(item::kPi * (y - 67.0f) / 100.0f);
            const float db = 20.0f * std::sin(item::kPi * (y + h - 67.0f) / 100.0f);
            RECT src = source;
            if (Recut(y + dt, y + h + db, bodyHeight, src)) {
                plain(x, y + dt, src);
            }
        } else {
            moved(0.0f, 20.0f * std::sin(item::kPi * (y - 27.0f) / 100.0f));
        }
        return;
    case item::kBreathe: {
        const uint32_t v = item::BreathAlpha(t);
        // Only the alpha changes here; the plain draw below does the rest.
        top = WithAlpha(top, (top >> 24) & v);
        bottom = WithAlpha(bottom, (bottom >> 24) & v);
        break;
    }
    case item::kSnake:
        if (body) {
            if (list) {
                list->DrawTransformedPieces(0, x, y, picture, source, top, 30.0f, -67.0f, 200.0f);
            }
        } else {
            moved(30.0f * std::sin(item::kPi * (y - 27.0f) / 200.0f), 0.0f);
        }
        return;
    case item::kHidden:
    case item::kSudden:
        // Both effects share one call and differ only in its last argument.
        if (list) {
            list->DrawFadedPieces(0, x, y, picture, source, top, 300,
                                  effect == item::kHidden ? 200 : 400);
        }
        return;
    case item::kLaneSpeeds: {
        static const float kLaneK[4] = {0.5f, 0.0f, 0.3f, 1.0f};
        const float k = kLaneK[lane];
        if (body) {
            // Past row 140 the distance grows by the lane's factor. In lane 3, with factor 1, a
            // body at y = 240 and h = 50 starts at 340 and ends at 139 + 2 * 151 = 441, about
            // twice its length. Lane 1 has factor 0 and keeps its speed.
            const float dt = y > 140.0f ? k * (y - 140.0f) : 0.0f;
            const float end = y + h > 139.0f ? 139.0f + (1.0f + k) * (y + h - 139.0f) : y + h;
            RECT src = source;
            if (Recut(y + dt, end, bodyHeight, src)) {
                plain(x, y + dt, src);
            }
        } else if (y > 100.0f) {
            // Taps and caps stretch from row 100 instead: in lane 0 a note at row 200 moves down
            // by 50.
            moved(0.0f, k * (y - 100.0f));
        } else {
            plain(x, y, source);
        }
        return;
    }
    // Pulls the lanes to the left towards lane 0, which itself never moves. Off the falling board
    // a tap in lane 1 at row 377 shifts by 350 / 7 = 50, and one in lane 2 by 100.
    case item::kMergeLanes: {
        float dx = 0.0f;
        const float laneX = static_cast<float>(lane);
        if (m_subMode == kSubModeDown) {
            static const float kC[4] = {0.0f, 10.0f, 13.0f, 15.0f};
            // The falling board is measured from the other side: u is the gap between the piece's
            // lower edge and the bottom of the screen.
            const float u = 600.0f - y - h;
            if (tap || startCap) {
                dx = laneX * u / 7.0f;
            } else if (body) {
                dx = std::max(0.0f, laneX * u / 7.0f - kC[lane]);
            } else if (startCapY != kNoStartCap) {
                const float e = 493.0f - static_cast<float>(startCapY);
                if (e > 0.0f) {
                    dx = laneX * (600.0f - h - e) / 7.0f - kC[lane];
                }
            }
        } else if (y >= 27.0f) {
            if (tap || startCap) {
                dx = laneX * (y - 27.0f) / 7.0f;
            } else if (body) {
                dx = std::max(0.0f, laneX * (y - 106.0f) / 7.0f);
            } else if (startCapY != kNoStartCap) {
                dx = std::max(0.0f, laneX * (493.0f - static_cast<float>(startCapY)) / 7.0f);
            }
        }
        if (dx != 0.0f) {
            moved(-dx, 0.0f);
        } else {
            plain(x, y, source);
        }
        return;
    }
    case item::kPulse:
        through(item::PulseMatrix(x + w / 2.0f, t));
        return;
    default:
        break;
    }
    plain(x, y, source);
}

// Runs the random speed, fog, mask and note flash independently of each other. For speed and fog
// the end is tested before the start, and the end also clears the request, so one that has just
// run out cannot start again in the same call.
void CNewNote::RunDisturbances() {
    const uint32_t now = CNoteEffect::Now();
    if (CNoteEffect::TimeUp(&m_randomSpeedStamp, kDisturbanceMs) && m_randomSpeedActive) {
        // The saved speed goes back before its index is looked up, and SetSpeed is called only for
        // an index inside the speed table.
        m_speed = m_savedSpeed;
        const int index = GetSpeedIndex();
        if (index >= 0 && index < kSpeedCount) {
            SetSpeed(static_cast<uint32_t>(index));
        }
        m_savedSpeed = 0.0f;
        m_randomSpeedActive = 0;
        m_randomSpeedRequested = 0;
    }
    if (m_randomSpeedRequested && !m_randomSpeedActive) {
        // A result of 0 leaves the request standing, so the pick is tried again on the next call.
        m_randomSpeedActive = static_cast<uint32_t>(PickRandomSpeed());
    }
    if (CNoteEffect::TimeUp(&m_fogStamp, kDisturbanceMs) && m_fogShown) {
        m_fogRequested = 0;
        m_fogShown = 0;
        m_fogStamp = 0;
        if (m_effects) {
            m_effects->ClearFog();
        }
    }
    if (m_fogRequested && !m_fogShown) {
        static const float kFogX[5] = {174.0f, 9.0f, 39.0f, 21.0f, 117.0f};
        static const float kFogY[5] = {197.0f, 88.0f, 112.0f, 180.0f, 96.0f};
        const float base = m_subMode == kSubModeDown ? 200.0f : 0.0f;
        for (int k = 0; k < 5 && m_effects; ++k) {
            m_effects->StartFog(static_cast<float>(m_boardX) + kFogX[k], base + kFogY[k], 250, k);
        }
        m_fogShown = 1;
    }
    // A mask time of 0 means no mask is running.
    if (m_maskTime != 0 && now - m_maskTime >= kDisturbanceMs) {
        m_maskTime = 0;
        const int32_t serial = FindUpcomingSerial();
        const int32_t noteCount = static_cast<int32_t>(GetNoteCount());
        // Unmasks from the next upcoming note to the end of the chart. A negative serial means
        // there is none, and the loop is skipped.
        for (int32_t s = std::max(serial, 0); serial >= 0 && s < noteCount; ++s) {
            if (uint8_t* flags = m_chart.NoteFlags(s)) {
                flags[chart::kFlagMasked] = 0;
            }
        }
    }
    if (m_flashNotes && CNoteEffect::TimeUp(&m_flashStamp, 200)) {
        m_flashColour = (m_flashColour + 1) % 3;
        // 100 steps of 200 ms make the flash last about 20 seconds, while the colour runs through
        // 0, 1 and 2.
        if (++m_flashSteps >= 100) {
            m_flashNotes = 0;
            m_flashSteps = 0;
        }
    }
}

void CNewNote::DrawMoveUpNotes(bool drawEffects) {
    (void)drawEffects;
    // The frame advances ahead of the early returns, so the animation keeps its pace while no page
    // is up.
    if (CNoteEffect::TimeUp(&m_noteFrameStamp, 200)) {
        m_noteFrame = (m_noteFrame + 1) % 4;
    }
    if (g_pRenderSysD3D) {
        g_pRenderSysD3D->SetTextureAddress(0, TADDRESS_WRAP);
    }
    // Both flags are cleared first so that an early return leaves no page or line from the
    // previous call.
    m_moveUpPage = 0;
    m_moveUpLineShown = 0;
    if (!m_chart.IsLoaded() || m_position < 0.0f) {
        return;
    }
    const int32_t pos = static_cast<int32_t>(m_position);
    // The first step of the current measure, at 192 steps each: position 500 gives b = 384 and
    // measure 2.
    const int32_t b = pos / 192 * 192;
    const uint32_t current = static_cast<uint32_t>(b / 192);
    auto pageStart = [this](uint32_t measure) {
        const NoteRecord* record = m_chart.Record(measure, 8);
        if (!record || record->words.empty()) {
            return false;
        }
        // A page is marked by a nonzero word three quarters into track 8; with 16 words that is
        // word 12.
        return record->words[record->words.size() * 3 / 4] != 0;
    };
    const bool here = pageStart(current);
    const bool next = pageStart(current + 1);
    if (!here && !next) {
        return;
    }
    m_moveUpPage = 1;
    int32_t first = b - 192;
    int32_t last = b + 193;
    // A page spans two measures and its mark sits in the second. A mark in the current measure
    // shows the previous and current ones. With a mark only in the next, the old page stays for
    // the first 96 steps, then the view moves on: at b = 384 it goes from 192..577 to 384..769.
    if (!(next && m_position - static_cast<float>(b) < 96.0f) && !here) {
        first = b;
        last = b + 385;
    }
    const float into = m_position - static_cast<float>(first);
    if (into > 144.0f && into < 356.0f) {
        m_moveUpLineShown = 1;
        // The line moves one row per step. With first = 384 and position 600 it is at 384 - 600 +
        // 653 = 437.
        m_moveUpLineY = static_cast<int32_t>(static_cast<float>(first) - m_position + 192.0f + 461.0f);
    }
    // Both page choices span 385 steps, so the last step sits at 484 - 244 = 240. Each earlier
    // step is one row less, and DrawNotePicture later flips these rows.
    int32_t y = 484 - (first - last + 629);
    for (int32_t q = last; q >= first; --q, --y) {
        if (q < 0) {
            continue;
        }
        const uint32_t measure = static_cast<uint32_t>(q / 192);
        const uint32_t s = static_cast<uint32_t>(q % 192);
        for (uint32_t track = chart::kFirstLaneTrack; track <= 8; ++track) {
            // This step holds the page mark read by pageStart, not a note.
            if (track == 8 && s == 144) {
                continue;
            }
            const NoteRecord* record = m_chart.Record(measure, track);
            const int step = record ? record->StepAt(s) : -1;
            if (step < 0 || record->words[step] == 0) {
                continue;
            }
            const uint32_t lane = track - chart::kFirstLaneTrack;
            const NoteRecord* copy = m_chart.LaneCopy(measure, lane);
            const int copyStep = copy ? copy->StepAt(s) : -1;
            const uint32_t grade = copyStep >= 0 ? copy->words[copyStep] : 0;
            // The lane copy holds the note's grade: 0 is drawn in full colour, 1 and 2 in grey,
            // and from 3 on the note disappears.
            if (grade >= 3) {
                continue;
            }
            const uint32_t index =
                static_cast<uint32_t>(m_noteFrame) + ((lane == 1 || lane == 4) ? 4u : 0u);
            DrawNoteIndex(static_cast<float>(m_laneOrigin[lane].x), static_cast<float>(y), index,
                          nullptr, kNoStartCap, grade == 0, 0xFFFFFFFFu);
        }
    }
}
