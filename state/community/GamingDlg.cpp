/*
 * Runs a three-reel card game from the pull of the lever to the prize box. Pressing the lever
 * sends the request, releasing it starts the reels, and OnPlayAck stores where they must stop.
 * Update then drives the rest by frame time: Motion moves the reels in fixed steps until
 * ShowResult, PrizeShow walks through the prize phases, and Attract blinks the hint and turns the
 * board. m_leverTime doubles as the running flag, and m_stepTime is shared by the reels and the
 * prize phases. Reset ends a game and puts the state back to rest for the next pull.
 */
#include "state/community/GamingDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

using GamingUi = screenui::Controls<driven::kGaming>;

constexpr const char* kGamingWho = "CGamingDlg";
constexpr const char* kGamingFolder = "GamingDlg\\";
// Slack for comparing floats: fifty additions of 0.8 need not give exactly 40, so speeds and gains
// are tested with this margin.
constexpr float kTolerance = 0.001f;
constexpr float kTopSpeed[cards::kReels] = {40.0f, 50.0f, 60.0f};
// Gain in speed per step, where a speed is the pixels moved in one step of kStepMs. Top speed over
// gain is 50 for every reel (40 / 0.8, 50 / 1.0, 60 / 1.2), so all three pass their top speed on
// the same step, the 51st, after about 2.5 seconds.
constexpr float kAcceleration[cards::kReels] = {0.8f, 1.0f, 1.2f};
constexpr uint32_t kBrakeDelayMs = 500;
constexpr uint32_t kBannerDelayMs = 2800;
constexpr uint32_t kPrizeWindowDelayMs = 380;
constexpr uint32_t kFireworksDelayMs = 1000;
constexpr uint32_t kItemBoxDelayMs = 2500;
constexpr uint32_t kBingoMs = 500;
constexpr uint32_t kRollingSoundMs = 2000;
constexpr uint32_t kBoardFlipMs = 3700;
constexpr uint32_t kBoardStaleMs = 5200;
constexpr uint32_t kHintMs = 1000;
constexpr uint32_t kHintStaleMs = 2000;
constexpr uint32_t kClockBack = 0x80000000u; // a later "now" than this is the clock gone back
constexpr uint32_t kCirwinSteps = 2500;
constexpr float kCirwinRest = 4.712389f;
// Six steps of 0.15 let the prize picture grow from 0.15 to 0.9 of its size.
constexpr int kScaleSteps = 6;
constexpr float kScalePerStep = 0.15f;

enum GamingSound : int {
    kSoundBanners = 65,
    kSoundNoPrize = 66,
    kSoundLeverHover = 67,
    kSoundStart = 68,
    kSoundRelease = 69,
    kSoundFireworks = 70,
    kSoundRelease2 = 71,
    kSoundRolling = 72,
    kSoundBrake = 73,
    kSoundStop = 74,
    kSoundWin = 75,
};

void GamingPlay(int entry, bool releaseAll, int loop = 0) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, releaseAll, loop);
    }
}

Ctl2D::CEftAnimation* GamingBackground(GamingUi::Name<Ctl2D::CCtlStatic> name) {
    auto* c = GamingUi::Find<Ctl2D::CCtlStatic>(name);
    return c != nullptr ? c->GetBackground() : nullptr;
}

void GamingRestart(GamingUi::Name<Ctl2D::CCtlStatic> name) {
    if (Ctl2D::CEftAnimation* bg = GamingBackground(name)) {
        bg->Restart();
    }
}

bool GamingVisible(const std::string& name) {
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr && c->IsVisible();
}

// Reel and card both count from 0, so the controls run from "roll0-0" to "roll2-3".
GamingUi::Name<Ctl2D::CCtlStatic> GamingCardName(int reel, int card) {
    return {"roll%d-%d", reel, card};
}

std::string GamingCard(int reel, int card) {
    return GamingCardName(reel, card).Text();
}

CPlayerInfo* GamingOwn() {
    return screenui::Local();
}

} // namespace

CGamingDlg::CGamingDlg() {
    for (auto& reel : m_cardPos) {
        for (int k = 0; k < kCards; ++k) {
            reel[static_cast<std::size_t>(k)] = static_cast<uint8_t>(k);
        }
    }
    for (auto& reel : m_cardY) {
        for (int k = 0; k < kCards; ++k) {
            reel[static_cast<std::size_t>(k)] = static_cast<float>(kBandTop + kCardHeight * k);
        }
    }
    // The music plays at half the configured volume while the dialog lives, so 80 becomes 40; the
    // destructor sets the full value again.
    if (g_pSoundMgr != nullptr && g_pClientConfig != nullptr) {
        g_pSoundMgr->SetBgmVolume(static_cast<uint8_t>(g_pClientConfig->GetBGVolume() / 2));
    }
}

