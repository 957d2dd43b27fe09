// Starting a song: the owner's checks by room mode, the requests 4010, 4012 and 4037, and
// the answers 4011, 4013 and 4038 that leave the game setup in the room model.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/room/RoomUi.h"
#include "state/room/StateRoom.h"
#include "system/ClientConfig.h"
#include "system/LogMgr.h"

using namespace screenui;
using roomui::RoomUi;

namespace {

constexpr const char* kStartWho = "CStateRoom start";
// Inclusive limit on GetSongLength at the room's level: a song of exactly 150 can still be drawn
// for mode 1, one of 151 cannot.
constexpr uint32_t kLongestBattleSong = 150;

// team[i] holds the size of team i + 1. A player whose team number lies outside 1 to 3 counts as
// free, so free plus the three teams is the number of records in the room.
struct TeamCount {
    int free = 0;
    int team[3] = {};
};

// Counts by record pointer alone; placeStates is not consulted. An empty room gives all zeros.
TeamCount CountTeams(const CRoomMgr& room) {
    TeamCount c;
    for (int p = 0; p < CStateRoom::kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room.places[p];
        if (rec == nullptr) {
            continue;
        }
        if (rec->team >= 1 && rec->team <= 3) {
            ++c.team[rec->team - 1];
        } else {
            ++c.free;
        }
    }
    return c;
}

// The team layout for modes 0 and 6, or -1 when the teams cannot start.
int TeamRule(const TeamCount& c) {
    const int a = c.team[0], b = c.team[1], t = c.team[2];
    if (a == 2 && b == 2 && t == 2) {
        return 3;
    }
    // True when exactly two teams have n players and the remaining one is empty. Counts 2/0/2 give
    // layout 1 and 3/3/0 give layout 2, while 2/1/0 falls through to -1.
    auto pair = [&](int n) {
        return (a == n && b == n && t == 0) || (a == n && t == n && b == 0) ||
               (b == n && t == n && a == 0);
    };
    if (pair(2)) {
        return 1;
    }
    if (pair(3)) {
        return 2;
    }
    // Layout 0 is play without teams: nobody may be in a team and at least one free player must be
    // there.
    if (a == 0 && b == 0 && t == 0 && c.free >= 1) {
        return 0;
    }
    return -1;
}

void Refuse(const char* utf8) {
    Box(1, utf8);
}

// Copies the player records into the room's parallel per-place arrays, writing an empty name and
// zeros for a vacant place so nothing from an earlier roster stays behind. It reads places as they
// are now, so a handler that reorders them must do that first.
void WriteRoster(CRoomMgr& room) {
    for (int p = 0; p < CRoomMgr::kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room.places[p];
        room.placeNames[p] = rec != nullptr ? rec->name : "";
        room.placeBytesA[p] = rec != nullptr ? rec->team : 0;
        room.placeBytesB[p] = rec != nullptr ? rec->isListed : 0;
    }
    for (CPlayerInfo* rec : room.places) {
        if (rec != nullptr) {
            rec->pose = 255;
        }
    }
}

// Pulls the header through the reader byte by byte, so a short message shows up in r.Ok(), and
// then copies the block into the struct. The message must therefore hold the header in the
// struct's own memory layout. After a failed read h is not to be used; callers here ignore the
// return value and test r.Ok() once after their last read.
bool ReadHeader(CMsgReader& r, NoteHeader& h) {
    std::vector<uint8_t> bytes(sizeof(NoteHeader));
    for (uint8_t& b : bytes) {
        r >> b;
    }
    std::memcpy(&h, bytes.data(), sizeof h);
    return r.Ok();
}

void SaveLeanView() {
    if (g_pClientConfig == nullptr || g_pRoomMgr == nullptr) {
        return;
    }
    const uint8_t sub = g_pRoomMgr->subMode;
    // In sub-modes 2 to 4 the button is not consulted and false is stored; otherwise its pushed
    // state is kept.
    g_pClientConfig->SetLeanView(sub >= 2 && sub <= 4 ? false : RoomUi::IsPushed("Lean"));
}

} // namespace

