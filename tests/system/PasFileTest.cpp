// Dance-routine files of every version, written by the scene tool, and damaged ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "tools/scenekit/PasWriter.h"

namespace {

using scenekit::PasSource;

// Gives the fields non-zero values, so that one the reader drops or defaults can be told from one
// it read. The second group has no steps, which covers the empty list.
PasSource Routine(int version) {
    PasSource source;
    source.name = "routine";
    source.version = version;
    source.header = 77;
    scenekit::PasGroupSource group;
    group.first = 5;
    group.second = 9;
    for (int i = 0; i < 2; ++i) {
        scenekit::PasStepSource step;
        step.name = i == 0 ? "mbreak001.mot" : "mbreak002.mot";
        step.a = 10 + i;
        step.b = 20 + i;
        step.length = 1.5f;
        step.d = 3;
        step.first[1] = 2.0f;
        step.second[2] = 4.0f;
        step.e = 6;
        group.steps.push_back(step);
    }
    source.groups.push_back(group);
    source.groups.push_back(scenekit::PasGroupSource{1, 2, {}}); // a group without steps
    return source;
}

TEST(PasFile, EveryVersionReadsWhatItHoldsAndDefaultsTheRest) {
    // Each version adds to the one before: 1 brings the header value, the first vector and d, 2
    // the second vector, and 3 the field e. A field the version lacks must read as 0.
    const struct {
        int version;
        uint32_t header;
        float firstY;
        uint32_t d;
        float secondZ;
        uint8_t e;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 77, 2, 3, 0, 0}, {2, 77, 2, 3, 4, 0}, {3, 77, 2, 3, 4, 6}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = scenekit::BuildPasFile(Routine(c.version));
        CPasFile file;
        ASSERT_TRUE(file.LoadFromMemory(bytes.data(), bytes.size())) << c.version;
        EXPECT_EQ(file.GetHeaderValue(), c.header) << c.version;
        ASSERT_EQ(file.GetGroupCount(), 2u) << c.version;
        // The group's value is its second number, 9, and not the first, 5. Its length is the sum
        // over its steps, 2 * 1.5 = 3.
        EXPECT_EQ(file.GetGroupValue(0), 9u) << c.version;
        EXPECT_FLOAT_EQ(file.GetGroupLength(0), 3.0f) << c.version;
        EXPECT_FLOAT_EQ(file.GetGroupLength(1), 0.0f) << c.version;
        EXPECT_EQ(file.GetGroup(2), nullptr) << c.version;
        EXPECT_EQ(file.GetGroupValue(2), 0u) << c.version;
        // The second step is the one checked, because a wrong step size for the version would
        // shift all its fields.
        const PasStep& step = file.GetGroup(0)->steps[1];
        EXPECT_EQ(step.name, "mbreak002.mot") << c.version;
        EXPECT_EQ(step.a, 11u) << c.version;
        EXPECT_EQ(step.b, 21u) << c.version;
        EXPECT_FLOAT_EQ(step.first.y, c.firstY) << c.version;
        EXPECT_EQ(step.d, c.d) << c.version;
        EXPECT_FLOAT_EQ(step.second.z, c.secondZ) << c.version;
        EXPECT_EQ(step.e, c.e) << c.version;
    }
}

// Writes the low byte first, so 0x01020304 becomes 04 03 02 01. An offset past the end throws
// instead of writing outside the file.
void PutU32At(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST(PasFile, DamagedFilesAreRejectedAndLeaveItEmpty) {
    const std::vector<uint8_t> good = scenekit::BuildPasFile(Routine(3));
    std::vector<uint8_t> version4 = good;
    version4[7] = '4';
    std::vector<uint8_t> manySteps = good;
    // The sum is 284: 8 bytes of tag, 4 of header value, a 260-byte name block, 4 of group count
    // and the group's two numbers. No file can hold that many steps, so the reader has to check
    // the count against what is left.
    PutU32At(manySteps, 8 + 4 + 260 + 4 + 8, 0xFFFFFFFFu); // the first group's step count
    std::vector<uint8_t> manyGroups = good;
    PutU32At(manyGroups, 8 + 4 + 260, 0xFFFFFFFFu);
    const std::vector<std::vector<uint8_t>> cases = {
        version4, manySteps, manyGroups, std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + 8)};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CPasFile file;
        // A good routine is loaded first, so the zero group count below shows that a failed load
        // clears the old contents.
        ASSERT_TRUE(file.LoadFromMemory(good.data(), good.size()));
        EXPECT_FALSE(file.LoadFromMemory(cases[i].data(), cases[i].size())) << i;
        EXPECT_EQ(file.GetGroupCount(), 0u) << i;
    }
}

TEST(PasFile, NamesStayInTheirBlocksAndAnEmptyNameBindsTwoNullClips) {
    PasSource source = Routine(3);
    source.groups[0].steps[0].name = std::string(300, 'x'); // the writer cuts it at 259
    source.groups[0].steps[1].name.clear();
    std::vector<uint8_t> bytes = scenekit::BuildPasFile(source);
    // Fill the first name block to its end: no terminator inside it.
    const std::size_t nameAt = 8 + 4 + 260 + 4 + 12;
    // Byte 259 is the last of the 260-byte block, where the terminator was. The reader has to stop
    // there, and the y must not show up in the name.
    bytes[nameAt + 259] = 'y';
    CPasFile file;
    ASSERT_TRUE(file.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(file.GetGroup(0)->steps[0].name, std::string(259, 'x'));

    CMotionLibrary library; // no cache: every clip is null
    // BindMotions takes no library argument and finds the one just created. Every step gets the
    // next index even when its name is empty or its clip is null.
    ASSERT_TRUE(file.BindMotions());
    EXPECT_EQ(file.GetGroup(0)->steps[0].motionIndex, 0u);
    EXPECT_EQ(file.GetGroup(0)->steps[1].motionIndex, 1u);
    EXPECT_EQ(library.GetAddedMotion(1, true), nullptr);
    EXPECT_EQ(library.GetAddedMotion(1, false), nullptr);
    EXPECT_EQ(library.GetAddedMotion(2, true), nullptr);
}

} // namespace
