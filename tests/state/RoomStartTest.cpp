// The start button's checks by room mode and the three start answers.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "tests/state/RoomFixture.h"
#include "tools/chartmaker/ChartWriter.h"

namespace roomtest {
namespace {

// The local player is named "own" before a test seats anyone, so the player a test seats under
// that name is the one at this client. Tests fill the room first and call Enter after that.
class RoomStart : public RoomWorld {
protected:
    void SetUp() override { SetLocal("own"); }
};

struct StartCase {
    const char* name;
    uint8_t mode;
    // Teams are 1 to 3, and 0 is a seated player who chose none.
    uint8_t showTime;
    // Teams of places 0-5 (-1 empty); pets of places 0-5.
    int teams[6];
    bool pets;
    // The id of the one message a start must send.
    uint16_t sent; // 0: refused
    // The team layout the start must leave in the room; looked at only when something is sent.
    int32_t layout;
    // Null in a refused case means that the start is refused without any box text.
    const char* refusal;
};

// Layouts as the cases show them: 0 without teams, 1 for two teams of two, 2 for three against
// three, 3 for three teams of two. Two free players beside two full pairs still give 1, but two
// against one is refused.
const StartCase kStartCases[] = {
    {"three against three", 0, 0, {1, 1, 1, 2, 2, 2}, false, 4010, 2, nullptr},
    {"two teams of two and two free", 0, 0, {1, 1, 2, 2, 0, 0}, false, 4010, 1, nullptr},
    {"three teams of two", 0, 0, {1, 1, 2, 2, 3, 3}, false, 4010, 3, nullptr},
    {"all free", 0, 0, {0, 0, 0, -1, -1, -1}, false, 4010, 0, nullptr},
    {"two against one", 0, 0, {1, 1, 2, -1, -1, -1}, false, 0, 0,
     "VS模式无法开局,请检查组队是否正确！"},
    {"ShowTime all free", 0, 1, {0, 0, -1, -1, -1, -1}, false, 4010, 0, nullptr},
    {"ShowTime with a team", 0, 1, {1, 0, -1, -1, -1, -1}, false, 0, 0,
     "ShowTime模式不能组队游戏，请检查组队情况"},
    {"item battle with a team", 5, 0, {0, 2, -1, -1, -1, -1}, false, 0, 0,
     "ShowTime模式不能组队游戏，请检查组队情况"},
    {"item battle free", 5, 0, {0, 0, -1, -1, -1, -1}, false, 4010, 0, nullptr},
    {"pet game without pets", 6, 0, {0, 0, -1, -1, -1, -1}, false, 0, 0, "宠物模式无法开启"},
    {"pet game with pets", 6, 0, {0, 0, -1, -1, -1, -1}, true, 4010, 0, nullptr},
    {"pet game, teams wrong", 6, 0, {1, 2, -1, -1, -1, -1}, true, 0, 0,
     "宠物模式无法开启，请检查组队情况"},
    {"team battle of three", 1, 0, {1, 1, 2, -1, -1, -1}, false, 0, 0,
     "2v2或者3v3,请检查参加人数!"},
    {"mode the checks do not know", 3, 0, {0, 0, -1, -1, -1, -1}, false, 0, 0, nullptr},
};

TEST_F(RoomStart, ChecksByModeTeamsShowTimeAndPets) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        // The room outlives a case, so each place is emptied first; otherwise a case with two
        // players would inherit the six of an earlier one.
        for (int p = 0; p < 6; ++p) {
            room->places[p] = nullptr;
            room->placeStates[p] = 0;
            if (c.teams[p] >= 0) {
                std::string name(1, 'p'); // in place: g++ 12 at -O3 wrongly warns otherwise
                name += std::to_string(p);
                // After the name come sex, team, a zero, device, pose and whether the player has a
                // pet.
                Seat(p, {name.c_str(), 1, static_cast<uint8_t>(c.teams[p]), 0, 0, 255, c.pets});
            }
        }
        room->mode = c.mode;
        room->showTime = c.showTime;
        // 9 is none of the expected layouts, so a case that expects 0 passes only if the start
        // itself wrote the 0.
        room->teamLayout = 9;
        // One state serves all the cases. It is entered with the first case's room, and later
        // cases change the room under it, so the checks have to read the room at the click.
        if (!state) {
            Enter();
        }
        // A box left by the case before would be taken for this one's answer, and messages sent
        // while entering would spoil the comparison of the whole list below.
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        state->OnStartButtonClick();
        if (c.sent != 0) {
            EXPECT_EQ(SentIds(), std::vector<uint16_t>{c.sent});
            EXPECT_EQ(room->teamLayout, c.layout);
            EXPECT_FALSE(BoxOpen());
        } else {
            EXPECT_TRUE(SentIds().empty());
            EXPECT_EQ(BoxText(), c.refusal != nullptr ? c.refusal : "");
        }
    }
}

