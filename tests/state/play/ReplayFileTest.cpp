// The replay file: the whole song's replay written and read back, the versions the reader
// takes, the damaged files it refuses, and a failed write that keeps the earlier file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/PlayerInfo.h"
#include "platform/fs/Path.h"
#include "state/play/Replay.h"
#include "state/play/ReplayReader.h"
#include "state/play/StateGameplay.h"
#include "tests/support/PlayHarness.h"
#include "tools/replaykit/ReplayKit.h"

namespace {

using test::PlayHarness;

// These tests take replay files to bytes and back and compare what the reader returns with what
// went in. The first records a song in the play harness and saves it through the recorder. The
// others have replaykit build the bytes from a short text, so that old versions, pet rooms and
// damage can be made at will. The reader returns true on failure, so a good read is asserted as
// false.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplayFile, TheWholeSongsReplayComesBackEqual) {
    PlayHarness h(3);
    h.skipped = {3, 10, 20};
    // The play state does not exist during the first frames, so the pointer is tested before the
    // phase.
    ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 6; }));
    CReplay* replay = h.Play()->replay;
    ASSERT_NE(replay, nullptr);
    replay->SaveToFile();
    const std::string name = replay->FileName();
    ReplayFileData file;
    ASSERT_FALSE(ReadReplayFile(name.c_str(), &file));
    EXPECT_EQ(file.versionNumber, 4);
    EXPECT_STREQ(file.version, "REPLAY000004");
    EXPECT_EQ(std::memcmp(file.header.data(), replay->Header(), kReplayHeaderSize), 0);
    EXPECT_EQ(file.roundCount, 1u);
    for (int place = 0; place < 3; ++place) {
        // Only round 0 is compared; the round count of 1 checked above makes that the whole song.
        const auto& want = replay->Records(place, 0);
        const auto& got = file.records[place];
        // Sizes are asserted, not just expected, because the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(got.size(), want.size()) << place;
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].step, want[i].step);
            EXPECT_EQ(got[i].position, want[i].position);
            EXPECT_EQ(got[i].length, want[i].length);
            EXPECT_EQ(got[i].score, want[i].score);
            EXPECT_EQ(got[i].life, want[i].life);
        }
        ASSERT_NE(file.players[place], nullptr);
        EXPECT_STREQ(file.players[place]->name, replay->Player(place)->name);
        EXPECT_EQ(file.players[place]->sex, replay->Player(place)->sex);
    }
    ASSERT_EQ(file.events.size(), replay->Events().size());
    for (std::size_t i = 0; i < file.events.size(); ++i) {
        EXPECT_EQ(file.events[i].kind, replay->Events()[i].kind);
        EXPECT_EQ(file.events[i].time, replay->Events()[i].time);
        EXPECT_EQ(file.events[i].d, replay->Events()[i].d);
    }
    // The file holds exactly the recorder's bytes.
    EXPECT_EQ(FileBytes(plat::ResolvePath(name.c_str())), replay->Serialize());

    // A write that cannot finish leaves the earlier file whole.
    const std::vector<uint8_t> before = FileBytes(plat::ResolvePath(name.c_str()));
    // The name must match the temporary file the writer opens: the resolved path plus ".new". With
    // another suffix the directory would block nothing and the save would go through.
    const std::string temp = plat::ResolvePath(name.c_str()) + ".new";
    std::filesystem::create_directory(temp); // the writer cannot open it
    // The extra event makes the recorder differ from the file on disk, so a save that did succeed
    // would show in the comparison below.
    replay->AddWalkEvent(1, 0, 8, 0, 1, 2, 3); // recorded in any state
    replay->SaveToFile();
    EXPECT_EQ(FileBytes(plat::ResolvePath(name.c_str())), before);
    std::filesystem::remove(temp);
}