CGamingDlg::~CGamingDlg() {
    // A dialog that was never created has opened no screen, and closing one here would hit a
    // screen that belongs to something else.
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    if (g_pSoundMgr != nullptr && g_pClientConfig != nullptr) {
        g_pSoundMgr->SetBgmVolume(g_pClientConfig->GetBGVolume());
    }
}

void CGamingDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    for (const char* hidden :
         {"Page2", "StaffFlash", "StaffDown", "StaffUp", "FlashLight1", "FlashLight2",
          "FlashLight3", "Light3", "Light4", "Light5", "BG", "BinGo-Left", "BinGo-Right",
          "BinGoWin", "RuleWinMain", "RuleWin2", "RuleWin3"}) {
        screenui::Show(hidden, false);
    }
    for (int i = 1; i <= 5; ++i) {
        screenui::Show(screenui::Named("FireWorks%d", i), false);
    }
    screenui::Enable("PullUp", false);
    // The list number picks the event. As the handlers here use them, 2 is a click, 5 the pointer
    // coming or going, 6 a press and 7 a release. The lever is two controls: "PullDown" takes the
    // press and "PullUp" the release.
    auto bind = [](const std::string& name, int list, IDelegate* d) {
        screenui::Bind(name, list, d);
    };
    bind("PageUp", 2, MakeMemberDelegate(this, &CGamingDlg::OnBoardPageClick));
    bind("PageDown", 2, MakeMemberDelegate(this, &CGamingDlg::OnBoardPageClick));
    bind("PageHove", 5, MakeMemberDelegate(this, &CGamingDlg::OnBoardHover));
    bind("Rule", 2, MakeMemberDelegate(this, &CGamingDlg::OnRuleClick));
    bind("PullDown", 5, MakeMemberDelegate(this, &CGamingDlg::OnLeverHover));
    bind("PullDown", 6, MakeMemberDelegate(this, &CGamingDlg::OnLeverPress));
    bind("PullUp", 7, MakeMemberDelegate(this, &CGamingDlg::OnLeverRelease));
    bind("Mail", 2, MakeMemberDelegate(this, &CGamingDlg::OnMailClick));
    bind("Close", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    bind("CloseRule", 2, MakeMemberDelegate(this, &CGamingDlg::OnRuleCloseClick));
    for (int i = 1; i <= 3; ++i) {
        bind(screenui::Named("ButtonRule%d", i), 2,
             MakeMemberDelegate(this, &CGamingDlg::OnRulePageClick));
    }
    screenui::OnEffectEnd("CirBinGo1", MakeMemberDelegate(this, &CGamingDlg::OnCircleFinished));
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < kCards; ++k) {
            // The layout's own height wins over the value from the constructor, which stays for a
            // card whose control is missing. It has to be read before PlaceCard, since that
            // overwrites m_y with the clipped position.
            if (Ctl2D::CCtlBase* c = screenui::Find(GamingCard(r, k))) {
                m_cardY[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = c->m_y;
            }
            SetLook(r, k, Look::Normal);
            PlaceCard(r, k);
        }
    }
    ShowCoupons();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(driven::kCardsPicture.name, &m_cardPictures);
        g_pUIPicMgr->GetPicture(driven::kDimCardsPicture.name, &m_dimPictures);
    }
    // The first pass ran while the picture lists were still empty, so SetLook could record the
    // look but set no picture. This pass paints the cards.
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < kCards; ++k) {
            SetLook(r, k, Look::Normal);
        }
    }
    const uint32_t now = screenui::FrameNow();
    m_boardTime = now;
    m_hintTime = now;
    // A flag other than 0 means the pointer is off the lever, so this shows the lever at rest
    // without the hover sound.
    OnLeverHover(0, 1);
}

void CGamingDlg::ShowCoupons() {
    const CPlayerInfo* me = GamingOwn();
    // The label gets a number from 0 to 99999: 120000 coupons show as 99999, and a negative count
    // or a missing player shows as 0. The player's real count is not changed.
    const int32_t coupons = me != nullptr ? me->yPoints : 0;
    const int32_t shown = coupons > kShownCouponsMax ? kShownCouponsMax : coupons;
    if (auto* label = GamingUi::Find<Ctl2D::CCtlNumLabel>("bonus")) {
        label->SetNumber(static_cast<uint32_t>(shown < 0 ? 0 : shown));
    }
}

