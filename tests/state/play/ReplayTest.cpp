// The replay recorder: what it accepts, when events fall due, and the file it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "data/PlayerInfo.h"
#include "state/play/Replay.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

// Takes a replay through Reset, StartRecording, SetHeader and the Add calls, and checks what it
// keeps. The fake clock is shared with the kernel, so a test moves time by changing it and then
// calls UpdateDueEvents before popping again. Block supplies the header, whose date later becomes
// the file name. The last test walks the serialized bytes by offset and compares them with the
// saved file.
struct ReplayClock {
    ReplayClock()
        : time(new test::FakeLocalTime), kernel(new test::FakeNormalTimer, time, nullptr) {}
    // Declared ahead of kernel: members are initialised in declaration order, and kernel's
    // initialiser reads this pointer.
    test::FakeLocalTime* time;
    CKernel kernel;
};

ReplayGameBlock Block() {
    ReplayGameBlock b{};
    b[0] = 176;
    // Copied as six 32-bit numbers from byte 112 on. The file name prints each with two digits, so
    // 8, 3, 29, 20, 15, 3 gives 080329201503.
    const uint32_t date[6] = {8, 3, 29, 20, 15, 3};
    std::memcpy(&b[112], date, sizeof date);
    b[20] = 2;
    return b;
}

TEST(Replay, RecordersFilterPlacesStatesAndEndTheRecording) {
    ReplayClock clock;
    CReplay r;
    r.Reset();
    r.AddEvent(10, 0, 2, 1, 2, 3, 0);  // before recording: refused
    r.AddPlaceEvent(10, 0, 5, 3, 255); // taken in any state
    r.StartRecording();
    r.SetHeader(Block());
    EXPECT_EQ(std::memcmp(r.Header() + 4, "VKTR", 5), 0);
    r.AddEvent(20, -1, 6, 0, 0, 0, 2);
    r.AddEvent(20, 6, 6, 0, 0, 0, 2); // 6-223 refused
    r.AddEvent(20, 223, 6, 0, 0, 0, 2);
    r.AddEvent(20, 240, 2, 0, 0, 0, 0);
    r.AddPlaceEvent(20, 240, 5, 1, 1); // players only
    ReplayPlayerRecord rec;
    rec.place = 6;
    r.AddPlayerRecord(rec); // dropped: no such place
    rec.place = 2;
    rec.round = 5;
    r.AddPlayerRecord(rec); // dropped: no such round
    rec.round = 0;
    rec.step = 3;
    r.AddPlayerRecord(rec);
    // Kind 7 is itself kept, then moves the replay to ENDED, so the four calls after it add
    // nothing.
    r.AddEvent(30, -1, 7, 0, 0, 0, 0);
    r.AddEvent(40, 0, 6, 0, 0, 0, 1); // after the end: refused
    r.AddEventEx(40, 0, 22, 1, 2, 3, 0, 0, 0);
    r.AddRoutineEvent(40, 0, 24, 1, 2, 3);
    r.AddPlayerRecord(rec);
    // What is left is the early place event, then places -1 (stored as 255) and 240, then the kind
    // 7 event.
    ASSERT_EQ(r.Events().size(), 4u);
    EXPECT_EQ(r.GetEventCount(), 4u);
    EXPECT_EQ(r.Events()[1].place, 255);
    EXPECT_EQ(r.Events()[2].place, 240);
    EXPECT_EQ(r.GetState(), CReplay::ENDED);
    EXPECT_EQ(r.Records(2, 0).size(), 1u);

    // Zero does not count as setting the offset: 1500 still takes after it, and from then on 2000
    // is ignored.
    r.SetStartOffset(0);
    r.SetStartOffset(1500);
    r.SetStartOffset(2000);
    EXPECT_EQ(r.GetStartOffset(), 1500);
}

