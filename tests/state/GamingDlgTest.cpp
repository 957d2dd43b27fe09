// The card machine: its layout tables made from the strips, and games played from the lever
// on a stepping fake clock: coupons, the request, speeds, braking order, stop positions,
// sounds, flashes, the prize show and the reset; the board, the rules window, Esc and a
// frame clock gone back.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "2DControl/CtlNumLabel.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/community/CardTables.h"
#include "state/community/GamingDlg.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/CommunityFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/ScreenControls.h"

namespace commtest {
namespace {

// Checks the prize tables first on their own, then drives the dialog through whole games with
// simulated mouse input and 50 ms frames. The layout a game stops on comes from a std::rand draw,
// so a test seeds the generator, makes the same draw itself, and seeds it again just before the
// reply arrives. The fixture links the sound manager to a vector, so sounds can be compared as
// ordered lists of numbers. A game has to run in order: open, pull the lever, spin, reply, brake,
// stop, and then the prize show if there is one.
TEST(CardTables, SizesPatternsAndTellingRows) {
    const struct {
        uint8_t kind;
        std::size_t size;
        std::map<uint8_t, int> patterns;
    } tables[] = {
        {0, 359, {{0, 91}, {1, 66}, {2, 54}, {3, 44}, {4, 104}}},
        {1, 183, {{0, 92}, {5, 62}, {6, 29}}},
        {2, 35, {{7, 12}, {8, 9}, {9, 14}}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(int{t.kind});
        const std::vector<cards::Entry>& table = cards::PrizeTable(t.kind);
        ASSERT_EQ(table.size(), t.size);
        std::map<uint8_t, int> counts;
        // Each entry must really show the pattern it claims on the grid its stops produce. For
        // kind 0 the counts 91+66+54+44+104 give the 359 entries asserted above.
        for (const cards::Entry& e : table) {
            ++counts[e.pattern];
            EXPECT_TRUE(cards::Shows(cards::GridOf(e.stops), e.pattern));
        }
        // Comparing whole maps also catches a pattern that is not listed here, because it would
        // add a key of its own.
        EXPECT_EQ(counts, t.patterns);
    }
    // Looks for the exact pair of stops and pattern, so the same stops filed under another pattern
    // do not count.
    auto has = [](uint8_t kind, std::array<uint8_t, 3> stops, uint8_t pattern) {
        const auto& t = cards::PrizeTable(kind);
        return std::any_of(t.begin(), t.end(), [&](const cards::Entry& e) {
            return e.stops == stops && e.pattern == pattern;
        });
    };
    EXPECT_TRUE(has(0, {0, 0, 2}, 0));
    // The grid is indexed by reel first, then by card from the top: this is reel 2, second card.
    EXPECT_EQ(cards::GridOf({0, 0, 2})[2][1], 3);
    EXPECT_TRUE(has(1, {0, 3, 3}, 5));
    EXPECT_TRUE(has(2, {0, 1, 1}, 7));
    EXPECT_FALSE(has(1, {0, 0, 2}, 0)) << "the middle rows are split between kinds 0 and 1";

    const std::vector<cards::Entry>& none = cards::NoPrizeTable();
    ASSERT_EQ(none.size(), 8684u);
    // ASSERT ends the test at the first bad entry instead of printing thousands of failures.
    for (const cards::Entry& e : none) {
        ASSERT_TRUE(cards::ShowsNothing(cards::GridOf(e.stops)));
        ASSERT_EQ(e.pattern, 255);
    }
    // The table is a list, not a set: its opening entries come again from index 8156, which makes
    // those layouts likelier in a draw. Removing duplicates would change both the size and what a
    // given seed picks.
    const std::array<uint8_t, 3> start[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(none[static_cast<std::size_t>(i)].stops, start[i]);
        EXPECT_EQ(none[8156 + static_cast<std::size_t>(i)].stops, start[i]) << "repeats";
    }
    EXPECT_EQ(cards::GridOf({0, 0, 0})[1][2], 6) << "a row of three 6s is no line";
}

class GamingDlgTest : public CommunityDialogWorld<CGamingDlg> {
protected:
    // Three coupons are enough for a game, and the recorder is attached before a dialog exists.
    GamingDlgTest() {
        Own()->yPoints = 3;
        sound->played = &played;
    }
    // The dialog goes first, while the world it uses still stands. The recorder is detached next
    // because the vector belongs to this fixture and dies with it, and the base is torn down last.
    void TearDown() override {
        dlg.reset();
        sound->played = nullptr;
        CommunityDialogWorld::TearDown();
    }
    // Sounds made while opening are dropped, so the effect lists start with the player's first
    // action.
    void Open() {
        CommunityDialogWorld::Open();
        played.clear();
    }
    // Keeps the order of playing and leaves out sounds of other kinds, so those cannot shift the
    // expected sequences.
    std::vector<int> Effects() const {
        std::vector<int> out;
        for (const CSoundMgr::PlayedSound& p : played) {
            if (p.kind == CSoundMgr::PlayedSound::Effect) {
                out.push_back(p.value);
            }
        }
        return out;
    }
    // A result other than 0 ends the message right there; the number, the name and the kind follow
    // only on success. A game without a prize is still a success, sent with kind 255.
    void Reply(int32_t result, uint8_t kind) {
        Msg m(3501);
        m << result;
        if (result == 0) {
            m << uint32_t{1425} << "Ring" << kind;
        }
        dlg->OnNetMessage(m.m);
    }
    // The UI manager's Esc for the dialog on top.
    void Escape() { dlg->OnEscape(); }
    // The lever pulled as a player pulls it: pressed, held for a frame, let go.
    void PullLever() {
        auto* lever = screenui::Find("PullDown");
        ASSERT_NE(lever, nullptr);
        // Press and release are separated by a frame so that the dialog sees the lever held. The
        // ASSERT above leaves only this helper, not the calling test.
        test::PressMiddle(*g_pZorUIMgr, *lever);
        Frame();
        test::ReleaseMiddle(*g_pZorUIMgr, *lever);
    }
    // Runs a game to its stop; checks the speeds and the braking order on the way.
    void PlayToStop(int32_t result, uint8_t kind, unsigned seed) {
        PullLever();
        // Top speeds of reels 0, 1 and 2; the small margin in the check below allows for float
        // rounding.
        const float top[3] = {40, 50, 60};
        bool braking[3] = {};
        // At most 400 frames, 20 seconds of fake time, so a game that never stops fails at the
        // final assertion instead of hanging.
        for (int i = 0; i < 400 && dlg->Running(); ++i) {
            // The reply comes after 30 frames, 1500 ms into the spin. Seeding directly before it
            // makes the dialog's draw match the caller's; another std::rand call in between would
            // shift the result.
            if (i == 30) {
                std::srand(seed);
                Reply(result, kind);
            }
            Frame(50);
            for (int r = 0; r < 3; ++r) {
                ASSERT_LE(dlg->Speed(r), top[r] + 0.001f) << r;
                // Catches the first frame in which a reel has really lost speed, since the Braking
                // state alone can still go with top speed. The reel before it must by then be
                // below a third of its top speed plus 1: for reel 1 that is 40 / 3 + 1, about
                // 14.3.
                if (!braking[r] && dlg->State(r) == CGamingDlg::Braking &&
                    dlg->Speed(r) < top[r] - 0.001f) {
                    braking[r] = true;
                    if (r > 0) {
                        EXPECT_LT(dlg->Speed(r - 1), top[r - 1] / 3 + 1) << "reel " << r;
                    }
                }
            }
        }
        ASSERT_FALSE(dlg->Running());
    }
    // Each lit card is coded as reel * 10 + card, so 12 is the third card of reel 1. The list
    // comes out in ascending order, which lets tests compare it directly.
    std::vector<int> FlashingCards() const {
        std::vector<int> out;
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 4; ++k) {
                if (dlg->CardLook(r, k) == CGamingDlg::Look::Flashing) {
                    out.push_back(r * 10 + k);
                }
            }
        }
        return out;
    }

