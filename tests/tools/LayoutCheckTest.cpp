// makeui --check: each broken layout yields its one fault at its line, a sound one none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "system/ArcFormat.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/LayoutCheck.h"
#include "tools/makeui/UIPack.h"

namespace {

// "Datas": the sample's common folders (the expressions left empty) and tooltip layouts,
// and a folder "Check" of two pictures.
void WriteArchive() {
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    std::vector<makeui::FolderSource> folders = test::SampleUIFolders(false);
    ASSERT_TRUE(makeui::ParseUISource("folder expressions\n"
                                      "folder Check\npanel Box.an 16 16 1\nbutton Btn.an 32 16 4\n",
                                      folders, error))
        << error;
    test::AddUIFolders(writer, folders);
    test::AddSampleLayouts(writer);
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
}

void WriteLayout(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LayoutCheck, EachFaultIsToldAtItsLine) {
    test::ScopedTempDir dir;
    WriteArchive();
    const struct {
        const char* path; // under the layout folder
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
    <ProgressBar name="Life" x="0" y="50" w="100" h="8" forename="Box.an" backname="Box.an">
      <Effects><Animation name="LifeTeam" ani_name="Btn.an"/></Effects>
    </ProgressBar>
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
         R"(<NumLabel x="0" y="0" number="70000" labelnum="5" diginame="Box.an"/>)",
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
    EXPECT_EQ(result.layouts, std::size(cases));
    std::map<std::string, std::vector<std::string>> byFile;
    for (const makeui::LayoutFault& f : result.faults) {
        byFile[f.file].push_back(std::to_string(f.line) + ": " + f.message);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<std::string> expected =
            *c.fault != '\0' ? std::vector<std::string>{c.fault} : std::vector<std::string>{};
        EXPECT_EQ(byFile["layouts/" + std::string(c.path)], expected);
    }
}

TEST(LayoutCheck, AMissingFolderOrArchiveIsAnErrorNotAFault) {
    test::ScopedTempDir dir;
    makeui::LayoutCheckResult result;
    std::string error;
    EXPECT_FALSE(makeui::CheckLayouts("no-such-folder", "Datas", result, error));
    std::filesystem::create_directories("layouts");
    EXPECT_FALSE(makeui::CheckLayouts("layouts", "NoArchive", result, error));
    EXPECT_NE(error.find("NoArchive"), std::string::npos) << error;
    EXPECT_TRUE(result.faults.empty());
}

} // namespace