TEST(Replay, EventsFallDueFromTheStartOffsetOneAtATime) {
    ReplayClock clock;
    CReplay r;
    r.Reset();
    r.StartRecording();
    r.SetHeader(Block());
    r.SetStartOffset(1000);
    r.AddEvent(500, 0, 2, 1, 0, 1, 0);  // before the offset: due at once
    r.AddEvent(600, 0, 6, 0, 0, 0, 1);  // before the offset, kind 6: never
    r.AddEvent(1500, 1, 1, 0, 0, 0, 0); // 500 ms after the clock starts
    r.AddEvent(1500, 1, 6, 0, 0, 0, 0);
    ReplayEvent e;
    EXPECT_FALSE(r.PopDueEvent(&e)); // no clock yet
    r.StartClock();
    r.UpdateDueEvents();
    ASSERT_TRUE(r.PopDueEvent(&e));
    EXPECT_EQ(e.time, 500);
    EXPECT_EQ(r.GetPlaceState(0), CReplay::MOVED);
    EXPECT_FALSE(r.PopDueEvent(&e));
    // Due time is event time less start offset, 1500 - 1000 = 500, so at 499 there is still
    // nothing to pop.
    clock.time->time += 499;
    r.UpdateDueEvents();
    EXPECT_FALSE(r.PopDueEvent(&e));
    clock.time->time += 1;
    r.UpdateDueEvents();
    ASSERT_TRUE(r.PopDueEvent(&e));
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(r.GetPlaceState(1), CReplay::LEFT);
    ASSERT_TRUE(r.PopDueEvent(&e));
    EXPECT_EQ(e.kind, 6);
    EXPECT_FALSE(r.PopDueEvent(&e));
    r.MarkPlaceEventsDone(1);
    EXPECT_EQ(r.Events()[2].state, ReplayEvent::DONE);
    // Index 1 is place 0's kind 6 event from before the offset: passed over by the pops and left
    // alone by the mark for place 1.
    EXPECT_EQ(r.Events()[1].state, ReplayEvent::PENDING);
}

TEST(Replay, FileLayoutAndName) {
    ReplayClock clock;
    test::ScopedTempDir dir;
    CReplay r;
    r.Reset();
    r.StartRecording();
    r.SetHeader(Block());
    r.SetRoundSong(0, 1);
    CPlayerInfo a;
    std::strcpy(a.name, "Mira");
    CPlayerInfo b;
    std::strcpy(b.name, "Kai");
    r.AddPlayer(a, 0);
    r.AddPlayer(b, 3);
    ReplayPlayerRecord rec;
    rec.place = 3;
    rec.step = 2;
    rec.length = 1.5f;
    r.AddPlayerRecord(rec);
    r.AddEvent(100, 3, 1, 0, 0, 0, 0);
    EXPECT_EQ(r.FileName(), "Record\\080329201503.rec");

    const std::vector<uint8_t> bytes = r.Serialize();
    ASSERT_GE(bytes.size(), 12u + 364u + 4u);
    EXPECT_EQ(std::memcmp(bytes.data(), "REPLAY000004", 12), 0);
    size_t at = 12 + 364;
    const auto u32 = [&](size_t pos) {
        uint32_t v;
        std::memcpy(&v, &bytes[pos], 4);
        return v;
    };
    EXPECT_EQ(u32(12 + 200), 0u); // place order
    // Block() leaves these bytes zero, so the 3 must come from adding the second player at place
    // 3.
    EXPECT_EQ(u32(12 + 204), 3u);
    EXPECT_EQ(u32(at), 1u);     // one round
    EXPECT_EQ(u32(at + 4), 0u); // place 0, no records
    EXPECT_EQ(u32(at + 8), 0u);
    EXPECT_EQ(u32(at + 12), 3u); // place 3, one record
    EXPECT_EQ(u32(at + 16), 1u);
    EXPECT_EQ(bytes[at + 20], 3);
    // Skips the round count and two place headers of 8 bytes each (4 + 8 + 8 = 20), then the one
    // 56-byte record: 376 + 76 = 452.
    at += 20 + 56;
    EXPECT_EQ(u32(at), 1u); // one event
    EXPECT_EQ(bytes[at + 4], 3);
    at += 4 + 44;
    EXPECT_EQ(u32(at), 0u); // the first player block
    EXPECT_EQ(std::memcmp(&bytes[at + 4], "Mira", 5), 0);

    // A second save in the same second writes over the first, whole.
    r.SaveToFile();
    r.SaveToFile();
    std::ifstream in(dir.Path() + "/record/080329201503.rec", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(file, bytes);
}

} // namespace
