// makeui --check: each broken layout yields its one fault at its line, a sound one none; a
// control its state casts to one kind, declared as another, is told by name, line and kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "system/ArcFormat.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/LayoutCheck.h"
#include "tools/makeui/UIPack.h"

namespace {

// "Datas": the sample's folders (the expressions left empty, the rest as changed) and
// tooltip layouts, and a folder "Check" of pictures: panels draw every frame alike, digits
// and badges each frame its own.
void WriteArchive(const std::function<void(std::vector<makeui::FolderSource>&)>& change = {}) {
    // An ASSERT here leaves this helper alone, not the test that called it: a failure is recorded
    // and the test runs on to its own ASSERT on CheckLayouts. The archive is written under the
    // relative name "Datas", so each caller makes its ScopedTempDir first and later hands the same
    // name to the check.
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    std::vector<makeui::FolderSource> folders = test::SampleUIFolders(false);
    // The hook runs before "Check" is parsed in, so it can alter the sample's folders but not the
    // pictures below. The test for emptiness is needed because calling an empty std::function
    // throws.
    if (change) {
        change(folders);
    }
    // A picture's line gives its kind, name, width, height and number of frames. The tests'
    // messages rest on these numbers: Bar.an is 100 wide, so a bar of 140 is told; Btn.an is
    // 32x16, so a captioned button of 48x16 is told; FewDigits.an holds 5 frames of the 10 wanted.
    // Changing a size here means changing the expected texts.
    ASSERT_TRUE(makeui::ParseUISource("folder expressions\n"
                                      "folder Check\npanel Box.an 16 16 1\nbutton Btn.an 32 16 4\n"
                                      "panel Bar.an 100 8 1\nbadge Teams.an 100 8 2\n"
                                      "panel Held.an 100 8 2\ndigits Digits.an 10 16 10\n"
                                      "panel SameDigits.an 10 16 10\ndigits FewDigits.an 10 16 5\n"
                                      "panel Track.an 14 60 1\npanel TrackH.an 60 14 1\n",
                                      folders, error))
        << error;
    // The writer takes the folders as they now stand, so the hook and the parsing must both be
    // done by this point; Write comes last and puts everything added to the writer into one
    // archive.
    test::AddUIFolders(writer, folders);
    test::AddSampleLayouts(writer);
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
}

// Each file's faults as "line: message", by the file's path under "layouts/" (a picture
// no layout holds by its name).
std::map<std::string, std::vector<std::string>> FaultsByFile(const makeui::LayoutCheckResult& r) {
    const std::string folder = "layouts/";
    std::map<std::string, std::vector<std::string>> byFile;
    for (const makeui::LayoutFault& f : r.faults) {
        // rfind with position 0 can match only at the start, so it serves as a prefix test.
        // "layouts/Check/Bars.xml" becomes "Check/Bars.xml", while "PetExpr\expr0.an" has no such
        // prefix and stays whole.
        const std::string file =
            f.file.rfind(folder, 0) == 0 ? f.file.substr(folder.size()) : f.file;
        // The faults keep the order in which the check gave them; a test that does not care about
        // the order sorts the list itself.
        byFile[file].push_back(std::to_string(f.line) + ": " + f.message);
    }
    return byFile;
}

void WriteLayout(const std::string& path, const std::string& text) {
    // Folders that already exist are no error, so cases may share one in any order.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps each newline and each byte of the Chinese captions as written. The stream
    // is a temporary that closes at the end of the statement, so the file is complete before the
    // check reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Every case is written first and one CheckLayouts run covers the whole tree, so each case needs a
// path of its own. The lists are compared whole: a second fault in a case's file fails the test
// just as a missing one does.
TEST(LayoutCheck, EachFaultIsToldAtItsLine) {
    test::ScopedTempDir dir;
    WriteArchive();
    // In the match stage case the panels are placed so that one pair overlaps. "nick0" covers x
    // 500 to 560 and y 0 to 18. "over" stands at y 18 - 10 = 8 and reaches 26, so the two share y
    // 8 to 18. "beside" starts at 18, where "nick0" ends, and "score0" starts at x 570; neither is
    // told. "beside" and "over" overlap too, but within one panel, which is no fault.
    const struct {
        const char* path; // under the layout folder
        // Some bodies differ from a sound one by a single detail. "Left" fails where "left" in
        // Good.xml passes, so keywords are held to their case. The number 70000 would be shown as
        // 70000 - 65536 = 4464. The window "avttarget3" is a fault in GamePlay/ZorGamePlay.xml and
        // none in Check/ZorGamePlay.xml, so the state's table goes by the layout's path and not by
        // its file name alone.
        const char* body; // a whole layout, or what stands inside <Screen> from line 2
        const char* fault; // "line: message", empty for none
    } cases[] = {
        {"Check/Good.xml",
         R"(<?xml version="1.0" encoding="gb2312"?>
<!-- Every kind of word the check holds a layout against, used rightly. -->
<Screen name="Good" background="Box.an">
  <Window name="Panel" x="10" y="10" w="200" h="100" needscrollwhell="true">
    <Label name="Title" x="0" y="0" w="200" h="20" labeltext="确定" align="left"
           color="ffffffff" tip_xml="DefaultTip.xml"/>
    <Button name="Ok" x="0" y="30" bgnormal="Btn.an" bghover="Btn.an" labeltext="确定"/>
    <ScrollBarV name="Bar" x="180" y="0" w="16" h="100" maxrange="10">
      <ButtonUL bgnormal="Btn.an"/><ButtonDR bgnormal="Btn.an"/><Handle background="Box.an"/>
    </ScrollBarV>
    <Effects><AlphaBlend name="Fade"/><Animation ani_name="Btn.an"/></Effects>
    <ProgressBar name="Life" x="0" y="50" w="100" h="8" forename="Bar.an" backname="Bar.an">
      <Effects><Animation name="LifeTeam" ani_name="Teams.an" repeat_times="0"/></Effects>
    </ProgressBar>
    <NumLabel name="Count" x="0" y="60" number="7" labelnum="2" diginame="Digits.an"/>
  </Window>
</Screen>)",
         ""},
        {"Check/UnknownElement.xml", R"(<Buton x="0" y="0" w="8" h="8"/>)",
         "2: unknown element <Buton>"},
        {"Check/UnknownAttribute.xml", R"(<Label x="0" y="0" w="8" h="8" labeltxt="a"/>)",
         R"(2: <Label>: unknown attribute "labeltxt")"},
        {"Check/UnknownPart.xml",
         R"(<ReportList x="0" y="0" w="80" h="80"><Colums count="1"/></ReportList>)",
         "2: unknown element <Colums> in <ReportList>"},
        {"Check/UnknownEffect.xml", R"(<Effects><Transform targetx="1" targety="1"/></Effects>)",
         "2: unknown effect element <Transform>"},
        {"Check/BarEffect.xml",
         R"(<ProgressBar x="0" y="0" w="8" h="8" forename="Box.an" backname="Box.an">)"
         R"(<Effects><Transform targetx="1" targety="1"/></Effects></ProgressBar>)",
         "2: unknown effect element <Transform>"},
        {"Check/BarPart.xml",
         R"(<ProgressBar x="0" y="0" w="8" h="8" forename="Box.an" backname="Box.an">)"
         R"(<Label x="0" y="0" w="8" h="8"/></ProgressBar>)",
         "2: unknown element <Label> in <ProgressBar>"},
        {"Check/MissingRaised.xml", R"(<Button x="0" y="0" w="8" h="8"/>)",
         "2: <Button>: xml error: bgnormal must be specified"},
        {"Check/MissingSilent.xml", R"(<Window y="0" w="8" h="8"/>)",
         "2: <Window>: x must be specified"},
        {"Tips/MissingInTip.xml", R"(<Tip y="0" w="8" h="8"/>)", "1: <Tip>: x must be specified"},
        {"Check/RangeRaised.xml", R"(<Label x="0" y="0" w="8" h="8" fontheight="5000"/>)",
         R"(2: <Label>: xml error at fontheight="5000")"},
        {"Check/RangeSilent.xml",
         R"(<NumLabel x="0" y="0" number="70000" labelnum="5" diginame="Digits.an"/>)",
         R"(2: <NumLabel>: number="70000" is above 65535: only its low 16 bits are shown)"},
        {"Check/Keyword.xml", R"(<Label x="0" y="0" w="8" h="8" align="Left"/>)",
         R"(2: <Label>: align="Left" is none of its keywords)"},
        {"Check/UnknownPicture.xml", R"(<Window x="0" y="0" w="8" h="8" background="Bax.an"/>)",
         R"(2: <Window>: background: no loaded folder holds the picture "Check\Bax.an")"},
        {"Check/UnknownTip.xml", R"(<Label x="0" y="0" w="8" h="8" tip_xml="Nope.xml"/>)",
         R"(2: <Label>: tip_xml: the tooltip layout "Tips\Nope.xml" is not there)"},
        {"Check/TextListWithoutColumns.xml", R"(<TextList x="0" y="0" w="80" h="80"/>)",
         "2: <TextList>: no Columns with a width: every character would wrap to a line of its "
         "own"},
        {"Check/Duplicate.xml",
         "<Label name=\"same\" x=\"0\" y=\"0\" w=\"8\" h=\"8\"/>\n"
         "  <Label name=\"same\" x=\"0\" y=\"9\" w=\"8\" h=\"8\"/>",
         R"(3: duplicate control name "same" (first at line 2))"},
        {"Check/Comment.xml",
         "<Window x=\"0\" y=\"0\" w=\"8\" h=\"8\">\n  <!-- note -->\n  </Window>",
         "3: <Window> holds a comment: the building stops there"},
        {"Check/NotWellFormed.xml", "<Screen><Label></Screen>", "1: not well-formed XML"},
        // The states' own layouts: a control a state drives as one kind, declared another.
        {"GamePlay/ZorGamePlayMatch.xml",
         R"(<Label name="myscore" x="0" y="0" w="80" h="16"/>)",
         R"(2: "myscore": its state drives a number label, the layout declares <Label>)"},
        {"GamePlay/ZorGamePlay.xml",
         "<ProgressBar name=\"hp0_progress\" x=\"0\" y=\"0\" w=\"8\" h=\"8\" "
         "forename=\"BarFore.an\" backname=\"BarBack.an\"/>\n"
         "  <Window name=\"avttarget3\" x=\"0\" y=\"9\" w=\"8\" h=\"8\"/>",
         R"(3: "avttarget3": its state drives an avatar view, the layout declares <Window>)"},
        {"Check/ZorGamePlay.xml", R"(<Window name="avttarget3" x="0" y="0" w="8" h="8"/>)", ""},
        // A play screen's panels may all be shown at once: one's text over another's is a
        // fault there, not within one panel nor beside it.
        {"GamePlay/ZorGamePlayMatchStage.xml",
         "<Window name=\"board\" x=\"500\" y=\"0\" w=\"100\" h=\"40\">\n"
         "    <Label name=\"nick0\" x=\"0\" y=\"0\" w=\"60\" h=\"18\"/>\n"
         "    <Label name=\"score0\" x=\"70\" y=\"0\" w=\"30\" h=\"18\"/>\n"
         "  </Window>\n"
         "  <Window name=\"fight\" x=\"500\" y=\"18\" w=\"100\" h=\"40\">\n"
         "    <Label name=\"beside\" x=\"0\" y=\"0\" w=\"60\" h=\"18\"/>\n"
         "    <Label name=\"over\" x=\"0\" y=\"-10\" w=\"60\" h=\"18\"/>\n"
         "  </Window>",
         R"(8: the text of "nick0" (panel "board") and of "over" (panel "fight") stand over each other)"},
    };
    for (const auto& c : cases) {
        const std::string body = c.body;
        const bool whole = body.rfind("<?xml", 0) == 0 || body.rfind("<Screen", 0) == 0 ||
                           body.rfind("<Tip", 0) == 0;
        WriteLayout("layouts/" + std::string(c.path),
                    whole ? body : "<Screen>\n  " + body + "\n</Screen>\n");
    }

    makeui::LayoutCheckResult result;
    std::string error;
    ASSERT_TRUE(makeui::CheckLayouts("layouts", "Datas", result, error)) << error;
    // The count covers the sound and the malformed layouts too. Without it, a file the check
    // passed over would look the same as a file without faults, and the cases that expect none
    // would prove nothing.
    EXPECT_EQ(result.layouts, std::size(cases));
    // The keys here keep the "layouts/" prefix, unlike those of FaultsByFile, so the lookup below
    // has to put it back.
    std::map<std::string, std::vector<std::string>> byFile;
    for (const makeui::LayoutFault& f : result.faults) {
        byFile[f.file].push_back(std::to_string(f.line) + ": " + f.message);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // An empty text stands for no fault and must become an empty list; a list holding one
        // empty string would not equal what a sound layout yields.
        const std::vector<std::string> expected =
            *c.fault != '\0' ? std::vector<std::string>{c.fault} : std::vector<std::string>{};
        // A file without faults has no entry yet, and operator[] makes an empty one, so sound
        // layouts need no branch of their own.
        EXPECT_EQ(byFile["layouts/" + std::string(c.path)], expected);
    }
}

// What a screen's pictures leave out, each kind beside its sound form: a bar's picture
// narrower than the bar (its value would cut nothing past the picture's end); a captioned
// button larger than a picture it shows (its caption would hang past the picture's edge); a
// scroll bar longer than its track picture (its handle would slide off the track); digits or
// an Animation held still for its state to pick from whose frames draw alike or run short; a
// control its state shows with its layout's picture, given none.
TEST(LayoutCheck, WhatAScreensPicturesLeaveOutIsToldAtItsLine) {
    // The bodies go in pairs: a picture too small or alike beside one that just passes, so that
    // both sides of each limit are held. An equal size passes: a bar of 100 over a picture 100
    // wide, or a scroll bar of 60 over a track of 60.
    test::ScopedTempDir dir;
    WriteArchive();
    const struct {
        const char* path; // under the layout folder
        const char* body; // what stands inside <Screen> from line 2
        // One control may earn several faults: the check box "tall" is 32x24, and both Btn.an at
        // 32x16 and Box.an at 16x16 fall short of it. A caption of a single blank counts as none,
        // so "blank" passes at 48x24. In Held.xml the same picture is a fault only with
        // repeat_times="0"; "playing" leaves that out and passes.
        std::vector<std::string> faults;
    } cases[] = {
        {"Check/Bars.xml",
         "<ProgressBar name=\"long\" x=\"0\" y=\"0\" w=\"140\" h=\"8\" forename=\"Bar.an\" "
         "backname=\"Teams.an\"/>\n"
         "  <ProgressBar x=\"0\" y=\"10\" w=\"100\" h=\"8\" forename=\"Bar.an\" "
         "backname=\"Bar.an\"/>\n"
         "  <ProgressBar x=\"0\" y=\"20\" w=\"100\" h=\"8\" forename=\"Bar.an\" "
         "backname=\"Bar.an\">\n"
         "    <Effects><Animation ani_name=\"Box.an\" "
         "repeat_times=\"0\"/></Effects></ProgressBar>\n"
         "  <ProgressBar x=\"0\" y=\"30\" h=\"8\" forename=\"Bar.an\" backname=\"Bar.an\"/>",
         {"2: <ProgressBar> \"long\": forename \"Check\\Bar.an\" is 100 pixels wide, narrower "
          "than the bar's 140",
          "2: <ProgressBar> \"long\": backname \"Check\\Teams.an\" is 100 pixels wide, narrower "
          "than the bar's 140",
          "4: <ProgressBar>: ani_name \"Check\\Box.an\" is 16 pixels wide, narrower than the "
          "bar's 100"}},
        {"Check/Buttons.xml",
         "<Button name=\"wide\" x=\"0\" y=\"0\" w=\"48\" h=\"16\" bgnormal=\"Btn.an\" "
         "labeltext=\"确定\"/>\n"
         "  <CheckBox name=\"tall\" x=\"0\" y=\"20\" w=\"32\" h=\"24\" bgnormal=\"Btn.an\" "
         "bgpushed=\"Box.an\" labeltext=\"确定\"/>\n"
         "  <Button name=\"fits\" x=\"0\" y=\"50\" w=\"32\" h=\"16\" bgnormal=\"Btn.an\" "
         "labeltext=\"确定\"/>\n"
         "  <Button name=\"bare\" x=\"0\" y=\"70\" w=\"48\" h=\"24\" bgnormal=\"Btn.an\"/>\n"
         "  <Button name=\"blank\" x=\"0\" y=\"100\" w=\"48\" h=\"24\" bgnormal=\"Btn.an\" "
         "labeltext=\" \"/>\n"
         "  <Button name=\"own\" x=\"0\" y=\"130\" bgnormal=\"Btn.an\" labeltext=\"确定\"/>\n"
         "  <ComboButton name=\"column\" x=\"0\" y=\"150\" w=\"40\" h=\"16\" combonum=\"2\" "
         "bgnormal=\"Btn.an\" labeltext=\"确定\"/>",
         {"2: <Button> \"wide\": captioned, bgnormal \"Check\\Btn.an\" is 32x16 pixels, short "
          "of the button's 48x16",
          "3: <CheckBox> \"tall\": captioned, bgnormal \"Check\\Btn.an\" is 32x16 pixels, short "
          "of the button's 32x24",
          "3: <CheckBox> \"tall\": captioned, bgpushed \"Check\\Box.an\" is 16x16 pixels, short "
          "of the button's 32x24",
          "8: <ComboButton> \"column\": captioned, bgnormal \"Check\\Btn.an\" is 32x16 pixels, "
          "short of the button's 40x16"}},
        {"Check/Tracks.xml",
         "<ScrollBarV name=\"long\" x=\"0\" y=\"0\" w=\"14\" h=\"100\" background=\"Track.an\">"
         "<ButtonUL bgnormal=\"Box.an\"/><ButtonDR bgnormal=\"Box.an\"/>"
         "<Handle background=\"Box.an\"/></ScrollBarV>\n"
         "  <ScrollBarV name=\"short\" x=\"20\" y=\"0\" w=\"14\" h=\"60\" background=\"Track.an\">"
         "<ButtonUL bgnormal=\"Box.an\"/><ButtonDR bgnormal=\"Box.an\"/>"
         "<Handle background=\"Box.an\"/></ScrollBarV>\n"
         "  <ScrollBarH name=\"across\" x=\"0\" y=\"110\" w=\"80\" h=\"14\" "
         "background=\"TrackH.an\"><ButtonUL bgnormal=\"Box.an\"/><ButtonDR bgnormal=\"Box.an\"/>"
         "<Handle background=\"Box.an\"/></ScrollBarH>\n"
         "  <Slider name=\"slide\" x=\"0\" y=\"130\" w=\"60\" h=\"14\" background=\"TrackH.an\">"
         "<Handle background=\"Box.an\"/></Slider>\n"
         "  <TextList name=\"lines\" x=\"100\" y=\"0\" w=\"80\" h=\"90\" scrollwidth=\"14\">\n"
         "    <ScrollBar background=\"Track.an\"><ButtonUL bgnormal=\"Box.an\"/>"
         "<ButtonDR bgnormal=\"Box.an\"/><Handle background=\"Box.an\"/></ScrollBar>\n"
         "    <Columns count=\"1\"><Column width=\"60\"/></Columns></TextList>\n"
         "  <ReportList name=\"rows\" x=\"200\" y=\"0\" w=\"80\" h=\"64\" scrollwidth=\"14\">"
         "<ScrollBar background=\"Track.an\"><ButtonUL bgnormal=\"Box.an\"/>"
         "<ButtonDR bgnormal=\"Box.an\"/><Handle background=\"Box.an\"/></ScrollBar>"
         "<Columns count=\"1\"><Column width=\"60\"/></Columns></ReportList>",
         {"2: <ScrollBarV> \"long\": its track picture is 60 pixels tall, shorter than the bar's "
          "100",
          "4: <ScrollBarH> \"across\": its track picture is 60 pixels wide, shorter than the "
          "bar's 80",
          "7: <ScrollBar>: its track picture is 60 pixels tall, shorter than the bar's 90"}},
        {"Check/Digits.xml",
         "<NumLabel x=\"0\" y=\"0\" number=\"5\" labelnum=\"2\" diginame=\"Digits.an\"/>\n"
         "  <NumLabel x=\"0\" y=\"20\" number=\"5\" labelnum=\"2\" diginame=\"SameDigits.an\"/>\n"
         "  <NumLabel x=\"0\" y=\"40\" number=\"5\" labelnum=\"2\" diginame=\"FewDigits.an\"/>",
         {"3: <NumLabel>: its digit picture \"Check\\SameDigits.an\" draws frames 0 and 1 alike",
          "4: <NumLabel>: its digit picture \"Check\\FewDigits.an\" holds 5 frames, fewer than "
          "the 10 picked one by one"}},
        {"Check/Held.xml",
         "<Window x=\"0\" y=\"0\" w=\"8\" h=\"8\"><Effects>\n"
         "    <Animation name=\"alike\" ani_name=\"Held.an\" repeat_times=\"0\"/>\n"
         "    <Animation name=\"apart\" ani_name=\"Teams.an\" repeat_times=\"0\"/>\n"
         "    <Animation name=\"playing\" ani_name=\"Held.an\"/>\n"
         "  </Effects></Window>",
         {"3: <Animation> \"alike\": \"Check\\Held.an\", held still for its state to pick a "
          "frame, draws frames 0 and 1 alike"}},
        // The play screens show ShowTime's marks, the stage its marker, as their layouts
        // draw them; a window no table lists may stand empty.
        {"GamePlay/ZorGamePlay.xml",
         "<Window name=\"space\" x=\"0\" y=\"0\" w=\"20\" h=\"12\"/>\n"
         "  <Window name=\"light\" x=\"0\" y=\"20\" w=\"20\" h=\"12\" background=\"BarFore.an\"/>\n"
         "  <Window name=\"EnergyLevel1\" x=\"0\" y=\"40\" w=\"20\" h=\"12\">\n"
         "    <Effects><Animation ani_name=\"BarFore.an\"/></Effects></Window>\n"
         "  <Window name=\"EnergyEft2\" x=\"0\" y=\"60\" w=\"20\" h=\"12\"/>\n"
         "  <Window name=\"PKFlag1\" x=\"0\" y=\"80\" w=\"20\" h=\"20\"/>",
         {"2: \"space\": its state shows it with its layout's picture, and the layout gives it "
          "none",
          "6: \"EnergyEft2\": its state shows it with its layout's picture, and the layout gives "
          "it none"}},
        {"GamePlay/ZorGamePlayMatchStage.xml",
         "<Window name=\"stageprogresscenter\" x=\"0\" y=\"0\" w=\"12\" h=\"20\"/>",
         {"2: \"stageprogresscenter\": its state shows it with its layout's picture, and the "
          "layout gives it none"}},
    };
    for (const auto& c : cases) {
        WriteLayout("layouts/" + std::string(c.path),
                    "<Screen>\n  " + std::string(c.body) + "\n</Screen>\n");
    }
    makeui::LayoutCheckResult result;
    std::string error;
    ASSERT_TRUE(makeui::CheckLayouts("layouts", "Datas", result, error)) << error;
    // FaultsByFile cuts off "layouts/", so the keys are the cases' own paths and serve for the
    // lookup as they are.
    std::map<std::string, std::vector<std::string>> byFile = FaultsByFile(result);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> told = byFile[c.path];
        std::vector<std::string> expected = c.faults;
        // Both lists are sorted as text, so the order in which the check walks controls and
        // pictures does not matter. Equal entries stay, so a fault told twice still fails.
        std::sort(told.begin(), told.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(told, expected);
    }
}

// Each picture whose frames the code picks one by one (by team, difficulty, emblem, sex or
// costume, card, grade, stage passed, the banner's steps, or a pet's expression it steps or
// hands over), drawn as one (every frame alike), short of frames or missing, is told once:
// at the first of its screen's layouts, or at its own name when no layout holds it.
TEST(LayoutCheck, APictureWhoseFramesTheCodePicksIsToldWhenItsFramesDrawAlike) {
    // The changed pictures go into the archive and the layouts are left empty, so the faults
    // expected come from the pictures alone and not from any control.
    test::ScopedTempDir dir;
    // Alike keeps the number of frames but makes them draw the same, Short takes one frame away,
    // and Gone drops the picture from its folder. The hook given to WriteArchive carries them out.
    enum class Change { Alike, Short, Gone };
    const struct {
        const char* folder; // as the sample's sources name it
        const char* picture;
        Change change;
        const char* file; // the layout it is told at, or the picture's name
        const char* fault;
    } cases[] = {
        {"Room", "Team.an", Change::Alike, "Room/ZorMatchRoom.xml",
         "1: the picture \"Room\\Team.an\", whose frames the code picks one by one, draws "
         "frames 0 and 1 alike"},
        {"Room", "Difficult.an", Change::Short, "Room/ZorMatchRoom.xml",
         "1: the picture \"Room\\Difficult.an\", whose frames the code picks one by one, "
         "holds 2 frames, fewer than the 3 picked one by one"},
        {"Emblem", "Emblem_Small.an", Change::Gone, "Room/ZorMatchRoom.xml",
         "1: the picture \"Emblem\\Emblem_Small.an\", whose frames the code picks one by one, "
         "is not there"},
        {"Room", "Room66.an", Change::Alike, "Room/ZorMatchRoom.xml",
         "1: the picture \"Room\\Room66.an\", whose frames the code picks one by one, draws "
         "frames 0 and 1 alike"},
        {"Room", "master.an", Change::Alike, "Room/ZorMatchRoom.xml",
         "1: the picture \"Room\\master.an\", whose frames the code picks one by one, draws "
         "frames 0 and 1 alike"},
        {"GamingDlg", "Cards.an", Change::Alike, "GamingDlg/GamingDlg.xml",
         "1: the picture \"GamingDlg\\Cards.an\", whose frames the code picks one by one, "
         "draws frames 0 and 1 alike"},
        {"GamingDlg", "ShadyCards.an", Change::Short, "GamingDlg/GamingDlg.xml",
         "1: the picture \"GamingDlg\\ShadyCards.an\", whose frames the code picks one by "
         "one, holds 7 frames, fewer than the 8 picked one by one"},
        {"Statis", "Level.an", Change::Alike, "Statis/ZorStatistic.xml",
         "1: the picture \"Statis\\Level.an\", whose frames the code picks one by one, draws "
         "frames 0 and 1 alike"},
        {"MatchStatis", "Level.an", Change::Short, "Statis/ZorStatistic.xml",
         "1: the picture \"MatchStatis\\Level.an\", whose frames the code picks one by one, "
         "holds 20 frames, fewer than the 21 picked one by one"},
        {"gameplay", "touxiang.an", Change::Alike, "GamePlay/ZorGamePlayMatch.xml",
         "1: the picture \"GamePlay\\touxiang.an\", whose frames the code picks one by one, "
         "draws frames 0 and 1 alike"},
        {"MatchStatisStage", "pass.an", Change::Alike, "MatchStatisStage/ZorStatisticStage.xml",
         "1: the picture \"MatchStatisStage\\pass.an\", whose frames the code picks one by "
         "one, draws frames 0 and 1 alike"},
        {"PlayingExp", "Combo350.an", Change::Alike, "GamePlay/ZorGamePlay.xml",
         "1: the picture \"PlayingExp\\Combo350.an\", whose frames the code picks one by "
         "one, draws frames 0 and 1 alike"},
        {"Item2D_Pack", "BannerBack3.an", Change::Alike, "Item2D_Pack\\BannerBack3.an",
         "0: the picture \"Item2D_Pack\\BannerBack3.an\", whose frames the code picks one by "
         "one, draws frames 0 and 1 alike"},
        {"Item2D_Pack", "BannerScroll7.an", Change::Gone, "Item2D_Pack\\BannerScroll7.an",
         "0: the picture \"Item2D_Pack\\BannerScroll7.an\", whose frames the code picks one "
         "by one, is not there"},
        {"PetExpr", "expr0.an", Change::Alike, "PetExpr\\expr0.an",
         "0: the picture \"PetExpr\\expr0.an\", whose frames the code picks one by one, "
         "draws frames 0 and 1 alike"},
        {"PetExpr", "expr13.an", Change::Alike, "PetExpr\\expr13.an",
         "0: the picture \"PetExpr\\expr13.an\", whose frames the code picks one by one, "
         "draws frames 0 and 1 alike"},
        {"PetExpr", "expr6.an", Change::Alike, "PetExpr\\expr6.an",
         "0: the picture \"PetExpr\\expr6.an\", whose frames the code picks one by one, "
         "draws frames 0 and 1 alike"},
        {"PetExpr", "money.an", Change::Gone, "PetExpr\\money.an",
         "0: the picture \"PetExpr\\money.an\", whose frames the code picks one by one, is "
         "not there"},
    };
    // The cases are captured by reference, which holds because WriteArchive calls the hook before
    // it returns. Working on the sources, and not on a finished archive, lets each damaged picture
    // be packed like any other.
    WriteArchive([&cases](std::vector<makeui::FolderSource>& folders) {
        for (makeui::FolderSource& folder : folders) {
            // The loop's head has no step, because erase already hands back the element after the
            // one removed. Stepping as well would pass over that next picture.
            for (auto a = folder.anims.begin(); a != folder.anims.end();) {
                // Folder and name must both match: Level.an is in Statis and in MatchStatis, with
                // a different change for each. A picture no case names gives end(), and every
                // branch below tests for that before it reads the change.
                const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const auto& x) {
                    return folder.folder == x.folder && a->name == x.picture;
                });
                if (c != std::end(cases) && c->change == Change::Gone) {
                    a = folder.anims.erase(a);
                    continue;
                }
                // The frame count is left alone here, so the check finds enough frames and has to
                // compare what they draw.
                if (c != std::end(cases) && c->change == Change::Alike) {
                    // One plain panel: every frame the same.
                    a->kind = "panel";
                    a->text.clear();
                } else if (c != std::end(cases)) {
                    // One frame less than the sample has is enough to be told, since these
                    // pictures hold just as many as the code picks: Difficult.an goes from 3 to 2,
                    // ShadyCards.an from 8 to 7, and MatchStatis's Level.an from 21 to 20.
                    --a->frames;
                    // The colours may not outnumber the frames left. Taking the smaller of the two
                    // counts means that a list already shorter is not padded with empty colours.
                    a->colours.resize(std::min<std::size_t>(a->colours.size(), a->frames));
                    a->text.clear();
                }
                ++a;
            }
        }
    });
    // These are the layouts at which the cases expect their faults, and ZorRoom.xml besides. That
    // one is there to show that the Room pictures are told once, at ZorMatchRoom.xml, and not
    // again at the other room layout.
    for (const char* layout :
         {"Room/ZorRoom.xml", "Room/ZorMatchRoom.xml", "GamingDlg/GamingDlg.xml",
          "Statis/ZorStatistic.xml", "GamePlay/ZorGamePlay.xml", "GamePlay/ZorGamePlayMatch.xml",
          "MatchStatisStage/ZorStatisticStage.xml"}) {
        WriteLayout(std::string("layouts/") + layout, "<Screen>\n</Screen>\n");
    }
    makeui::LayoutCheckResult result;
    std::string error;
    ASSERT_TRUE(makeui::CheckLayouts("layouts", "Datas", result, error)) << error;
    std::map<std::string, std::vector<std::string>> byFile = FaultsByFile(result);
    // ZorRoom.xml is entered with an empty list: it is on disk, but nothing may be told at it. The
    // last loop lets an empty list go without an entry in byFile.
    std::map<std::string, std::vector<std::string>> expected = {{"Room/ZorRoom.xml", {}}};
    // Several cases share a layout, so the faults are gathered by file before they are compared;
    // ZorMatchRoom.xml alone collects five.
    for (const auto& c : cases) {
        expected[c.file].push_back(c.fault);
    }
    for (auto& [file, faults] : expected) {
        std::sort(faults.begin(), faults.end());
    }
    // This direction catches what was told but not expected. For a file no case names,
    // expected[file] makes an empty list, and the comparison fails and prints the stray faults.
    for (auto& [file, faults] : byFile) {
        SCOPED_TRACE(file);
        std::sort(faults.begin(), faults.end());
        EXPECT_EQ(faults, expected[file]);
    }
    // The loop above goes through the files that were told something, so a file for which the
    // check stayed silent would slip by it. This one asks that each file with an expected fault
    // has an entry.
    for (const auto& [file, faults] : expected) {
        EXPECT_TRUE(byFile.count(file) != 0 || faults.empty()) << file << " told nothing";
    }
}

