// Buttons: the order of a click's lists, the button's own sound first, the default button
// on Enter, auto-repeat, pictures by state, hit masks, the check box and the combo button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "ZorUIMgr.h"
#include "sound/SoundMgr.h"
#include "system/File.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/MaskWriter.h"

namespace {

using Ctl2D::ButtonMask;
using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlButton;
using Ctl2D::CCtlComboButton;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

// Writes "list:value" for every list it is bound to; the click also notes whether the
// button's sound had already been played.
struct Log {
    std::vector<std::string> lines;
    CSoundMgr* sounds = nullptr;
    // The value of currentEffect noted before the click; Click compares against it to tell whether
    // a sound has started since.
    int soundsBefore = -1;

    // Logs the first delegate argument, the click's code; the other handlers log the second, the
    // list's value.
    void Click(uintptr_t code, uintptr_t, uintptr_t) {
        lines.push_back("click:" + std::to_string(code) +
                        (sounds && sounds->currentEffect != soundsBefore ? "+sound" : ""));
    }
    void Two(int list, uintptr_t value) {
        lines.push_back(std::to_string(list) + ":" + std::to_string(value));
    }
    void L5(uintptr_t, uintptr_t v) { Two(5, v); }
    void L6(uintptr_t, uintptr_t v) { Two(6, v); }
    void L7(uintptr_t, uintptr_t v) { Two(7, v); }
    void L10(uintptr_t, uintptr_t v) { Two(10, v); }

    // List 10 is left out: only the combo test needs it and binds it there.
    void Bind(Ctl2D::IControl& c) {
        c.List(2).Append(MakeMemberDelegate(this, &Log::Click));
        c.List(5).Append(MakeMemberDelegate(this, &Log::L5));
        c.List(6).Append(MakeMemberDelegate(this, &Log::L6));
        c.List(7).Append(MakeMemberDelegate(this, &Log::L7));
    }
    // rfind with position 0 is a prefix test, so "click:1" and "click:1+sound" both count while
    // "6:0" does not.
    int Clicks() const {
        int n = 0;
        for (const std::string& line : lines) {
            n += line.rfind("click", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

// One button at 100..200 by 100..140 under a root of 800 by 600, with the log bound to it. Input
// goes through the root, as in the client, so capture and hit testing take part.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture is static state shared by all controls; what an earlier test left in it
        // would steer this test's input.
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
        button = new CCtlButton;
        RECT r{100, 100, 200, 140};
        ASSERT_TRUE(
            button->Create("n.an", nullptr, nullptr, nullptr, nullptr, &r, nullptr, &root, -1));
        log.sounds = &sounds;
        log.Bind(*button);
    }
    void Input(uint32_t type, int x, int y) { root.ProcessInput(Mouse(type, x, y)); }
    void Frame(uint32_t ms) {
        // The clock moves before the update, so the controls see the whole step as elapsed time
        // within this frame.
        world.Advance(ms);
        root.Update();
    }

    test::ControlWorld world;
    CSoundMgr sounds;
    CCtlStatic root;
    CCtlButton* button = nullptr;
    Log log;
};

TEST_F(Buttons, AClickFiresPressClickReleaseInOrderWithItsOwnSoundFirst) {
    log.soundsBefore = sounds.currentEffect;
    Input(INPUT_LBUTTON_DOWN, 150, 120);
    EXPECT_TRUE(button->m_pressed);
    EXPECT_TRUE(CtlCapture::held);
    Input(INPUT_LBUTTON_UP, 150, 120);
    // List 6 belongs to the press; the release then runs list 2, list 7 and list 5 in that order.
    // The "+sound" mark proves that currentEffect had already changed when list 2 ran. The closing
    // 5:0 says the pointer is still inside.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"6:0", "click:1+sound", "7:0", "5:0"}));
    EXPECT_FALSE(CtlCapture::held);
    EXPECT_TRUE(button->m_inside);

    // Pressed inside, released outside: no click, list 5 says it left.
    log.lines.clear();
    Input(INPUT_LBUTTON_DOWN, 150, 120);
    Input(INPUT_MOUSE_MOVE, 300, 300);
    Input(INPUT_LBUTTON_UP, 300, 300);
    // Neither list 2 nor list 7 fires for a release outside; the press leaves only its 6:0 and the
    // leave report 5:1.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"6:0", "5:1"}));
    EXPECT_FALSE(button->m_pressed);
}

TEST_F(Buttons, PicturesFollowTheStateAndFocusWins) {
    // Each picture gets its own frame number, so m_picture alone tells which one was chosen: 10 is
    // the background for the normal state, 11 to 14 are state pictures 0 to 3.
    button->GetBackground()->SetFrames({10});
    const uint32_t pictures[4] = {11, 12, 13, 14};
    for (int i = 0; i < 4; ++i) {
        button->GetStatePicture(i)->SetFrames({pictures[i]});
    }
    struct Step {
        const char* what;
        bool inside, pressed, disabled, focus;
        uint32_t picture;
    } steps[] = {
        {"normal", false, false, false, false, 10}, {"hover", true, false, false, false, 11},
        {"pushed", true, true, false, false, 12},   {"gray", false, false, true, false, 13},
        {"focus", true, true, false, true, 14},
    };
    for (const Step& s : steps) {
        // The state is written straight into the fields, so no step depends on the input of the
        // one before. In the last step inside, pressed and focus are all set: 14 must win over the
        // pushed 12.
        button->m_inside = s.inside;
        button->m_pressed = s.pressed;
        button->SetEnabled(!s.disabled);
        button->m_focus = s.focus;
        Frame(60);
        EXPECT_EQ(button->m_picture, s.picture) << s.what;
    }
}

TEST_F(Buttons, ADisabledButtonNeverClicksAndLeavesWhenDisabledUnderThePointer) {
    Input(INPUT_MOUSE_MOVE, 150, 120);
    EXPECT_TRUE(button->m_inside);
    // Drops what the move onto the button logged, so that the next check sees the leave report
    // alone.
    log.lines.clear();
    button->SetEnabled(false);
    Frame(20);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5:1"}));
    Input(INPUT_LBUTTON_DOWN, 150, 120);
    Input(INPUT_LBUTTON_UP, 150, 120);
    EXPECT_EQ(log.Clicks(), 0);
    // Disabled only through its parent: the button keeps its own pictures and state.
    button->SetEnabled(true);
    root.SetEnabled(false);
    EXPECT_TRUE(button->IsDisabled());
}

TEST_F(Buttons, TheDefaultButtonClicksOnceMoreThan200msAfterEnter) {
    button->m_defaultButton = true;
    EXPECT_TRUE(button->OnInput({INPUT_KEY_DOWN, 28, 0}));
    EXPECT_TRUE(button->m_pressed);
    Frame(100);
    // Records meanwhile are swallowed.
    EXPECT_TRUE(button->OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 120)));
    EXPECT_TRUE(button->OnInput(Mouse(INPUT_LBUTTON_UP, 150, 120)));
    Frame(100); // exactly 200 ms: not yet
    // The swallowed press and release would have made a click of their own; a count of 0 rules
    // that out as well as an early default click.
    EXPECT_EQ(log.Clicks(), 0);
    EXPECT_TRUE(button->m_pressed) << "shows pushed meanwhile";
    Frame(1);
    EXPECT_EQ(log.Clicks(), 1);
    EXPECT_FALSE(button->m_pressed);
    // One Enter is worth one click: after it fires at 201 ms, a further 500 ms adds nothing.
    Frame(500);
    EXPECT_EQ(log.Clicks(), 1);