void CGamingDlg::NoCouponBox() {
    const std::string text =
        std::string(plat::Gbk("欢乐券不足,无法继续游戏!")) + "\n" + plat::Gbk("可以到Korvalin商城购买欢乐券");
    screenui::BoxGbk(1, text.c_str());
    SetCurrentUIFolder(kGamingFolder);
}

void CGamingDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 3501) {
        // OnPlayAck reads from a copy, so the caller's message stays as it came.
        CMsg copy = msg;
        OnPlayAck(copy);
    }
}

// Flag 0 is the pointer arriving and any other value is it leaving. On leaving, the resting lever
// comes back unless "StaffUp" shows, because during a game that picture stands in its place.
void CGamingDlg::OnLeverHover(uintptr_t, uintptr_t flag) {
    if (flag != 0) {
        screenui::Show("StaffHove", false);
        if (!GamingVisible("StaffUp")) {
            screenui::Show("Staff0", true);
        }
        return;
    }
    screenui::Show("StaffFlash", false);
    screenui::Show("Staff0", false);
    screenui::Show("StaffHove", true);
    GamingPlay(kSoundLeverHover, true);
}

void CGamingDlg::OnLeverPress() {
    CPlayerInfo* me = GamingOwn();
    if (me == nullptr || me->yPoints <= 0) {
        Ctl2D::CCtlBase* lever = screenui::Find("PullDown");
        // The press has made the lever hold the mouse capture. It is let go before the box opens,
        // but not when another control is the one holding it.
        if (lever != nullptr && Ctl2D::CtlCapture::control == lever) {
            Ctl2D::CtlCapture::held = false;
        }
        NoCouponBox();
        return;
    }
    // The coupon is taken from the local count at once, without waiting for the answer, so the
    // label changes with the press.
    --me->yPoints;
    ShowCoupons();
    if (!m_play) {
        m_play = std::make_unique<CMsg>();
        m_play->ID(3500);
    }
    // The request is built once and kept; a copy is sent, so whatever sending does to the message
    // leaves the kept one as built.
    CMsg play = *m_play;
    screenui::Send(play, 1);
    screenui::Enable("PageHove", false);
    m_idle = false;
    for (const char* hidden : {"Staff0", "StaffHove", "Light3", "Light4", "Light5"}) {
        screenui::Show(hidden, false);
    }
    // The release control is enabled by a paid press alone. OnLeverRelease turns it off again, so
    // one press gives one start.
    screenui::Enable("PullUp", true);
    screenui::Show("StaffDown", true);
    GamingRestart("StaffDown");
    GamingPlay(kSoundStart, true);
}

void CGamingDlg::EnableGameControls(bool enabled) {
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule"}) {
        screenui::Enable(name, enabled);
    }
}

// Starts the reels. The request went out with the press, so the answer may already be here:
// m_resultArrived, m_stop and m_pattern must not be cleared in this method. Reset clears them at
// the end of a game.
void CGamingDlg::OnLeverRelease() {
    if (auto* cirwin = dynamic_cast<Ctl2D::CEftCircumgyrate*>(screenui::Effect("Cirwin"))) {
        cirwin->SetSpin(kCirwinSteps, 0.0f);
        cirwin->Start();
    }
    for (int r = 0; r < cards::kReels; ++r) {
        m_accel[static_cast<std::size_t>(r)] = kAcceleration[r];
        m_state[static_cast<std::size_t>(r)] = SpeedingUp;
    }
    screenui::Show("Staff0", false);
    screenui::Show("StaffDown", false);
    screenui::Show("StaffUp", true);
    GamingRestart("StaffUp");
    for (int i = 1; i <= 3; ++i) {
        screenui::Show(screenui::Named("FlashLight%d", i), true);
    }
    EnableGameControls(false);
    screenui::Enable("PullUp", false);
    const uint32_t now = screenui::FrameNow();
    // From here Update calls Motion on every frame. A frame time of 0 is stored as 1, as 0 would
    // leave the reels standing.
    m_leverTime = now != 0 ? now : 1; // 0 means no game
    m_stepTime = now;
    GamingPlay(kSoundRelease, true);
    GamingPlay(kSoundRelease2, false);
}