// Songs 0-7 of the server's list, on the keyboard list: songs 1 and 3 last longer than
// 150 s at difficulty 1, song 5 only at difficulty 2; song 9 of the list has no record.
class TeamBattle : public RoomStart {
protected:
    // The base set-up names the local player and has to run first. Everything after it prepares a
    // room in which only the teams are still open.
    void SetUp() override {
        RoomStart::SetUp();
        std::vector<SongRecord> records;
        for (uint32_t i = 0; i < 8; ++i) {
            SongRecord r;
            r.SetFileName("vktm0001.vkm");
            // Ids run from 1, while the mode list and the song words count from 0: the song with
            // id 2 is number 1 there.
            r.SetSongId(i + 1);
            r.SetDevice(1);
            for (int d = 0; d < 3; ++d) {
                r.SetSongLength(d, 90);
            }
            records.push_back(r);
        }
        records[1].SetSongLength(1, 151);
        records[3].SetSongLength(1, 200);
        // This length lies at difficulty 2 and the room plays at 1, so song 5 must stay among the
        // candidates.
        records[5].SetSongLength(2, 400);
        const std::vector<uint8_t> list = chartmaker::BuildSongList(records);
        songs.LoadSongListFromMemory(list.data(), list.size());
        // The config hands its lists out as const; the cast changes the very list that the start
        // will read.
        const_cast<ServerModeLists&>(config->GetModeLists(0)).a = {0, 1, 2, 3, 4, 5, 6, 7, 9};
        room->mode = 1;
        // The lengths are judged at this difficulty, and 1 is also the top byte expected in each
        // song word.
        room->songLevel = 1;
        room->levelFilter = 3;
    }
    // Places 0-5 by team (-1: empty).
    void SeatTeams(const std::vector<int>& teams) {
        // All six places are emptied, so a list of four teams leaves places 4 and 5 free.
        // Everybody seated has sex 1, which means a refusal can come only from the number of
        // players, the teams or the songs.
        for (int p = 0; p < 6; ++p) {
            room->places[p] = nullptr;
            room->placeStates[p] = 0;
        }
        for (std::size_t p = 0; p < teams.size(); ++p) {
            if (teams[p] >= 0) {
                std::string name(1, 't');
                name += std::to_string(p);
                Seat(static_cast<int>(p), {name.c_str(), 1, static_cast<uint8_t>(teams[p])});
            }
        }
    }
    CSongMgr songs;
};

// The bytes of 4012 as the rule gives them for the draws that follow srand(seed): the
// picks among the songs short enough, each swapped to the end of the candidates, then one
// swap inside each team's list.
std::vector<uint8_t> Expected4012(unsigned seed, std::vector<uint8_t> x, std::vector<uint8_t> y,
                                  uint8_t kind) {
    // The list 0-7 and 9 without 1 and 3, too long at difficulty 1, and without 9, which has no
    // record. The order counts, since the draws are indexes into it.
    std::vector<uint32_t> candidates = {0, 2, 4, 5, 6, 7};
    const std::size_t side = x.size();
    // Four players get three songs, six players get five.
    const std::size_t picks = side == 2 ? 3 : 5;
    // Restarts the sequence that the click has already used. The draws must be taken in the same
    // order as there: songs, then the first team, then the second.
    std::srand(seed);
    // A word that gets no song keeps all its bits set; with three picks these are the last two.
    uint32_t words[5] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
    const std::size_t m = candidates.size();
    for (std::size_t i = 0; i < picks; ++i) {
        // Picked songs lie behind the range of the next draw, so none comes twice. With six
        // candidates the first draw is among 0-5; if it gives 1, song 2 moves to the end, song 7
        // takes its slot, and the next draw is among 0-4.
        const std::size_t r = static_cast<std::size_t>(std::rand()) % (m - i);
        words[i] = candidates[r] | 0x01000000u;
        std::swap(candidates[r], candidates[m - 1 - i]);
    }
    // A draw of 0 swaps the first place with itself and changes nothing, but it still uses up one
    // number, so both draws are always made.
    std::swap(x[0], x[static_cast<std::size_t>(std::rand()) % side]);
    std::swap(y[0], y[static_cast<std::size_t>(std::rand()) % side]);
    std::vector<uint8_t> out;
    for (uint32_t w : words) {
        // Lowest byte first: song 5 as 0x01000005 becomes 5, 0, 0, 1.
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<uint8_t>(w >> (8 * b)));
        }
    }
    out.insert(out.end(), x.begin(), x.end());
    out.insert(out.end(), y.begin(), y.end());
    // Six place bytes whatever the team size: two against two adds two bytes of 255, three against
    // three none. With 20 bytes of songs before and one after, the body has 27 bytes.
    out.resize(out.size() + 6 - 2 * side, 255);
    out.push_back(kind);
    return out;
}