    // Keypad Enter too; a plain button ignores Enter.
    button->OnInput({INPUT_KEY_DOWN, 156, 0});
    // A single long frame is enough, since the delay is measured in elapsed time and not in
    // frames.
    Frame(201);
    EXPECT_EQ(log.Clicks(), 2);
    button->m_defaultButton = false;
    button->OnInput({INPUT_KEY_DOWN, 28, 0});
    Frame(201);
    EXPECT_EQ(log.Clicks(), 2);
}

TEST_F(Buttons, AutoRepeatClicksEvery100msWhileHeldWithTheCapture) {
    button->m_autoRepeat = true;
    Input(INPUT_LBUTTON_DOWN, 150, 120);
    std::vector<int> clicks;
    // Entry i of clicks holds the count at (i + 1) * 10 ms, so clicks[9] is t = 100 and clicks[10]
    // is t = 110. The wait must exceed 100 ms and starts anew at each repeat, so with 10 ms frames
    // the clicks come 110 ms apart and three fit into 350 ms.
    for (int t = 10; t <= 350; t += 10) {
        Frame(10);
        clicks.push_back(log.Clicks());
    }
    // First repeat after more than 100 ms (t = 110), then 220 and 330.
    EXPECT_EQ(clicks[9], 0);
    EXPECT_EQ(clicks[10], 1);
    EXPECT_EQ(log.Clicks(), 3);
    Input(INPUT_LBUTTON_UP, 150, 120);
    EXPECT_EQ(log.Clicks(), 4) << "the release inside clicks once more";
    // Three more intervals' worth of time without a click: the release has ended the repeat.
    Frame(300);
    EXPECT_EQ(log.Clicks(), 4);
}

TEST(ButtonMask, HeaderAndWordCountAreBoundedByTheBytes) {
    // Writes each word low byte first, the order the mask file uses: 7 becomes 07 00 00 00.
    auto bytes = [](std::initializer_list<uint32_t> words) {
        std::string out;
        for (uint32_t w : words) {
            for (int s = 0; s < 32; s += 8) {
                out.push_back(static_cast<char>(w >> s & 0xFF));
            }
        }
        return out;
    };
    // The header is three words, 12 bytes; two words are refused. With a count of 0 or 1 the third
    // word is itself the mask. With a larger count the mask words follow the header, and only
    // whole words present in the data are taken: a count of 0xFFFFFFFF with two words left gives
    // two.
    struct Case {
        const char* what;
        std::string data;
        bool ok;
        std::vector<uint32_t> words;
    } cases[] = {
        {"short header", bytes({1, 2}), false, {}},
        {"count 0: the third value is the mask", bytes({7, 0, 0x5}), true, {0x5}},
        {"count 1: the same", bytes({7, 1, 0x9, 0xFF}), true, {0x9}},
        {"count 3", bytes({7, 3, 0, 1, 2, 3}), true, {1, 2, 3}},
        {"count beyond the file", bytes({7, 0xFFFFFFFF, 0, 1, 2}), true, {1, 2}},
        {"a torn last word", bytes({7, 3, 0, 1}) + "\x01\x02", true, {1}},
    };
    for (const Case& c : cases) {
        ButtonMask mask;
        const auto* p = reinterpret_cast<const uint8_t*>(c.data.data());
        EXPECT_EQ(Ctl2D::ParseButtonMask(p, c.data.size(), mask), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(mask.words, c.words) << c.what;
        }
    }
    ButtonMask mask;
    // Bit 31 is the top bit of word 0. Bit 32 would need a second word, and the largest index must
    // be refused too, not wrapped back into the words.
    mask.words = {0x80000000u};
    EXPECT_TRUE(mask.Bit(31));
    EXPECT_FALSE(mask.Bit(30));
    EXPECT_FALSE(mask.Bit(32)) << "beyond the words: no hit";
    EXPECT_FALSE(mask.Bit(~0ull));
}

TEST_F(Buttons, AMaskFromTheUIFolderDecidesHitsInsideTheRectangle) {
    test::ScopedTempDir dir;
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    // 40 x 20: an ellipse; and a mask cut short after its first two rows.
    writer.AddData("UI\\btn\\round.msk", makeui::EllipseMask(40, 20));
    std::string torn = makeui::EncodeMask(40, 20, [](uint32_t, uint32_t) { return true; });
    // 12 header bytes and two words leave 64 bits: 40 for row 0 and 24 for row 1. Pixel (5,1) is
    // bit 45 and still hits; pixel (30,1) is bit 70, past the end, and does not.
    torn.resize(12 + 2 * 4); // row 0 and 24 pixels of row 1
    writer.AddData("UI\\btn\\torn.msk", torn);
    // A button drawn as a plate in the right half of its picture hits only on the plate.
    std::vector<makeui::FolderSource> plated;
    ASSERT_TRUE(makeui::ParseUISource("folder btn\nbutton plate.an 40 20 1 0xFF000000 "
                                      "plate=20,0,40,20\n",
                                      plated, error))
        << error;
    // The plate's mask is generated from the source text and goes into the archive beside the two
    // added by hand.
    for (makeui::PackedFile& file : makeui::PackMasks(plated[0])) {
        writer.AddData("UI\\" + file.path, file.data);
    }
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    CArcFile::StartArc("Datas");
    // Mask names are looked up in the current archive and folder, so "round.msk" below means
    // UI\btn\round.msk.
    SetCurrentArc("Datas\\UI.bin");
    SetCurrentUIFolder("btn\\");

    struct Case {
        const char* mask;
        int x, y;
        bool hit;
    } cases[] = {
        {"round.msk", 20, 10, true}, {"round.msk", 0, 0, false},   {"round.msk", 39, 19, false},
        {"round.msk", 1, 10, true},  {"round.msk", 41, 10, false}, {"torn.msk", 5, 1, true},
        {"torn.msk", 30, 1, false},  {"missing.msk", 0, 0, true},  {"plate.msk", 30, 10, true},
        {"plate.msk", 10, 10, false},
    };
    // A mask that cannot be found leaves the decision to the rectangle, hence the hit for
    // missing.msk at its corner. Point (41,10) lies outside the 40 pixel width, whatever the mask
    // holds.
    for (const Case& c : cases) {
        CCtlButton b;
        RECT r{300, 300, 340, 320};
        ASSERT_TRUE(b.Create(nullptr, nullptr, nullptr, nullptr, nullptr, &r, c.mask, nullptr, -1));
        // The added 0.7 puts the point within the pixel instead of on its edge: 301.7 still
        // belongs to pixel 1.
        EXPECT_EQ(b.ButtonHitTest(300.0f + c.x + 0.7f, 300.0f + c.y + 0.7f), c.hit)
            << c.mask << " " << c.x << "," << c.y;
    }
    // A click on a transparent corner is no click.
    CCtlButton* round = new CCtlButton;
    RECT r{300, 300, 340, 320};
    ASSERT_TRUE(
        round->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &r, "round.msk", &root, -1));
    Log roundLog;
    roundLog.Bind(*round);
    // Pixel (0,0) of the mask is outside the ellipse; (320,310) below is pixel (20,10), its
    // middle.
    Input(INPUT_LBUTTON_DOWN, 300, 300);
    Input(INPUT_LBUTTON_UP, 300, 300);
    EXPECT_EQ(roundLog.Clicks(), 0);
    Input(INPUT_LBUTTON_DOWN, 320, 310);
    Input(INPUT_LBUTTON_UP, 320, 310);
    EXPECT_EQ(roundLog.Clicks(), 1);
    // The archive and folder settings are global, so they are cleared before the archive closes
    // and later tests start without them.
    ClearCurrentArc();
    SetCurrentUIFolder("");
    CArcFile::EndArc();
}

