// The look every golden screen passes, each kind on a small screen of the sample client made
// to show the fault, and the same screen mended: a preview cut by its view, a name tag and
// the own arrow over another dancer, a ring as wide as the stage, a prop through a dancer, a
// text as dark as its plate, one behind a plate that lets it through, an edit field with
// nothing under it, a panel that hides the whole scene, the own dancer under the note lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/DressTable.h"
#include "character/ScreenAnchor.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/D3d9.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SampleClient.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/ScreenSource.h"

namespace {

bool Mentions(const std::vector<std::string>& faults, const std::string& words) {
    return std::any_of(faults.begin(), faults.end(),
                       [&](const std::string& f) { return f.find(words) != std::string::npos; });
}

// A control off the screen and gone (its siblings stay: deleting one deletes the rest of its
// list).
void Remove(Ctl2D::CCtlBase* c) {
    if (c != nullptr) {
        c->Detach();
        c->SetNextSibling(nullptr);
        delete c;
    }
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) {
        out += "\n  " + f;
    }
    return out;
}

class ScreenCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        client = std::make_unique<test::SampleClient>(true);
        ASSERT_TRUE(client->OpenGl()) << "expected the OpenGL device";
        ASSERT_TRUE(LoadDressTable());
        effects = std::make_unique<CEft3DMgr>();
        effects->Load();
        ClearCurrentArc();
        camera = std::make_unique<CCamera>(D3DXVECTOR3(0, 60, -260), D3DXVECTOR3(0, 40, 0));
        client->cameras->ChangeCamera(camera.get());
        client->cameras->Update();
        client->pictures->LoadPics("Bubble2\\");
        SetCurrentUIFolder("Bubble2\\");
    }
    void TearDown() override {
        dancers.clear();
        effects.reset();
        if (client != nullptr) {
            client->cameras->UseDefaultCamera();
        }
        ClearDressTables();
        client.reset();
    }
    static void ClearDressTables() {
        GetDressTable().Clear();
    }

    // A dancer of the sample in its basic clothes, standing at (x, 0, z) on the stage.
    CDancer& Dancer(const char* name, uint8_t sex, float x, float z) {
        CPlayerInfo record{};
        record.sex = sex;
        for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
            record.partIds[slot] = kEmptyItem;
            record.equippedItems[slot] = kEmptyItem;
        }
        record.FillDefaultParts();
        SetCurrentArc("Datas\\Avatar.bin");
        CAvatar* avatar = CAvatar::CreateFromPlayer(&record);
        ClearCurrentArc();
        EXPECT_NE(avatar, nullptr);
        avatar->SetPosition(D3DXVECTOR3(x, 0, z));
        client->queue->GetRoot()->AddChild(avatar);
        dancers.push_back(std::make_unique<CDancer>(sex, avatar));
        dancers.back()->SetName(name);
        return *dancers.back();
    }

    // Where a dancer's head is on the screen, after the scene's transforms.
    D3DXVECTOR2 HeadOf(CDancer& d) {
        client->queue->UpdateTransforms();
        const Bone* head = d.GetAvatar()->FindBone("Bip01_Head");
        EXPECT_NE(head, nullptr);
        float x = 0, y = 0, depth = 0;
        if (head != nullptr) {
            ProjectToScreen(D3DXVECTOR3(head->world.m[3][0], head->world.m[3][1] + 12,
                                        head->world.m[3][2]),
                            &x, &y, &depth);
        }
        return D3DXVECTOR2(x, y);
    }

    // An 8 x 8 picture made of one colour.
    static void FillTexture(uint32_t handle, uint32_t argb) {
        IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(handle);
        D3DLOCKED_RECT locked{};
        if (texture != nullptr && texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 8; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                        y * locked.Pitch);
                std::fill(row, row + 8, argb);
            }
            texture->UnlockRect(0);
        }
    }

    // A plate of one colour on the state screen.
    Ctl2D::CCtlStatic* Plate(const RECT& r, uint32_t argb) {
        uint32_t handle = 0;
        const std::string name = "plate" + std::to_string(plates++);
        g_pTextureMgr->CreateTexture(&handle, name.c_str(), 8, 8, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
        FillTexture(handle, argb);
        auto* plate = new Ctl2D::CCtlStatic;
        plate->Create("empty.an", &r, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE), -1);
        if (Ctl2D::CEftAnimation* bg = plate->GetBackground()) {
            bg->SetFrames({handle});
        }
        return plate;
    }

    Ctl2D::CCtlLabel* Label(const RECT& r, const char* text, uint32_t colour, Ctl2D::CCtlBase* parent) {
        auto* label = new Ctl2D::CCtlLabel;
        label->Create("empty.an", &r, parent, 0);
        label->m_textColour = colour;
        label->SetText(text);
        return label;
    }

    void Frame() {
        CRenderSysD3D& render = *client->render;
        render.BeginScene();
        render.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        render.BeginStandInBackbuffer();
        client->ui->RenderBackground();
        client->cameras->ApplyViewProjection();
        client->queue->Render();
        render.SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        effects->Render(0);
        client->ui->RenderLayers();
        render.EndStandInBackbuffer();
        client->cameras->ApplyViewProjection();
        render.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        client->ui->RenderScreens();
        client->ui->RenderTopScreen();
        render.EndScene();
    }

    // The screen as a golden takes it, and what the check finds on it.
    std::vector<std::string> Faults() {
        client->ui->Update();
        client->queue->UpdateTransforms();
        const test::Picture shown = test::Shot(client->render->GetDevice(), [this] { Frame(); });
        return test::CheckScreen(shown, shown.source->Read(shown));
    }

    std::unique_ptr<test::SampleClient> client;
    std::unique_ptr<CEft3DMgr> effects;
    std::unique_ptr<CCamera> camera;
    std::vector<std::unique_ptr<CDancer>> dancers;
    int plates = 0;
};

