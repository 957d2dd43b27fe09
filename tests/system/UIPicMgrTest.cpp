// UI pictures: index files per folder of the UI archive, frames by lower-case full name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

// Reads the keys for the writers that the tests pack with. The helper returns a value, so it can
// only use EXPECT: when the read fails the test is marked failed but goes on with the keys as they
// are.
ArcKeys ClientArcKeys() {
    ArcKeys keys;
    std::string error;
    EXPECT_TRUE(ReadArcKeys(keys, error)) << error;
    return keys;
}

// Each test gets a fresh picture manager on an initialized render system. The opened archive is
// static state of CArcFile, so TearDown ends it before the next test starts its own. The members
// are destroyed only after TearDown, so the manager's destructor runs when the render system has
// already been shut down.
class UIPictures : public ::testing::Test {
protected:
    void SetUp() override { render.Initialize(); }
    void TearDown() override {
        CArcFile::EndArc();
        render.Shutdown();
    }
    // Packs the writer's files as Datas and opens it.
    void Open(CArcWriter& writer) {
        std::string error;
        // ASSERT leaves only this helper, not the calling test. After a failed write the test body
        // runs on with no archive opened.
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
    }

    // Declared first and so destroyed last, after the picture manager and the render system.
    test::ScopedTempDir dir;
    CRenderSysD3D render;
    CUIPicMgr pictures;
};

// One folder "Test\" with a 2-frame "Anim.an" drawn by the tool.
makeui::FolderSource TestFolder() {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    // The four fields after "button" are the name, width, height and frame count: the look-up test
    // below expects 32 x 16 and 2 frames for Anim.an.
    EXPECT_TRUE(makeui::ParseUISource("folder Test\nbutton Anim.an 32 16 2\n"
                                      "panel Still.an 8 8 1\n",
                                      folders, error))
        << error;
    // at() throws when parsing gave no folder, so the test ends there and does not read an empty
    // vector.
    return folders.at(0);
}

TEST_F(UIPictures, TheSampleArchiveLoadsTheCommonFoldersAndEveryExpression) {
    // Uses the sample archive from the build folder, not one packed by the test, so the sample has
    // to be built first.
    CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
    ASSERT_NO_THROW(pictures.PreloadCommon());
    // The chat table's animations are numbered 1 to 48.
    for (int n = 1; n <= 48; ++n) {
        for (bool large : {false, true}) {
            // Gives 96 names, from "Expressions\S_Expression1.an" to
            // "Expressions\L_Expression48.an".
            const std::string name = std::string("Expressions\\") + (large ? "L" : "S") +
                                     "_Expression" + std::to_string(n) + ".an";
            std::vector<uint32_t> frames;
            // EXPECT with the name attached lets one run report every missing expression and not
            // only the first.
            EXPECT_NE(pictures.GetPicture(name.c_str(), &frames), 0u) << name;
            EXPECT_GE(frames.size(), 2u) << name;
            uint32_t w = 0, h = 0;
            pictures.GetPictureSize(name.c_str(), &w, &h);
            EXPECT_EQ(w, large ? 48u : 24u) << name;
            EXPECT_EQ(h, w) << name;
        }
    }
}

TEST_F(UIPictures, AMissingCommonFolderStopsStartUp) {
    CArcWriter writer(ClientArcKeys());
    test::AddUIFolders(writer, test::SampleUIFolders(false)); // no expressions
    Open(writer);
    try {
        pictures.PreloadCommon();
        // Reached only when PreloadCommon returns normally. Without it a load that ignored the
        // missing folder would pass unnoticed.
        FAIL() << "no error";
    } catch (const CZorException& e) {
        EXPECT_STREQ(e.what(), "Fail to Load CUIPics expressions\\!");
    }
    // The exception must not leave the UI archive selected as the current one, or later file
    // look-ups would go to it.
    EXPECT_EQ(GetCurrentArc(), "");
    // A folder the archive does not hold throws on unload too. A folder that is there but not
    // loaded is accepted, as the end of the next test shows.
    EXPECT_THROW(pictures.UnloadPics("Missing\\"), CZorException);
}

TEST_F(UIPictures, LookUpsIgnoreLetterCaseAndLoadsShareTextures) {
    CArcWriter writer(ClientArcKeys());
    test::AddUIFolders(writer, {TestFolder()});
    Open(writer);
    pictures.LoadPics("Test\\");
    std::vector<uint32_t> frames;
    const uint32_t first = pictures.GetPicture("TEST\\anim.AN", &frames);
    ASSERT_NE(first, 0u);
    ASSERT_EQ(frames.size(), 2u);
    // The returned number is the texture of the first frame, the same one that heads the list.
    EXPECT_EQ(frames[0], first);
    EXPECT_EQ(pictures.GetPicture("test\\anim.an"), first);
    uint32_t w = 0, h = 0;
    pictures.GetPictureSize("Test\\Anim.an", &w, &h);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 16u);

    // A second load extends the entry and takes a second reference; one unload drops both.
    pictures.LoadPics("Test\\");
    pictures.GetPicture("Test\\Anim.an", &frames);
    // The second load appends the same 2 frames again, 2 + 2 = 4, and the textures are shared: the
    // first frame's texture is now held twice and not created anew.
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(g_pTextureMgr->GetRefCount(first), 2);
    pictures.UnloadPics("Test\\");
    EXPECT_EQ(pictures.GetPicture("Test\\Anim.an", &frames), 0u);
    // The vector held 4 entries before this call, so a failed look-up has to clear it.
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(g_pTextureMgr->IsValid(first));
    pictures.GetPictureSize("Test\\Anim.an", &w, &h);
    // w and h still held 32 and 16 from the earlier call, so a zero sum proves that a failed size
    // query overwrites both.
    EXPECT_EQ(w + h, 0u);
    // Unloading again (never loaded now) changes nothing.
    EXPECT_NO_THROW(pictures.UnloadPics("Test\\"));
}

