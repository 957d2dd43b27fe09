/*
 * Builds controls and effects from small layout texts and checks the resulting tree, the name
 * lookups and the two ways a layout can fail: a false return or a raised CZorException. The Layout
 * fixture writes the text as GBK to a file, sets the current UI folder and hands the path to the
 * manager's reader, which builds under root. SampleBoxes reuses that setup with the sample layouts
 * and opens the message, dialog and state screens through the manager instead. Paths are relative,
 * so the tests rely on the temporary folder being the working folder. The current UI folder is
 * shared state that outlives a single call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"
#include "tools/makeui/UIPack.h"

using namespace Ctl2D;

namespace {

class Layout : public ::testing::Test {
protected:
    // Declared first, so the folder is there before the world is made and goes away after root and
    // the world, since members are destroyed in reverse order.
    test::ScopedTempDir dir;
    test::ControlWorld world;
    // Refers into world, which therefore has to be declared above it.
    CZorUIMgr& ui = world.ui;
    CCtlStatic root;

    // Writes the file (its text given as UTF-8, stored as GBK) under the temporary folder.
    void Write(const std::string& path, const std::string& utf8) {
        std::filesystem::path p(path);
        // A bare file name has an empty parent path, and there is no folder to create for it.
        if (p.has_parent_path()) {
            std::filesystem::create_directories(p.parent_path());
        }
        // Binary mode keeps the GBK bytes and line ends as given. The unnamed stream closes at the
        // end of the statement, so the file is complete before a reader opens it.
        std::ofstream(path, std::ios::binary) << plat::Utf8ToGbk(utf8);
    }
    // Overwrites the same file and builds into the same root on each call, so one test can try
    // many layouts in turn. A refused layout comes back as false, while a bad value leaves through
    // CZorException and no result is returned.
    bool Build(const std::string& body) {
        Write("Lay/a.xml", body);
        // The folder and path are given to the reader with backslashes, although the file was
        // written with a forward slash.
        SetCurrentUIFolder("Lay\\");
        return ui.GetReader()->CreateScreen(&root, "Lay\\a.xml");
    }
    // The text of the error a layout raises, empty when it raises none.
    std::string ErrorOf(const std::string& body) {
        // The result of Build is dropped, so an empty string says only that nothing was raised.
        // The layout may have been built or refused, and a test that needs to know calls Build as
        // well.
        try {
            Build(body);
        } catch (const CZorException& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(Layout, ControlsAreBuiltUnderTheirParentsAndRegistered) {
    // Element names are matched by exact spelling and case: Buton and Transform are unknown and
    // skipped without failing the layout, while TransForm is built.
    ASSERT_TRUE(Build(R"(<?xml version="1.0" encoding="gb2312"?>
<Screen name="main" background="bg.an">
  <Window name="win" x="10" y="20" w="300" h="200">
    <Buton name="typo" x="0" y="0" w="5" h="5"><Label name="inner" x="0" y="0" w="1" h="1"/></Buton>
    <Button name="ok" x="5" y="6" w="40" h="20" bgnormal="n.an" labeltext="确定"/>
    <Label name="text" x="1" y="2" w="100" h="14" labeltext="与服务器连接中断!" align="Left"
           valign="bottom" color="0xff112233" fontheight="14" bold="TRUE" singleline="0"/>
    <Effects><AlphaBlend name="fade"/><Transform name="skipped" targetx="1" targety="1"/>
      <TransForm name="move" targetx="100" targety="50" startdirectly="1"/></Effects>
  </Window>
  <CheckBox name="box" x="0" y="0" w="10" h="10" bgnormal="c.an" tabid="3"/>
  <Label name="text" x="0" y="0" w="9" h="9"/>
</Screen>)"));
    EXPECT_EQ(root.GetName(), "main");
    // The Screen element gives no size, so 800 by 600 does not come from this layout.
    EXPECT_EQ(root.Width(), 800);
    EXPECT_EQ(root.Height(), 600);

    auto* win = dynamic_cast<CCtlStatic*>(ui.FindControl("win"));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->GetParent(), &root);
    EXPECT_EQ(win->m_x, 10);
    EXPECT_EQ(win->Width(), 300);
    EXPECT_EQ(ui.FindControl("typo"), nullptr) << "an unknown element is skipped whole";
    EXPECT_EQ(ui.FindControl("inner"), nullptr);

    auto* ok = dynamic_cast<CCtlButton*>(ui.FindControl("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetParent(), win);
    // The control keeps its text in GBK, so the expected text is converted rather than compared as
    // UTF-8.
    EXPECT_EQ(ok->GetText(), plat::Gbk("确定"));

    // The later of two controls of one name keeps the entry.
    auto* last = dynamic_cast<CCtlLabel*>(ui.FindControl("text"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetParent(), &root);
    // The name lookup now answers with root's label, so the window's label of the same name is
    // reached through the tree. The button ok was built before it, and yet the label comes first:
    // the newest child heads the list.
    auto* text = dynamic_cast<CCtlLabel*>(win->GetFirstChild());
    ASSERT_NE(text, nullptr) << "the label was the window's last child built";
    EXPECT_EQ(text->GetText(), plat::Gbk("与服务器连接中断!"));
    EXPECT_EQ(text->m_hAlign, 1u) << "Left is not left";
    EXPECT_EQ(text->m_vAlign, 8u);
    EXPECT_EQ(text->m_textColour, 0xff112233u);
    EXPECT_EQ(text->m_fontHeight, 14);
    // TRUE in capitals is accepted for bold, although align took no notice of Left with a capital.
    EXPECT_EQ(text->m_weight, 700);
    EXPECT_EQ(text->m_lineMode, 0u);

    auto* fade = dynamic_cast<CEftAlphaBlend*>(ui.FindEffect("fade"));
    ASSERT_NE(fade, nullptr);
    // Without startdirectly an AlphaBlend is created idle; move below has startdirectly="1" and
    // runs at once.
    EXPECT_FALSE(fade->IsRunning());
    // The layout gives fade no timing, so 50 is the default.
    EXPECT_EQ(fade->GetElapse(), 50u);
    EXPECT_EQ(ui.FindEffect("skipped"), nullptr);
    auto* move = dynamic_cast<CEftTransform*>(ui.FindEffect("move"));
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->IsRunning());
    EXPECT_NE(dynamic_cast<CCtl3StateButton*>(ui.FindControl("box")), nullptr);
}

TEST_F(Layout, BrokenLayoutsFailWithoutAnErrorText) {
    // These are refused by a false return, not by an exception. Among them are a root name in the
    // wrong case, an unclosed element, a missing or non-numeric position, a negative width, stray
    // text, CDATA, a comment among effects and an entity. In the case with x at 2147483647, adding
    // the width of 5 would pass the largest 32-bit int.
    const char* const cases[] = {
        "<screen/>",
        "<Screen><Window x='1' y='1' w='1' h='1'></Screen>",
        "<Screen><Window x='1' w='5' h='5'/></Screen>",
        "<Screen><Window x='1' y='1'/></Screen>",
        "<Screen><Window x='a' y='1' w='5' h='5'/></Screen>",
        "<Screen><Window x='1' y='1' w='-5' h='5'/></Screen>",
        "<Screen><Window x='2147483647' y='1' w='5' h='5'/></Screen>",
        "<Screen>text</Screen>",
        "<Screen><Window x='1' y='1' w='1' h='1'><![CDATA[x]]></Window></Screen>",
        "<Screen><CheckBox x='1' y='1' w='1' h='1' bgnormal='a' tabid='abc'/></Screen>",
        "<Screen><Effects><!-- no --></Effects></Screen>",
        "<!DOCTYPE Screen [<!ENTITY x '1'>]><Screen><Window x='&x;' y='1' w='1' h='1'/></Screen>",
    };
    for (const char* layout : cases) {
        SCOPED_TRACE(layout);
        // Each layout is built twice, since ErrorOf shows only that nothing was raised and the
        // second call shows that the result is false.
        EXPECT_EQ(ErrorOf(layout), "");
        EXPECT_FALSE(Build(layout));
    }
    EXPECT_FALSE(ui.GetReader()->CreateScreen(&root, "Lay\\missing.xml"));
    EXPECT_FALSE(ui.GetReader()->CreateScreen(nullptr, "Lay\\a.xml"));
}

TEST_F(Layout, ACommentStopsTheBuildingWhereItStands) {
    // A false result does not mean that nothing was built: the controls placed before the comment
    // stay registered, and those after it are never reached.
    EXPECT_FALSE(Build("<Screen><Window name='w' x='1' y='1' w='1' h='1'>"
                       "<Label name='before' x='0' y='0' w='1' h='1'/><!-- c -->"
                       "<Label name='after' x='0' y='0' w='1' h='1'/></Window></Screen>"));
    EXPECT_NE(ui.FindControl("before"), nullptr);
    EXPECT_EQ(ui.FindControl("after"), nullptr);
}

TEST_F(Layout, BadValuesRaiseTheirErrorTexts) {
    // Far longer than an error text will quote; the last case below expects just the first 256
    // characters of the value.
    const std::string longValue(2000, '9');
    const struct {
        std::string layout;
        // Compared whole, spacing included: the texts for anielapse and anirepeattimes have blanks
        // around the equals sign and the others have none. A missing targety is reported as an
        // empty value, while a missing bgnormal has a wording of its own.
        std::string error;
    } cases[] = {
        {"<Window x='1' y='1' w='1' h='1' needscrollwhell='yes'/>",
         "xml error at needscrollwhell=\"yes\""},
        {"<Label x='1' y='1' w='1' h='1' anielapse='-5'/>", "xml error at anielapse = \"-5\""},
        {"<Label x='1' y='1' w='1' h='1' anirepeattimes='x'/>",
         "xml error at anirepeattimes = \"x\""},
        {"<Label x='1' y='1' w='1' h='1' fontheight='-1'/>", "xml error at fontheight=\"-1\""},
        {"<Button x='1' y='1' w='1' h='1'/>", "xml error: bgnormal must be specified"},
        {"<ComboButton x='1' y='1' w='1' h='1' bgnormal='a'/>",
         "xml error: combonum must be specified"},
        {"<Button x='1' y='1' w='1' h='1' bgnormal='a' defaultbutton='maybe'/>",
         "xml error at defaultbutton=\"maybe\""},
        {"<Effects><Animation/></Effects>", "xml error: ani_name must be specified"},
        {"<Effects><TransForm targetx='1'/></Effects>", "xml error at targety=\"\""},
        {"<Effects><AlphaBlend start_alpha_rate='nan'/></Effects>",
         "xml error at start_alpha_rate=\"nan\""},
        {"<Effects><Scale end_ratex='1e999'/></Effects>", "xml error at end_ratex=\"1e999\""},
        {"<Effects><Circumgyrate enable_backward='yes'/></Effects>",
         "xml error at enable_backward=\"yes\""},
        {"<Effects><Scale startdirectly='yes'/></Effects>", "xml error at startdirectly=\"yes\""},
        {"<Effects><AlphaBlend period='" + longValue + "'/></Effects>",
         "xml error at period=\"" + longValue.substr(0, 256) + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(ErrorOf("<Screen>" + c.layout + "</Screen>"), c.error);
    }
}

TEST_F(Layout, NumbersFollowTheirKinds) {
    // Here repeat_times accepts -1 and startdirectly accepts true, whereas yes is an error for
    // startdirectly in the test above.
    ASSERT_TRUE(Build("<Screen><Window name='w' x='2.5' y='3.5' w='10' h='10'>"
                      "<Effects><Circumgyrate name='turn' repeat_times='-1' startdirectly='true'/>"
                      "<Animation name='ani' ani_name='a.an'/></Effects></Window></Screen>"));
    CCtlBase* w = ui.FindControl("w");
    ASSERT_NE(w, nullptr);
    // 2.5 becomes 2 and 3.5 becomes 4. Cutting off the fraction would give 3 for the second, and
    // rounding halves up would give 3 for the first, so the pair tells the three rules apart.
    EXPECT_EQ(w->m_x, 2) << "halves go to the even neighbour";
    EXPECT_EQ(w->m_y, 4);
    auto* turn = dynamic_cast<CEftCircumgyrate*>(ui.FindEffect("turn"));
    ASSERT_NE(turn, nullptr);
    EXPECT_TRUE(turn->IsRunning());
    auto* ani = dynamic_cast<CEftAnimation*>(ui.FindEffect("ani"));
    ASSERT_NE(ani, nullptr);
    // An Animation runs without startdirectly, unlike the AlphaBlend of the first test.
    EXPECT_TRUE(ani->IsRunning());
}

TEST_F(Layout, TooltipsComeFromTheirOwnFilesAndLeaveTheFolderAsItWas) {
    // The layouts name their tips as plain good.xml, and the file is found in Tips, not in the
    // layout's own folder.
    Write("Tips/good.xml", "<Tip x='0' y='0' w='80' h='30' label_x='4' label_y='5' label_w='70' "
                           "label_h='20'><Label name='tipline' x='1' y='1' w='1' h='1'/></Tip>");
    // The Tip element is never closed, so the file is not well formed; the next one is well formed
    // but has no position.
    Write("Tips/bad.xml", "<Tip x='0' y='0' w='80' h='30'>");
    Write("Tips/noxy.xml", "<Tip w='80' h='30'/>");
    // A tip that cannot be loaded does not fail the layout: the build succeeds and the window
    // concerned is left without a tip.
    ASSERT_TRUE(Build("<Screen>"
                      "<Window name='good' x='0' y='0' w='9' h='9' tip_xml='good.xml'/>"
                      "<Window name='bad' x='0' y='0' w='9' h='9' tip_xml='bad.xml'/>"
                      "<Window name='noxy' x='0' y='0' w='9' h='9' tip_xml='noxy.xml'/>"
                      "<Window name='missing' x='0' y='0' w='9' h='9' tip_xml='none.xml'/>"
                      "</Screen>"));
    // Tips are read from another folder during the build, yet the current folder is still the one
    // Build set.
    EXPECT_EQ(GetCurrentUIFolder(), "Lay\\");
    auto* tip = dynamic_cast<CCtlTip*>(ui.FindControl("good")->GetTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Width(), 80);
    // The label_ attributes place the tip's own label, which is separate from the Label element
    // inside the Tip.
    EXPECT_EQ(tip->GetLabel()->m_x, 4);
    EXPECT_EQ(tip->GetLabel()->Width(), 70);
    // Controls inside a tip go into the same name lookup as those of the screen, with the tip as
    // their parent.
    EXPECT_EQ(ui.FindControl("tipline")->GetParent(), tip);
    for (const char* name : {"bad", "noxy", "missing"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(ui.FindControl(name), nullptr);
        EXPECT_EQ(ui.FindControl(name)->GetTip(), nullptr);
    }
    CCtlBase* out = nullptr;
    // A name of 300 characters is refused by the return value, with no exception, and out stays
    // null.
    EXPECT_FALSE(ui.GetReader()->LoadTip(out, std::string(300, 'a').c_str()));
    EXPECT_EQ(out, nullptr);
}

} // namespace

namespace {

// The sample's boxes, written to the working folder as the archive would hold them.
class SampleBoxes : public Layout {
protected:
    void SetUp() override {
        std::string error;
        // The target "." is the temporary folder, as the base fixture's members are made before
        // SetUp runs. A failed ASSERT here keeps the test body from running without its layouts.
        ASSERT_TRUE(makeui::WriteLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", ".",
                                         error))
            << error;
    }
    // Counts the direct children with m_stretch set, the mark by which these tests know the shade.
    // Controls deeper in the tree are not looked at.
    int Shades(int screen) {
        int n = 0;
        for (CCtlBase* c = ui.GetScreen(screen)->GetFirstChild(); c != nullptr;
             c = c->GetNextSibling()) {
            n += c->m_stretch ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SampleBoxes, TheMessageBoxLayoutHasEveryControlAndOneShadeDarkensTheScene) {
    ui.OpenMessageScreen("logindlg\\NoticeDlg.xml", true);
    for (const char* name :
         {"NoticeDlg", "State-Label", "Dialog-OK", "Dialog-Cancel", "Dialog-Yes", "Dialog-No",
          "Dialog-Close", "connect_time", "Button", "Button_NULL", "GamingNoticeDlg",
          "Gaming-ItemName0", "Gaming-ItemName1", "Gaming-ItemName2", "Gaming-Close",
          "Gaming-ItemAvt", "BG", "WinMainEffect"}) {
        EXPECT_NE(ui.FindControl(name), nullptr) << name;
    }
    EXPECT_EQ(GetCurrentUIFolder(), "logindlg\\");
    // Screens 3, 4 and 5 hold the state, dialog and message layouts. Opening the message screen
    // disables both of the lower ones.
    EXPECT_EQ(Shades(5), 1);
    EXPECT_EQ(ui.GetScreen(5)->GetFirstChild()->m_stretch, true) << "the shade lies beneath";
    EXPECT_TRUE(ui.GetScreen(4)->IsDisabled());
    EXPECT_TRUE(ui.GetScreen(3)->IsDisabled());
    ui.CloseMessageScreen();
    EXPECT_FALSE(ui.GetScreen(3)->IsDisabled());

    // Over an open dialog the dialog's shade is the only one; twice into screen 4 keeps one.
    ui.OpenDialogScreen("logindlg\\QiutDlg.xml", true);
    ui.OpenDialogScreen("logindlg\\QiutDlg.xml", true);
    EXPECT_EQ(Shades(4), 1);
    ui.OpenMessageScreen("logindlg\\NoticeDlg.xml", true);
    EXPECT_EQ(Shades(5), 0);
    ui.CloseMessageScreen();
    // Closing gives input back one level at a time: screen 4 is usable again, while screen 3 stays
    // disabled until the dialog itself is closed.
    EXPECT_FALSE(ui.GetScreen(4)->IsDisabled());
    EXPECT_TRUE(ui.GetScreen(3)->IsDisabled()) << "the dialog is still open";
    ui.CloseDialogScreen();
    EXPECT_FALSE(ui.GetScreen(3)->IsDisabled());
}

TEST_F(SampleBoxes, ALayoutThatCannotBeBuiltRaisesTheParserError) {
    try {
        ui.OpenStateScreen("logindlg\\missing.xml");
        // Reached only when the call returns normally, which would otherwise let the test pass
        // without looking at the text.
        ADD_FAILURE() << "no error raised";
    } catch (const CZorException& e) {
        // The error text is GBK, so the phrase is converted before the search. Looking for a part
        // leaves the rest of the message free to vary.
        EXPECT_NE(std::string(e.what()).find(plat::Gbk("解析xml文件错误")), std::string::npos);
    }
    EXPECT_EQ(ui.GetScreen(3)->GetFirstChild(), nullptr) << "nothing of the screen survives";
    // Empty paths and indexes beyond the table only clear the state screen.
    for (uint32_t id : {0u, 8u, 9u, 10u, 99u}) {
        // Unlike the missing file above, these calls must raise nothing, as an exception would
        // fail the test.
        ui.OpenStateScreenById(id);
        EXPECT_EQ(ui.GetScreen(3)->GetFirstChild(), nullptr);
    }
}

} // namespace