TEST_F(ScreenCheckTest, APreviewCutByItsViewAndOneThatHoldsItsFigure) {
    CPlayerInfo record{};
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        record.partIds[slot] = kEmptyItem;
        record.equippedItems[slot] = kEmptyItem;
    }
    record.FillDefaultParts();
    // The sample figure, 65 units tall and 37 below the root, at 2.7 times: whole in a view
    // 500 pixels tall (213 units), cut at the knees in one 180 tall.
    for (const auto& [height, cut] : {std::pair{180, true}, std::pair{500, false}}) {
        SCOPED_TRACE(height);
        auto* preview = new Ctl2D::CCtlAvtShow;
        const RECT r{250, 50, 550, 50 + height};
        preview->Create(nullptr, &r, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE));
        SetCurrentArc("Datas\\Avatar.bin");
        preview->SetModel(CAvatar::CreateFromPlayer(&record), false);
        ClearCurrentArc();
        preview->SetState(1);
        preview->SetOffset(0.0f, 10.0f, 0.0f);
        preview->m_freeScale = 2.7f;
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "cut by its view's edge"), cut) << Lines(faults);
        Remove(preview);
    }
}

TEST_F(ScreenCheckTest, ANameTagAndTheOwnArrowOverAnotherDancer) {
    CDancer& mira = Dancer("Mira", 0, -35, 0);
    CDancer& kai = Dancer("Kai", 1, 35, 0);
    // The tag over Kai's head, the arrow with it; both over Mira's; the tag over Mira's and
    // its arrow hung over Kai's (apart from the tag, the arrow is judged itself).
    for (const auto& [tagAstray, arrowAstray] :
         {std::pair{true, true}, std::pair{false, false}, std::pair{false, true}}) {
        SCOPED_TRACE(testing::Message() << tagAstray << arrowAstray);
        const D3DXVECTOR2 over = HeadOf(tagAstray ? kai : mira);
        const D3DXVECTOR2 arrowOver = HeadOf(arrowAstray ? kai : mira);
        auto* anchor = new Ctl2D::CCtlStatic;
        const RECT whole{0, 0, 1, 1};
        anchor->Create("empty.an", &whole, client->ui->GetLayer(0), 0);
        anchor->m_x = over.x;
        anchor->m_y = over.y;
        Label(RECT{-50, -20, 50, 0}, "Mira", 0xFFFFFFFF, anchor);
        auto* arrow = new Ctl2D::CCtlStatic;
        const auto dx = static_cast<int32_t>(std::lround(arrowOver.x - over.x));
        const auto dy = static_cast<int32_t>(std::lround(arrowOver.y - over.y));
        const RECT arrowRect{-10 + dx, -45 + dy, 10 + dx, -25 + dy};
        SetCurrentUIFolder("Arrow\\");
        client->pictures->LoadPics("arrow\\");
        arrow->Create("arrow.an", &arrowRect, anchor, -1);
        SetCurrentUIFolder("Bubble2\\");
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "the name tag of Mira"), tagAstray) << Lines(faults);
        EXPECT_EQ(Mentions(faults, "the own arrow of Mira"), arrowAstray && !tagAstray)
            << Lines(faults);
        Remove(anchor);
    }
}

TEST_F(ScreenCheckTest, AnEffectReachingFartherThanItsDancerIsTall) {
    Dancer("Mira", 0, 0, 0);
    for (const auto& [scale, far] : {std::pair{400.0f, true}, std::pair{0.5f, false}}) {
        SCOPED_TRACE(scale);
        CEft3DHandle ring;
        ring.Start(0, D3DXVECTOR3(0, 0.1f, 0), D3DXVECTOR3(0, 0, 0),
                   D3DXVECTOR3(scale, scale, scale), CEft3DHandle::kAlwaysOn, 0);
        for (int step = 0; step < 10; ++step) {
            client->clock->time += 20;
            effects->Update();
        }
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "reaches"), far) << Lines(faults);
        ring.Stop();
        effects->StopAll();
    }
}

