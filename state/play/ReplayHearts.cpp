// The replay's couple hearts: a big heart over each couple whose outline lights from the
// recorded heart events, its chase of twinkling hearts, and the hearts' moves and exchanges
// when the best couple went to the front.
#include <algorithm>
#include <cstdlib>

#include "character/Dancer.h"
#include "state/play/CoupleRules.h"
#include "state/play/HeartChase.h"
#include "state/play/PlayControls.h"
#include "state/play/PlayDancers.h"
#include "state/play/Replay.h"
#include "state/play/StateReplay.h"
#include "system/Eft3DMgr.h"
#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"

namespace {

// The outline's left half from the bottom up; the right half mirrors it.
constexpr float kReplayHeartOutline[20][2] = {
    {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44}, {-62, -35}, {-72, -24},
    {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},  {-91, 37},  {-87, 49},  {-81, 60},
    {-72, 69},  {-62, 76},  {-49, 80},  {-34, 78},  {-21, 72},  {-12, 63}};

// The returned pointer owns the animation, while the parent is just passed to Attach. A heart that
// serves as parent must therefore outlive its children, which ~HeartDisplay sees to.
std::unique_ptr<CBillboardAnim> ReplayHeartAnim(const char* clip, float size, float x, float y,
                                                float z, float scale, CSceneNode* parent,
                                                bool loop) {
    auto anim = std::make_unique<CBillboardAnim>();
    anim->Attach(clip, D3DXVECTOR2(size, size), x, y, z, scale, parent);
    anim->SetLoop(loop);
    return anim;
}

CSceneNode* ReplayHeartNode(const std::unique_ptr<CBillboardAnim>& anim) {
    return anim != nullptr ? static_cast<CSceneNode*>(anim->GetSet()) : nullptr;
}

} // namespace

// The special members are defaulted in this source file, where BillboardAnim.h is included and the
// owning pointers can destroy a complete CBillboardAnim.
CStateReplay::HeartDisplay::HeartDisplay() = default;
CStateReplay::HeartDisplay::HeartDisplay(HeartDisplay&&) noexcept = default;
CStateReplay::HeartDisplay& CStateReplay::HeartDisplay::operator=(HeartDisplay&&) noexcept =
    default;

CStateReplay::HeartDisplay::~HeartDisplay() {
    // Children first: each hangs on the one before it.
    for (int k = 41; k >= 0; --k) {
        // Counting down matters: small[41] hangs on small[0], small[0] to small[40] hang on inner,
        // and inner hangs on big. A parent released earlier would leave its children attached to a
        // dead node.
        small[k].reset();
    }
    inner.reset();
    big.reset();
}

// Reads the couples from the header and builds a display for those with a dancer on stage, so
// m_dancers must be filled first. A couple without one keeps a null display, which ShowHearts,
// UpdateMoves and MainStep test for.
void CStateReplay::CreateHearts() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(driven::kWinkPicture.name, &m_winkPictures);
    }
    const uint32_t now = FrameTime();
    for (int c = 0; c < 3; ++c) {
        Couple& couple = m_couples[c];
        // Two seat bytes per couple: couple 1 reads header bytes 299 and 300. The places are set
        // before the seat test, so they are known even for a couple that gets no heart.
        couple.places[0] = m_data.header[297 + 2 * c];
        couple.places[1] = m_data.header[298 + 2 * c];
        bool seated = false;
        for (uint8_t place : couple.places) {
            seated = seated || (place < kPlaces && m_dancers[place] != nullptr);
        }
        if (!seated) {
            continue;
        }
        auto h = std::make_unique<HeartDisplay>();
        const play::CoupleSlot& slot = play::CoupleSlotOf(c);
        // The big heart is the root of the tree and stands on the couple's slot; the inner heart
        // and the outline hang below it, so moving big in UpdateMoves carries the rest along.
        h->big = ReplayHeartAnim("Hearts\\big_heart.an", 256, slot.heart[0], slot.heart[1],
                                 slot.heart[2], 0.3f, nullptr, true);
        h->inner =
            ReplayHeartAnim("Hearts\\big_heart_f.an", 256, 0, 0, -1, 1, ReplayHeartNode(h->big), true);
        const uint8_t style = m_data.header[308 + c];
        // A recorded style of 255 leaves the choice open and draws 0 or 1; other values are used
        // as they stand.
        h->chaseStyle = style == 255 ? static_cast<uint32_t>(std::rand() % 2) : style;
        h->chaseTick[0] = h->chaseTick[1] = now;
        // Index 0 is the bottom tip at (0, -87), 1 to 20 climb the left half and 21 to 40 the
        // right half. For example k = 1 stands at (-11, -77) and its mirror k = 21 at (11, -77).
        for (int k = 0; k < 41; ++k) {
            float x = 0, y = -87;
            if (k >= 1 && k <= 20) {
                x = kReplayHeartOutline[k - 1][0];
                y = kReplayHeartOutline[k - 1][1];
            } else if (k > 20) {
                x = -kReplayHeartOutline[k - 21][0];
                y = kReplayHeartOutline[k - 21][1];
            }
            h->small[k] = ReplayHeartAnim("Hearts\\small_heart.an", 16, x, y, -1, 1,
                                          ReplayHeartNode(h->inner), false);
            h->small[k]->SetVisible(false);
        }
        h->small[41] = ReplayHeartAnim("Hearts\\middle_heart.an", 32, 0, 47, -2, 1,
                                       ReplayHeartNode(h->small[0]), false);
        h->small[41]->SetVisible(false);
        couple.display = std::move(h);
    }
}