// Stores the outcome while the reels may still be turning; nothing is shown yet except the box for
// missing coupons. Item, name and kind follow in the message only when the result is 0, and
// nothing is used before r.Ok() has confirmed that all the reads succeeded.
void CGamingDlg::OnPlayAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    uint32_t item = 0;
    char name[54] = {};
    uint8_t kind = 0;
    if (result == 0) {
        r >> item;
        r.Text(name);
        kind = r.Get<uint8_t>();
    }
    if (!r.Ok()) {
        r.Drop(kGamingWho);
        return;
    }
    if (result == 1) {
        NoCouponBox();
    }
    if (result == 0) {
        m_prizeItem = static_cast<int32_t>(item);
        m_prizeName = name;
        // Kind 255 means no prize and takes its stops from a table of its own. Other kinds pick
        // the prize table, and the grade is the kind plus one, so kind 2 gives grade 3, the one
        // with fireworks. The random entry decides how the reels look, not what is won.
        const std::vector<cards::Entry>& table =
            kind == 255 ? cards::NoPrizeTable() : cards::PrizeTable(kind);
        if (!table.empty()) {
            const cards::Entry& e = table[static_cast<std::size_t>(std::rand()) % table.size()];
            m_stop = e.stops;
            m_pattern = e.pattern;
            if (kind != 255) {
                m_grade = static_cast<uint8_t>(kind + 1);
                CMsg mail;
                mail.ID(6000);
                // 6000 is the request the mail dialog uses to ask for its list; a won game sends
                // it too, with a zero as content.
                mail << uint32_t{0};
                screenui::Send(mail, 1);
            }
        }
    }
    // Set for every result, as the reels brake only after this. A result other than 0 leaves
    // m_pattern at kNoPattern, so such a game runs out like one without a prize.
    m_resultArrived = true;
}

void CGamingDlg::Update() {
    const uint32_t now = screenui::FrameNow();
    if (m_leverTime != 0) {
        Motion(now);
    }
    // Both tests are on an unsigned difference. If the clock goes back the difference becomes huge
    // and passes the first test, and the second one rejects it.
    if (m_bingoFlashing && now - m_bingoTime >= kBingoMs && now - m_bingoTime < kClockBack) {
        m_bingoTime = now;
        FlashBingo();
    }
    PrizeShow(now);
    Attract(now);
}

// Turns the time since the last call into whole steps of 50 ms, so the reels move at the same pace
// at any frame rate.
void CGamingDlg::Motion(uint32_t now) {
    const uint32_t elapsed = now - m_stepTime;
    if (elapsed >= kClockBack) { // the frame clock went back: no steps
        m_stepTime = now;
        return;
    }
    const uint32_t steps = elapsed / kStepMs;
    if (steps == 0) {
        return;
    }
    // ShowResult sets m_leverTime to 0 inside a step. The loop tests it each time so that steps
    // left over from a long frame do not run on a finished game.
    for (uint32_t i = 0; i < steps && m_leverTime != 0; ++i) {
        StepReels(now);
    }
    // The rest below a full step is dropped: 120 ms give two steps, and 20 ms are not carried
    // over. After the last step of a won game this time is also where PrizeShow starts counting
    // towards the banners.
    m_stepTime = now;
}

// Moves the reels one step. The speeds change first, then the cards move, then WrapCards carries
// cards from the bottom to the top and may start the slowing down. The check for three stopped
// reels comes last, when the cards are in their final places.
void CGamingDlg::StepReels(uint32_t now) {
    for (int r = 0; r < cards::kReels; ++r) {
        const auto ri = static_cast<std::size_t>(r);
        float& speed = m_speed[ri];
        float& accel = m_accel[ri];
        switch (m_state[ri]) {
        case SpeedingUp:
            if (accel > kTolerance) {
                speed += accel;
            }
            if (speed > kTopSpeed[r] + kTolerance) {
                speed = kTopSpeed[r];
                accel = 0.0f;
                m_state[ri] = TopSpeed;
                // m_leverTime now stands for the moment of top speed instead of the release. The
                // reels share it, so the brake delay counts from the last one to get there.
                m_leverTime = now != 0 ? now : 1;
                if (r == 0) {
                    GamingPlay(kSoundRolling, true, 1);
                }
            }
            break;
        case TopSpeed:
            // Braking needs the answer and more than 500 ms at top speed. While the answer is out,
            // the reels go on turning.
            if (m_resultArrived && now - m_leverTime > kBrakeDelayMs &&
                now - m_leverTime < kClockBack) {
                m_state[ri] = Braking;
                if (r == 0) {
                    GamingPlay(kSoundBrake, true);
                }
            }
            break;
        // The reel first keeps its full speed here, because its gain has been 0 since top speed;
        // the slowing starts when WrapCards sets a new gain. A speed below zero means the way is
        // used up, and the cards are then set to exact places, which removes rounding: strip
        // positions stop, stop + 1 and so on at 229, 302, 375 and 448, the last one just below the
        // band.
        case Braking:
            if (accel > kTolerance) {
                speed -= accel;
            }
            if (speed < -kTolerance) {
                speed = 0.0f;
                accel = 0.0f;
                for (int k = 0; k < kCards; ++k) {
                    const auto ki = static_cast<std::size_t>(k);
                    m_cardY[ri][ki] = static_cast<float>(kBandTop + kCardHeight * k);
                    m_cardPos[ri][ki] =
                        static_cast<uint8_t>((int{m_stop[ri]} + k) % cards::kStripLength);
                    SetLook(r, k, Look::Normal);
                    PlaceCard(r, k);
                }
                m_state[ri] = Stopped;
                GamingPlay(kSoundStop, r == 2);
                GamingPlay(kSoundStop, false);
            }
            break;
        default: break;
        }
        // This also runs for a reel that stopped in this step. Its speed is already 0, so the
        // exact places set above stay untouched.
        for (float& y : m_cardY[ri]) {
            y += speed;
        }
    }
    WrapCards();
    if (m_state[0] == Stopped && m_state[1] == Stopped && m_state[2] == Stopped) {
        ShowResult(now);
    }
}