// Checks the room against the rules of its mode and sends one request. Each failed check shows a
// message and returns before Send, so a refused start puts nothing on the wire. Modes 0, 5 and 6
// share request 4010, which has no body; 4012 is the one that carries data.
void CStateRoom::OnStartButtonClick() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    const TeamCount c = CountTeams(*room);
    const int teamed = c.team[0] + c.team[1] + c.team[2];
    CMsg msg;
    switch (room->mode) {
    case 0: {
        // Reset before the checks, so a refused start leaves layout 0 and not the one from an
        // earlier try.
        room->teamLayout = 0;
        int layout = -1;
        if (room->showTime == 1) {
            if (teamed > 0) {
                Refuse("ShowTime模式不能组队游戏，请检查组队情况");
                return;
            }
            layout = c.free >= 1 ? 0 : -1;
        } else {
            layout = TeamRule(c);
        }
        if (layout < 0) {
            Refuse("VS模式无法开局,请检查组队是否正确！");
            return;
        }
        room->teamLayout = layout;
        msg.ID(4010);
        break;
    }
    case 1: {
        const int players = room->GetPlayerCount();
        if (players != 4 && players != 6) {
            Refuse("2v2或者3v3,请检查参加人数!");
            return;
        }
        // Four players make sides of 2 and draw 3 songs; six make sides of 3 and draw 5.
        const int side = players / 2;
        const int picks = players == 4 ? 3 : 5;
        std::vector<uint32_t> candidates;
        if (g_pClientConfig != nullptr) {
            for (uint32_t song : g_pClientConfig->GetModeLists(room->currentServer).a) {
                SongRecord rec;
                if (g_pSongMgr != nullptr) {
                    g_pSongMgr->CopySong(static_cast<int32_t>(song), &rec, room->deviceList);
                }
                // The level is tested before GetSongLength is called with it, so a level of 3 or
                // more leaves no candidates and ends in the refusal below.
                if (rec.IsAvailable() && room->songLevel < 3 &&
                    rec.GetSongLength(room->songLevel) <= kLongestBattleSong) {
                    candidates.push_back(song);
                }
            }
        }
        // Fewer candidates than picks cannot give distinct songs.
        if (static_cast<int>(candidates.size()) < picks) {
            Refuse("可选歌曲不足,无法开局!");
            return;
        }
        // Slots beyond the drawn songs keep 0xffffffff: with four players the last two of the five
        // do.
        uint32_t words[5] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
        const std::size_t m = candidates.size();
        // A partial shuffle: each draw is swapped to the end of the range still open, so the same
        // entry cannot come up twice. With m = 5, the first draw picks from indexes 0 to 4 and
        // moves its entry to 4, the second picks from 0 to 3. The size check above also keeps m -
        // i above zero for the modulo.
        for (int i = 0; i < picks; ++i) {
            const std::size_t r = static_cast<std::size_t>(std::rand()) % (m - i);
            words[i] = candidates[r] | 0x01000000u;
            std::swap(candidates[r], candidates[m - 1 - i]);
        }
        // x collects the places of the first team met in place order, y those of the second. A
        // player from a third team, or one too many on a side, sets bad and ends the loop.
        std::vector<uint8_t> x, y;
        uint8_t teamX = 0, teamY = 0;
        bool bad = false;
        for (int p = 0; p < kPlayerPlaces && !bad; ++p) {
            const CPlayerInfo* rec = room->places[p];
            if (rec == nullptr || room->placeStates[p] != CRoomMgr::kPlaceTaken) {
                continue;
            }
            if (x.empty()) {
                teamX = rec->team;
            }
            if (rec->team == teamX) {
                x.push_back(static_cast<uint8_t>(p));
            } else if (y.empty() || rec->team == teamY) {
                teamY = rec->team;
                y.push_back(static_cast<uint8_t>(p));
            } else {
                bad = true;
            }
            bad = bad || static_cast<int>(x.size()) > side || static_cast<int>(y.size()) > side;
        }
        // Both sides must be exactly full. Team 0 is refused as well, so free players cannot pass
        // as a side of their own.
        if (bad || static_cast<int>(x.size()) != side || static_cast<int>(y.size()) != side ||
            teamX == 0 || teamY == 0) {
            Refuse("男女PK模式下同组性别必须相同！");
            return;
        }
        // Puts a randomly chosen player at the front of each side. Neither list can be empty here,
        // since side is at least 2.
        std::swap(x[0], x[static_cast<std::size_t>(std::rand()) % x.size()]);
        std::swap(y[0], y[static_cast<std::size_t>(std::rand()) % y.size()]);
        // The body has a fixed size: five song words, six place bytes and the level filter. The
        // order of these writes is the message format.
        msg.ID(4012);
        for (uint32_t w : words) {
            msg << w;
        }
        for (uint8_t p : x) {
            msg << p;
        }
        for (uint8_t p : y) {
            msg << p;
        }
        // Fills the place list up to six bytes: two fillers after a 2 against 2, none after a 3
        // against 3.
        for (int i = 2 * side; i < 6; ++i) {
            msg << uint8_t{255};
        }
        msg << room->levelFilter;
        break;
    }
    // Each team must be empty or hold exactly one player of sex 0 and one of sex 1.
    case 2: {
        bool ok = room->GetPlayerCount() % 2 == 0;
        int sexes[3][2] = {};
        for (int p = 0; p < kPlayerPlaces && ok; ++p) {
            const CPlayerInfo* rec = room->places[p];
            if (rec == nullptr) {
                continue;
            }
            // This range check must come before the counting, because team and sex index the 3 by
            // 2 table directly.
            if (rec->team < 1 || rec->team > 3 || rec->sex > 1) {
                ok = false;
                break;
            }
            if (++sexes[rec->team - 1][rec->sex] > 1) {
                ok = false;
            }
        }
        // Since no cell may exceed 1, equal cells mean 0/0 or 1/1. A lone player gives 1/0 and is
        // refused.
        for (const auto& t : sexes) {
            ok = ok && (t[0] == t[1]);
        }
        if (!ok) {
            Refuse("情侣模式组队不正确!");
            return;
        }
        msg.ID(4037);
        break;
    }
    case 5:
        if (teamed > 0) {
            Refuse("ShowTime模式不能组队游戏，请检查组队情况");
            return;
        }
        room->teamLayout = 0;
        msg.ID(4010);
        break;
    case 6: {
        room->teamLayout = 0;
        for (int p = 0; p < kPlayerPlaces; ++p) {
            const CPlayerInfo* rec = room->places[p];
            // One player without a shown pet, or with a carried pet id of -1, blocks the start for
            // the whole room. This comes before the team check, so its message wins when both
            // fail.
            if (rec != nullptr && (rec->shownPet == nullptr || rec->carriedPetId == -1)) {
                Refuse("宠物模式无法开启");
                return;
            }
        }
        const int layout = TeamRule(c);
        if (layout < 0) {
            Refuse("宠物模式无法开启，请检查组队情况");
            return;
        }
        room->teamLayout = layout;
        msg.ID(4010);
        break;
    }
    default:
        // A mode the server should never set: logged and nothing sent (no server value
        // ends the program).
        ZOR_LOG(LOG_WARNING, "CStateRoom::OnStartButtonClick", "no start in room mode %u",
                unsigned{room->mode});
        return;
    }
    Send(msg, 1);
}

