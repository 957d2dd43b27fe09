// Every player's row in the results after a whole song of six (OpenGL device under Xvfb,
// every clock exact): the server's 4018 for rooms that mix players without a team with
// teams of two and of three, the rows and their order read from the results dialog; and
// every column of the rows against what the server's results carried.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/PlayPictures.h"

namespace {

std::string LabelText(const std::string& name) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name.c_str()));
    return label != nullptr ? std::string(label->GetText()) : std::string("?");
}

// The text a player sees in a label: none while it or a window above it is hidden.
std::string ShownText(const std::string& name) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name.c_str()));
    if (label == nullptr) {
        return "?";
    }
    for (Ctl2D::CCtlBase* c = label; c != nullptr; c = c->GetParent()) {
        if (!c->IsVisible()) {
            return "(hidden)";
        }
    }
    return label->GetText();
}

// The number a player sees in a number label (a rank): none while it or a window above it
// is hidden.
std::string ShownNumber(const std::string& name) {
    auto* number = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name.c_str()));
    if (number == nullptr) {
        return "?";
    }
    for (Ctl2D::CCtlBase* c = number; c != nullptr; c = c->GetParent()) {
        if (!c->IsVisible()) {
            return "(hidden)";
        }
    }
    return std::to_string(number->m_value);
}

// The picture players by place: Mira, Kai, Ivy, Nox, Sol, Ren.
struct Entry {
    uint8_t team;
    uint8_t rank;
    uint32_t score;
};

TEST(ResultRows, EveryPlayerHasARowInTheTeamsOrder) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    const struct Case {
        const char* what;
        int32_t teamLayout;
        Entry places[6];
        std::vector<std::string> rows;
    } cases[] = {
        {"two teams of two and two players without a team: those two first, then team 1, 2",
         1,
         {{1, 3, 700}, {1, 1, 900}, {2, 2, 800}, {2, 4, 600}, {0, 6, 100}, {0, 5, 200}},
         {"Ren", "Sol", "Kai", "Mira", "Ivy", "Nox"}},
        {"one player without a team, a team of three and one of two: teams in team order, "
         "whatever their best rank",
         0,
         {{0, 4, 500}, {2, 1, 900}, {2, 255, 0}, {2, 2, 800}, {1, 3, 600}, {1, 3, 700}},
         {"Mira", "Ren", "Sol", "Kai", "Nox", "Ivy"}},
        {"two teams of three: the team whose best is first leads",
         2,
         {{1, 2, 500}, {1, 4, 300}, {1, 255, 0}, {2, 1, 600}, {2, 3, 400}, {2, 5, 200}},
         {"Nox", "Sol", "Ren", "Mira", "Kai", "Ivy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlayPictures pictures([&c](CRoomMgr& room) {
            room.teamLayout = c.teamLayout;
            for (int p = 0; p < 6; ++p) {
                room.placeBytesA[p] = c.places[p].team;
                room.places[p]->team = c.places[p].team;
            }
        });
        ASSERT_TRUE(pictures.Ready());
        // The server: the go for the song, and the results when the dialog asks.
        bool answered = false;
        std::size_t served = 0;
        pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) {
            std::vector<CMsg> out;
            for (; served < sent.size(); ++served) {
                if (sent[served].GetID() == 4027) {
                    CMsg go;
                    go.ID(4028) << ms;
                    out.push_back(go);
                } else if (sent[served].GetID() == 4016) {
                    std::vector<ResultRow> rows;
                    for (int p = 0; p < 6; ++p) {
                        ResultRow row;
                        row.place = static_cast<uint8_t>(p);
                        row.rank = c.places[p].rank;
                        row.resultScore = c.places[p].score;
                        rows.push_back(row);
                    }
                    out.push_back(ResultsMsg(rows, ResultsLayout{}));
                    answered = true;
                }
            }
            return out;
        });
        ASSERT_TRUE(pictures.RunUntil([&] { return answered; }));
        pictures.Frame(); // the results arrive
        std::vector<std::string> shown;
        for (int row = 1; row <= 6; ++row) {
            shown.push_back(LabelText("nick" + std::to_string(row)));
        }
        EXPECT_EQ(shown, c.rows);
    }
}

