// The debug menu and the two viewers: the dress list's lines, the menu's keys, the avatar
// viewer dressing the sample's parts and the effect viewer stepping scene 1, reached from a
// connected client through the state manager on the sample archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "character/Avatar.h"
#include "state/lobby/StateAvatarView.h"
#include "state/lobby/StateDebugMenu.h"
#include "state/lobby/StateSceneView.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ResourceMgr.h"
#include "system/WindowWnd.h"
#include "tests/state/EntryClient.h"

namespace {

using entrytest::EntryClient;

TEST(DressList, LinesGiveRecordsUntilTheFirstThatIsNotFourFieldsInBounds) {
    struct Row {
        std::string text;
        std::vector<std::string> records; // "mesh female slot"
    };
    const std::string longName(CStateAvatarView::kDressFieldMax + 1, 'x');
    const Row rows[] = {
        {"a.msh boy hair 1\nb.msh girl head 2\nc.msh Boy body 3\n",
         {"a.msh 0 1", "b.msh 1 0", "c.msh 1 2"}},
        {"d.msh boy hand 4\ne.msh boy leg 5\nf.msh girl foot 6", {"d.msh 0 4", "e.msh 0 3", "f.msh 1 5"}},
        {"g.msh boy cape 7\nh.msh boy hair 8", {"g.msh 0 32767", "h.msh 0 1"}},
        {"a.msh boy hair 1\nb.msh boy hair\nc.msh boy hair 3", {"a.msh 0 1"}},
        {"a.msh boy hair x\nb.msh boy hair 2", {}},
        {"\na.msh boy hair 1", {}},
        {longName + " boy hair 1\na.msh boy hair 1", {}},
        {"a.msh boy " + longName + " 1", {}},
        {longName.substr(1) + " boy hair 1", {longName.substr(1) + " 0 1"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        std::istringstream in(row.text);
        std::vector<std::string> got;
        for (const DressListRecord& r : CStateAvatarView::ParseDressList(in)) {
            got.push_back(r.mesh + " " + std::to_string(r.female) + " " + std::to_string(r.slot));
        }
        EXPECT_EQ(got, row.records);
    }
}

// Keys held or pressed this frame, in place of the keyboard.
class KeyInput : public CInputMgrDInput {
public:
    bool IsKeyPressed(uint32_t code) override { return pressed.count(code & 0xFF) != 0; }
    bool IsKeyDown(uint32_t code) override { return IsKeyPressed(code); }
    std::set<uint32_t> pressed;
};

class DebugStates : public EntryClient {
protected:
    // The sample archive and the viewer's part list beside it.
    void WriteArchive() override {
        namespace fs = std::filesystem;
        const fs::path sample = fs::path(ZOR_BINARY_DIR) / "sample";
        ASSERT_TRUE(fs::exists(sample / "Datas.sai")) << "build the sample first";
        for (const char* name : {"Datas.sai", "Datas.sac"}) {
            fs::create_symlink(sample / name, name);
        }
        fs::create_directory("datas");
        fs::copy_file(sample / "datas" / "dress.txt", "datas/dress.txt");
    }
    void SetUp() override {
        EntryClient::SetUp();
        keyboard = g_pInputMgr;
        keys = new KeyInput; // takes the global
        ASSERT_TRUE(RunningState(1));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port())); // after the login's start
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
    }
    void TearDown() override {
        delete keys;
        g_pInputMgr = keyboard;
        EntryClient::TearDown();
    }
    void Press(uint32_t code) {
        keys->pressed = {code};
        Frame();
        keys->pressed.clear();
    }
    template <class T> static T* State() {
        return dynamic_cast<T*>(g_pStateMgr->GetCurrentState());
    }
    // The menu, then the entry n steps down chosen with Enter.
    void Choose(int n, uint32_t target) {
        g_pStateMgr->ChangeState(19);
        ASSERT_TRUE(RunningState(19));
        for (int i = 0; i < n; ++i) {
            Press(CStateDebugMenu::kKeyDown);
        }
        Press(CStateDebugMenu::kKeyEnter);
        ASSERT_TRUE(RunningState(target));
        EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << "no box on the way";
    }
    std::string ModelName(CAvatar* avatar, int slot) {
        CModelInstance* part = avatar->GetPart(slot);
        if (part == nullptr) {
            return "-";
        }
        for (const char* name : worn) {
            CModel* model = g_pResourceMgr->GetModel(name);
            const bool same = model == part->GetModel();
            if (model) {
                model->Release();
            }
            if (same) {
                return name;
            }
        }
        return "?";
    }

    // A row of a combo box as a player picks it: the box clicked, the row clicked once the
    // list has opened (300 ms), then the frames of the pick's delay (100 ms).
    void Pick(const char* box, int row) {
        auto* combo = Find<Ctl2D::CCtlComboBox>(box);
        ASSERT_TRUE(combo != nullptr && combo->GetList() != nullptr) << box;
        test::ClickMiddle(*g_pZorUIMgr, *combo);
        Frames(20);
        SetCurrentArc("Datas\\UI.bin");
        test::PressRow(*g_pZorUIMgr, *combo->GetList(), row);
        Frames(10);
        ASSERT_EQ(combo->GetChosenRow(), row) << box;
    }
    // A click on a row of the part models.
    void PickModel(int row) {
        auto* models = Find<Ctl2D::CCtlReportList>("PartModel");
        ASSERT_NE(models, nullptr);
        SetCurrentArc("Datas\\UI.bin");
        test::PressRow(*g_pZorUIMgr, *models, row);
    }

    CInputMgrDInput* keyboard = nullptr;
    KeyInput* keys = nullptr;
    std::vector<const char*> worn;
};

TEST_F(DebugStates, TheMenuClampsItsEntryShowsTheTitleAndSceneKeepsItOpen) {
    g_pStateMgr->ChangeState(19);
    ASSERT_TRUE(RunningState(19));
    auto* label = Find<Ctl2D::CCtlLabel>("ver");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), std::string(CWindowWnd::kProductName) + CWindowWnd::kEditionText);
    auto* menu = State<CStateDebugMenu>();
    Press(CStateDebugMenu::kKeyUp);
    EXPECT_EQ(menu->GetEntry(), 0) << "no wrapping";
    for (int i = 0; i < 6; ++i) {
        Press(CStateDebugMenu::kKeyDown);
    }
    EXPECT_EQ(menu->GetEntry(), 4);
    Press(CStateDebugMenu::kKeyUp);
    Press(CStateDebugMenu::kKeyUp);
    ASSERT_EQ(menu->GetEntry(), 2);
    Ctl2D::CCtlBase* scene = g_pZorUIMgr->FindControl("scene");
    Ctl2D::CCtlBase* arrow = g_pZorUIMgr->FindControl("arrow");
    EXPECT_EQ(arrow->m_x, scene->m_x);
    EXPECT_EQ(arrow->m_y, scene->m_y + static_cast<float>(scene->Height()));
    Press(CStateDebugMenu::kKeyEnter);
    Frames(5);
    EXPECT_EQ(g_pStateMgr->GetCurrentStateId(), 19u);
    EXPECT_EQ(menu->GetPhase(), STATE_RUNNING) << "scene has no target";
}