TEST_F(ScreenCheckTest, APropThroughADancer) {
    Dancer("Mira", 0, 0, 0);
    CModel* model = client->cache->GetModel("Avatar\\prop.msh");
    CSkeleton* skeleton = client->cache->GetSkeleton("Avatar\\prop.hrc");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(skeleton, nullptr);
    for (const auto& [x, through] : {std::pair{0.0f, true}, std::pair{120.0f, false}}) {
        SCOPED_TRACE(x);
        CModelNode* prop = CModelNode::Create(model, skeleton);
        prop->SetScaleXYZ(6, 6, 6);
        prop->SetPosition(D3DXVECTOR3(x, 40, -10));
        client->queue->GetRoot()->AddChild(prop);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "scenery stands in front of Mira"), through) << Lines(faults);
        delete prop;
    }
    model->Release();
    skeleton->Release();
}

TEST_F(ScreenCheckTest, TextsAPlayerCannotReadAndAFieldWithNothingUnderIt) {
    struct Case {
        const char* name;
        uint32_t plate;
        uint32_t text;
        uint32_t cover; // 0: none
        const char* fault;
    };
    const Case cases[] = {
        {"dark on navy", 0xFF14234A, 0xFF5D1F00, 0, "contrasts"},
        {"white on navy", 0xFF14234A, 0xFFFFFFFF, 0, nullptr},
        {"behind a plate of alpha 0xF0", 0xFF14234A, 0xFFFFFFFF, 0xF0283C64, "shows faintly"},
        {"behind an opaque plate", 0xFF14234A, 0xFFFFFFFF, 0xFF283C64, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The newest control of a screen is drawn first: the cover before the plate.
        Ctl2D::CCtlStatic* cover = c.cover != 0 ? Plate(RECT{210, 220, 590, 260}, c.cover) : nullptr;
        Ctl2D::CCtlStatic* back = Plate(RECT{200, 200, 600, 300}, c.plate);
        Label(RECT{20, 30, 380, 50}, "Mira 12800", c.text, back);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "the text \"Mira 12800\""), c.fault != nullptr) << Lines(faults);
        if (c.fault != nullptr) {
            EXPECT_TRUE(Mentions(faults, c.fault)) << Lines(faults);
        }
        Remove(cover);
        Remove(back);
    }
    for (const bool field : {false, true}) {
        SCOPED_TRACE(field);
        auto* edit = new Ctl2D::CCtlEdit;
        const RECT r{252, 242, 448, 260};
        edit->Create("empty.an", &r, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE));
        Ctl2D::CCtlStatic* under = field ? Plate(RECT{250, 240, 450, 262}, 0xFFF0F0F0) : nullptr;
        Ctl2D::CCtlStatic* back = Plate(RECT{200, 200, 600, 300}, 0xFF14234A);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "has nothing drawn under it"), !field) << Lines(faults);
        Remove(edit);
        Remove(under);
        Remove(back);
    }
}

TEST_F(ScreenCheckTest, APanelHidingTheWholeSceneAndTheOwnDancerUnderTheLanes) {
    CDancer& mira = Dancer("Mira", 0, -60, 0);
    Dancer("Kai", 1, 150, 0);
    {
        Ctl2D::CCtlStatic* panel = Plate(RECT{0, 0, 800, 600}, 0xFF0C1420);
        const std::vector<std::string> faults = Faults();
        EXPECT_TRUE(Mentions(faults, "can hardly be seen")) << Lines(faults);
        Remove(panel);
    }
    {
        const std::vector<std::string> faults = Faults();
        EXPECT_FALSE(Mentions(faults, "can hardly be seen")) << Lines(faults);
    }
    // The note board's lanes as the board draws them, over the left of the screen; the own
    // arrow marks Mira.
    uint32_t board = 0;
    g_pTextureMgr->CreateTexture(&board, "notes_board1.png", 8, 8, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
    FillTexture(board, 0x80182034u);
    auto* lanes = new Ctl2D::CCtlStatic;
    const RECT left{0, 0, 315, 600};
    lanes->Create("empty.an", &left, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE), -1);
    lanes->GetBackground()->SetFrames({board});
    for (const auto& [x, under] : {std::pair{-60.0f, true}, std::pair{60.0f, false}}) {
        SCOPED_TRACE(x);
        auto* anchor = new Ctl2D::CCtlStatic;
        const RECT whole{0, 0, 1, 1};
        anchor->Create("empty.an", &whole, client->ui->GetLayer(0), 0);
        mira.GetAvatar()->SetPosition(D3DXVECTOR3(x, 0, 0));
        const D3DXVECTOR2 over = HeadOf(mira);
        anchor->m_x = over.x;
        anchor->m_y = over.y;
        Label(RECT{-50, -20, 50, 0}, "Mira", 0xFFFFFFFF, anchor);
        SetCurrentUIFolder("Arrow\\");
        client->pictures->LoadPics("arrow\\");
        auto* arrow = new Ctl2D::CCtlStatic;
        const RECT arrowRect{-10, -45, 10, -25};
        arrow->Create("arrow.an", &arrowRect, anchor, -1);
        SetCurrentUIFolder("Bubble2\\");
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "stands under the note lanes"), under) << Lines(faults);
        Remove(anchor);
    }
    Remove(lanes);
}

} // namespace