TEST_F(TeamBattle, SendsTheFirstSeenTeamFirstAndNoLongSong) {
    struct Case {
        const char* name;
        std::vector<int> teams;
        std::vector<uint8_t> x, y; // the places of the first team seen, then the other's
    };
    // The order comes from the lowest occupied place and not from the team number: in the second
    // case team 3 holds place 0 and goes before team 1.
    const Case cases[] = {
        {"two against two, team B first", {2, 3, -1, 2, 3, -1}, {0, 3}, {1, 4}},
        {"three against three", {3, 1, 1, 3, 3, 1}, {0, 3, 4}, {1, 2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatTeams(c.teams);
        if (!state) {
            Enter();
        }
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            g_pZorUIMgr->CloseMessageBox();
            ClearSent();
            // Seeded right before the click, after Enter and the clean-up, so that no other draw
            // can shift the sequence.
            std::srand(seed);
            state->OnStartButtonClick();
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{4012});
            const std::vector<uint8_t> body = LastSent(4012)->Body();
            ASSERT_EQ(body, Expected4012(seed, c.x, c.y, 3));
            // Read back: distinct short songs, the teams' places kept on their side.
            std::set<uint32_t> picked;
            for (std::size_t i = 0; i < 5; ++i) {
                uint32_t w = 0;
                std::memcpy(&w, body.data() + 4 * i, 4);
                if (w != 0xffffffff) {
                    EXPECT_EQ(w >> 24, 1u);
                    EXPECT_TRUE(picked.insert(w & 0xFFFFFF).second) << "twice: " << w;
                }
            }
            EXPECT_EQ(picked.size(), c.x.size() == 2 ? 3u : 5u);
            EXPECT_EQ(picked.count(1) + picked.count(3) + picked.count(9), 0u);
            // The places start at byte 20, behind five words of four bytes. They are compared as a
            // set because the swap may have changed their order.
            const std::set<uint8_t> xs(body.begin() + 20, body.begin() + 20 + c.x.size());
            EXPECT_EQ(xs, std::set<uint8_t>(c.x.begin(), c.x.end()));
        }
    }
}