TEST_F(DebugStates, TheAvatarViewerWearsTheSamplePartsAndReturnsOnEsc) {
    Choose(1, 20);
    auto* view = State<CStateAvatarView>();
    ASSERT_NE(view->GetAvatar(), nullptr);
    worn = {"m0007_hair.msh", "m0007_head.msh", "m0007_upper.msh", "m0007_under.msh",
            "m0007_foot.msh", "m0007_glove.msh", "10002_man_hair.msh", "w0007_hair.msh",
            "w0007_upper.msh", "20002_woman_hair.msh"};
    SetCurrentArc("Datas\\Avatar.bin");
    const int slots[] = {1, 0, 2, 3, 5, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ModelName(view->GetAvatar(), slots[i]), worn[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(view->GetLoadedRestMotions(), 3);
    EXPECT_EQ(view->GetDressList().size(), 26u);
    auto* list = Find<Ctl2D::CCtlReportList>("PartModel");
    ASSERT_NE(list, nullptr);
    // The viewer's rows replace the layout's test rows.
    for (const auto& [box, rows] : {std::pair{"Gender", 2}, std::pair{"PartType", 6}}) {
        auto* combo = Find<Ctl2D::CCtlComboBox>(box);
        ASSERT_TRUE(combo != nullptr && combo->GetList() != nullptr) << box;
        EXPECT_EQ(combo->GetList()->RowCount(), rows) << box;
    }

    // Each pick comes long after the start, with another archive selected. A combo box
    // starts on row 0 and a pick of the row already chosen fires nothing: "hair" lists its
    // parts only once another type was picked before.
    Pick("PartType", 0);
    EXPECT_EQ(list->RowCount(), 0);
    Pick("PartType", 3); // body
    Pick("PartType", 0); // hair
    ASSERT_EQ(list->RowCount(), 2);
    PickModel(1);
    SetCurrentArc("Datas\\Avatar.bin");
    EXPECT_EQ(ModelName(view->GetAvatar(), 1), "10002_man_hair.msh");

    Pick("Gender", 1);
    EXPECT_EQ(list->RowCount(), 0);
    SetCurrentArc("Datas\\Avatar.bin");
    EXPECT_EQ(ModelName(view->GetAvatar(), 1), "w0007_hair.msh");
    EXPECT_EQ(ModelName(view->GetAvatar(), 2), "w0007_upper.msh");
    Pick("PartType", 3); // body
    EXPECT_EQ(list->RowCount(), 3);
    Pick("PartType", 0);
    PickModel(1);
    SetCurrentArc("Datas\\Avatar.bin");
    EXPECT_EQ(ModelName(view->GetAvatar(), 1), "20002_woman_hair.msh");
    PickModel(7); // below the rows: nothing changes
    SetCurrentArc("Datas\\Avatar.bin");
    EXPECT_EQ(ModelName(view->GetAvatar(), 1), "20002_woman_hair.msh");
    Frames(3);

    Press(CStateAvatarView::kKeyEscape);
    ASSERT_TRUE(RunningState(19));
}

TEST_F(DebugStates, TheEffectViewerStepsEveryTenMillisecondsOnSceneOne) {
    Choose(4, 22);
    auto* view = State<CStateSceneView>();
    EXPECT_NE(view->GetSceneNode(), nullptr) << "scn0001 from the sample";
    EXPECT_EQ(g_pCameraMgr->currentCamera, static_cast<CCamera*>(view->GetCamera()));
    clock->step = 4; // a step every third frame (12 ms)
    Frame();
    const uint32_t steps = view->GetSteps();
    Frames(30);
    EXPECT_EQ(view->GetSteps() - steps, 10u);
    clock->step = 25; // one step a frame, however long the frame
    Frames(4);
    EXPECT_EQ(view->GetSteps() - steps, 14u);
    const int before = g_pEft3DMgr->ActiveCount();
    Press(CStateSceneView::kKeyE);
    EXPECT_GT(g_pEft3DMgr->ActiveCount(), before);
    Frames(3);
    EXPECT_EQ(g_pStateMgr->GetCurrentStateId(), 22u);
}

} // namespace