// Moves a card that has left the band at the bottom to one card height above the topmost card. The
// speeds stay below the card height of 73, so at most one card of a reel leaves in a step, and the
// card after it in the ring is the topmost one.
void CGamingDlg::WrapCards() {
    for (int r = 0; r < cards::kReels; ++r) {
        const auto ri = static_cast<std::size_t>(r);
        for (int k = 0; k < kCards; ++k) {
            const auto ki = static_cast<std::size_t>(k);
            if (m_cardY[ri][ki] > static_cast<float>(kBandBottom)) {
                const auto next = static_cast<std::size_t>((k + 1) % kCards);
                m_cardY[ri][ki] = m_cardY[ri][next] - static_cast<float>(kCardHeight);
                // Positions on the strip count up from top to bottom, so a card that moves to the
                // top needs the position just before that of the card below it. The modulo keeps
                // it on the strip.
                m_cardPos[ri][ki] = static_cast<uint8_t>((m_cardPos[ri][ki] + 17) %
                                                         cards::kStripLength);
                SetLook(r, k, Look::Normal);
                // Staggers the stops: the second reel waits until the first is below 40 / 3, about
                // 13.3, and the third until the second is below 50 / 3, about 16.7. The first reel
                // waits for none.
                const bool previousSlow =
                    r == 0 || m_speed[ri - 1] < kTopSpeed[r - 1] / 3.0f;
                // The card twelve positions after the stop is the mark for slowing down. When it
                // has come to rest at 229 + 12 * 73 = 1105, the card at the stop position stands
                // at 229, the top of the band.
                const int brakeAt = (int{m_stop[ri]} + 12) % cards::kStripLength;
                if (m_state[ri] == Braking && m_accel[ri] <= kTolerance && previousSlow &&
                    m_cardPos[ri][ki] == brakeAt) {
                    const float top = kTopSpeed[r];
                    // Losing this much per step brings the speed to zero after 1105 - y pixels.
                    // The half speed in the divisor makes up for moving in steps, since the first
                    // step is already slower. With top speed 40 and y = 170 it is 800 / 955, about
                    // 0.84, which takes some 48 steps.
                    m_accel[ri] = top * top * 0.5f / (1105.0f - m_cardY[ri][ki] + top * 0.5f);
                }
            }
            PlaceCard(r, k);
        }
    }
}

void CGamingDlg::PlaceCard(int reel, int card) {
    Ctl2D::CCtlBase* c = screenui::Find(GamingCard(reel, card));
    if (c == nullptr) {
        return;
    }
    const float y = m_cardY[static_cast<std::size_t>(reel)][static_cast<std::size_t>(card)];
    const auto top = static_cast<float>(kBandTop);
    const auto bottom = static_cast<float>(kBandBottom);
    // The node's rectangle is also its source rectangle in the card picture: a card across
    // an edge of the band shows only the part inside it.
    c->m_y = std::max(y, top);
    using Edge = decltype(c->m_rect.top);
    c->m_rect.top = y < top ? static_cast<Edge>(std::lround(top - y)) : 0;
    c->m_rect.bottom = y + static_cast<float>(kCardHeight) > bottom
                           ? static_cast<Edge>(std::lround(bottom - y))
                           : static_cast<Edge>(kCardHeight);
    c->SetVisible(y < bottom && y + static_cast<float>(kCardHeight) > top);
}