TEST_F(Buttons, ACheckBoxTogglesOnThePressAndIgnoresTheFirstRecordAfterShowing) {
    auto* box = new CCtl3StateButton;
    RECT r{400, 100, 420, 120};
    ASSERT_TRUE(box->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, &root));
    EXPECT_EQ(box->GetType(), Ctl2D::CTL_CHECKBOX);
    Log boxLog;
    box->List(2).Append(MakeMemberDelegate(&boxLog, &Log::Click));
    // A newly created box takes its first press at once; the swallowing tested below comes from
    // hiding and showing it.
    Input(INPUT_LBUTTON_DOWN, 410, 110);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(box->m_pressed) << "a checked box shows pushed";
    Input(INPUT_LBUTTON_UP, 410, 110);
    EXPECT_TRUE(box->IsChecked()) << "the release does nothing more";
    EXPECT_EQ(boxLog.Clicks(), 1);

    // Showing the box again arms the swallowing of one record. The first press is lost and the box
    // stays checked; the release passes without effect, and the second press unchecks it.
    box->SetVisible(false);
    box->SetVisible(true);
    Input(INPUT_LBUTTON_DOWN, 410, 110); // swallowed
    EXPECT_TRUE(box->IsChecked());
    Input(INPUT_LBUTTON_UP, 410, 110);
    Input(INPUT_LBUTTON_DOWN, 410, 110);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(box->m_pressed);
}