    std::vector<CSoundMgr::PlayedSound> played;
};

// Plays one game for each kind of reply: the three prize kinds, a loss (255), a kind with no table
// (7) and a refusal (result 1). The last two make no draw and are expected to stop on 255.
TEST_F(GamingDlgTest, GamesStopOnTheirTablesLayoutAndShowTheirPrize) {
    const struct {
        int32_t result;
        uint8_t kind;
        uint8_t grade;
        bool mail;
    } games[] = {{0, 0, 1, true}, {0, 1, 2, true}, {0, 2, 3, true},
                 {0, 255, 0, false}, {0, 7, 0, false}, {1, 0, 0, false}};
    for (const auto& g : games) {
        SCOPED_TRACE(std::to_string(g.result) + "/" + std::to_string(g.kind));
        Own()->yPoints = 3;
        Open();
        ClearSent();
        const unsigned seed = 11u + g.kind;
        // Seeds and draws exactly as the dialog will. The draw is skipped when there is no table
        // to choose from, which also avoids a modulo by zero.
        std::srand(seed);
        const auto& table = g.kind == 255 ? cards::NoPrizeTable() : cards::PrizeTable(g.kind);
        const bool chosen = g.result == 0 && !table.empty();
        const cards::Entry expected =
            chosen ? table[static_cast<std::size_t>(std::rand()) % table.size()]
                   : cards::Entry{{255, 255, 255}, 255};
        PlayToStop(g.result, g.kind, seed);
        // The coupon is gone whatever the reply says, even for a refusal.
        EXPECT_EQ(Own()->yPoints, 2);
        std::vector<uint16_t> sent = SentIds();
        EXPECT_EQ(sent.front(), 3500);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 6000), g.mail ? 1 : 0);
        // A strip has 21 positions, so 255 % 21 = 3 gives the resting place when nothing was
        // drawn. The exact y shows that the reel stops with a card flush against the top of the
        // band.
        for (int r = 0; r < 3; ++r) {
            // the stop position on top (strip position 3 for the stop 255)
            EXPECT_EQ(dlg->CardPosition(r, 0), (expected.stops[static_cast<std::size_t>(r)] % 21))
                << r;
            EXPECT_FLOAT_EQ(dlg->CardY(r, 0), 229.0f);
        }
        const std::vector<int> effects = Effects();
        // The pointer onto the lever, the press, the lever button's own click, the pointer
        // over the lever again once let go, the release.
        EXPECT_EQ(std::vector<int>(effects.begin(), effects.begin() + 6),
                  (std::vector<int>{67, 68, 0, 67, 69, 71}));
        EXPECT_EQ(std::count(effects.begin(), effects.end(), 74), 6);
        if (expected.pattern == 255) {
            if (g.result == 1) {
                EXPECT_EQ(BoxText(), "欢乐券不足,无法继续游戏!\n可以到Korvalin商城购买欢乐券");
                g_pZorUIMgr->CloseMessageBox();
            }
            EXPECT_EQ(effects.back(), 66);
            EXPECT_TRUE(dlg->Idle());
            EXPECT_TRUE(screenui::IsEnabled("PullDown"));
            EXPECT_TRUE(FlashingCards().empty());
            // 70 frames are 3500 ms, well past the 2800 ms after which a winning game shows its
            // banners.
            for (int i = 0; i < 70; ++i) {
                Frame(50);
            }
            EXPECT_FALSE(Shown("BG")) << "no banners without a prize";
            dlg.reset();
            continue;
        }
        EXPECT_EQ(dlg->Grade(), g.grade);
        EXPECT_EQ(effects.back(), 75);
        EXPECT_FALSE(FlashingCards().empty());
        // banners after 2800 ms, then the scaling, the prize window, fireworks, the box
        played.clear();
        // 56 frames make exactly 2800 ms, when the banners must still be hidden; the next frame
        // brings them.
        for (int i = 0; i < 56; ++i) {
            Frame(50);
        }
        EXPECT_FALSE(Shown("BinGo-Left"));
        Frame(50);
        EXPECT_TRUE(Shown("BinGo-Left"));
        EXPECT_EQ(Effects(), (std::vector<int>{65}));
        for (int i = 0; i < 7; ++i) {
            Frame(50);
        }
        auto* scaled = g_pZorUIMgr->FindControl("BinGoScaleWin");
        ASSERT_NE(scaled, nullptr);
        EXPECT_FLOAT_EQ(scaled->m_scaleX, 0.9f);
        EXPECT_FLOAT_EQ(scaled->m_scalePivotX, 256.0f);
        EXPECT_EQ(dlg->ScaleStep(), 0);
        // Grade 1 skips the large prize window, so these 8 extra frames are run for the higher
        // grades alone.
        if (g.grade >= 2) {
            for (int i = 0; i < 8; ++i) {
                Frame(50);
            }
            EXPECT_TRUE(Shown("BinGoWin"));
            EXPECT_FALSE(Shown("BinGo-Left"));
        }
        if (g.grade == 3) {
            for (int i = 0; i < 21; ++i) {
                Frame(50);
            }
            EXPECT_EQ(dlg->Fireworks(), 1);
            EXPECT_EQ(Effects().back(), 70);
            const int gaps[] = {400, 400, 400, 700, 400};
            // Each firework must stay hidden for its whole gap and appear one frame later: a gap
            // of 400 ms is 8 hidden frames, with the picture up after the ninth.
            for (int f = 1; f <= 5; ++f) {
                for (int t = 0; t < gaps[f - 1] / 50; ++t) {
                    EXPECT_FALSE(Shown(screenui::Named("FireWorks%d", f))) << f;
                    Frame(50);
                }
                Frame(50);
                EXPECT_TRUE(Shown(screenui::Named("FireWorks%d", f))) << f;
            }
        }
        EXPECT_FALSE(BoxOpen());
        // The time left before the box depends on the grade, so this waits up to 3 seconds for it
        // rather than counting exact frames.
        for (int i = 0; i < 60 && !BoxOpen(); ++i) {
            Frame(50);
        }
        EXPECT_EQ(BoxType(), 5);
        // By the time the box is open the machine has already reset itself: no pattern, no
        // flashing cards.
        EXPECT_TRUE(dlg->Idle());
        EXPECT_EQ(dlg->Pattern(), 255);
        EXPECT_TRUE(FlashingCards().empty());
        g_pZorUIMgr->CloseMessageBox();
        dlg.reset();
    }
}