// Records the look and paints the card from its present strip position, so m_cardPos has to be set
// before the call. A missing control still gets its look recorded.
void CGamingDlg::SetLook(int reel, int card, Look look) {
    const auto ri = static_cast<std::size_t>(reel);
    const auto ki = static_cast<std::size_t>(card);
    m_look[ri][ki] = look;
    Ctl2D::CEftAnimation* bg = GamingBackground(GamingCardName(reel, card));
    if (bg == nullptr) {
        return;
    }
    const uint8_t symbol = cards::Symbol(reel, m_cardPos[ri][ki]);
    if (look == Look::Flashing) {
        SetCurrentUIFolder(kGamingFolder);
        char name[24];
        std::snprintf(name, sizeof name, "FlashCard%u.an", unsigned{symbol});
        bg->SetAnimation(name);
        return;
    }
    const std::vector<uint32_t>& frames = look == Look::Dimmed ? m_dimPictures : m_cardPictures;
    // Symbols count from 1 and the picture list from 0. A symbol outside the list, or a list still
    // empty, leaves the old picture.
    if (symbol >= 1 && symbol <= frames.size()) {
        bg->SetPicture(frames[symbol - 1u]);
    }
}

void CGamingDlg::ShowResult(uint32_t now) {
    if (auto* cirwin = dynamic_cast<Ctl2D::CEftCircumgyrate*>(screenui::Effect("Cirwin"))) {
        cirwin->SetTargetParams(kCirwinSteps, kCirwinRest);
    }
    // Stops Motion, so this method runs once for a game although the reels stay Stopped during the
    // prize show.
    m_leverTime = 0;
    // Without a prize the game is over here; Reset puts the reels to Rest, and PrizeShow then
    // finds nothing to show.
    if (m_pattern == cards::kNoPattern) {
        Reset();
        GamingPlay(kSoundNoPrize, false);
        return;
    }
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < kCards; ++k) {
            SetLook(r, k, Look::Dimmed);
        }
    }
    GamingPlay(kSoundWin, false, 1);
    // These two patterns flash one number after another instead of fixed cells. Slots without a
    // number stay 255. The first number lights at once, and Update goes on to the next every 500
    // ms.
    if (m_pattern == 4 || m_pattern == 9) {
        const std::vector<uint8_t> numbers = cards::BingoNumbers(cards::GridOf(m_stop));
        m_bingo = {255, 255, 255, 255};
        for (std::size_t i = 0; i < numbers.size() && i < m_bingo.size(); ++i) {
            m_bingo[i] = numbers[i];
        }
        m_bingoAt = 0;
        m_bingoFlashing = true;
        m_bingoTime = now;
        FlashBingo();
        return;
    }
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < cards::kRows; ++k) {
            const uint8_t symbol = cards::Symbol(r, m_stop[static_cast<std::size_t>(r)] + k);
            bool wins = false;
            // A line pattern names one winning row for each reel. Patterns 7 and 8 are not lines:
            // there each card with symbol 6 or 7 wins, wherever it stands.
            if (const auto* rows = cards::LineCells(m_pattern)) {
                wins = (*rows)[static_cast<std::size_t>(r)] == k;
            } else if (m_pattern == 7 || m_pattern == 8) {
                wins = symbol == (m_pattern == 7 ? 6 : 7);
            }
            if (wins) {
                SetLook(r, k, Look::Flashing);
            }
        }
    }
}

void CGamingDlg::FlashBingo() {
    // Pattern 4 goes round four numbers and pattern 9 round three. All cards are repainted each
    // time, which also dims those lit for the number before. A hidden card is not lit, even when
    // its symbol fits.
    const int cycle = m_pattern == 4 ? 4 : 3;
    const uint8_t number = m_bingo[m_bingoAt % static_cast<std::size_t>(cycle)];
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < kCards; ++k) {
            const auto ri = static_cast<std::size_t>(r);
            const auto ki = static_cast<std::size_t>(k);
            const bool visible = GamingVisible(GamingCard(r, k));
            const bool lit = visible && cards::Symbol(r, m_cardPos[ri][ki]) == number;
            SetLook(r, k, lit ? Look::Flashing : Look::Dimmed);
        }
    }
    m_bingoAt = static_cast<uint8_t>((m_bingoAt + 1) % cycle);
}