// Every kind a state casts to, each in a layout its table names, declared as another.
TEST(LayoutCheck, AControlOfAnotherKindThanItsStateCastsIsToldByNameLineAndKind) {
    // The table gives one control for each kind of cast, in a layout whose path the check knows as
    // a state's screen. The kind's words go into the expected message unchanged, article included.
    test::ScopedTempDir dir;
    WriteArchive();
    const struct {
        const char* path;    // a layout of a state's screen
        const char* control; // what the layout declares instead
        const char* kind;    // what the state casts it to
    } cases[] = {
        {"avatar.xml", R"(<Label name="Gender" x="0" y="0" w="8" h="8"/>)", "a combo box"},
        {"Lobby/ZorLobby.xml", R"(<Window name="server" x="0" y="0" w="8" h="8"/>)", "a label"},
        {"Room/ZorRoom.xml", R"(<Label name="start" x="0" y="0" w="8" h="8"/>)", "a button"},
        {"Login/ZorLogin.xml", R"(<Label name="SaveID" x="0" y="0" w="8" h="8"/>)",
         "a check box"},
        {"RoomDlg/MusicSelDlg.xml",
         R"(<Label name="MusicCurrentPage" x="0" y="0" w="8" h="8"/>)", "a number label"},
        {"LobbySel/ZorLobbySel.xml", R"(<Label name="exp_progress3" x="0" y="0" w="8" h="8"/>)",
         "a progress bar"},
        {"PetInfoDlg/PetInfoDlg.xml", R"(<Window name="pet_scroll" x="0" y="0" w="8" h="8"/>)",
         "a scroll bar"},
        {"Room/ZorMatchRoom.xml", R"(<Window name="ChatList" x="0" y="0" w="8" h="8"/>)",
         "a text list"},
        {"MailDlg/MailDlg.xml", R"(<Window name="MailShowList" x="0" y="0" w="8" h="8"/>)",
         "a report list"},
        // The framework's own dialogs have their tables too.
        {"FileOpenDlg/FileOpenDlg.xml", R"(<Label name="FileName" x="0" y="0" w="8" h="8"/>)",
         "an edit box"},
        {"RoomDlg/RoomNameEditDlg.xml", R"(<Label name="RoomName" x="0" y="0" w="8" h="8"/>)",
         "an edit box"},
        {"NewPlayerDlg/NewPlayerDlg.xml", R"(<Window name="Avtar" x="0" y="0" w="8" h="8"/>)",
         "an avatar view"},
        {"OptionDlg/OptionDlg.xml", R"(<Window name="OptionTab" x="0" y="0" w="8" h="8"/>)",
         "a tab"},
        {"RoomInFormationDlg/RoomInFormationPop.xml",
         R"(<Window name="Pop_Menu" x="0" y="0" w="8" h="8"/>)", "a pop menu"},
        {"MyHouseDlg/HouseComputerDlg.xml", R"(<Window name="MusicPage" x="0" y="0" w="8" h="8"/>)",
         "a number label or a label"},
        {"lobbydlg/RiskResultDlg.xml",
         R"(<Movie name="ItemEquipped1" x="0" y="0" w="8" h="8" moviename="a.avi"/>)",
         "a static control"},
    };
    for (const auto& c : cases) {
        // A sound control of a kind derived from its state's on the line before: no fault.
        WriteLayout("layouts/" + std::string(c.path),
                    "<Screen>\n  <Label name=\"TotalSong\" x=\"0\" y=\"0\" w=\"8\" h=\"8\"/>\n  " +
                        std::string(c.control) + "\n</Screen>\n");
    }
    makeui::LayoutCheckResult result;
    std::string error;
    ASSERT_TRUE(makeui::CheckLayouts("layouts", "Datas", result, error)) << error;
    std::map<std::string, std::vector<std::string>> byFile;
    for (const makeui::LayoutFault& f : result.faults) {
        byFile[f.file].push_back(std::to_string(f.line) + ": " + f.message);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string control = c.control;
        // The element's name runs from after "<" to the first blank. In <Label name="Gender" ...>
        // the blank is at 6, so five characters from position 1 give "Label".
        const std::string element = control.substr(1, control.find(' ') - 1);
        // This is the position just after the first quote, so "name" has to be the first attribute
        // of each control in the table. For the Gender label it is 13; the closing quote is at 19,
        // and the 6 characters between are the name.
        const std::size_t name = control.find('"') + 1;
        // For the first case the text becomes: 3: "Gender": its state drives a combo box, the
        // layout declares <Label>. The list holds this one entry, so no other fault may be told in
        // the file.
        EXPECT_EQ(byFile["layouts/" + std::string(c.path)],
                  std::vector<std::string>{"3: \"" +
                                           control.substr(name, control.find('"', name) - name) +
                                           "\": its state drives " + c.kind +
                                           ", the layout declares <" + element + ">"});
    }
}