void CStateRoom::ShowStartRefusal(int32_t result) {
    RoomUi::SetPushed("start", true);
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->MessageBox(1, false);
    static const char* const kTexts[] = {"无法开局,有人尚未准备!", "无法开局,请检查组队情况!",
                                         "无法开局,组队模式下必须使用相同的游戏设备!"};
    // Results 1 to 3 select texts 0 to 2. The range check guards the array, because the number
    // comes straight from the server.
    if (result >= 1 && result <= 3) {
        g_pZorUIMgr->SetMessageText(plat::Gbk(kTexts[result - 1]));
    }
}

namespace {

// Marks the room state for leaving and starts the fade; the change to state 10 is requested
// through these fields, not carried out here. Handlers call it once the whole answer has been read
// and checked, so a damaged message never starts the exit.
void BeginGame(CStateRoom& s, bool stopMusic) {
    s.nextStateId = 10;
    s.switchBackground = 1;
    s.leavePending = 1;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    RoomUi::SetPushed("start", false);
    Box(0, "游戏开始……");
    if (stopMusic && g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBgm(1);
    }
}

} // namespace

// Common front part of the three answers. It consumes the leading result, so on true the reader
// stands at the body. True also guarantees that g_pRoomMgr is set, which is why the handlers use
// room without a test of their own. The lean view is saved even when the start is refused.
bool CStateRoom::StartAccepted(CMsgReader& r) {
    SaveLeanView();
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok() || g_pRoomMgr == nullptr) {
        r.Drop(kStartWho);
        return false;
    }
    if (result != 0) {
        ShowStartRefusal(result);
        return false;
    }
    return true;
}

