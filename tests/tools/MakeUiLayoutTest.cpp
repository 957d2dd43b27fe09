/*
 * Checks the makeui tool's functions: layouts are turned into GBK and packed, and text sources are
 * parsed into animations or bare pictures whose frames are then drawn and compared pixel by pixel.
 * Pixels are 0xAARRGGBB, row after row, so (x, y) stands at y * width + x. Many tests parse a line
 * with an option next to a plain one, so that a difference in the drawings comes from that option.
 * The entries are reached by index, so the order of the source lines matters. Several tests end
 * with sources the parser must refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "tools/makeui/BarePictures.h"
#include "tools/makeui/UIPack.h"

namespace {

// The first case converts; the second holds a character GBK lacks; the third leaves its Label
// open, so it is not well-formed XML.
TEST(MakeUiLayouts, SourcesBecomeGbkOrFailTheTool) {
    const struct {
        const char* utf8;
        bool ok;
    } cases[] = {
        {"<Screen><Label x='1' y='1' labeltext='与服务器连接中断!'/></Screen>", true},
        {"<Screen><Label x='1' y='1' labeltext='😀'/></Screen>", false}, // no GBK form
        {"<Screen><Label x='1' y='1'></Screen>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string gbk, error;
        EXPECT_EQ(makeui::LayoutToGbk(c.utf8, gbk, error), c.ok) << error;
        if (c.ok) {
            // The expected text goes through plat::Gbk as well, because the literal here is UTF-8
            // and its bytes would not be found in the converted layout.
            EXPECT_NE(gbk.find(plat::Gbk("与服务器连接中断!")), std::string::npos);
        }
    }
}

TEST(MakeUiLayouts, TheSampleLayoutsPackUnderTheirFolders) {
    std::vector<makeui::PackedFile> files;
    std::string error;
    ASSERT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", files, error))
        << error;
    std::vector<std::string> paths;
    for (const auto& f : files) {
        paths.push_back(f.path);
    }
    // Packed paths are relative to the layouts folder, keep their letter case and use a backslash.
    // Just these three are looked up, so the sample may gain layouts without breaking the test.
    for (const char* expected :
         {"logindlg\\NoticeDlg.xml", "logindlg\\QiutDlg.xml", "Tips\\DefaultTip.xml"}) {
        EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;
    }
    // A folder that is not there has to be an error, not a pack with no files.
    EXPECT_FALSE(makeui::PackLayouts("/nonexistent/layouts", files, error));
}

} // namespace

TEST(MakeUiDigits, FromShiftsTheDigitOfEachFrame) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    // The plain line has five frames so that it reaches digit 4, which the two frames of the
    // shifted line draw as frame 1.
    ASSERT_TRUE(makeui::ParseUISource("folder F\ndigits A.an 8 12 2 0xFF000000 from=3\n"
                                      "digits B.an 8 12 5 0xFF000000\n",
                                      folders, error))
        << error;
    // These references point into folders, so they must not be used once the loop below clears it.
    const makeui::AnimSource& from3 = folders[0].anims[0];
    const makeui::AnimSource& plain = folders[0].anims[1];
    EXPECT_EQ(from3.firstDigit, 3u);
    // Digit = from + frame: 3 + 1 = 4, the plain line's frame 4. Frame 0 draws 3 against the plain
    // 0, so the two must differ there.
    EXPECT_EQ(makeui::DrawFrame(from3, 1).argb, makeui::DrawFrame(plain, 4).argb);
    EXPECT_NE(makeui::DrawFrame(from3, 0).argb, makeui::DrawFrame(plain, 0).argb);
    // from= belongs to digits, so a panel with it is refused, and its value has to be a number.
    for (const char* bad :
         {"folder F\npanel A.an 8 8 1 from=3\n", "folder F\ndigits A.an 8 8 1 from=x\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A rank's digits may draw the winners' crown on one frame: a picture of its own, unlike
// the digit it replaces and every other, the rest of the frames the plain digits.
TEST(MakeUiDigits, ACrownTakesTheFrameOfItsDigit) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    // Both lines share size, frame count and colour, so frame 7 is the one place where the
    // drawings may part.
    ASSERT_TRUE(makeui::ParseUISource("folder F\ndigits R.an 20 18 10 0xFFFFE040 crown=7\n"
                                      "digits D.an 20 18 10 0xFFFFE040\n",
                                      folders, error))
        << error;
    const makeui::AnimSource& ranks = folders[0].anims[0];
    const makeui::AnimSource& plain = folders[0].anims[1];
    const makeui::Picture crown = makeui::DrawFrame(ranks, 7);
    for (uint32_t f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        // Frame 7 is left out of the equality but not of the check below, where the crown must
        // also differ from the plain 7 it replaces.
        if (f != 7) {
            EXPECT_EQ(makeui::DrawFrame(ranks, f).argb, makeui::DrawFrame(plain, f).argb);
        }
        EXPECT_NE(crown.argb, makeui::DrawFrame(plain, f).argb);
    }
    // Wider than a digit: it reaches nearer both sides than the 3 x 5 font does.
    int left = 20, right = 0;
    // Finds the first and last columns with a pixel that is not clear. left starts past the last
    // column and right at the first, so an empty picture would fail both checks below.
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (crown.argb[y * 20 + x] >> 24 != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The two limits mirror each other in a picture 20 wide: column 3 from the left is column 16
    // from the right, as 19 - 3 = 16.
    EXPECT_LE(left, 3);
    EXPECT_GE(right, 16);
    // crown= is refused on a panel and when it is not a number. Frames count from 0, so crown=10
    // in ten frames and crown=11 in eleven are each one past the last.
    for (const char* bad : {"folder F\npanel A.an 8 8 1 0xFF000000 crown=1\n",
                            "folder F\ndigits A.an 8 8 10 0xFF000000 crown=10\n",
                            "folder F\ndigits A.an 8 8 11 0xFF000000 crown=11\n",
                            "folder F\ndigits A.an 8 8 10 0xFF000000 crown=x\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A speech bubble's plate points at its speaker: its tail leaves the plate's bottom edge,
// open there, and narrows to one pixel at the tip, the picture's lowest; clear beside it.
TEST(MakeUiPanel, ATailRunsFromThePlateDownToItsTip) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    // plate= is left, top, right, bottom, with right and bottom just outside: 4,10,70,30 covers
    // columns 4 to 69 and rows 10 to 29. tail= is the tip's own pixel.
    ASSERT_TRUE(makeui::ParseUISource(
        "folder F\npanel A.an 80 60 1 0xFFFFFFFF plate=4,10,70,30 tail=12,55\n"
        "panel B.an 80 60 1 0xFFFFFFFF plate=4,10,70,30\n"
        "button C.an 80 60 1 0xFFF0F0FF plate=4,10,70,30 tail=40,59\n",
        folders, error))
        << error;
    const makeui::Picture tailed = makeui::DrawFrame(folders[0].anims[0], 0);
    const makeui::Picture plain = makeui::DrawFrame(folders[0].anims[1], 0);
    // The width 80 is fixed here, so this helper fits the pictures of this test alone.
    const auto at = [](const makeui::Picture& p, int x, int y) { return p.argb[y * 80 + x]; };
    // Stops before row 29, the plate's last: that is the edge the tail opens, so the two pictures
    // differ there.
    for (int y = 10; y < 29; ++y) {
        for (int x = 4; x < 70; ++x) {
            ASSERT_EQ(at(tailed, x, y), at(plain, x, y)) << "the plate itself, " << x << "," << y;
        }
    }
    // Where the plain plate has its edge, the tailed one shows the colour found one row further
    // in.
    EXPECT_EQ(at(tailed, 12, 29), at(plain, 12, 28)) << "the edge opens into the tail";
    for (int y = 29; y <= 55; ++y) {
        EXPECT_NE(at(tailed, 12, y) >> 24, 0u) << "the tail runs on unbroken at " << y;
    }
    // The tip's row holds a single pixel that is not zero, at column 12; the four rows left below
    // it, 56 to 59, stay clear.
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(at(tailed, x, 55) != 0, x == 12) << "the tip alone, " << x;
        for (int y = 56; y < 60; ++y) {
            EXPECT_EQ(at(tailed, x, y), 0u) << "nothing under the tip, " << x << "," << y;
        }
    }
    EXPECT_EQ(at(tailed, 40, 40), 0u) << "clear beside the tail";
    const makeui::Picture button = makeui::DrawFrame(folders[0].anims[2], 0);
    // Row 59 is the last of 60, so a tip there is still inside; the same tip one row lower is
    // among the refused sources.
    EXPECT_NE(button.argb[59 * 80 + 40], 0u) << "a button's tip on the last row";
    // Refused in turn: a tail without a plate, a tip at row 20 inside the plate, tips just past
    // the picture at row 60 and column 80, a tip with one number, and a tail on a mood.
    for (const char* bad : {"folder F\npanel A.an 80 60 1 0xFF000000 tail=12,55\n",
                            "folder F\npanel A.an 80 60 1 0xFF000000 plate=4,10,70,30 tail=12,20\n",
                            "folder F\npanel A.an 80 60 1 0xFF000000 plate=4,10,70,30 tail=12,60\n",
                            "folder F\npanel A.an 80 60 1 0xFF000000 plate=4,10,70,30 tail=80,50\n",
                            "folder F\npanel A.an 80 60 1 0xFF000000 plate=4,10,70,30 tail=12\n",
                            "folder F\nmood A.an 64 64 4 0xFF80E060 mood=full plate=22,28,42,48 "
                            "tail=30,60\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A badge names what it stands for: its words change its picture, a line per '_'.
TEST(MakeUiPanel, TextWritesItsWordsAcrossThePanel) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    ASSERT_TRUE(makeui::ParseUISource("folder F\npanel A.an 64 64 1 0xFFE04040 text=MISS_10\n"
                                      "panel B.an 64 64 1 0xFFE04040\n",
                                      folders, error))
        << error;
    // The parser turns '_' into a line break when it stores the text, so the drawing code gets
    // lines and not the source's spelling.
    EXPECT_EQ(folders[0].anims[0].text, "MISS\n10");
    EXPECT_NE(makeui::DrawFrame(folders[0].anims[0], 0).argb,
              makeui::DrawFrame(folders[0].anims[1], 0).argb);
    // Words on a button are refused here, although ParseBarePictures takes them.
    for (const char* bad : {"folder F\nbutton A.an 8 8 1 text=OK\n",
                            "folder F\npanel A.an 8 8 1 0xFF000000 text=A.B\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A plate is the panel or button of its own size set into a clear picture of the full size.
TEST(MakeUiPanel, APlateStandsInAClearPicture) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    // Panel B has the size of A's plate, 40 - 10 = 30 by 25 - 5 = 20, so its pixels can be held
    // against the plate one to one.
    ASSERT_TRUE(makeui::ParseUISource("folder F\npanel A.an 60 40 1 0xFFE04040 plate=10,5,40,25\n"
                                      "panel B.an 30 20 1 0xFFE04040\n"
                                      "button C.an 60 40 1 0xFF3070B0 plate=0,0,60,40\n"
                                      "button D.an 60 40 1 0xFF3070B0\n",
                                      folders, error))
        << error;
    const makeui::Picture plated = makeui::DrawFrame(folders[0].anims[0], 0);
    const makeui::Picture alone = makeui::DrawFrame(folders[0].anims[1], 0);
    ASSERT_EQ(plated.width, 60u);
    ASSERT_EQ(plated.height, 40u);
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 60; ++x) {
            // Inside the plate (x, y) maps to (x - 10, y - 5) of the small panel: (10, 5) is its
            // pixel 0 and (39, 24) is 19 * 30 + 29 = 599, its last. Elsewhere the pixel must be
            // fully zero, not just have zero alpha.
            const bool inside = x >= 10 && x < 40 && y >= 5 && y < 25;
            EXPECT_EQ(plated.argb[y * 60 + x], inside ? alone.argb[(y - 5) * 30 + x - 10] : 0u)
                << x << "," << y;
        }
    }
    // Right and bottom may equal the picture's width and height, since both lie just outside the
    // plate.
    EXPECT_EQ(makeui::DrawFrame(folders[0].anims[2], 0).argb,
              makeui::DrawFrame(folders[0].anims[3], 0).argb)
        << "a plate over the whole picture is the picture";
    // Refused in turn: a plate on digits, a right side of 9 in a picture 8 wide, a plate of no
    // width as left equals right, and lists of three and five numbers where four are needed.
    for (const char* bad : {"folder F\ndigits A.an 8 8 1 0xFF000000 plate=0,0,4,4\n",
                            "folder F\npanel A.an 8 8 1 0xFF000000 plate=0,0,9,4\n",
                            "folder F\npanel A.an 8 8 1 0xFF000000 plate=4,0,4,4\n",
                            "folder F\npanel A.an 8 8 1 0xFF000000 plate=0,0,4\n",
                            "folder F\npanel A.an 8 8 1 0xFF000000 plate=0,0,4,4,5\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// The companion draws its controls from pictures alone: a button's words, a check box's words
// after its box and a background's labels are in the pictures.
TEST(MakeUiBarePictures, WordsOnButtonsBesideCheckBoxesAndOnPanels) {
    std::vector<makeui::BarePicture> pictures;
    std::string error;
    ASSERT_TRUE(makeui::ParseBarePictures(
        "png a/B_{0..1}.png 60 22 button 0xFF3C9A4C text=SAVE\n"
        "png a/P_0.png 60 22 button 0xFF3C9A4C\n"
        "png a/C_{0..1}.png 80 13 check 0xFF204080 text=DO_NOT\n"
        "png a/D_{1..1}.png 13 13 check 0xFF204080\n"
        "png a/G.png 100 40 panel 0xFF2E6AA8 label=50,20,ON_TOP label=2,2,<\n"
        "png a/H.png 100 40 panel 0xFF2E6AA8\n",
        pictures, error))
        << error;
    // A {first..last} range gives one picture per number, both ends included: 2 + 1 + 2 + 1 + 1 +
    // 1 = 8. So 0 and 1 are B, 2 is P, 3 and 4 are C, 5 is D, 6 is G and 7 is H.
    ASSERT_EQ(pictures.size(), 8u);
    EXPECT_EQ(pictures[0].text, "SAVE");
    // In these sources '_' becomes a space, while ParseUISource makes it a line break.
    EXPECT_EQ(pictures[3].text, "DO NOT");
    ASSERT_EQ(pictures[6].labels.size(), 2u);
    EXPECT_EQ(pictures[6].labels[0].words, "ON TOP");
    const auto drawn = [&](std::size_t i) { return makeui::DrawBarePicture(pictures[i]); };
    // Tells whether two pictures differ anywhere in columns x0 to x1 - 1 and rows y0 to y1 - 1.
    // Each is indexed by its own width, so pictures of different widths can be compared as long as
    // both cover the rectangle.
    const auto differ = [](const makeui::Picture& a, const makeui::Picture& b, uint32_t x0,
                           uint32_t y0, uint32_t x1, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                if (a.argb[y * a.width + x] != b.argb[y * b.width + x]) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(differ(drawn(0), drawn(2), 10, 4, 50, 18)) << "the words in the middle";
    // Both are number 1 of their range, the ticked state; D's range {1..1} asks for that state
    // alone. D is 13 wide, just the box, so C's first 13 columns must match it.
    const makeui::Picture box = drawn(4), plain = drawn(5);
    EXPECT_FALSE(differ(box, plain, 0, 0, 13, 13)) << "the ticked box at the left";
    // The other side is a picture of the same size with all pixels zero, so a difference means
    // something is drawn to the right of the box.
    EXPECT_TRUE(differ(box, makeui::Picture{box.width, box.height, std::vector<uint32_t>(box.argb.size())},
                       14, 0, 80, 13))
        << "the words after it";
    // A label's two numbers are where its words begin: ON TOP is looked for from (50, 20) and the
    // '<' from (2, 2). The rows from 30 on lie below both and must stay as they were.
    EXPECT_TRUE(differ(drawn(6), drawn(7), 50, 20, 90, 28));
    EXPECT_TRUE(differ(drawn(6), drawn(7), 2, 2, 8, 9));
    EXPECT_FALSE(differ(drawn(6), drawn(7), 0, 30, 100, 40)) << "nothing else changes";
    // Options on the wrong kind are refused, and so are a second text=, words with a dot, words
    // made of '_' alone, a label with one number and a label with no words.
    for (const char* bad : {"png a/x.png 8 8 panel text=OK\n", "png a/x.png 8 8 button label=1,1,OK\n",
                            "png a/x.png 8 8 button 0xFF000000 text=OK text=NO\n",
                            "png a/x.png 8 8 button text=a.b\n", "png a/x.png 8 8 button text=__\n",
                            "png a/x.png 8 8 panel label=1,OK\n", "png a/x.png 8 8 panel label=1,1,\n"}) {
        pictures.clear();
        EXPECT_FALSE(makeui::ParseBarePictures(bad, pictures, error)) << bad;
    }
}

// A plate is a flat ground inside its panel for words the program draws itself: its own
// colour inside, a darker edge, the labels over it, and nothing outside it changed.
TEST(MakeUiBarePictures, APlateLiesFlatInsideItsPanelUnderTheLabels) {
    std::vector<makeui::BarePicture> pictures;
    std::string error;
    // Here plate= is left, top, width, height and colour, unlike in ParseUISource, where the third
    // and fourth numbers are the right and bottom sides. 20,5,30,20 covers columns 20 to 49 and
    // rows 5 to 24.
    ASSERT_TRUE(makeui::ParseBarePictures("png a/P.png 60 30 panel 0xFF3A4E9A plate=20,5,30,20,0xFFE8ECF8 "
                                          "label=24,10,12\n"
                                          "png a/Q.png 60 30 panel 0xFF3A4E9A\n",
                                          pictures, error))
        << error;
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(pictures[0].plates.size(), 1u);
    const makeui::Picture plated = makeui::DrawBarePicture(pictures[0]);
    const makeui::Picture plain = makeui::DrawBarePicture(pictures[1]);
    const auto at = [](const makeui::Picture& p, uint32_t x, uint32_t y) { return p.argb[y * p.width + x]; };
    for (uint32_t y = 0; y < 30; ++y) {
        for (uint32_t x = 0; x < 60; ++x) {
            const bool inside = x >= 20 && x < 50 && y >= 5 && y < 25;
            // The label starts at (24, 10), within the plate, so neither option may touch a pixel
            // out here.
            if (!inside) {
                ASSERT_EQ(at(plated, x, y), at(plain, x, y)) << x << "," << y;
            }
        }
    }
    // The edge is one pixel wide: (21, 6) and (48, 23) are the first and last pixels inside it and
    // have the exact colour, while the corners (20, 5) and (49, 24) must not.
    EXPECT_EQ(at(plated, 21, 6), 0xFFE8ECF8u) << "the plate's colour just inside its edge";
    EXPECT_EQ(at(plated, 48, 23), 0xFFE8ECF8u);
    EXPECT_NE(at(plated, 20, 5), 0xFFE8ECF8u) << "its edge";
    EXPECT_NE(at(plated, 49, 24), 0xFFE8ECF8u);
    // The words are white and the plate is not, so one white pixel in the label's area shows that
    // the label was drawn after the plate; the other order would have covered it.
    bool worded = false;
    for (uint32_t y = 10; y < 17; ++y) {
        for (uint32_t x = 24; x < 36; ++x) {
            worded = worded || at(plated, x, y) == 0xFFFFFFFFu;
        }
    }
    EXPECT_TRUE(worded) << "the label is drawn over the plate";
    // Beside a button and wrong counts of values, this refuses a width of 0 and plates that leave
    // the panel: 50 + 11 = 61 is past 60 columns, and 27 + 4 = 31 is past 30 rows.
    for (const char* bad : {"png a/x.png 60 30 button plate=1,1,4,4,0xFF000000\n",
                            "png a/x.png 60 30 panel plate=1,1,4,0xFF000000\n",
                            "png a/x.png 60 30 panel plate=1,1,4,4\n",
                            "png a/x.png 60 30 panel plate=1,1,0,4,0xFF000000\n",
                            "png a/x.png 60 30 panel plate=50,1,11,4,0xFF000000\n",
                            "png a/x.png 60 30 panel plate=1,27,4,4,0xFF000000\n",
                            "png a/x.png 60 30 panel plate=1,1,4,4,0xFF000000,1\n"}) {
        pictures.clear();
        EXPECT_FALSE(makeui::ParseBarePictures(bad, pictures, error)) << bad;
    }
}

// A frame is drawn over a cell's picture: its edge in its colour, its inside left clear.
TEST(MakeUiBarePictures, AFrameIsAnEdgeWithAClearInside) {
    std::vector<makeui::BarePicture> pictures;
    std::string error;
    ASSERT_TRUE(makeui::ParseBarePictures("png a/F.png 65 81 frame 0xFFFFD040\n", pictures, error)) << error;
    const makeui::Picture p = makeui::DrawBarePicture(pictures.at(0));
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            // The distance to the nearest side, 0 on the border itself. The frame is two pixels
            // thick: (1, 40) gives 1 and has the colour, (2, 40) gives 2 and is clear. x and y
            // stay below the size, so the unsigned subtractions cannot wrap.
            const uint32_t edge = std::min({x, y, p.width - 1 - x, p.height - 1 - y});
            ASSERT_EQ(p.argb[y * p.width + x], edge < 2 ? 0xFFFFD040u : 0u) << x << "," << y;
        }
    }
}

// A '|' list gives each frame its own words; a badge's colour fades over its frames and a
// portrait's figure changes with its frame, so no two frames look alike.
TEST(MakeUiFrames, EachFrameOfAListDrawsItsOwnWords) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    ASSERT_TRUE(
        makeui::ParseUISource("folder F\nbadge G.an 40 28 3 0xFFE0B020 text=100|9_5|0\n"
                              "badge H.an 40 28 3 0xFFE0B020\n"
                              "portrait P.an 48 48 6 0xFF506078 text=||QUEEN|PRINCESS|KING|PRINCE\n"
                              "portrait Q.an 48 48 2 0xFF506078\n",
                              folders, error))
        << error;
    // In source order: 0 is the badge with words, 1 the badge without, 2 the portrait with words,
    // 3 the one without.
    const std::vector<makeui::AnimSource>& anims = folders[0].anims;
    EXPECT_EQ(makeui::FrameText(anims[0], 0), "100");
    EXPECT_EQ(makeui::FrameText(anims[0], 1), "9\n5");
    EXPECT_EQ(makeui::FrameText(anims[0], 2), "0");
    // Empty entries keep their place in the list: the two leading '|' leave frames 0 and 1
    // wordless, so QUEEN is frame 2 and PRINCESS frame 3.
    EXPECT_EQ(makeui::FrameText(anims[2], 1), "");
    EXPECT_EQ(makeui::FrameText(anims[2], 3), "PRINCESS");
    for (const makeui::AnimSource& anim : anims) {
        SCOPED_TRACE(anim.name);
        // Compares each pair of frames once, 15 pairs for six frames. H and Q have no words, so
        // there the fading colour or the changing figure alone has to tell the frames apart.
        for (uint32_t a = 0; a < anim.frames; ++a) {
            for (uint32_t b = a + 1; b < anim.frames; ++b) {
                EXPECT_NE(makeui::DrawFrame(anim, a).argb, makeui::DrawFrame(anim, b).argb)
                    << "frames " << a << " and " << b;
            }
        }
    }
    // A list needs one entry per frame, so A|B is refused for three frames; a list with no words
    // at all is refused too, as are lists on digits and buttons.
    for (const char* bad : {"folder F\nbadge A.an 8 8 3 0xFF000000 text=A|B\n",
                            "folder F\nbadge A.an 8 8 2 0xFF000000 text=|\n",
                            "folder F\ndigits A.an 8 8 2 0xFF000000 text=A|B\n",
                            "folder F\nbutton A.an 8 8 2 0xFF000000 text=A|B\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A swatch draws each frame in its own colour of the list, a pulse brightens and dims over
// its frames, a frame is a border around a clear inside, a heart is its frame's colour inside
// its shape and clear outside it, an arrow points down with its ground clear, a count's
// digits each stand behind a slash, and a fill is its colour at every pixel, edges and
// bottom rows included.
TEST(MakeUiFrames, SwatchPulseFrameHeartArrowCountAndFillDrawWhatTheyName) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    ASSERT_TRUE(
        makeui::ParseUISource("folder F\nswatch S.an 20 8 3 0xFFFF0000|0xFF00FF00|0xFF0000FF\n"
                              "pulse P.an 20 12 8 0xFFFFE060\n"
                              "frame B.an 96 72 1 0xFFE8B040\n"
                              "count C.an 24 16 10 0xFFFFE040\n"
                              "digits D.an 12 16 10 0xFFFFE040\n"
                              "heart H.an 64 64 2 0x40FF4080|0x60FF6098\n"
                              "fill L.an 20 14 1 0xFFF0A0D8\n"
                              "arrow A.an 20 20 2 0xFFFFE040\n",
                              folders, error))
        << error;
    // In source order: 0 swatch, 1 pulse, 2 frame, 3 count, 4 digits, 5 heart, 6 fill, 7 arrow.
    const std::vector<makeui::AnimSource>& anims = folders[0].anims;
    const auto at = [](const makeui::Picture& p, uint32_t x, uint32_t y) {
        return p.argb[static_cast<std::size_t>(y) * p.width + x];
    };
    for (uint32_t f = 0; f < 3; ++f) {
        const makeui::Picture frame = makeui::DrawFrame(anims[0], f);
        const uint32_t middle = at(frame, 10, 1);
        EXPECT_EQ(middle & 0xFF000000u, 0xFF000000u);
        // Frame f's channel is the one that shows.
        EXPECT_GT((middle >> (16 - 8 * f)) & 0xFF, 0x80u) << "frame " << f;
    }
    // Adds red, green and blue at one fixed point near the top. Frame 4, halfway through the
    // eight, must be brighter there than the first and the last.
    const auto brightness = [&](uint32_t frame) {
        const uint32_t argb = at(makeui::DrawFrame(anims[1], frame), 10, 1);
        return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
    };
    EXPECT_LT(brightness(0), brightness(4)) << "a pulse brightens";
    EXPECT_GT(brightness(4), brightness(7)) << "and dims again";
    const makeui::Picture border = makeui::DrawFrame(anims[2], 0);
    EXPECT_EQ(at(border, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(at(border, 95, 40) >> 24, 0xFFu);
    EXPECT_EQ(at(border, 48, 36), 0u) << "clear inside";
    for (uint32_t f = 0; f < 2; ++f) {
        const makeui::Picture heart = makeui::DrawFrame(anims[5], f);
        // The colours are part transparent, and the pixel must equal them in full, alpha included.
        // The rim at the point needs a higher alpha than this fill.
        const uint32_t fill = f == 0 ? 0x40FF4080u : 0x60FF6098u;
        EXPECT_EQ(at(heart, 32, 32), fill) << "its middle, frame " << f;
        EXPECT_EQ(at(heart, 16, 22), fill) << "a lobe";
        // Clear at the corners, in the dip between the lobes and beside the point.
        for (const auto& [x, y] : {std::pair{1u, 1u}, {62u, 1u}, {32u, 6u}, {4u, 60u}, {59u, 60u}}) {
            EXPECT_EQ(at(heart, x, y), 0u) << "(" << x << ", " << y << ") frame " << f;
        }
        EXPECT_GT(at(heart, 32, 56) >> 24, fill >> 24) << "the point's rim, stronger";
    }
    for (uint32_t d = 0; d < 10; ++d) {
        const makeui::Picture count = makeui::DrawFrame(anims[3], d);
        const makeui::Picture digit = makeui::DrawFrame(anims[4], d);
        // A count picture is 24 wide: a slash in columns 0 to 11 and the digit in 12 to 23. The
        // digits of D are 12 wide with the same height and colour, so the right half must match
        // them pixel by pixel.
        bool slash = false, same = true;
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 12; ++x) {
                slash = slash || at(count, x, y) != 0;
                same = same && at(count, 12 + x, y) == at(digit, x, y);
            }
        }
        EXPECT_TRUE(slash && same) << "digit " << d << " behind its slash";
    }
    for (uint32_t f = 0; f < 2; ++f) {
        const makeui::Picture arrow = makeui::DrawFrame(anims[7], f);
        // Its colour down the shaft and in the head, a rim round it, the ground clear.
        EXPECT_EQ(at(arrow, 10, 4), at(arrow, 10, 12)) << "frame " << f;
        EXPECT_EQ(at(arrow, 10, 12) >> 24, 0xFFu);
        // The source colour has green 0xE0 and blue 0x40; asking for a gap above 0x30 leaves room
        // for the glint to change the shade.
        EXPECT_GT((at(arrow, 10, 12) >> 8) & 0xFF, (at(arrow, 10, 12) & 0xFF) + 0x30) << "yellow";
        for (const auto& [x, y] : {std::pair{1u, 1u}, {18u, 1u}, {1u, 18u}, {18u, 18u}, {3u, 5u}}) {
            EXPECT_EQ(at(arrow, x, y), 0u) << "(" << x << ", " << y << ") frame " << f;
        }
        // Counts the drawn pixels of row 17, near the bottom: one to five of them make a tip, more
        // would be a blunt end.
        uint32_t low = 0;
        for (uint32_t x = 0; x < 20; ++x) {
            low += at(arrow, x, 17) != 0 ? 1 : 0;
        }
        EXPECT_GT(low, 0u) << "the tip";
        EXPECT_LT(low, 6u) << "narrow at the tip";
    }
    EXPECT_NE(at(makeui::DrawFrame(anims[7], 0), 10, 12),
              at(makeui::DrawFrame(anims[7], 1), 10, 12))
        << "the frames glint";
    const makeui::Picture fill = makeui::DrawFrame(anims[6], 0);
    // Counting the exact colour over the whole picture finds a shaded edge as well: all 280 pixels
    // must have it.
    EXPECT_EQ(std::count(fill.argb.begin(), fill.argb.end(), 0xFFF0A0D8u), 20 * 14);
    // Swatches and hearts need one colour per frame, so one or three colours for two frames are
    // refused, and so is a colour that is not a number. Frames and hearts take no text.
    for (const char* bad : {"folder F\nswatch A.an 8 8 2 0xFF000000\n",
                            "folder F\nswatch A.an 8 8 2 0xFF000000|0xFF000000|0xFF000000\n",
                            "folder F\nswatch A.an 8 8 2 0xFF000000|red\n",
                            "folder F\nframe A.an 8 8 1 0xFF000000 text=A\n",
                            "folder F\nheart A.an 8 8 2 0xFF000000\n",
                            "folder F\nheart A.an 8 8 1 0xFF000000 text=A\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// A pet's five moods draw five faces, each frame its own as the mood's sign moves on; the
// room pet's balloon grows from a dot at the bottom's middle to a balloon around the face
// laid in it, clear around.
TEST(MakeUiFrames, MoodsAndTheBalloonMoveFrameByFrame) {
    std::vector<makeui::FolderSource> folders;
    std::string error;
    ASSERT_TRUE(makeui::ParseUISource("folder F\n"
                                      "mood A.an 16 16 4 0xFFFF80C0 mood=happy\n"
                                      "mood B.an 16 16 4 0xFFFF80C0 mood=unhappy\n"
                                      "mood C.an 16 16 4 0xFFFF80C0 mood=hungry\n"
                                      "mood D.an 16 16 4 0xFFFF80C0 mood=full\n"
                                      "mood E.an 16 16 4 0xFFFF80C0 mood=money\n"
                                      "balloon F.an 64 64 3 0xFFFFFFFF\n"
                                      "mood G.an 64 64 2 0xFFFF80C0 mood=happy plate=22,28,42,48\n",
                                      folders, error))
        << error;
    const std::vector<makeui::AnimSource>& anims = folders[0].anims;
    // Sets of whole pictures: insert reports false when the same pixels are already there, which
    // makes a repeated frame or mood fail.
    std::set<std::vector<uint32_t>> faces;
    for (const makeui::AnimSource& anim : anims) {
        SCOPED_TRACE(anim.name);
        std::set<std::vector<uint32_t>> frames;
        for (uint32_t f = 0; f < anim.frames; ++f) {
            EXPECT_TRUE(frames.insert(makeui::DrawFrame(anim, f).argb).second) << "frame " << f;
        }
        // The balloon is left out. G is happy like A but 64 x 64, so its pixel list has another
        // length and cannot clash with A's.
        if (anim.kind == "mood") {
            EXPECT_TRUE(faces.insert(makeui::DrawFrame(anim, 0).argb).second)
                << "a mood of its own";
        }
    }
    const auto alpha = [](const makeui::Picture& p, uint32_t x, uint32_t y) {
        return p.argb[static_cast<std::size_t>(y) * p.width + x] >> 24;
    };
    // The balloon has three frames, so 0 is its start and 2 its full size. The same point (32, 38)
    // is clear in the first and opaque in the last.
    const makeui::Picture dot = makeui::DrawFrame(anims[5], 0);
    const makeui::Picture balloon = makeui::DrawFrame(anims[5], 2);
    EXPECT_EQ(alpha(dot, 32, 61), 0xFFu) << "the first dot over the pet's head";
    EXPECT_EQ(alpha(dot, 32, 38), 0u) << "no balloon yet";
    EXPECT_EQ(alpha(balloon, 32, 38), 0xFFu) << "the balloon around the face's middle";
    for (const auto& [x, y] : {std::pair{2u, 2u}, {61u, 2u}, {32u, 4u}, {2u, 61u}, {61u, 61u}}) {
        EXPECT_EQ(alpha(balloon, x, y), 0u) << "(" << x << ", " << y << ") clear";
    }
    // The plate covers columns 22 to 41 and rows 28 to 47: (32, 40) is in it, (32, 20) above it
    // and (10, 40) to its left.
    const makeui::Picture face = makeui::DrawFrame(anims[6], 0);
    EXPECT_EQ(alpha(face, 32, 40), 0xFFu) << "the face in its plate";
    EXPECT_EQ(alpha(face, 32, 20), 0u) << "clear over the plate";
    EXPECT_EQ(alpha(face, 10, 40), 0u) << "clear beside it";
    // A mood line must name one of the known moods, other kinds may not carry mood=, and a balloon
    // takes no plate.
    for (const char* bad : {"folder F\nmood A.an 8 8 2 0xFF000000\n",
                            "folder F\nmood A.an 8 8 2 0xFF000000 mood=sleepy\n",
                            "folder F\npanel A.an 8 8 2 0xFF000000 mood=happy\n",
                            "folder F\nballoon A.an 8 8 2 0xFF000000 plate=0,0,4,4\n"}) {
        folders.clear();
        EXPECT_FALSE(makeui::ParseUISource(bad, folders, error)) << bad;
    }
}

// The sample's grade pictures, stage portraits and team life bars: every frame its own
// picture.
TEST(MakeUiFrames, TheSamplesGradesAndPortraitsDifferFrameByFrame) {
    // Should the file not open, the text stays empty and the test still fails, at the latest when
    // the first animation below is not found.
    std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/UI/play.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<makeui::FolderSource> folders;
    std::string error;
    ASSERT_TRUE(makeui::ParseUISource(text.str(), folders, error)) << error;
    const struct {
        const char* folder;
        const char* name;
        uint32_t frames;
    } sets[] = {{"Statis", "Level.an", 21},
                {"MatchStatis", "Level.an", 21},
                {"gameplay", "touxiang.an", 6},
                {"gameplay", "bloodPKTeam1.an", 3},
                {"gameplay", "bloodPKTeam2.an", 3}};
    for (const auto& set : sets) {
        SCOPED_TRACE(std::string(set.folder) + "\\" + set.name);
        // Level.an stands in two folders, so folder and name must both match. The pointer leads
        // into folders, which is not changed after the parse.
        const makeui::AnimSource* anim = nullptr;
        for (const makeui::FolderSource& f : folders) {
            for (const makeui::AnimSource& a : f.anims) {
                if (f.folder == set.folder && a.name == set.name) {
                    anim = &a;
                }
            }
        }
        ASSERT_NE(anim, nullptr);
        // The count is fixed first: a set that had lost frames could otherwise pass with the rest
        // still different.
        ASSERT_EQ(anim->frames, set.frames);
        // A new set for each animation, so two of them may share pictures; just the frames within
        // one must differ.
        std::set<std::vector<uint32_t>> seen;
        for (uint32_t f = 0; f < anim->frames; ++f) {
            EXPECT_TRUE(seen.insert(makeui::DrawFrame(*anim, f).argb).second) << "frame " << f;
        }
    }
}