// The harness's server plays the song of six (each player's counts its own, the local
// player's from its presses) and answers the dialog's 4016 with the results; each row then
// shows its player's rank, perfect, cool, bad and miss counts, best combo, score and hit
// rate as the results carried them, and the six scores differ, ranked.
TEST(ResultRows, EveryColumnShowsWhatTheResultsCarried) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures;
    ASSERT_TRUE(pictures.Ready());
    test::PlayServer server;
    test::PlayServer::Room room;
    room.players = 6;
    std::vector<ResultRow> results;
    pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) {
        std::vector<CMsg> answers = server.Answer(sent, ms, room);
        for (CMsg m : answers) {
            if (m.GetID() == kMsgResults) {
                m.Clear();
                EXPECT_TRUE(ReadResults(m, ResultsLayout{}, &results));
            }
        }
        return answers;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* play = pictures.Play();
        return play != nullptr && play->resultsDialog != nullptr &&
               play->resultsDialog->RevealPhase() >= 7;
    }));
    ASSERT_EQ(results.size(), 6u);
    static const char* const kNames[6] = {"Mira", "Kai", "Ivy", "Nox", "Sol", "Ren"};
    std::set<std::string> named;
    for (int n = 1; n <= 6; ++n) {
        const std::string nick = ShownText("nick" + std::to_string(n));
        SCOPED_TRACE(nick);
        const ResultRow* r = nullptr;
        for (const ResultRow& row : results) {
            if (row.place < 6 && nick == kNames[row.place]) {
                r = &row;
            }
        }
        ASSERT_NE(r, nullptr) << "row " << n;
        named.insert(nick);
        if (r->place != 0) {
            // The others' columns differ from each other, so a column showing another's
            // value is seen.
            const std::set<uint32_t> values{r->counts[0], r->counts[1], r->counts[2],
                                            r->counts[3], r->maxCombo,  r->resultScore};
            ASSERT_EQ(values.size(), 6u);
        }
        const auto column = [n](const char* name) { return ShownText(name + std::to_string(n)); };
        EXPECT_EQ(ShownNumber("rank" + std::to_string(n)), std::to_string(r->rank));
        EXPECT_EQ(column("perfect"), std::to_string(r->counts[0]));
        EXPECT_EQ(column("cool"), std::to_string(r->counts[1]));
        EXPECT_EQ(column("bad"), std::to_string(r->counts[2]));
        EXPECT_EQ(column("miss"), std::to_string(r->counts[3]));
        EXPECT_EQ(column("combo"), std::to_string(r->maxCombo));
        EXPECT_EQ(column("score"), std::to_string(r->resultScore));
        // The hit rate, (perfect + cool) of all judged notes, read as the whole number, the
        // dot and the two decimals side by side; all of them hit shows ALL COMBO instead.
        const uint64_t hits = uint64_t{r->counts[0]} + r->counts[1];
        const uint64_t judged = hits + r->counts[2] + r->counts[3];
        ASSERT_GT(judged, 0u);
        if (hits == judged) {
            EXPECT_EQ(column("AllCombo"), "ALL COMBO");
            EXPECT_EQ(column("hitint"), "(hidden)");
        } else {
            char rate[16];
            std::snprintf(rate, sizeof rate, "%u.%02u", static_cast<unsigned>(100 * hits / judged),
                          static_cast<unsigned>(10000 * hits / judged % 100));
            EXPECT_EQ(column("AllCombo"), "(hidden)");
            EXPECT_EQ(column("hitint") + column("dot") + column("hitdeci"), rate);
        }
    }
    EXPECT_EQ(named.size(), 6u) << "every player a row of its own";
    // Each player danced its own way: six scores, each ranked by the scores above it.
    std::set<uint32_t> scores;
    for (const ResultRow& r : results) {
        scores.insert(r.resultScore);
        uint8_t rank = 1;
        for (const ResultRow& other : results) {
            rank = static_cast<uint8_t>(rank + (other.resultScore > r.resultScore ? 1 : 0));
        }
        EXPECT_EQ(r.rank, rank) << "place " << int{r.place};
    }
    EXPECT_EQ(scores.size(), 6u) << "a score of its own for every player";
}

} // namespace