// Builds the same two-player replay for a given version and March day. Ben sits at place 2 but is
// the second entry of the player list, so players[1] here is read back as players[2].
replaykit::ReplaySource Source(int version, uint32_t day) {
    replaykit::ReplaySource s;
    std::string error;
    const std::string text = "version " + std::to_string(version) +
                             "\nmode 0\ndate 8 3 " + std::to_string(day) +
                             " 20 15 3\nstart 1500\nplayer 0 Ann 0 1000004\nplayer 2 Ben 1\n"
                             "record 0 0 1 0 3.0 0 1000\nrecord 2 0 2 768 2.5 900 990\n"
                             "event 22 0 4000 8000 1 2 7\n";
    // An ASSERT cannot be used here, since it returns without a value and this function returns
    // one.
    EXPECT_TRUE(replaykit::ParseSource(text, s, error)) << error;
    s.players[0].bodySize = 3;
    s.players[1].bodySize = 2;
    return s;
}

// Version 3 appears on two days because the reader is also given the date from the file's name.
// Version 0 stands for a file without the magic.
TEST(ReplayFile, EveryVersionReads) {
    const struct {
        int version;
        uint32_t day; // March 2008
        bool pet;     // the shown pet travels
        bool wideBody;
    } cases[] = {
        {4, 20, true, false}, {3, 20, true, false}, {3, 19, true, true},
        {2, 20, false, true}, {1, 20, false, true}, {0, 20, false, true},
    };
    for (const auto& c : cases) {
        const replaykit::ReplaySource source = Source(c.version, c.day);
        const std::vector<uint8_t> bytes = replaykit::BuildReplay(source);
        const std::string name = replaykit::FileName(source);
        // The first 7 characters are the folder and its backslash; the next 6 are year, month and
        // day, so 2008-03-19 gives 080319.
        ASSERT_EQ(name.substr(7, 6), c.day == 19 ? "080319" : "080320");
        ReplayFileData file;
        ASSERT_FALSE(ReadReplayBytes(bytes.data(), bytes.size(), ReplayNameDate(name), &file))
            << c.version << " " << c.day;
        EXPECT_EQ(file.versionNumber, c.version);
        ASSERT_NE(file.players[0], nullptr);
        ASSERT_NE(file.players[2], nullptr);
        EXPECT_STREQ(file.players[2]->name, "Ben");
        EXPECT_EQ(file.players[2]->sex, 1);
        EXPECT_EQ(file.players[0]->bodySize, 3) << c.version;
        EXPECT_EQ(file.players[2]->bodySize, 2) << c.version;
        EXPECT_EQ(file.players[0]->shownPet != nullptr, c.pet) << c.version;
        // The expectation above does not stop the test, so the pointer is checked again before
        // use.
        if (c.pet && file.players[0]->shownPet != nullptr) {
            EXPECT_EQ(file.players[0]->shownPet->petKind, 1000004);
        }
        EXPECT_EQ(file.players[0]->equippedItems[6], kEmptyItem);
        ASSERT_EQ(file.records[2].size(), 1u);
        EXPECT_EQ(file.records[2][0].life, 990);
        ASSERT_EQ(file.events.size(), 1u);
        EXPECT_EQ(file.events[0].d, 8000);
        // The source event ends in 7, but files of versions 0 and 1 read back 255 in this field.
        EXPECT_EQ(file.events[0].g, c.version <= 1 ? 255 : 7) << c.version;
        int32_t start = 0;
        // The start offset is a 4-byte integer at byte 304 of the raw header, copied out to avoid
        // a misaligned read. Versions 0 and 1 give 0 despite the 1500 in the source.
        std::memcpy(&start, &file.header[304], 4);
        EXPECT_EQ(start, c.version <= 1 ? 0 : 1500) << c.version;
        EXPECT_EQ(file.version[0] == 'R', c.version != 0);
    }
    // The file's name carries the date.
    EXPECT_EQ(ReplayNameDate("record\\080319201503.rec"), 80319u);
    // A name without a date gives 0.
    EXPECT_EQ(ReplayNameDate("record\\x.rec"), 0u);
}