// Plays the prize show as a small state machine, with m_stepTime holding the start of the current
// phase. Grade 1 goes through phases 1 and 5, grade 2 through 1, 2 and 5, and grade 3 through all
// five.
void CGamingDlg::PrizeShow(uint32_t now) {
    const bool stopped =
        m_state[0] == Stopped && m_state[1] == Stopped && m_state[2] == Stopped;
    const uint32_t since = now - m_stepTime;
    if (since >= kClockBack) {
        return;
    }
    // Hidden "BG" is what makes this the start of the show: it appears here and stays until Reset,
    // so the block runs once for a game.
    if (stopped && !GamingVisible("BG") && m_pattern != cards::kNoPattern &&
        since > kBannerDelayMs) {
        for (auto shown : GamingUi::Names<Ctl2D::CCtlStatic>{"BG", "BinGo-Left", "BinGo-Right"}) {
            screenui::Show(shown.Text(), true);
            GamingRestart(shown);
        }
        m_scaleStep = 1;
        m_stepTime = now;
        m_phase = 1;
        GamingPlay(kSoundBanners, true);
        return;
    }
    switch (m_phase) {
    case 1: // the banners grow
        if (GamingVisible("BinGo-Left") && since >= kStepMs) {
            if (auto* win = screenui::Find("BinGoScaleWin")) {
                const float scale = static_cast<float>(m_scaleStep) * kScalePerStep;
                win->m_scaleX = win->m_scaleY = scale;
                win->m_scalePivotX = 256.0f;
                win->m_scalePivotY = 100.0f;
            }
            m_stepTime = now;
            if (++m_scaleStep > kScaleSteps) {
                m_scaleStep = 0;
                m_phase = m_grade >= 2 ? 2 : 5;
            }
        }
        break;
    case 2: // the prize window of the grades 2 and 3
        if (since > kPrizeWindowDelayMs) {
            screenui::Show("BinGo-Left", false);
            screenui::Show("BinGo-Right", false);
            screenui::Show("BinGoWin", true);
            screenui::StartEffect("CirBinGo1");
            m_stepTime = now;
            m_phase = m_grade == 3 ? 3 : 5;
        }
        break;
    case 3:
        if (since > kFireworksDelayMs) {
            m_fireworks = 1;
            GamingPlay(kSoundFireworks, false);
            m_stepTime = now;
            m_phase = 4;
        }
        break;
    case 4: // the fireworks one by one, a longer gap after the third
        // m_fireworks is the number of the next one to show, so the longer gap of 700 ms lies
        // before the fourth.
        if (since > (m_fireworks == 4 ? 700u : 400u)) {
            screenui::Show(screenui::Named("FireWorks%d", m_fireworks), true);
            GamingRestart({"FireWorks%d", m_fireworks});
            m_stepTime = now;
            if (++m_fireworks > 5) {
                m_phase = 5;
            }
        }
        break;
    case 5:
        // One of these pictures is still up whichever phase led here: the banners for grade 1, the
        // prize window for the others.
        if (since > kItemBoxDelayMs &&
            (GamingVisible("BinGo-Left") || GamingVisible("BinGo-Right") ||
             GamingVisible("BinGoWin"))) {
            for (const char* hidden : {"BinGo-Left", "BinGo-Right", "BinGoWin"}) {
                screenui::Show(hidden, false);
            }
            if (g_pZorUIMgr != nullptr) {
                g_pZorUIMgr->MessageBox(5, false);
                g_pZorUIMgr->SetMessageItem(static_cast<uint32_t>(m_prizeItem),
                                            m_prizeName.c_str());
            }
            SetCurrentUIFolder(kGamingFolder);
            // The item and its name go to the box before this. Reset does not clear them, but it
            // ends the phase, so the box opens once.
            Reset();
        }
        break;
    default: break;
    }
}

void CGamingDlg::Attract(uint32_t now) {
    if (screenui::IsEnabled("PullDown") && !GamingVisible("StaffHove") &&
        !GamingVisible("StaffDown")) {
        const uint32_t since = now - m_hintTime;
        // A time this old means the blinking was paused, as in a game, or the clock went back. The
        // count starts anew instead of switching the picture at once. The board below does the
        // same with its own limits.
        if (since > kHintStaleMs) {
            m_hintTime = now;
        } else if (since >= kHintMs) {
            screenui::Show("StaffFlash", !GamingVisible("StaffFlash"));
            m_hintTime = now;
        }
    }
    if (m_idle && !Ctl2D::CtlCapture::held) {
        const uint32_t since = now - m_boardTime;
        if (since > kBoardStaleMs) {
            m_boardTime = now;
        } else if (since >= kBoardFlipMs) {
            ShowBoardFace(m_boardFace == 1 ? 2 : 1);
            m_boardTime = now;
        }
    }
    // Starts the rolling sound once a game, two seconds after the release. The first reel needs
    // about 2.5 seconds to top speed, so this falls within its run-up.
    if (!m_soundStarted && m_leverTime != 0 && m_state[0] == SpeedingUp &&
        now - m_leverTime >= kRollingSoundMs && now - m_leverTime < kClockBack) {
        m_soundStarted = true;
        GamingPlay(kSoundRolling, true, 1);
    }
}

