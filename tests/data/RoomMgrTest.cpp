/*
 * Drives a bare CRoomMgr without the rest of the client. Messages go straight into OnNetMessage,
 * and the tests compare its return value with the fields it changed, with the room's messages
 * switched on and off. The last tests cover the data the room keeps for others: item and round
 * grids and copies of chart headers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/RoomMgr.h"
#include "note/NoteFile.h"
#include "platform/net/Netvio.h"
#include "tests/data/WireBuilders.h"

namespace {

// Writes the words as 32-bit values. The closing Clear puts reading back to the start; without it
// the handler would begin behind the last word.
CMsg Message(uint16_t id, std::vector<uint32_t> words = {}) {
    CMsg m;
    m.ID(id);
    for (uint32_t w : words) {
        m << w;
    }
    m.Clear();
    return m;
}

// A message that reads clean: the header messages need their whole header.
CMsg Whole(uint16_t id) {
    if (id == 2005) {
        return wire::CreateRoom2005({}).msg;
    }
    if (id == 3014) {
        return wire::RoomList(3014, {}, wire::Places({})).msg;
    }
    return Message(id, {0, 0, 0, 0});
}

TEST(RoomMgr, StartsOutOfRoomWithTheDefaults) {
    CRoomMgr room;
    // Constructing a room makes it the global one, so code that goes through g_pRoomMgr sees this
    // object.
    EXPECT_EQ(g_pRoomMgr, &room);
    EXPECT_EQ(room.deviceList, 1);
    EXPECT_EQ(room.roomMessagesOn, 1);
    EXPECT_EQ(room.levelFilter, 255);
    // The random-choice tag with song index 0.
    EXPECT_EQ(room.savedSongId, 1u << 24);
    EXPECT_EQ(room.placeBytesA[5], 255);
    EXPECT_EQ(room.ownPlace, 255);
    EXPECT_EQ(room.GetPlayerCount(), 0);
    // 5 is the last player place and 6 the first spectator place, so this tests the border itself.
    room.placeStates[0] = room.placeStates[5] = room.placeStates[6] = 1;
    EXPECT_EQ(room.GetPlayerCount(), 2); // spectators do not count
    room.ResetRoom();
    EXPECT_EQ(room.GetPlayerCount(), 0);
}

// Which messages reach the state, with the room's messages on and off.
TEST(RoomMgr, RoomMessagesPassOnlyWhileTheyAreOn) {
    struct Case {
        uint16_t id;
        bool passesOn;
        bool passesOff;
    };
    const Case cases[] = {
        {2005, true, false}, {3001, true, false}, {3014, true, false}, {4007, true, false},
        {7522, true, false}, {3037, true, false}, {4018, true, true},  {2001, true, true},
        {4015, true, true},  {3005, true, true},
    };
    CRoomMgr room;
    for (const Case& c : cases) {
        // Set again before each call, so a handler that changes the switch cannot influence the
        // next row.
        room.roomMessagesOn = 1;
        CMsg on = Whole(c.id);
        EXPECT_EQ(room.OnNetMessage(on), c.passesOn) << c.id;
        room.roomMessagesOn = 0;
        CMsg off = Whole(c.id);
        EXPECT_EQ(room.OnNetMessage(off), c.passesOff) << c.id;
    }
}

TEST(RoomMgr, MessagesChangeTheModelOnlyWhileOnExcept3037) {
    CRoomMgr room;
    room.roomMessagesOn = 0;
    CMsg values = Message(3037, {7, 8, 9});
    room.OnNetMessage(values);
    // The values are stored although the same message is reported as not passed on while the
    // switch is off.
    EXPECT_EQ(room.roomValues3037[2], 9u);
    CMsg push;
    push.ID(7522) << uint8_t{5};
    push.Clear();
    room.OnNetMessage(push);
    EXPECT_EQ(room.pushByte, 0);
    CMsg started = Message(4018);
    room.OnNetMessage(started);
    EXPECT_EQ(room.gameStarted, 1);

    room.roomMessagesOn = 1;
    // Clear keeps the body, so the message ignored before can be routed again.
    push.Clear();
    room.OnNetMessage(push);
    EXPECT_EQ(room.pushByte, 5);

    struct Option {
        uint32_t value;
        uint8_t bit;
        uint32_t word;
    };
    // The rows build on each other: each changes one field and expects the other as the previous
    // row left it. After 7 and 5 the pair is 1 and 2, then 4 clears the bit and 6 the word.
    for (const Option& o : {Option{7, 1, 0}, Option{5, 1, 2}, Option{4, 0, 2}, Option{6, 0, 0}}) {
        CMsg m = Message(3026, {o.value});
        room.OnNetMessage(m);
        EXPECT_EQ(room.optionBit, o.bit) << o.value;
        EXPECT_EQ(room.optionWord, o.word) << o.value;
    }

    // A random song choice loses its top byte; another top byte stays.
    for (uint32_t id : {(1u << 24) | 42u, (2u << 24) | 42u}) {
        CMsg song;
        song.ID(4001) << id << uint8_t{2} << uint8_t{0} << uint8_t{3};
        song.Clear();
        room.OnNetMessage(song);
        // With top byte 1 the id becomes 42; with top byte 2 it stays 33554474.
        EXPECT_EQ(room.songId, id >> 24 == 1 ? 42u : id);
        EXPECT_EQ(room.songLevel, 2);
        EXPECT_EQ(room.savedFilter, 3); // mode 0 saves the choice
    }

    CMsg mode;
    mode.ID(4007) << uint8_t{4} << uint8_t{3} << uint8_t{0} << uint8_t{0};
    mode.Clear();
    room.OnNetMessage(mode);
    EXPECT_EQ(room.mode, 0);
    EXPECT_EQ(room.subMode, 3);
    EXPECT_EQ(room.showTime, 1);
}

TEST(RoomMgr, GridCellsOutsideTheGridReadAsEmpty) {
    CRoomMgr room;
    // Three columns and six cells make two rows, and cell (1, 2) is index 1 * 3 + 2 = 5, value 6.
    // Column 3 of row 0 would land on index 3, so the column needs its own bound.
    room.SetItemGrid(3, {1, 2, 3, 4, 5, 6});
    struct Case {
        uint32_t row;
        uint32_t column;
        uint8_t want;
    };
    for (const Case& c :
         {Case{0, 0, 1}, Case{1, 2, 6}, Case{0, 3, 0}, Case{2, 0, 0}, Case{255, 0, 0}}) {
        EXPECT_EQ(room.GetItemGridCell(c.row, c.column), c.want) << c.row << "," << c.column;
    }
    room.SetRoundGrid(2, 2, {0x41, 0x82});
    // Only round 2 was filled; the rounds on both sides read as 0.
    EXPECT_EQ(room.GetRoundGridCell(2, 0, 1), 0x82);
    EXPECT_EQ(room.GetRoundGridCell(1, 0, 0), 0);
    EXPECT_EQ(room.GetRoundGridCell(3, 0, 0), 0);
}

TEST(RoomMgr, KeepsOwnedCopiesOfChartHeaders) {
    CRoomMgr room;
    NoteHeader header;
    header.Set(NoteHeader::kSizeOffset, 1234);
    room.SetNoteHeader(0, &header);
    room.SetNoteHeader(5, &header); // no such slot
    // Changed after the call: the slot must still say 1234, which shows that it holds a copy and
    // not the pointer.
    header.Set(NoteHeader::kSizeOffset, 1);
    ASSERT_NE(room.noteHeaders[0], nullptr);
    EXPECT_EQ(room.noteHeaders[0]->GetSize(), 1234u);
    // A null header empties the slot.
    room.SetNoteHeader(0, nullptr);
    EXPECT_EQ(room.noteHeaders[0], nullptr);
    room.SetNoteHeader(4, &header);
}

} // namespace