// A pet room's player blocks carry the pet-dance byte: with mode 6 in the header, and in
// the files written before a ShowTime pet room recorded 6 (mode 4, as every ShowTime room),
// which read back as the pet room they were. A ShowTime room without pets stays mode 4.
TEST(ReplayFile, PetRoomsReadBackWithTheirPetDance) {
    const struct {
        // Pasted after "mode " in the source text, so "4 pets" reaches the parser as one setting.
        const char* mode;
        int players;
        uint8_t modeRead;
    } cases[] = {
        {"6", 1, 6}, {"6", 2, 6}, {"4 pets", 1, 6}, {"4 pets", 2, 6}, {"4", 1, 4}, {"4", 2, 4},
    };
    for (const auto& c : cases) {
        // Ann has a pet in every case, even plain mode 4, so a shown pet alone must not turn a
        // room into a pet room.
        std::string text = std::string("mode ") + c.mode + "\npetdance 2\nplayer 0 Ann 0 1000004\n";
        // A second player also tests the length of the first block: a pet-dance byte wrongly taken
        // or missed would shift Ben's name and pet.
        if (c.players == 2) {
            text += "player 3 Ben 1 1000002\n";
        }
        replaykit::ReplaySource source;
        std::string error;
        ASSERT_TRUE(replaykit::ParseSource(text, source, error)) << error;
        const std::vector<uint8_t> bytes = replaykit::BuildReplay(source);
        ReplayFileData file;
        ASSERT_FALSE(ReadReplayBytes(bytes.data(), bytes.size(), 0, &file))
            << c.mode << " " << c.players;
        // The reader changes the header itself: "4 pets" is written as mode 4 and must come back
        // as 6.
        EXPECT_EQ(file.header[42], c.modeRead) << c.mode << " " << c.players;
        // The source always asks for pet dance 2, but a room read as mode 4 reports 0.
        EXPECT_EQ(file.petDance, c.modeRead == 6 ? 2 : 0) << c.mode << " " << c.players;
        ASSERT_NE(file.players[0], nullptr);
        ASSERT_NE(file.players[0]->shownPet, nullptr);
        EXPECT_EQ(file.players[0]->shownPet->petKind, 1000004);
        if (c.players == 2) {
            ASSERT_NE(file.players[3], nullptr) << c.mode;
            EXPECT_STREQ(file.players[3]->name, "Ben");
            ASSERT_NE(file.players[3]->shownPet, nullptr);
            EXPECT_EQ(file.players[3]->shownPet->petKind, 1000002);
        }
    }
}

TEST(ReplayFile, DamagedFilesAreRefusedAndNothingKept) {
    using replaykit::Damage;
    const replaykit::ReplaySource source = Source(4, 20);
    const std::vector<uint8_t> whole = replaykit::BuildReplay(source);
    for (Damage d : {Damage::Short, Damage::HugeRounds, Damage::BadPlace, Damage::HugeCount,
                     Damage::HugeEvents}) {
        const std::vector<uint8_t> bytes = replaykit::BuildReplay(source, d);
        ReplayFileData file;
        // A marker value: if the reader stored anything in the round count before refusing the
        // file, 77 would be gone.
        file.roundCount = 77;
        EXPECT_TRUE(ReadReplayBytes(bytes.data(), bytes.size(), 80320, &file))
            << static_cast<int>(d);
        EXPECT_EQ(file.roundCount, 77u) << "nothing kept";
    }
    // The cuts leave nothing, one byte less than the 12-character magic, a part of the header, and
    // all but the last byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{11}, std::size_t{200}, whole.size() - 1}) {
        ReplayFileData file;
        // The buffer behind the pointer is still whole, so the reader must go by the length it is
        // given.
        EXPECT_TRUE(ReadReplayBytes(whole.data(), cut, 80320, &file)) << cut;
    }
    ReplayFileData file;
    EXPECT_TRUE(ReadReplayFile("record\\nosuchfile.rec", &file));
}

} // namespace