void CStateRoom::OnStartGameAck(CMsg& msg) {
    CRoomMgr* room = g_pRoomMgr;
    CMsgReader r(msg);
    if (!StartAccepted(r)) {
        return;
    }
    // The message does not say how many headers it has; the room's sub-mode decides. A wrong
    // sub-mode here would shift every later read.
    const bool twoHeaders = room->subMode != 3 && room->subMode != 4;
    NoteHeader a{}, b{};
    ReadHeader(r, a);
    if (twoHeaders) {
        ReadHeader(r, b);
    }
    uint8_t width = 0, height = 0;
    std::vector<uint8_t> grid;
    uint32_t petValue = 0;
    uint8_t petByte = 0;
    if (room->mode == 5) {
        r >> width >> height;
        // The product is at most 255 * 255 = 65025 cells. Count is asked before the resize, so the
        // grid is not allocated on the strength of the two size bytes alone.
        if (r.Count(static_cast<uint64_t>(width) * height, 1)) {
            grid.resize(static_cast<std::size_t>(width) * height);
            for (uint8_t& cell : grid) {
                r >> cell;
            }
        }
    } else if (room->mode == 6) {
        r >> petValue >> petByte;
    }
    // Everything so far went into locals, so a message that breaks off leaves the room model as it
    // was.
    if (!r.Ok()) {
        r.Drop(kStartWho);
        return;
    }
    if (room->mode == 5) {
        room->SetItemGrid(width, grid);
        // The grid's height is also the number of the chart's item-mark windows.
        room->markWindowCount = height;
    } else if (room->mode == 6) {
        room->petGameValue = petValue;
        room->petGameByte = petByte;
    }
    const CPlayerInfo* me = Local();
    const bool keyboard = me != nullptr && me->isListed != 0;
    // A listed player gets the second header when there is one. With a single header it serves
    // both kinds of player.
    room->SetNoteHeader(0, keyboard && twoHeaders ? &b : &a);
    // The layout is worked out again from the current roster, which replaces whatever the start
    // button stored and also gives it to players who never pressed that button. Here two teams of
    // equal size 2 or 3 are enough, whatever the third holds; the case of three teams of 2 must
    // come first, or it would be taken for layout 1.
    const TeamCount c = CountTeams(*room);
    const int ta = c.team[0], tb = c.team[1], tc = c.team[2];
    if (ta == 2 && tb == 2 && tc == 2) {
        room->teamLayout = 3;
    } else if ((ta == 2) + (tb == 2) + (tc == 2) >= 2) {
        room->teamLayout = 1;
    } else if ((ta == 3) + (tb == 3) + (tc == 3) >= 2) {
        room->teamLayout = 2;
    } else {
        room->teamLayout = 0;
    }
    BeginGame(*this, true);
    WriteRoster(*room);
    room->gameStartByte = 1;
}