TEST_F(TeamBattle, RefusesTeamsThatDoNotFaceEachOther) {
    struct Case {
        const char* name;
        std::vector<int> teams;
        const char* refusal;
    };
    const char* const sexes = "男女PK模式下同组性别必须相同！";
    // With four or six players, wrong teams give the text about sexes, even though all seated here
    // have the same one. Five players are two against three as well but get the text about
    // numbers, so the count is checked before the teams.
    const Case cases[] = {
        {"a side without team", {1, 1, 0, 0}, sexes},
        {"the first side without team", {0, 0, 1, 1}, sexes},
        {"three on one side", {1, 1, 1, 2}, sexes},
        {"a third team", {1, 2, 3, 1}, sexes},
        {"three against three, one short", {1, 1, 2, 2, 2, 0}, sexes},
        {"five players", {1, 1, 2, 2, 2, -1}, "2v2或者3v3,请检查参加人数!"},
        {"two against two", {1, 2, 1, 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatTeams(c.teams);
        if (!state) {
            Enter();
        }
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        state->OnStartButtonClick();
        if (c.refusal == nullptr) {
            EXPECT_EQ(SentIds(), std::vector<uint16_t>{4012});
            EXPECT_FALSE(BoxOpen());
        } else {
            EXPECT_TRUE(SentIds().empty());
            EXPECT_EQ(BoxText(), c.refusal);
        }
    }
    // Fewer short songs than picks: refused before the teams are looked at.
    SeatTeams({1, 2, 1, 2, 1, 2});
    // Songs 1 and 3 are too long, which leaves 0, 2 and 4: three candidates where six players need
    // five.
    const_cast<ServerModeLists&>(config->GetModeLists(0)).a = {0, 1, 2, 3, 4};
    g_pZorUIMgr->CloseMessageBox();
    ClearSent();
    state->OnStartButtonClick();
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(BoxText(), "可选歌曲不足,无法开局!");
}

struct CoupleCase {
    const char* name;
    // {team, sex} of places 0-3 (team -1: empty)
    int seats[4][2];
    bool sent;
};

TEST_F(RoomStart, CoupleGameNeedsEachTeamToHoldBothSexesOrNobody) {
    // Team 2 may stay empty between two couples. Team 0 does not count as a couple even when it
    // holds one of each sex, as the last case shows.
    const CoupleCase cases[] = {
        {"A and C couples", {{1, 1}, {1, 0}, {3, 1}, {3, 0}}, true},
        {"a team of one", {{1, 1}, {-1, 0}, {-1, 0}, {-1, 0}}, false},
        {"two men in A", {{1, 1}, {1, 1}, {-1, 0}, {-1, 0}}, false},
        {"a player without team", {{1, 1}, {1, 0}, {0, 1}, {0, 0}}, false},
    };
    room->mode = 2;
    for (const CoupleCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 6; ++p) {
            room->places[p] = nullptr;
            room->placeStates[p] = 0;
        }
        for (int p = 0; p < 4; ++p) {
            if (c.seats[p][0] >= 0) {
                std::string name(1, 'q');
                name += std::to_string(p);
                Seat(p, {name.c_str(), static_cast<uint8_t>(c.seats[p][1]),
                         static_cast<uint8_t>(c.seats[p][0])});
            }
        }
        if (!state) {
            Enter();
        }
        g_pZorUIMgr->CloseMessageBox();
        ClearSent();
        state->OnStartButtonClick();
        EXPECT_EQ(SentIds(), c.sent ? std::vector<uint16_t>{4037} : std::vector<uint16_t>{});
        if (!c.sent) {
            EXPECT_EQ(BoxText(), "情侣模式组队不正确!");
        }
    }
}

// Fills a whole header with one byte value, so that the first byte of a stored header tells which
// one of the message it was.
void PutHeader(Msg& m, uint8_t mark) {
    m.Bytes(sizeof(NoteHeader), mark);
}

TEST_F(RoomStart, RefusalsByResult) {
    // Result 7 has no text of its own: no box may appear, and the room must not be left either.
    const struct {
        int32_t result;
        const char* text;
    } cases[] = {{1, "无法开局,有人尚未准备!"},
                 {2, "无法开局,请检查组队情况!"},
                 {3, "无法开局,组队模式下必须使用相同的游戏设备!"},
                 {7, ""}};
    Seat(0, {"own"});
    Enter();
    for (const auto& c : cases) {
        g_pZorUIMgr->CloseMessageBox();
        Msg m(4011);
        m << c.result;
        Deliver(m);
        EXPECT_EQ(BoxText(), c.text) << c.result;
        EXPECT_EQ(state->nextStateId, -1);
    }
}

TEST_F(RoomStart, GameAnswerPicksTheHeaderByDeviceAndSubModeAndStartsTheFade) {
    // Device 0 takes the first header and device 1 the second. Sub-modes 3 and 4 send a single
    // header, which serves device 1 too.
    const struct {
        uint8_t subMode;
        uint8_t device;
        uint8_t expected;
    } cases[] = {{0, 0, 0xA1}, {0, 1, 0xB2}, {3, 1, 0xA1}, {4, 1, 0xA1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << int{c.subMode} << " device "
                                        << int{c.device});
        // The last answer left the old state on its way to state 10, so each case needs a new one.
        state.reset();
        // Pose 3 is there to be reset: the start must turn it into 255.
        Seat(0, {"own", 1, 1, 0, c.device, 3});
        Seat(1, {"two", 0, 1});
        room->subMode = c.subMode;
        room->mode = 0;
        Enter();
        Msg m(4011);
        m << int32_t{0};
        PutHeader(m, 0xA1);
        if (c.subMode != 3 && c.subMode != 4) {
            PutHeader(m, 0xB2);
        }
        Deliver(m);
        ASSERT_NE(room->noteHeaders[0], nullptr);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(room->noteHeaders[0])[0], c.expected);
        EXPECT_EQ(state->nextStateId, 10);
        EXPECT_EQ(state->leavePending, 1);
        EXPECT_EQ(room->gameStartByte, 1);
        EXPECT_EQ(room->placeNames[1], "two");
        EXPECT_EQ(room->places[0]->pose, 255) << "every pose back to own clothes";
        EXPECT_EQ(room->teamLayout, 0) << "two in team A alone is no layout";
        EXPECT_EQ(BoxText(), "游戏开始……");
    }
}