TEST_F(GamingDlgTest, PatternsFlashTheirCards) {
    const struct {
        uint8_t kind;
        uint8_t pattern;
    } cases[] = {{0, 1}, {1, 5}, {2, 7}, {2, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.pattern});
        const auto& table = cards::PrizeTable(c.kind);
        unsigned seed = 1;
        // Tries seeds with the same draw the dialog makes. The loop has no limit and ends because
        // every pattern listed above occurs in its table, for example 12 times in 35 for pattern
        // 7.
        for (;; ++seed) { // a seed that picks an entry of the pattern
            std::srand(seed);
            if (table[static_cast<std::size_t>(std::rand()) % table.size()].pattern == c.pattern) {
                break;
            }
        }
        Own()->yPoints = 1;
        Open();
        PlayToStop(0, c.kind, seed);
        const std::vector<int> lit = FlashingCards();
        const cards::Grid grid = cards::GridOf({dlg->Stop(0), dlg->Stop(1), dlg->Stop(2)});
        // A line pattern names one card position per reel, and exactly those three cards may
        // flash.
        if (const auto* rows = cards::LineCells(c.pattern)) {
            EXPECT_EQ(lit, (std::vector<int>{(*rows)[0], 10 + (*rows)[1], 20 + (*rows)[2]}));
        } else if (c.pattern == 7) {
            // Pattern 7 lights every 6 among the three visible cards of each reel, wherever they
            // stand.
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    const bool isLit = std::count(lit.begin(), lit.end(), r * 10 + k) == 1;
                    EXPECT_EQ(isLit, grid[r][k] == 6) << r << k;
                }
            }
        } else {
            // bingo: one number at a time, every 500 ms, cycling over three
            std::vector<uint8_t> numbers;
            // Four readings 500 ms apart: the fourth must be back at the first number. The first
            // lit card stands for the current number, and its code is split again, so 21 is reel
            // 2, card 1.
            for (int step = 0; step < 4; ++step) {
                const int first = FlashingCards().front();
                numbers.push_back(grid[first / 10][first % 10]);
                for (int i = 0; i < 10; ++i) {
                    Frame(50);
                }
            }
            EXPECT_EQ(numbers[0], dlg->BingoSymbols()[0]);
            EXPECT_EQ(numbers[3], numbers[0]) << "pattern 9 cycles over three numbers";
            EXPECT_NE(numbers[1], numbers[0]);
        }
        dlg.reset();
        g_pZorUIMgr->CloseMessageBox();
    }
}