void CStateRoom::OnStartBattleAck(CMsg& msg) {
    CRoomMgr* room = g_pRoomMgr;
    CMsgReader r(msg);
    if (!StartAccepted(r)) {
        return;
    }
    const uint32_t n = r.Get<uint32_t>();
    std::vector<NoteHeader> headers;
    if (r.Count(n, sizeof(NoteHeader))) {
        for (uint32_t i = 0; i < n && r.Ok(); ++i) {
            NoteHeader h{};
            ReadHeader(r, h);
            // More than five: the model has five slots; the rest are read past.
            if (headers.size() < CRoomMgr::kNoteHeaderCount) {
                headers.push_back(h);
            }
        }
    }
    uint32_t words[CRoomMgr::kNoteHeaderCount] = {};
    // All five words are in the message even when fewer headers were sent.
    for (uint32_t& w : words) {
        r >> w;
    }
    // order[i] is the old place of the player who moves to place i.
    uint8_t order[kPlayerPlaces] = {};
    for (uint8_t& o : order) {
        r >> o;
    }
    const uint8_t difficulty = r.Get<uint8_t>();
    // The order must name distinct player places (or none): else places would be lost or
    // shown twice.
    bool seen[kPlayerPlaces] = {};
    for (uint8_t o : order) {
        if (o == kNoPlace) {
            continue;
        }
        // The bound is tested first, since o then indexes seen. kNoPlace is skipped above and may
        // occur more than once.
        if (o >= kPlayerPlaces || seen[o]) {
            r.Fail("bad place order");
            break;
        }
        seen[o] = true;
    }
    if (!r.Ok()) {
        r.Drop(kStartWho);
        return;
    }
    BeginGame(*this, false);
    for (int i = 0; i < CRoomMgr::kNoteHeaderCount; ++i) {
        // Slots without a received header are passed null, so each of the five is set again for
        // this battle.
        room->SetNoteHeader(i, i < static_cast<int>(headers.size()) ? &headers[i] : nullptr);
    }
    std::copy(std::begin(words), std::end(words), room->songWords);
    // The move needs a snapshot, because places is overwritten while it is being read. With an
    // order starting 1, 0, place 0 takes old[1]; place 1 must then take old[0], which the live
    // array no longer holds.
    CPlayerInfo* old[kPlayerPlaces];
    int32_t oldStates[kPlayerPlaces];
    std::copy(room->places, room->places + kPlayerPlaces, old);
    std::copy(room->placeStates, room->placeStates + kPlayerPlaces, oldStates);
    bool ownMoved = false, ownerMoved = false;
    // The old places of the local player and the owner, kept because both fields change inside the
    // loop. With an order starting 1, 0, an own place of 1 becomes 0.
    const uint8_t own = room->ownPlace, owner = room->masterPlace;
    for (int i = 0; i < kPlayerPlaces; ++i) {
        const uint8_t o = order[i];
        room->places[i] = o == kNoPlace ? nullptr : old[o];
        room->placeStates[i] =
            o == kNoPlace ? CRoomMgr::kPlaceOpen : oldStates[o];
        if (o != kNoPlace && o == own && !ownMoved) {
            room->ownPlace = static_cast<uint8_t>(i);
            ownMoved = true;
        }
        if (o != kNoPlace && o == owner && !ownerMoved) {
            room->masterPlace = static_cast<uint8_t>(i);
            ownerMoved = true;
        }
    }
    room->songLevel = difficulty;
    // Must follow the reordering, so that names, teams and flags match the new places.
    WriteRoster(*room);
    // Counts sexes per team after the move; players outside teams 1 to 3 are left out.
    int male[3] = {}, other[3] = {};
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        if (rec != nullptr && rec->team >= 1 && rec->team <= 3) {
            ++(rec->sex == 1 ? male : other)[rec->team - 1];
        }
    }
    bool mixed = false, anyMale = false, anyFemale = false;
    for (int t = 0; t < 3; ++t) {
        mixed = mixed || (male[t] > 0 && other[t] > 0);
        anyMale = anyMale || male[t] > 0;
        anyFemale = anyFemale || other[t] > 0;
    }
    // Set when no team mixes the sexes and both occur: two of sex 1 in team 1 against two of sex 0
    // in team 2 give 1, while two teams of the same sex give 0.
    room->sexSplit = !mixed && anyMale && anyFemale ? 1 : 0;
}

// Unlike answer 4011, this one has two headers in every sub-mode, and teamLayout is left alone.
void CStateRoom::OnStartCoupleGameAck(CMsg& msg) {
    CRoomMgr* room = g_pRoomMgr;
    CMsgReader r(msg);
    if (!StartAccepted(r)) {
        return;
    }
    NoteHeader a{}, b{};
    ReadHeader(r, a);
    ReadHeader(r, b);
    if (!r.Ok()) {
        r.Drop(kStartWho);
        return;
    }
    const CPlayerInfo* me = Local();
    room->SetNoteHeader(0, me != nullptr && me->isListed != 0 ? &b : &a);
    BeginGame(*this, true);
    WriteRoster(*room);
}