TEST_F(Buttons, AComboButtonShowsItsFirstMembersAndReportsTheirIndex) {
    auto* combo = new CCtlComboButton;
    combo->SetName("Pick");
    combo->SetButtonCount(5);
    combo->SetShownCount(3);
    RECT r{500, 0, 560, 20};
    ASSERT_TRUE(combo->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, &root));
    EXPECT_EQ(combo->GetType(), 3);
    Log comboLog;
    combo->List(10).Append(MakeMemberDelegate(&comboLog, &Log::L10));
    Frame(20);
    const auto& members = combo->GetMembers();
    ASSERT_EQ(members.size(), 5u);
    // Five members exist and three are shown: Pick_0 to Pick_2 are usable, while Pick_3 and Pick_4
    // are both hidden and disabled.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(members[i]->GetName(), "Pick_" + std::to_string(i));
        EXPECT_EQ(members[i]->IsShown(), i < 3) << i;
        EXPECT_EQ(members[i]->IsDisabled(), i >= 3) << i;
    }
    // Without a picture height the members share the rectangle: the combo's own walk
    // offers the record to member 0 first, so place member 2 apart to click it.
    members[2]->m_y = 100;
    // Member 2 now covers y 100 to 120 while the others stay at 0 to 20, so y = 110 can reach only
    // member 2, and list 10 reports its index as the value.
    Input(INPUT_LBUTTON_DOWN, 510, 110);
    Input(INPUT_LBUTTON_UP, 510, 110);
    EXPECT_EQ(comboLog.lines, (std::vector<std::string>{"10:2"}));
}

} // namespace