// No reply is sent, so the reels keep turning for all 60 frames and cards keep crossing both
// edges.
TEST_F(GamingDlgTest, CardsAcrossTheBandsEdgesShowOnlyTheirInsidePart) {
    Open();
    PullLever();
    int cut = 0;
    for (int i = 0; i < 60; ++i) {
        Frame(50);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(std::to_string(r) + "-" + std::to_string(k));
                const float y = dlg->CardY(r, k);
                Ctl2D::CCtlBase* c =
                    screenui::Find(screenui::Named("roll%d-", r) + std::to_string(k));
                ASSERT_NE(c, nullptr);
                // The band runs from 229 to 448, three cards of 73. A card at y = 200 is drawn
                // from 229 to 273, 44 high, with its picture starting 29 rows down.
                const float top = std::max(y, 229.0f);
                const float bottom = std::min(y + 73.0f, 448.0f);
                // A card that merely touches an edge counts as outside: at y = 156 its bottom is
                // 229, which leaves nothing to draw.
                ASSERT_EQ(c->IsVisible(), bottom > top);
                if (bottom <= top) {
                    continue;
                }
                EXPECT_FLOAT_EQ(c->m_y, top);
                // The source rectangle must skip what lies above the band, or the picture would
                // slide along with the cut. The tolerances here allow for whole-pixel rounding.
                EXPECT_NEAR(static_cast<float>(c->m_rect.top), top - y, 0.5f);
                EXPECT_NEAR(static_cast<float>(c->Height()), bottom - top, 1.0f);
                cut += c->Height() < 73 ? 1 : 0;
            }
        }
    }
    // Without this, the checks above could pass on uncut cards alone.
    EXPECT_GT(cut, 0) << "cards crossed the edges";
    dlg.reset();
}

