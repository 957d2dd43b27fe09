// The sample chart played headless through the note controller from the sample archive,
// every frame drawn on the recording device: every skin and effect list the controller
// can name loads, and no drawn quad lacks its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "system/File.h"
#include "tests/note/NoteBoardTest.h"

namespace {

using notetest::BoardStage;

// ZOR_BINARY_DIR must be set in the environment before these tests run: getenv returns null for an
// unset variable, and a std::string cannot be built from null.
std::string SampleDir() {
    return std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample";
}

// The boards and controllers are locals of a test body, so they are destroyed before TearDown
// closes the archive they loaded from.
class SampleBoard : public testing::Test {
protected:
    void SetUp() override { CArcFile::StartArc((SampleDir() + "/Datas").c_str()); }
    void TearDown() override {
        CArcFile::EndArc();
        ClearCurrentArc();
    }
};

// An empty list counts as a failure, so a list that was never filled cannot pass merely because it
// holds no zero handle.
bool AllLoaded(const std::vector<uint32_t>& handles) {
    if (handles.empty()) {
        return false;
    }
    for (uint32_t h : handles) {
        if (h == 0) {
            return false;
        }
    }
    return true;
}

TEST_F(SampleBoard, EverySkinAndEffectListOfTheControllerLoads) {
    BoardStage b(false);
    std::set<std::string> seen;
    // Kept alive, so later engines share the pictures already loaded.
    std::vector<std::unique_ptr<CNoteController>> controllers;
    for (uint8_t subMode = 0; subMode <= 4; ++subMode) {
        for (int32_t skin = 1; skin <= 10; ++skin) {
            for (uint8_t showTime = 0; showTime <= 1; ++showTime) {
                // Each pair of files once, with what the room adds to them.
                const std::string key = std::string(CNoteController::SkinFile(skin, subMode)) +
                                        CNoteController::EffectListFile(skin, subMode) +
                                        char('0' + showTime) + char('0' + subMode);
                // Skins that name the same two files share a key and load once per sub-mode and
                // ShowTime value, which leaves at most 5 * 10 * 2 = 100 controllers alive.
                if (!seen.insert(key).second) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "sub-mode " << int(subMode) << " skin " << skin
                                                << " ShowTime " << int(showTime));
                // The room is set before the controller is built, so that Create loads for this
                // combination.
                b.stage.room.subMode = subMode;
                b.stage.room.noteSkin = skin;
                b.stage.room.showTime = showTime;
                controllers.push_back(std::make_unique<CNoteController>());
                controllers.back()->Create();
                CNewNote& note = *controllers.back()->GetNote();
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(AllLoaded(note.m_normalPictures[k])) << k;
                    if (showTime) {
                        EXPECT_TRUE(AllLoaded(note.m_showTimePictures[k])) << k;
                        EXPECT_TRUE(AllLoaded(note.m_showTimeEndPictures[k])) << k;
                    }
                }
                for (int list = 0; list < CNoteEffect::kListCount; ++list) {
                    const bool drum = subMode == 4;
                    // Lists past the file-backed ones are expected only in the modes named here.
                    // Sub-mode 4 without ShowTime, for example, must have the saved-hit and
                    // drum-hit lists but not the ShowTime one.
                    const bool used = list < CNoteEffect::kFileListCount ||
                                      (list == CNoteEffect::kListSavedHit && (drum || showTime)) ||
                                      (list == CNoteEffect::kListShowTimeHit && showTime) ||
                                      (list == CNoteEffect::kListDrumHit && drum);
                    if (used) {
                        EXPECT_TRUE(AllLoaded(note.Effects()->List(list))) << list;
                    }
                }
            }
        }
    }
}

TEST_F(SampleBoard, TheSampleChartPlaysWithEveryQuadTextured) {
    BoardStage b(false);
    b.stage.room.noteSkin = 1;
    std::ifstream hdr(SampleDir() + "/headers/vktm0001K.gn.hdr", std::ios::binary);
    // A missing or short header file sets the stream's fail state, which the next assertion
    // catches before the chart starts.
    hdr.read(reinterpret_cast<char*>(b.stage.header.bytes), NoteHeader::kSize);
    ASSERT_TRUE(hdr);
    CNewNote& note = b.stage.Begin(SampleDir() + "/music/vktm0001K.gn");
    ASSERT_EQ(note.GetState(), CNewNote::STATE_PLAYING);

    // Each note pressed a tick early and released two ticks later.
    struct Action {
        int32_t at;
        int lane;
        bool down;
    };
    std::vector<Action> script;
    for (uint32_t m = 0; m < note.Chart().MeasureCount(); ++m) {
        for (uint32_t track = 2; track <= 5; ++track) {
            const NoteRecord* r = note.Chart().Record(m, track);
            // A measure without this track gives a null record, and the loop condition then skips
            // it.
            for (std::size_t s = 0; r && s < r->words.size(); ++s) {
                if (r->words[s] != 0) {
                    // A measure spans 192 ticks. In a record of four words a step is 48 ticks, so
                    // word 2 of measure 1 falls on 192 + 2 * 48 = 288, pressed at 287 and released
                    // at 289.
                    const int32_t tick = static_cast<int32_t>(m * 192 + s * r->TicksPerStep());
                    script.push_back({tick - 1, static_cast<int>(track - 2), true});
                    script.push_back({tick + 1, static_cast<int>(track - 2), false});
                }
            }
        }
    }
    // Actions were gathered track by track, but playback only looks at the next one, so they must
    // be in tick order.
    std::sort(script.begin(), script.end(),
              [](const Action& a, const Action& c) { return a.at < c.at; });
    ASSERT_FALSE(script.empty());
    std::size_t next = 0;
    int frames = 0, drawnFrames = 0, untextured = 0;
    const uint64_t frame = notetest::kCountsPerSecond / 60;
    // The cap of 3000 frames, 50 seconds at 60 a second, ends a chart that never finishes; the
    // state check after the loop then fails.
    for (; frames < 3000 && note.GetState() == CNewNote::STATE_PLAYING; ++frames) {
        const int32_t position = static_cast<int32_t>(note.GetPosition());
        // A frame can advance several ticks, so everything already due is sent before the frame
        // runs.
        for (; next < script.size() && script[next].at <= position; ++next) {
            script[next].down ? b.stage.Press(script[next].lane)
                              : b.stage.Release(script[next].lane);
        }
        b.NewFrame();
        b.stage.Frame(frame);
        const std::vector<notetest::DrawnQuad> quads = b.Quads();
        drawnFrames += quads.empty() ? 0 : 1;
        for (const notetest::DrawnQuad& q : quads) {
            untextured += q.texture == nullptr ? 1 : 0;
        }
    }
    EXPECT_NE(note.GetState(), CNewNote::STATE_PLAYING) << "the chart plays to its end";
    // Guards the texture count below, which would also be zero if nothing had been drawn.
    EXPECT_GT(drawnFrames, frames / 2);
    EXPECT_EQ(untextured, 0);
    // The chart must not end before the last scripted release was sent.
    EXPECT_EQ(next, script.size());
    // Shows that the presses reached the judging, not just that the chart scrolled past.
    EXPECT_FALSE(b.stage.judges.grades.empty());
}

} // namespace