// The sample's layouts, copied, pass; the four number labels a player reads (the card
// machine's coupons, a lobby row's players, the song list's page, the families' count)
// declared as plain labels in the copy are each told, and nothing else is.
TEST(LayoutCheck, TheSampleLayoutsPassAndNumberLabelsDeclaredPlainAreTold) {
    test::ScopedTempDir dir;
    namespace fs = std::filesystem;
    // The layouts are copied because the loop below rewrites four of them, and the source tree
    // must stay as it is. Without an error code argument, fs::copy throws if it fails, which ends
    // the test here.
    fs::copy(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", "layouts",
             fs::copy_options::recursive);
    // The paths keep their "layouts/" prefix, since they serve both to open the copy and to spell
    // the expected fault.
    const struct {
        const char* file;
        const char* name;
    } redeclared[] = {{"layouts/GamingDlg/GamingDlg.xml", "bonus"},
                      {"layouts/Lobby/ZorLobby.xml", "roomuser0"},
                      {"layouts/RoomDlg/MusicSelDlg.xml", "MusicCurrentPage"},
                      {"layouts/FamilyDlg/FamilyDlg.xml", "FamilyCount"}};
    std::vector<std::string> expected;
    for (const auto& r : redeclared) {
        // Read and written back in binary, so that nothing but the replaced element changes and
        // the count of newlines holds.
        std::ifstream in(r.file, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The element keeps its place and its lines: a plain label at the number's place.
        const std::size_t named = text.find("name=\"" + std::string(r.name) + "\"");
        ASSERT_NE(named, std::string::npos) << r.name;
        // The search goes backwards from the name to the nearest opening of a number label, as the
        // attributes may stand in any order and on several lines.
        const std::size_t open = text.rfind("<NumLabel", named);
        // The span to be replaced ends before "/>", so the new label takes over the old element's
        // closing mark.
        const std::size_t close = text.find("/>", named);
        ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << r.name;
        const std::string element = text.substr(open, close - open);
        // Cuts a value out of the element's text. The 2 skips the equals sign and the opening
        // quote: for x="12" the value starts 3 characters after the x and ends before the next
        // quote. The element must carry the key that is asked for.
        const auto attribute = [&element](const char* key) {
            const std::size_t at = element.find(std::string(key) + "=\"");
            const std::size_t from = at + std::strlen(key) + 2;
            return element.substr(from, element.find('"', from) - from);
        };
        // The label gets a width and height of its own, as a number label may go without them. The
        // newlines the old element held are put back at the end of the tag, where XML allows
        // blanks, so all that follows keeps its line.
        const std::string plain = "<Label name=\"" + std::string(r.name) + "\" x=\"" +
                                  attribute("x") + "\" y=\"" + attribute("y") +
                                  "\" w=\"40\" h=\"16\"" +
                                  std::string(std::count(element.begin(), element.end(), '\n'), '\n');
        text.replace(open, close - open, plain);
        std::ofstream(r.file, std::ios::binary) << text;
        const int line = static_cast<int>(std::count(text.begin(), text.begin() + open, '\n')) + 1;
        expected.push_back(std::string(r.file) + ":" + std::to_string(line) + ": \"" + r.name +
                           "\": its state drives a number label, the layout declares <Label>");
    }
    makeui::LayoutCheckResult result;
    std::string error;
    // This test writes no archive: it needs the sample's archive in the build folder, made
    // beforehand, since the sample's layouts name the sample's pictures.
    ASSERT_TRUE(makeui::CheckLayouts("layouts", std::string(ZOR_BINARY_DIR) + "/sample/Datas",
                                     result, error))
        << error;
    // Each entry carries its file, so one sorted list covers the whole tree. Any fault in an
    // untouched layout shows up as an extra entry, and this is how the sample itself is shown to
    // pass.
    std::vector<std::string> told;
    for (const makeui::LayoutFault& f : result.faults) {
        told.push_back(f.file + ":" + std::to_string(f.line) + ": " + f.message);
    }
    std::sort(told.begin(), told.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
}

// A comment, text or CDATA where the reader builds children (under the document element or
// a container) stops the client's building; anywhere else it is passed over. The check
// tells a fault exactly where the client's reader, run without it, fails the layout.
TEST(LayoutCheck, ANodeThatIsNoElementIsAFaultExactlyWhereTheClientFailsTheLayout) {
    test::ScopedTempDir dir;
    WriteArchive();
    // Each layout is sound but for the node in question, because any fault at all counts as told
    // below. The "fails" flag is expected of both the check and the client.
    const struct {
        const char* name;
        const char* layout;
        bool fails;
    } cases[] = {
        {"InWindow", R"(<Screen><Window x="0" y="0" w="8" h="8"><!-- c --></Window></Screen>)",
         true},
        {"InScreen", "<Screen>\n<!-- c -->\n<Window x=\"0\" y=\"0\" w=\"8\" h=\"8\"/></Screen>",
         true},
        {"InNestedWindow",
         R"(<Screen><WinMainEffect x="0" y="0" w="8" h="8"><Window x="0" y="0" w="8" h="8">)"
         R"(<Label x="0" y="0" w="8" h="8"/><!-- c --></Window></WinMainEffect></Screen>)",
         true},
        {"InPopMenu", R"(<Screen><PopMenu x="0" y="0" w="8" h="8"><!-- c --></PopMenu></Screen>)",
         true},
        {"InTab", R"(<Screen><Tab x="0" y="0" w="8" h="8"><!-- c --></Tab></Screen>)", true},
        {"InAWindowOfATab",
         R"(<Screen><Tab x="0" y="0" w="8" h="8"><Window x="0" y="0" w="8" h="8">)"
         R"(<!-- c --></Window></Tab></Screen>)",
         true},
        {"InEffects",
         R"(<Screen><Window x="0" y="0" w="8" h="8"><Effects><!-- c --></Effects></Window>)"
         R"(</Screen>)",
         true},
        {"TextInWindow", R"(<Screen><Window x="0" y="0" w="8" h="8">x</Window></Screen>)", true},
        {"CDataInWindow",
         R"(<Screen><Window x="0" y="0" w="8" h="8"><![CDATA[ ]]></Window></Screen>)", true},
        {"BeforeAndAfterTheScreen",
         "<?xml version=\"1.0\"?>\n<!-- c -->\n<Screen><Window x=\"0\" y=\"0\" w=\"8\" "
         "h=\"8\"/></Screen>\n<!-- c -->\n",
         false},
        {"InALabel", R"(<Screen><Label x="0" y="0" w="8" h="8"><!-- c --></Label></Screen>)",
         false},
        {"InAListsColumns",
         R"(<Screen><ReportList x="0" y="0" w="80" h="80"><!-- c --><Columns count="1">)"
         R"(<!-- c --><Column width="80"/></Columns></ReportList></Screen>)",
         false},
    };
    // The case's name becomes the file's name, so the names must differ from one another.
    for (const auto& c : cases) {
        WriteLayout("layouts/Check/" + std::string(c.name) + ".xml", c.layout);
    }
    makeui::LayoutCheckResult result;
    std::string error;
    ASSERT_TRUE(makeui::CheckLayouts("layouts", "Datas", result, error)) << error;
    test::ControlWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "layouts/Check/" + std::string(c.name) + ".xml";
        // Only whether the file has a fault is asked here; the wording and the line of a comment's
        // fault are held by Comment.xml in the first test.
        const bool told = std::any_of(result.faults.begin(), result.faults.end(),
                                      [&](const makeui::LayoutFault& f) { return f.file == file; });
        // Each case builds into a root of its own, so controls left by a layout that failed
        // halfway cannot reach the next case.
        Ctl2D::CCtlStatic root;
        const bool built = world.ui.GetReader()->CreateScreenFromText(&root, c.layout);
        // The registry is cleared while the root still lives, and before the next layout is built
        // on the same world.
        world.ui.ClearRegistry();
        // The client's result and the check's are held against the same flag. If the reader's rule
        // changes, this line fails first and shows that the check has to follow.
        EXPECT_EQ(!built, c.fails);
        EXPECT_EQ(told, c.fails);
    }
}

// Where the client puts a control of the sample's layouts, as the road clicks it: the
// results' OK in the bottom band, the lobby's third room row, the song dialog's OK.
TEST(LayoutCheck, ARectIsWhereTheClientPutsTheControl) {
    // The sample's own layouts and the built archive are only read here, so no temporary folder is
    // needed.
    const std::string layouts = std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts";
    const std::string archive = std::string(ZOR_BINARY_DIR) + "/sample/Datas";
    const struct {
        const char* layout;
        const char* control;
        bool found;
        // Left, top, right and bottom in screen pixels, not a width and height: the results' OK
        // goes from 716 to 788, 72 wide, and from 546 to 568, 22 high. "roomchk2" is the third row
        // as the rows count from 0. The cases that find nothing leave this empty, and it is not
        // compared.
        int rect[4];
    } cases[] = {
        {"Statis/ZorStatistic.xml", "ok", true, {716, 546, 788, 568}},
        {"Lobby/ZorLobby.xml", "roomchk2", true, {14, 166, 454, 210}},
        {"RoomDlg/MusicSelDlg.xml", "ok", true, {434, 512, 506, 536}},
        {"RoomDlg/MusicSelDlg.xml", "no-such-control", false, {}},
        {"RoomDlg/NoSuchDlg.xml", "ok", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.control);
        int rect[4] = {};
        std::string error;
        ASSERT_EQ(makeui::ControlRect(layouts, c.layout, c.control, archive, rect, error), c.found)
            << error;
        if (c.found) {
            // Compared as arrays, the two would be held against each other by address; as vectors
            // they are compared by value, and a failure prints all four numbers.
            EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>(c.rect, c.rect + 4));
        } else {
            // The error has to name the layout in both failing cases: when the file is missing,
            // and when the file is there but holds no such control.
            EXPECT_NE(error.find(c.layout), std::string::npos) << error;
        }
    }
}

// The two calls share one result and one error text. The first fails for want of the folder; then
// an empty folder is made, so that the second gets as far as the missing archive, which the error
// must name.
TEST(LayoutCheck, AMissingFolderOrArchiveIsAnErrorNotAFault) {
    test::ScopedTempDir dir;
    makeui::LayoutCheckResult result;
    std::string error;
    EXPECT_FALSE(makeui::CheckLayouts("no-such-folder", "Datas", result, error));
    std::filesystem::create_directories("layouts");
    EXPECT_FALSE(makeui::CheckLayouts("layouts", "NoArchive", result, error));
    EXPECT_NE(error.find("NoArchive"), std::string::npos) << error;
    // Neither failure may be passed off as a fault in a layout, so the list must still be empty
    // after both calls.
    EXPECT_TRUE(result.faults.empty());
}

} // namespace