// Drops the displays but keeps places, counts and markers, so MoveCoupleByAction and
// PlaceCoupleForPhoto still find the couples after event kind 14 has removed the hearts.
void CStateReplay::ReleaseHearts() {
    for (Couple& c : m_couples) {
        c.display.reset();
    }
}

// The move is left out on purpose of the slot: a move under way stays with its index, and
// UpdateMoves then applies it to the heart that was swapped in.
void CStateReplay::ExchangeCouples(int a, int b) {
    std::swap(m_couples[a].display, m_couples[b].display);
    std::swap(m_couples[a].hearts, m_couples[b].hearts);
    std::swap(m_couples[a].markers, m_couples[b].markers);
    std::swap(m_couples[a].places, m_couples[b].places);
}

// A seat of 255 is empty. With places {2, 3}, the leaving of 2 gives {255, 3} and the heart stays;
// when 3 leaves too, the heart goes.
void CStateReplay::CoupleLeaves(uint8_t place) {
    for (Couple& c : m_couples) {
        for (uint8_t& p : c.places) {
            if (p == place) {
                p = 255;
            }
        }
        if (c.places[0] == 255 && c.places[1] == 255) {
            c.display.reset();
        }
    }
}

// Kinds 2 and 12 of the couple mode that address a couple rather than a place.
void CStateReplay::ShowCoupleEvent(const ReplayEvent& e) {
    if (e.kind == 12) {
        if (e.place < kPlaces) {
            // The count is found from the place number, not from the couple's places: place 3
            // raises hearts[1] of couple 1. It stops at 20, the number of outline points in one
            // half.
            uint8_t& n = m_couples[e.place / 2].hearts[e.place % 2];
            n = static_cast<uint8_t>(std::min(20, n + 1));
        } else if (e.place >= 240 && e.place < 243) {
            // Places 240 to 242 mean couples 0 to 2 and set the first marker; 224 to 226 set the
            // second one. So 241 marks couple 1.
            m_couples[e.place - 240].markers[0] = true;
        } else if (e.place >= 224 && e.place < 227) {
            m_couples[e.place - 224].markers[1] = true;
        }
        return;
    }
    if (e.place < 240 || e.place >= 243) {
        return;
    }
    const int n = e.place - 240;
    // The time stamp starts the move; UpdateMoves carries the heart to the target and closes the
    // move after 1000 ms.
    m_couples[n].move = Move{true, e.A(), e.B(), e.C(), FrameTime()};
    // Two such events form one exchange, with 255 meaning that none is waiting. Place 241 stores
    // couple 1, and a following 240 swaps couples 0 and 1 and clears the mark. The same couple
    // twice just clears it.
    if (m_pendingCouple == 255) {
        m_pendingCouple = static_cast<uint8_t>(n);
    } else {
        if (m_pendingCouple != n) {
            ExchangeCouples(n, m_pendingCouple);
        }
        m_pendingCouple = 255;
    }
}