TEST_F(UIPictures, EmptyIndexFilesAndEmptyAnimationsAreValid) {
    CArcWriter writer(ClientArcKeys());
    std::string pid, ani, ann;
    // A record with offset 0 and count 0: the animation exists but has no frames. The Blank folder
    // goes further, its three files having no bytes at all.
    makeui::AppendAnimRecord(ani, "empty\\none.an", 0, 0);
    writer.AddData("UI\\Empty\\pid.dat", pid);
    writer.AddData("UI\\Empty\\ani.dat", ani);
    writer.AddData("UI\\Empty\\ann.dat", ann);
    writer.AddData("UI\\Blank\\pid.dat", "");
    writer.AddData("UI\\Blank\\ani.dat", "");
    writer.AddData("UI\\Blank\\ann.dat", "");
    Open(writer);
    EXPECT_NO_THROW(pictures.LoadPics("Blank\\"));
    pictures.LoadPics("Empty\\");
    // Seeded with a value so that the check below can tell a cleared vector from an untouched one.
    std::vector<uint32_t> frames{7};
    EXPECT_EQ(pictures.GetPicture("Empty\\None.an", &frames), 0u);
    EXPECT_TRUE(frames.empty());
}

// Damaged index files give frames or nothing, never a read outside them.
TEST(UIPicIndex, DamagedFilesAreBounded) {
    std::string twoPictures;
    makeui::AppendPictureRecord(twoPictures, "a.png");
    makeui::AppendPictureRecord(twoPictures, "b.png");
    // Picture records are 260 bytes, so 530 bytes hold two and 10 spare. A third would need bytes
    // 520 to 779.
    twoPictures += std::string(10, 'x'); // 530 bytes: a remainder that is ignored
    // Fills a whole 260-byte record, leaving no room for a terminator.
    std::string unterminated = std::string(260, 'n');
    std::string ann;
    // Three 4-byte indices, 12 bytes in all. Index 2 names a picture that the two-record pid.dat
    // does not have.
    for (uint32_t i : {0u, 2u, 1u}) {
        makeui::AppendIndex(ann, i);
    }
    auto ani = [](const std::string& name, uint32_t offset, uint32_t count) {
        std::string out;
        makeui::AppendAnimRecord(out, name, offset, count);
        return out;
    };
    struct Case {
        const char* what;
        std::string pid, ani, ann;
        std::vector<std::string> frames; // of the first animation
        std::size_t anims;
    };
    // Offsets count bytes and counts count indices: offset 8 starts at the third index, 1, which
    // is "b.png". In 32 bits 8 + 4 x 0xFFFFFFFF would wrap to 4 and 0xFFFFFFF0 + 4 x 4 to 0, so a
    // bounds check on such sums would let both through. Offset 1 reads the little-endian values
    // 0x02000000 and 0x01000000, both far past the last picture. An animation record is 260 + 4 +
    // 4 = 268 bytes, so 267 bytes hold none.
    const Case cases[] = {
        {"index 2 of a 530-byte pid.dat is skipped",
         twoPictures,
         ani("x.an", 0, 3),
         ann,
         {"a.png", "b.png"},
         1},
        {"frames past the end of ann.dat are not read",
         twoPictures,
         ani("x.an", 8, 0xFFFFFFFF),
         ann,
         {"b.png"},
         1},
        {"an offset beyond ann.dat reads nothing",
         twoPictures,
         ani("x.an", 0xFFFFFFF0, 4),
         ann,
         {},
         1},
        {"an unaligned offset reads the bytes there",
         twoPictures,
         ani("x.an", 1, 2),
         ann + std::string(1, '\0'),
         {},
         1},
        {"a name without terminator stays in its record",
         unterminated,
         ani("x.an", 0, 1),
         ann,
         {unterminated},
         1},
        {"a short ani.dat holds no record",
         twoPictures,
         ani("x.an", 0, 1).substr(0, 267),
         ann,
         {},
         0},
        {"a truncated index is not read",
         twoPictures,
         ani("x.an", 0, 2),
         ann.substr(0, 6),
         {"a.png"},
         1},
    };
    for (const Case& c : cases) {
        const std::vector<UIPicAnim> anims =
            ParseUIPicIndex(reinterpret_cast<const uint8_t*>(c.pid.data()), c.pid.size(),
                            reinterpret_cast<const uint8_t*>(c.ani.data()), c.ani.size(),
                            reinterpret_cast<const uint8_t*>(c.ann.data()), c.ann.size());
        ASSERT_EQ(anims.size(), c.anims) << c.what;
        // The short ani.dat case expects no animation, so there is no first element to look at.
        if (!anims.empty()) {
            EXPECT_EQ(anims[0].name, "x.an") << c.what;
            EXPECT_EQ(anims[0].frames, c.frames) << c.what;
        }
    }
    // An animation name without terminator is bounded as well.
    std::string longName(268, 'q');
    // Null pointers with size 0 stand for empty files and must be accepted. The last 8 of the 268
    // bytes are taken as offset and count, 0x71717171 each, which must read nothing from the empty
    // ann.dat.
    const std::vector<UIPicAnim> anims = ParseUIPicIndex(
        nullptr, 0, reinterpret_cast<const uint8_t*>(longName.data()), longName.size(), nullptr, 0);
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0].name, std::string(260, 'q'));
}

} // namespace