void CGamingDlg::ShowBoardFace(int face) {
    m_boardFace = face;
    screenui::Show("Page1", face == 1);
    screenui::Show("Page2", face == 2);
    screenui::Show("Rule", face == 2);
}

void CGamingDlg::OnBoardPageClick(uintptr_t, uintptr_t control, uintptr_t) {
    Ctl2D::CCtlBase* up = screenui::Find("PageUp");
    // Both arrows share this handler, and the sender arrives as the address of its IControl part.
    // The cast comes first because that part may lie at another address than the control itself.
    const bool isUp =
        up != nullptr && reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(up)) == control;
    if (isUp && m_boardFace == 2) {
        ShowBoardFace(1);
    } else if (!isUp && m_boardFace == 1) {
        ShowBoardFace(2);
    }
    m_boardTime = screenui::FrameNow();
}

void CGamingDlg::OnBoardHover(uintptr_t, uintptr_t flag) {
    // While the pointer is on the board, flag 0, Attract does not turn its pages.
    m_idle = flag != 0;
}

void CGamingDlg::OnRuleClick() {
    for (const char* shown : {"RuleWinMain", "CloseRule", "RuleWin1", "LabelRule1"}) {
        screenui::Show(shown, true);
    }
    for (const char* hidden : {"RuleWin2", "RuleWin3", "LabelRule2", "LabelRule3"}) {
        screenui::Show(hidden, false);
    }
    EnableGameControls(false);
    screenui::Enable("PageHove", false);
}

void CGamingDlg::OnRulePageClick(uintptr_t, uintptr_t control, uintptr_t) {
    for (int i = 1; i <= 3; ++i) {
        Ctl2D::CCtlBase* b = screenui::Find(screenui::Named("ButtonRule%d", i));
        const bool on =
            b != nullptr && reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(b)) == control;
        screenui::Show(screenui::Named("RuleWin%d", i), on);
        screenui::Show(screenui::Named("LabelRule%d", i), on);
    }
}

void CGamingDlg::OnRuleCloseClick() {
    // Gives the page that was open a full period before Attract turns it.
    m_boardTime = screenui::FrameNow();
    screenui::Show("RuleWinMain", false);
    screenui::Show("CloseRule", false);
    EnableGameControls(true);
    screenui::Enable("PageHove", true);
}

void CGamingDlg::OnMailClick() {
    // Set before Close, so the owner finds it when the dialog has closed.
    mailRequested = true;
    Close();
}

void CGamingDlg::OnEscape() {
    // "PullDown" is disabled both in a game and under the rules window, so the second test tells
    // these two apart.
    if (!IsCreated() || screenui::IsEnabled("PullDown")) { // never shown: at rest
        Close();
    } else if (GamingVisible("RuleWinMain")) {
        OnRuleCloseClick();
    }
}

void CGamingDlg::OnCircleFinished() {
    screenui::StartEffect("CirBinGo2");
}

// Ends a game from ShowResult or from the last prize phase. Card places and strip positions are
// left alone, so the next game starts from the cards now on show. The cleared m_resultArrived
// makes the next game wait for its own answer.
void CGamingDlg::Reset() {
    for (int r = 0; r < cards::kReels; ++r) {
        for (int k = 0; k < kCards; ++k) {
            SetLook(r, k, Look::Normal);
        }
    }
    for (int i = 1; i <= 5; ++i) {
        screenui::Show(screenui::Named("FireWorks%d", i), false);
    }
    screenui::Show("BG", false);
    EnableGameControls(true);
    screenui::Enable("PageHove", true);
    m_idle = true;
    for (const char* hidden : {"StaffUp", "FlashLight1", "FlashLight2", "FlashLight3", "Light4",
                               "Light5"}) {
        screenui::Show(hidden, false);
    }
    screenui::Show("Staff0", true);
    screenui::Show("Light3", true);
    m_soundStarted = false;
    m_resultArrived = false;
    m_bingoFlashing = false;
    m_scaleStep = 0;
    m_grade = 0;
    m_fireworks = 0;
    m_pattern = cards::kNoPattern;
    m_bingo = {255, 255, 255, 255};
    m_bingoAt = 0;
    m_leverTime = 0;
    m_stepTime = 0;
    m_phase = 0;
    m_state = {};
    m_stop = {255, 255, 255};
    m_speed = {};
    m_accel = {};
}