void CStateReplay::ShowHearts() {
    for (Couple& c : m_couples) {
        if (c.display == nullptr) {
            continue;
        }
        HeartDisplay& h = *c.display;
        const int32_t lit[2] = {c.hearts[0], c.hearts[1]};
        play::ShowLitHearts(h.small, c.markers[0], c.markers[1], lit, h.chaseLimit,
                            m_winkPictures.empty() ? 0 : m_winkPictures[0], h.shown);
        AnimateHearts(h);
    }
}

void CStateReplay::AnimateHearts(HeartDisplay& h) {
    const uint32_t wink = m_winkPictures.size() >= 2 ? m_winkPictures[1] : 0;
    play::AnimateHeartChase({*h.big, *h.inner, h.small, h.chaseStyle, h.chaseTick, h.chaseIndex,
                             h.chaseLimit},
                            wink);
}

// Finds the couple that holds the place, moves its dancers as f and g tell, and stops there. A
// place above 5 or in no couple changes nothing.
void CStateReplay::MoveCoupleByAction(uint8_t place, uint8_t f, uint8_t g) {
    for (const Couple& c : m_couples) {
        if (place >= kPlaces || (c.places[0] != place && c.places[1] != place)) {
            continue;
        }
        CDancer* one = c.places[0] < kPlaces ? m_dancers[c.places[0]] : nullptr;
        CDancer* two = c.places[1] < kPlaces ? m_dancers[c.places[1]] : nullptr;
        // A shift is relative, so repeating an event adds up, while put sets fixed coordinates and
        // can be repeated without drift. Both accept a null dancer, which an empty seat gives.
        const auto shift = [](CDancer* d, float dx) {
            if (d != nullptr) {
                d->stagePosition.x += dx;
            }
        };
        const auto put = [](CDancer* d, float angle, float x, float z) {
            if (d != nullptr) {
                d->SetFacingDegrees(angle);
                d->stagePosition.x = x;
                d->stagePosition.z = z;
            }
        };
        switch (f) {
        case 14:
            if (g == 0) {
                shift(m_dancers[place], -15);
            } else if (g == 1) {
                shift(two, -40);
            }
            break;
        case 15:
            if (g == 0) {
                shift(one, 3.5f);
                shift(two, -3.5f);
            } else if (g == 1) {
                shift(two, -40);
            }
            break;
        case 16:
            // With g = 1 the second dancer moves by -35 and the first by 5; with g = 0 just the
            // first moves. The effect starts in both cases, and a larger g does nothing.
            if (g == 1) {
                shift(two, -35);
            }
            if (g <= 1) {
                shift(one, 5);
                if (m_coupleEffect == nullptr) {
                    m_coupleEffect = std::make_unique<CEft3DHandle>();
                }
                m_coupleEffect->Start(26, D3DXVECTOR3{0, 45, 10}, D3DXVECTOR3{0, 0, 0},
                                      D3DXVECTOR3{30, 30, 30}, CEft3DHandle::kAlwaysOn, 0);
            }
            break;
        case 37:
            put(two, 90, 4.5f, -20);
            put(one, -90, -29.958f, -20);
            break;
        case 38:
            put(two, 90, 12.196f, 30);
            put(one, -90, -28.406f, 30);
            // Makes event kinds 15 and 16 prefer the lover camera. ShowAction clears the flag
            // before calling this method, so it holds until the next action event.
            m_loverTest = true;
            break;
        case 39:
            put(two, 90, 10.663f, -10);
            put(one, -90, -23.87f, -10);
            break;
        default:
            break;
        }
        return;
    }
}

// Parks the whole cast far below and behind the stage, then brings back the chosen couple. The
// order matters, since parking last would hide the couple as well; a c of 3 or more leaves
// everybody parked.
void CStateReplay::PlaceCoupleForPhoto(uint8_t c) {
    for (CDancer* d : m_dancers) {
        if (d != nullptr) {
            d->stagePosition = D3DXVECTOR3{0, -500, -500};
        }
    }
    if (c >= 3) {
        return;
    }
    for (uint8_t place : m_couples[c].places) {
        CDancer* d = place < kPlaces ? m_dancers[place] : nullptr;
        if (d != nullptr) {
            play::PutOnShowSpot(*d);
        }
    }
}
