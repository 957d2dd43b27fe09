// The layout elements of lists, bars, tab, number label and progress bar: what they set,
// their defaults and their error texts.
#include <gtest/gtest.h>

#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"

using namespace Ctl2D;

namespace {

// Hands the layout to the reader as text, so no file, temporary folder or current UI folder is
// involved. The root is declared after the world and is destroyed before it.
class ListsLayout : public ::testing::Test {
protected:
    test::ControlWorld world;
    CZorUIMgr& ui = world.ui;
    CCtlStatic root;

    // Adds the Screen element around the body, so the cases below list just its children.
    bool Build(const std::string& body) {
        return ui.GetReader()->CreateScreenFromText(&root, "<Screen>" + body + "</Screen>");
    }
    // Gives an empty string both for a layout that was built and for one refused with false; only
    // a raised text can be told from these.
    std::string ErrorOf(const std::string& body) {
        try {
            Build(body);
        } catch (const CZorException& e) {
            return e.what();
        }
        return {};
    }
    // Null for an unknown name and also for a control of another class, so a non-null result
    // proves which class an element was built as.
    template <class T> T* Find(const char* name) { return dynamic_cast<T*>(ui.FindControl(name)); }
};

TEST_F(ListsLayout, ElementsBuildTheirControlsWithTheirDefaults) {
    // One call builds all of these, so a single refused element ends the test here. Attributes
    // left out matter as much as those given, since many of the checks below are on defaults.
    ASSERT_TRUE(Build(R"(
<ReportList name="rl" x="0" y="0" w="200" h="104" align="left" hoverlight="1">
  <ScrollBar><ButtonUL bgnormal="u.an"/><ButtonDR bgnormal="d.an"/><Handle background="h.an"/></ScrollBar>
  <Columns count="2"><Column width="100"/><Column width="80"/></Columns>
</ReportList>
<ReportList name="rl0" x="0" y="0" w="50" h="40" height="0"/>
<ReportList name="rlw" x="0" y="0" w="50" h="3" scrollwidth="4000000000"><ScrollBar/></ReportList>
<TextList name="tl" x="0" y="0" w="200" h="100"/>
<ComboBox name="cb" x="0" y="0" w="100" h="20" labeltext="pick" bold="1"><ListBox w="100" h="60" height="0"/></ComboBox>
<TextList name="tl0" x="0" y="0" w="200" h="100" height="0" scrollwidth="30"/>
<ScrollBarV name="v" x="0" y="0" w="20" h="100" pagesize="0" maxrange="9" minrange="2"/>
<ScrollBarV name="v2" x="0" y="0" w="20" h="100" pagesize="-3"/>
<ScrollBarH name="h" x="0" y="0" w="100" h="20"/>
<Slider name="s1" x="0" y="0" w="100" h="20" minrange="5"><Thumb/></Slider>
<Slider name="s2" x="0" y="0" w="100" h="20" maxrange="10" step="-2"><Thumb/></Slider>
<ProgressBar name="p" x="0" y="0" w="100" h="10" forename="f.an" backname="b.an" minrange="10" maxrange="100" step="3"/>
<NumLabel name="n" x="10" y="10" w="30" h="12" labelnum="3" number="42" diginame="d.an" alt="2" hidezero="true"/>
<NumLabel name="n2" x="0" y="0" labelnum="2" number="65539" diginame="d.an"/>
<Tab name="t" x="0" y="0" w="100" h="20" background="x.an"><Window name="tWindow0" x="0" y="0" w="5" h="5"/></Tab>
)"));
    auto* rl = Find<CCtlReportList>("rl");
    ASSERT_NE(rl, nullptr);
    // The item area is the width less the bar: 200 - 20 = 180 with the default bar width. The list
    // tl0, with scrollwidth 30, ends at 200 - 30 = 170. The bottom is the height of 104 less 2.
    EXPECT_EQ(rl->m_itemRect.right, 180);
    EXPECT_EQ(rl->m_itemRect.bottom, 102);
    EXPECT_EQ(rl->m_rowHeight, 20u);
    EXPECT_EQ(rl->m_textFormat, 0u);
    EXPECT_TRUE(rl->m_hoverSelect);
    ASSERT_NE(rl->GetScrollBar(), nullptr);
    // One pixel to the right of the item area, which ends at 180.
    EXPECT_EQ(rl->GetScrollBar()->m_x, 181);
    EXPECT_EQ(rl->m_columns.size(), 2u);
    // A height of 0 is accepted and raised to 1, as it is for the text list tl0; a negative one is
    // an error, as the table of raised texts shows.
    EXPECT_EQ(Find<CCtlReportList>("rl0")->m_rowHeight, 1u);
    // The value 4000000000 is too large for a signed 32-bit int, and 50 less that width would be
    // far below zero; the right edge stops at 0.
    EXPECT_EQ(Find<CCtlReportList>("rlw")->m_itemRect.right, 0) << "a bar wider than the list";
    auto* cb = Find<CCtlComboBox>("cb");
    ASSERT_NE(cb, nullptr);
    ASSERT_NE(cb->GetList(), nullptr);
    // The layout lists no rows, so these ten come with the build itself, with Test_9 at index 9.
    EXPECT_EQ(cb->GetList()->RowCount(), 10);
    EXPECT_EQ(cb->GetList()->FindItem("Test_9"), 9);
    EXPECT_EQ(cb->GetText(), "pick");
    EXPECT_EQ(cb->m_weight, 700);
    auto* tl = Find<CCtlTextList>("tl");
    ASSERT_NE(tl, nullptr);
    EXPECT_EQ(tl->m_lineHeight, 20);
    EXPECT_EQ(tl->m_itemRect.right, 180);
    EXPECT_EQ(Find<CCtlTextList>("tl0")->m_lineHeight, 1);
    EXPECT_EQ(Find<CCtlTextList>("tl0")->m_itemRect.right, 170);

    auto* v = Find<CCtlScrollBarV>("v");
    ASSERT_NE(v, nullptr);
    // A page size of 0 becomes 1, and so does the -3 of v2; neither is an error, while a value
    // that is no number raises one.
    EXPECT_EQ(v->m_page, 1);
    EXPECT_EQ(v->m_min, 2);
    EXPECT_EQ(v->m_max, 9);
    // The position starts at the lower end of the range, here 2 and not 0.
    EXPECT_EQ(v->GetPos(), 2);
    EXPECT_EQ(Find<CCtlScrollBarV>("v2")->m_page, 1);
    auto* h = Find<CCtlScrollBarH>("h");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->m_max, 0);
    EXPECT_EQ(Find<CCtlSlider>("s1")->m_min, 0) << "minrange alone has no effect";
    auto* s2 = Find<CCtlSlider>("s2");
    // A maxrange alone does take effect, unlike the lone minrange of s1.
    EXPECT_EQ(s2->m_max, 10);
    EXPECT_EQ(s2->m_page, 1);
    auto* p = Find<CCtlProgressBar>("p");
    ASSERT_NE(p, nullptr);
    // No position is given in the layout, and the bar starts at its minrange of 10.
    EXPECT_EQ(p->m_pos, 10);
    EXPECT_EQ(p->m_step, 0) << "read and checked only";
    auto* n = Find<CCtlNumLabel>("n");
    ASSERT_NE(n, nullptr);
    // The count follows labelnum, not the value: 42 needs two digits and still gets three. The
    // hidezero attribute sets a flag and removes no digit.
    EXPECT_EQ(n->Digits().size(), 3u);
    EXPECT_EQ(n->m_value, 42);
    EXPECT_TRUE(n->m_hideZeros);
    EXPECT_EQ(n->m_x, 10);
    // One more than the w of 30, as the height is one more than the h of 12.
    EXPECT_EQ(n->Width(), 31);
    EXPECT_EQ(n->Height(), 13);
    // 65539 is 65536 + 3, so 3 is left.
    EXPECT_EQ(Find<CCtlNumLabel>("n2")->m_value, 3) << "the low 16 bits";
    auto* t = Find<CCtlTab>("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ui.FindControl("tWindow0")->GetParent(), t);
}

// The effects inside a progress bar play on its fill: the bar's own picture is its back.
TEST_F(ListsLayout, AProgressBarsEffectsPlayOnItsFill) {
    // The second bar is the same but has no Effects element and serves as the measure for the
    // first.
    ASSERT_TRUE(Build(R"(
<ProgressBar name="life" x="0" y="0" w="100" h="10" forename="f.an" backname="b.an" maxrange="10">
  <Effects><Animation name="lifeTeam" ani_name="t.an"/></Effects>
</ProgressBar>
<ProgressBar name="plain" x="0" y="20" w="100" h="10" forename="f.an" backname="b.an"/>
)"));
    // Each control also draws its own picture through an effect of its own.
    const auto named = [](const CCtlBase* c) {
        int n = 0;
        for (IEffect* e : c->GetEffects()) {
            n += std::string(e->GetName()) == "lifeTeam" ? 1 : 0;
        }
        return n;
    };
    auto* life = Find<CCtlProgressBar>("life");
    ASSERT_NE(life, nullptr);
    ASSERT_NE(life->m_foreground, nullptr);
    EXPECT_EQ(named(life), 0);
    EXPECT_EQ(named(life->m_foreground), 1);
    auto* plain = Find<CCtlProgressBar>("plain");
    // Compared with the plain bar's fill, so the check does not depend on how many effects a fill
    // makes for its own picture.
    EXPECT_EQ(life->m_foreground->GetEffects().size(),
              plain->m_foreground->GetEffects().size() + 1);
    // The layout's effect comes after the ones the fill already had, hence the last entry.
    auto* team = dynamic_cast<CEftAnimation*>(life->m_foreground->GetEffects().back());
    ASSERT_NE(team, nullptr);
    EXPECT_STREQ(team->GetName(), "lifeTeam");
}

TEST_F(ListsLayout, BadElementsFailOrRaiseTheirTexts) {
    // The second text need only occur somewhere in the raised one, so an entry may be a fragment
    // such as "type error". A case that raises nothing gives an empty string, which contains none
    // of them, and so fails.
    const std::pair<const char*, const char*> raised[] = {
        {R"(<ProgressBar x="0" y="0" backname="b.an"/>)", "xml error: forename must be specified"},
        {R"(<ProgressBar x="0" y="0" forename="f.an"/>)", "xml error: backname must be specified"},
        {R"(<NumLabel x="0" y="0" labelnum="3" diginame="d.an"/>)", "xml error at number must exist"},
        {R"(<NumLabel x="0" y="0" labelnum="3" number="abc" diginame="d.an"/>)", "type error"},
        {R"(<NumLabel x="0" y="0" labelnum="3" number="1" alt="x" diginame="d.an"/>)", "type error"},
        {R"(<NumLabel x="0" y="0" number="1" diginame="d.an"/>)", "xml error at labelnum=\"\""},
        {R"(<NumLabel x="0" y="0" labelnum="3" number="1"/>)", "xml error at diginame must exist"},
        {R"(<ScrollBarV x="0" y="0" w="9" h="9" pagesize="big"/>)", "xml error at pagesize=\"big\""},
        {R"(<ScrollBarV x="0" y="0" w="9" h="9" need2bt="perhaps"/>)", "xml error at need2bt=\"perhaps\""},
        {R"(<ScrollBarV x="0" y="0" w="9" h="9"><Handle/></ScrollBarV>)", "xml error: background must be specified"},
        {R"(<ScrollBarH x="0" y="0" w="9" h="9"><ButtonUL/></ScrollBarH>)", "xml error: bgnormal must be specified"},
        {R"(<ReportList x="0" y="0" w="9" h="9" height="-1"/>)", "xml error at height=\"-1\""},
        {R"(<ReportList x="0" y="0" w="9" h="9" hoverlight="so"/>)", "xml error at hoverlight=\"so\""},
        {R"(<ComboBox x="0" y="0" w="9" h="9"/>)", "xml error: ListBox must be specified"},
        {R"(<ComboBox x="0" y="0" w="9" h="9" italic="no way"><ListBox/></ComboBox>)", "xml error at italic=\"no way\""},
        {R"(<TextList x="0" y="0" w="9" h="9" scrollwidth="-5"/>)", "xml error at scrollwidth=\"-5\""},
    };
    for (auto [body, text] : raised) {
        // The text after << is evaluated only on a mismatch, so the layout is built a second time
        // just to print what it gave.
        EXPECT_NE(ErrorOf(body).find(text), std::string::npos) << body << " gave " << ErrorOf(body);
    }
    // These must come back as false with nothing raised, since an exception would leave Build and
    // fail the test. Among them are a list without x, a slider without its Thumb, and a number
    // label whose x is the largest 32-bit int, leaving no room for a width.
    const char* failing[] = {
        R"(<Tab x="0" y="0" h="20" background="x.an"/>)",
        R"(<Tab x="0" y="0" w="20" h="20"><Label/></Tab>)",
        R"(<Slider x="0" y="0" w="20" h="20"/>)",
        R"(<ReportList y="0" w="20" h="20"/>)",
        R"(<NumLabel x="2147483647" y="0" labelnum="1" number="1" diginame="d.an"/>)",
    };
    for (const char* body : failing) {
        EXPECT_FALSE(Build(body)) << body;
    }
}

} // namespace