TEST_F(GamingDlgTest, CouponsBoardRulesAndEsc) {
    Own()->yPoints = 123456;
    Open();
    auto* bonus = test::Find<Ctl2D::CCtlNumLabel>("bonus");
    ASSERT_NE(bonus, nullptr);
    // The display stops at 99999; the player's own count stays higher.
    EXPECT_EQ(bonus->m_value, 99999);
    dlg.reset();

    Own()->yPoints = 0;
    Open();
    ClearSent();
    // With no coupons the pull ends in the message box: nothing is sent and the reels stay at
    // rest.
    PullLever();
    EXPECT_EQ(BoxText(), "欢乐券不足,无法继续游戏!\n可以到Korvalin商城购买欢乐券");
    EXPECT_TRUE(SentIds().empty());
    EXPECT_TRUE(dlg->Idle());
    g_pZorUIMgr->CloseMessageBox();
    dlg.reset(); // the box took the lever's release: a fresh machine for the rest
    Open();

    // the board flips every 3700 ms while idle, not while hovered
    EXPECT_TRUE(Shown("Page1"));
    // 74 frames are exactly 3700 ms, one flip.
    for (int i = 0; i < 74; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(Shown("Page2"));
    EXPECT_TRUE(Shown("Rule"));
    test::Hover(*g_pZorUIMgr, *screenui::Find("PageHove"));
    // 4000 ms under the pointer would be enough for another flip if hovering did not hold the
    // page.
    for (int i = 0; i < 80; ++i) {
        Frame(50);
    }
    EXPECT_TRUE(Shown("Page2"));
    Click("PageUp");
    EXPECT_TRUE(Shown("Page1"));
    // the lever hint blinks while the lever rests
    bool blinked = false;
    // The hint may be on or off in a given frame, so one sighting in 1250 ms is enough.
    for (int i = 0; i < 25; ++i) {
        Frame(50);
        blinked = blinked || Shown("StaffFlash");
    }
    EXPECT_TRUE(blinked);
    test::Hover(*g_pZorUIMgr, *screenui::Find("PullDown"));
    EXPECT_TRUE(Shown("StaffHove"));
    EXPECT_EQ(Effects().back(), 67);

    // rules, on the board's second face: Esc closes them only
    Click("PageDown");
    Click("Rule");
    EXPECT_TRUE(Shown("RuleWinMain"));
    EXPECT_FALSE(Enabled("PullDown"));
    Escape();
    EXPECT_FALSE(Shown("RuleWinMain"));
    EXPECT_FALSE(dlg->IsClosed());
    // in a game Esc does nothing
    Own()->yPoints = 1;
    // The coupon was added after the dialog opened, so the count has to be read at the pull.
    PullLever();
    Escape();
    EXPECT_FALSE(dlg->IsClosed());
    // the frame clock gone back makes no steps
    Frame(50);
    const float y = dlg->CardY(0, 0);
    // The clock jumps back 100 seconds. The frame at that time must move nothing, and the next
    // must move the reels again, without waiting for the clock to reach its old value.
    clock->time -= 100000;
    Frame(0);
    EXPECT_FLOAT_EQ(dlg->CardY(0, 0), y);
    Frame(50);
    EXPECT_GT(dlg->CardY(0, 0), y);
    dlg.reset();
    Open();
    Escape();
    // Closing takes some frames, so this waits up to a second of fake time.
    for (int i = 0; i < 20 && !dlg->IsClosed(); ++i) {
        Frame(50);
    }
    EXPECT_TRUE(dlg->IsClosed());
    dlg.reset();
    Open();
    Click("Mail");
    // The dialog only raises a flag for the mail and then closes itself.
    EXPECT_TRUE(dlg->mailRequested);
    for (int i = 0; i < 20 && !dlg->IsClosed(); ++i) {
        Frame(50);
    }
    EXPECT_TRUE(dlg->IsClosed());
}

TEST_F(GamingDlgTest, CutRepliesChangeNothing) {
    Open();
    auto* lever = screenui::Find("PullDown");
    ASSERT_NE(lever, nullptr);
    test::PressMiddle(*g_pZorUIMgr, *lever); // the request is out while the lever is held
    const wire::Built whole = wire::Play3501(5, "Prize", 0);
    // Tries every length short of the full body on the same dialog, so anything kept from one cut
    // message would show in the next. Each must give exactly one warning and leave the stops unset
    // at 255.
    for (std::size_t cut = 0; cut < whole.msg.Body().size(); ++cut) {
        CMsg part = wire::Cut(whole.msg, cut);
        const uint32_t warned = Warnings();
        dlg->OnNetMessage(part);
        EXPECT_EQ(Warnings(), warned + 1) << cut;
        EXPECT_FALSE(dlg->ResultArrived()) << cut;
        EXPECT_EQ(dlg->Stop(0), 255);
    }
}

} // namespace
} // namespace commtest