// The item battle's grid reaches the room model; its height is also the chart's number of
// item-mark windows.
TEST_F(RoomStart, ItemBattleAnswerKeepsTheGridAndItsHeightAsTheMarkWindows) {
    Seat(0, {"own", 1, 1, 0, 1, 3});
    Seat(1, {"two", 0, 1});
    room->mode = 5;
    Enter();
    Msg m(4011);
    m << int32_t{0};
    PutHeader(m, 0xA1);
    PutHeader(m, 0xB2);
    // Width, then height, then the cells row by row. Cell (2, 1) is row 2, column 1, counted from
    // 0: index 2 * 2 + 1 = 5, the sixth cell, with value 6.
    m << uint8_t{2} << uint8_t{3};
    for (uint8_t cell = 1; cell <= 6; ++cell) {
        m << cell;
    }
    Deliver(m);
    EXPECT_EQ(room->itemGridWidth, 2);
    EXPECT_EQ(room->markWindowCount, 3);
    EXPECT_EQ(room->GetItemGridCell(2, 1), 6);
    EXPECT_EQ(state->nextStateId, 10);
}

TEST_F(RoomStart, BattleAnswerReordersPlacesAndOwnPlace) {
    CPlayerInfo* p0 = Seat(0, {"own", 1, 1});
    CPlayerInfo* p1 = Seat(1, {"b", 0, 2});
    CPlayerInfo* p3 = Seat(3, {"d", 1, 1});
    room->ownPlace = 0;
    room->masterPlace = 3;
    Enter();
    Msg m(4013);
    m << int32_t{0} << uint32_t{2};
    PutHeader(m, 1);
    PutHeader(m, 2);
    for (uint32_t w : {0x01000005u, 0x01000006u, 0x01000007u, 0xffffffffu, 0xffffffffu}) {
        m << w;
    }
    // The index is the new place and the value the old one, 255 for empty. Old place 3 moves to 0,
    // 0 to 2 and 1 to 3, so the own place goes from 0 to 2 and the master's from 3 to 0.
    for (uint8_t o : {3, 255, 0, 1, 255, 255}) {
        m << o;
    }
    m << uint8_t{2};
    Deliver(m);
    EXPECT_EQ(room->places[0], p3);
    EXPECT_EQ(room->places[1], nullptr);
    EXPECT_EQ(room->places[2], p0);
    EXPECT_EQ(room->places[3], p1);
    EXPECT_EQ(room->ownPlace, 2);
    EXPECT_EQ(room->masterPlace, 0);
    EXPECT_EQ(room->songLevel, 2);
    EXPECT_EQ(room->songWords[1], 0x01000006u);
    ASSERT_NE(room->noteHeaders[1], nullptr);
    EXPECT_EQ(room->noteHeaders[2], nullptr);
    EXPECT_EQ(room->sexSplit, 1) << "team A holds two men, team B a woman: split";
    EXPECT_EQ(state->nextStateId, 10);
}

TEST_F(RoomStart, BattleAnswerSexSplitAndHostileOrders) {
    Seat(0, {"own", 1, 1});
    Seat(1, {"b", 1, 1});
    Seat(2, {"c", 0, 2});
    Seat(3, {"d", 0, 2});
    Enter();
    // Builds a 4013 with numbered headers and zeroed song words, so only the order and the header
    // count differ between the messages.
    auto answer = [&](std::initializer_list<uint8_t> order, uint32_t headers) {
        Msg m(4013);
        m << int32_t{0} << headers;
        for (uint32_t i = 0; i < headers; ++i) {
            PutHeader(m, static_cast<uint8_t>(i + 1));
        }
        m.Bytes(20, 0);
        for (uint8_t o : order) {
            m << o;
        }
        m << uint8_t{0};
        return m;
    };
    // The bad messages go first: once one is accepted, nextStateId stays 10 and could no longer
    // show that a later one was dropped. Only real places must be unique; 255 may repeat.
    Msg dup = answer({0, 0, 1, 2, 3, 255}, 1);
    Deliver(dup);
    EXPECT_EQ(state->nextStateId, -1) << "a place named twice drops the message";
    Msg beyond = answer({0, 1, 2, 3, 9, 255}, 1);
    Deliver(beyond);
    EXPECT_EQ(state->nextStateId, -1) << "a place beyond 5 drops the message";
    // Headers six and seven are not kept but must still be read past, because the song words and
    // the order follow them.
    Msg seven = answer({0, 1, 2, 3, 255, 255}, 7);
    Deliver(seven);
    EXPECT_EQ(state->nextStateId, 10) << "more than five headers: five kept";
    EXPECT_NE(room->noteHeaders[4], nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(room->noteHeaders[4])[0], 5);
    EXPECT_EQ(room->sexSplit, 1);
}

} // namespace
} // namespace roomtest
