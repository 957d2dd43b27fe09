// The look every golden screen passes, each kind on a small screen of the sample client made
// to show the fault, and the same screen mended: a preview cut by its view or reaching out
// of its cell, a portrait framed too low; a name tag and the own arrow over another dancer,
// over the head of one behind or across its body (slim legs too), with another's head the
// first under it, on the interface or as billboards of the scene, a billboard name too small
// to read, a chat bubble away from its speaker, a pet beside another player; a ring as wide
// as the stage, a prop through a dancer, a text as dark as its plate, one behind a plate that
// lets it through, an edit field with nothing under it, a panel that hides the whole scene,
// the own dancer under the note lanes, flat or tilted back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "character/ScreenAnchor.h"
#include "data/PlayerInfo.h"
#include "note/NoteEffect.h"
#include "platform/gfx/D3d9.h"
#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextBillboard.h"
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

// A board drawn as the lean view draws its lanes: at once, through the note board's own
// camera, which tilts it back into the screen.
class TiltedBoard : public Ctl2D::CCtlStatic {
public:
    bool Render(Ctl2D::CUINode* parent) override {
        CNoteEffect camera;
        camera.SetBoardCamera();
        camera.SetBoardViewport();
        const bool shown = Ctl2D::CCtlStatic::Render(parent);
        camera.SetScreenViewport();
        camera.SetScreenOrtho();
        return shown;
    }
};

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
    static void ClearDressTables() { GetDressTable().Clear(); }

    // A player of the sample in its basic clothes, and its figure.
    static CPlayerInfo Basic(uint8_t sex) {
        CPlayerInfo record{};
        record.sex = sex;
        for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
            record.partIds[slot] = kEmptyItem;
            record.equippedItems[slot] = kEmptyItem;
        }
        record.FillDefaultParts();
        return record;
    }
    static CAvatar* FigureOf(const CPlayerInfo& record) {
        SetCurrentArc("Datas\\Avatar.bin");
        CAvatar* avatar = CAvatar::CreateFromPlayer(&record);
        ClearCurrentArc();
        EXPECT_NE(avatar, nullptr);
        return avatar;
    }

    // A dancer of the sample in its basic clothes, standing at (x, 0, z) on the stage.
    CDancer& Dancer(const char* name, uint8_t sex, float x, float z) {
        CAvatar* avatar = FigureOf(Basic(sex));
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
            ProjectToScreen(
                D3DXVECTOR3(head->world.m[3][0], head->world.m[3][1] + 12, head->world.m[3][2]), &x,
                &y, &depth);
        }
        return D3DXVECTOR2(x, y);
    }

    // Where a bone of a dancer is on the screen.
    D3DXVECTOR2 BoneOf(CDancer& d, const char* bone) {
        client->queue->UpdateTransforms();
        const D3DXMATRIX* m = BoneMatrix(d.GetAvatar(), bone);
        EXPECT_NE(m, nullptr);
        float x = 0, y = 0, depth = 0;
        if (m != nullptr) {
            ProjectToScreen(D3DXVECTOR3(m->m[3][0], m->m[3][1], m->m[3][2]), &x, &y, &depth);
        }
        return D3DXVECTOR2(x, y);
    }

    // A name tag on the interface as the playing screens hang it: its text on an anchor at
    // a point, and the own arrow at (dx, dy) from the point (none without arrow).
    Ctl2D::CCtlStatic* Tag(const D3DXVECTOR2& at, const char* name, bool arrow = false,
                           const D3DXVECTOR2& arrowAt = D3DXVECTOR2(0, 0)) {
        auto* anchor = new Ctl2D::CCtlStatic;
        const RECT whole{0, 0, 1, 1};
        anchor->Create("empty.an", &whole, client->ui->GetLayer(0), 0);
        anchor->m_x = at.x;
        anchor->m_y = at.y;
        Label(RECT{-50, -20, 50, 0}, name, 0xFFFFFFFF, anchor);
        if (arrow) {
            const auto dx = static_cast<int32_t>(std::lround(arrowAt.x - at.x));
            const auto dy = static_cast<int32_t>(std::lround(arrowAt.y - at.y));
            const RECT r{-10 + dx, -45 + dy, 10 + dx, -25 + dy};
            SetCurrentUIFolder("Arrow\\");
            client->pictures->LoadPics("arrow\\");
            auto* picture = new Ctl2D::CCtlStatic;
            picture->Create("arrow.an", &r, anchor, -1);
            SetCurrentUIFolder("Bubble2\\");
        }
        return anchor;
    }

    // A preview of the sample figure in a view, its model at scale and lifted by lift.
    Ctl2D::CCtlAvtShow* Preview(const RECT& r, float scale, float lift, const char* name = "") {
        auto* preview = new Ctl2D::CCtlAvtShow;
        preview->Create(nullptr, &r, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE));
        preview->SetName(name);
        preview->SetModel(FigureOf(Basic(0)), false);
        preview->SetState(1);
        preview->SetOffset(0.0f, lift, 0.0f);
        preview->m_freeScale = scale;
        return preview;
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

    Ctl2D::CCtlLabel* Label(const RECT& r, const char* text, uint32_t colour,
                            Ctl2D::CCtlBase* parent) {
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
    // The sample figure, 65 units tall and 37 below the root, at 2.7 times: whole in a view
    // 500 pixels tall (213 units), cut at the knees in one 180 tall.
    for (const auto& [height, cut] : {std::pair{180, true}, std::pair{500, false}}) {
        SCOPED_TRACE(height);
        Ctl2D::CCtlAvtShow* preview = Preview(RECT{250, 50, 550, 50 + height}, 2.7f, 10.0f);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "cut by its view's edge"), cut) << Lines(faults);
        Remove(preview);
    }
}

TEST_F(ScreenCheckTest, ANameTagAndTheOwnArrowOverAnotherDancer) {
    CDancer& mira = Dancer("Mira", 0, -35, 0);
    CDancer& kai = Dancer("Kai", 1, 35, 0);
    // The tag over Kai's head, the arrow with it; both over Mira's; the tag over Mira's and
    // its arrow hung over Kai's (each is judged itself, the arrow over its tag too).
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
        EXPECT_EQ(Mentions(faults, "the own arrow of Mira"), arrowAstray) << Lines(faults);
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
        Ctl2D::CCtlStatic* cover =
            c.cover != 0 ? Plate(RECT{210, 220, 590, 260}, c.cover) : nullptr;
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

TEST_F(ScreenCheckTest, APanelHidingTheSceneOrTheHeadsAndTheOwnDancerUnderTheLanes) {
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
    // A band over Mira's head, and one over her feet only: the stage still shows most of her
    // either way, but a dancer is read by its head.
    const D3DXVECTOR2 head = HeadOf(mira);
    for (const auto& [band, covered] :
         {std::pair{RECT{0, 0, 800, static_cast<int32_t>(head.y) + 30}, true},
          std::pair{RECT{0, static_cast<int32_t>(head.y) + 110, 800, 600}, false}}) {
        SCOPED_TRACE(band.top);
        Ctl2D::CCtlStatic* panel = Plate(band, 0xFF0C1420);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "the head of Mira is covered"), covered) << Lines(faults);
        EXPECT_FALSE(Mentions(faults, "can hardly be seen")) << Lines(faults);
        Remove(panel);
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

TEST_F(ScreenCheckTest, TheOwnDancerUnderATiltedBoard) {
    CDancer& mira = Dancer("Mira", 0, 0, 0);
    uint32_t board = 0;
    g_pTextureMgr->CreateTexture(&board, "notes_board2.png", 8, 8, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
    FillTexture(board, 0x80182034u);
    auto* lanes = new TiltedBoard;
    const RECT plane{0, 0, 315, 600};
    lanes->Create("empty.an", &plane, client->ui->GetScreen(CZorUIMgr::SCREEN_STATE), -1);
    lanes->GetBackground()->SetFrames({board});
    // The board lies over the middle of the screen's lower half: Mira at its middle, then
    // far up the stage, over it.
    for (const auto& [z, under] : {std::pair{0.0f, true}, std::pair{900.0f, false}}) {
        SCOPED_TRACE(z);
        mira.GetAvatar()->SetPosition(D3DXVECTOR3(0, 0, z));
        Ctl2D::CCtlStatic* anchor = Tag(HeadOf(mira), "Mira", true, HeadOf(mira));
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "stands under the note lanes"), under) << Lines(faults);
        Remove(anchor);
    }
    Remove(lanes);
}

TEST_F(ScreenCheckTest, PreviewsOutOfTheirCellsAndPortraitsFramedTooLow) {
    struct Case {
        const char* name;
        RECT view;
        float scale, lift;
        const char* portrait; // the view's name
        RECT cell;            // a picture behind the figure; empty: none
        const char* fault;    // nullptr: none
    };
    // The sample figure, 65 units tall, 28 above its root and 37 below; a view 128 units
    // across. A portrait 100 x 130 (166 units high) at the lowered placement (1.5 times, 40
    // down) shows the crown in the middle and cuts the shins; at three times, 20 down, it
    // shows the upper body up to the top; 30 up, it cuts the crown.
    const Case cases[] = {
        {"whole in a cell of its view's size",
         {250, 50, 550, 550},
         2.7f,
         10,
         "",
         {250, 50, 550, 550},
         nullptr},
        {"across a cell 160 high",
         {250, 50, 550, 550},
         2.7f,
         10,
         "",
         {250, 220, 550, 380},
         "reaches out of its cell"},
        {"a portrait at the lowered placement",
         {512, 36, 612, 166},
         1.5f,
         -40,
         "avttarget0",
         {},
         "is cut at the bottom with the top"},
        {"a portrait of the upper body", {512, 36, 612, 166}, 3.0f, -20, "avttarget0", {}, nullptr},
        {"a portrait cut at the crown",
         {512, 36, 612, 166},
         3.0f,
         30,
         "avttarget0",
         {},
         "is cut by its view's edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ctl2D::CCtlAvtShow* preview = Preview(c.view, c.scale, c.lift, c.portrait);
        // The newest control of a screen is drawn first: the cell before the figure.
        Ctl2D::CCtlStatic* cell = c.cell.right > c.cell.left ? Plate(c.cell, 0xFF14234A) : nullptr;
        const std::vector<std::string> faults = Faults();
        const bool any = std::any_of(faults.begin(), faults.end(), [](const std::string& f) {
            return f.find("preview") != std::string::npos;
        });
        EXPECT_EQ(any, c.fault != nullptr) << Lines(faults);
        if (c.fault != nullptr) {
            EXPECT_TRUE(Mentions(faults, c.fault)) << Lines(faults);
        }
        Remove(cell);
        Remove(preview);
    }
}

TEST_F(ScreenCheckTest, MarksOverTheHeadOrAcrossTheBodyOfTheDancerBehind) {
    CDancer& mira = Dancer("Mira", 0, 0, 0);
    CDancer& kai = Dancer("Kai", 1, 15, 90);
    struct Case {
        const char* name;
        float kaiX;            // where Kai stands behind Mira
        const char* tagOver;   // Mira's head, Kai's head, Kai's chest
        const char* arrowOver; // likewise; the arrow hangs over the tag
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"the arrow over the head behind",
         15,
         "Mira",
         "Kai",
         {"the own arrow of Mira", "covers the head of Kai"}},
        {"the tag across the body behind",
         15,
         "Kai chest",
         "Mira",
         {"the name tag of Mira", "lies across Kai"}},
        {"the tag over the head behind",
         15,
         "Kai",
         "Kai",
         {"the name tag of Mira", "covers the head of Kai"}},
        {"both over Mira, Kai aside", 150, "Mira", "Mira", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kai.GetAvatar()->SetPosition(D3DXVECTOR3(c.kaiX, 0, 90));
        // Over Mira's head as a tag hangs; on Kai's head, between its bone and its crown.
        const auto at = [&](const std::string& where) {
            if (where == "Kai chest") {
                return BoneOf(kai, "Bip01_Spine1");
            }
            if (where == "Kai") {
                return (HeadOf(kai) + BoneOf(kai, "Bip01_Head")) * 0.5f;
            }
            return HeadOf(mira);
        };
        const D3DXVECTOR2 tag = at(c.tagOver);
        // The arrow's rectangle hangs 25 to 45 above the anchor: over a head, its middle.
        const D3DXVECTOR2 arrow = at(c.arrowOver) + D3DXVECTOR2(0, 35);
        Ctl2D::CCtlStatic* anchor = Tag(tag, "Mira", true, arrow);
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "of Mira"), !c.faults.empty()) << Lines(faults);
        for (const std::string& f : c.faults) {
            EXPECT_TRUE(Mentions(faults, f)) << f << Lines(faults);
        }
        Remove(anchor);
    }
}

// The mark of the seat in front as a camera from above shows it: the dancer behind stands
// higher on the screen, so a tag between the two crowns, over neither head nor body, still
// reads as his; a tag across the slim legs of a dancer beside reads as hers, however little
// of the tag they fill.
TEST_F(ScreenCheckTest, MarksOverTheFirstHeadBelowThemAndAcrossSlimLegs) {
    CCamera above(D3DXVECTOR3(0, 260, -260), D3DXVECTOR3(0, 20, 0));
    client->cameras->ChangeCamera(&above);
    client->cameras->Update();
    CDancer& mira = Dancer("Mira", 0, 0, 0);
    CDancer& kai = Dancer("Kai", 1, 8, 80);
    struct Case {
        const char* name;
        D3DXVECTOR3 kai;
        bool overLegs; // the tag over Kai's calf, not between the crowns
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"the head behind first under the tag",
         {8, 0, 80},
         false,
         {"the name tag of Mira", "stands over the head of Kai, not its own"}},
        {"the dancer behind aside", {150, 0, 80}, false, {}},
        {"the tag across the legs beside",
         {40, 0, 0},
         true,
         {"the name tag of Mira", "lies across Kai"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kai.GetAvatar()->SetPosition(c.kai);
        const D3DXVECTOR2 own = HeadOf(mira), behind = HeadOf(kai);
        ASSERT_TRUE(c.overLegs || behind.y < own.y - 12)
            << "the dancer behind stands higher on the screen";
        // The tag's strokes some 3 to 17 above its anchor: just over Kai's crown, or on the
        // calf of Kai beside.
        const D3DXVECTOR2 at = c.overLegs ? BoneOf(kai, "Bip01_L_Calf") + D3DXVECTOR2(0, 10)
                                          : D3DXVECTOR2(own.x, behind.y - 6);
        Ctl2D::CCtlStatic* anchor = Tag(at, "Mira");
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "of Mira"), !c.faults.empty()) << Lines(faults);
        for (const std::string& f : c.faults) {
            EXPECT_TRUE(Mentions(faults, f)) << f << Lines(faults);
        }
        EXPECT_FALSE(Mentions(faults, "covers the head")) << Lines(faults);
        Remove(anchor);
    }
    client->cameras->ChangeCamera(camera.get());
}

TEST_F(ScreenCheckTest, TheTeamBillboardsOverTheDancerBehind) {
    // As the team mode hangs them: a text tag 70 above the feet, two 5 x 5 markers 75 above;
    // Kai behind Mira, where Mira's hang over his head, or aside.
    CDancer& mira = Dancer("Mira", 0, 0, 0);
    CDancer& kai = Dancer("Kai", 1, 0, 60);
    SetCurrentUIFolder("Arrow\\");
    client->pictures->LoadPics("arrow\\");
    for (const auto& [kaiX, behind] : {std::pair{0.0f, true}, std::pair{150.0f, false}}) {
        SCOPED_TRACE(kaiX);
        kai.GetAvatar()->SetPosition(D3DXVECTOR3(kaiX, 0, 60));
        auto* tag = new CTextBillboard;
        tag->SetText("Mira");
        tag->colour = 0xFFFFA500;
        tag->SetScaleXYZ(0.6f, 0.6f, 0.6f); // legible at the sample's size
        tag->SetPositionXYZ(0, 70, 0);
        mira.GetAvatar()->AddChild(tag);
        CBillboardAnim marker;
        marker.Attach("Arrow\\arrow.an", D3DXVECTOR2(5, 5), 0, 75, 0, 1.0f, mira.GetAvatar());
        ASSERT_NE(marker.GetSet(), nullptr);
        std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "the name tag of Mira"), behind) << Lines(faults);
        EXPECT_EQ(Mentions(faults, "the own arrow of Mira"), behind) << Lines(faults);
        EXPECT_FALSE(Mentions(faults, "too small to read")) << Lines(faults);
        // At the game's own scale seen from this far, its letters are a few pixels tall.
        tag->SetScaleXYZ(0.15f, 0.15f, 0.15f);
        faults = Faults();
        EXPECT_TRUE(Mentions(faults, "too small to read")) << Lines(faults);
        delete tag;
    }
    SetCurrentUIFolder("Bubble2\\");
}

TEST_F(ScreenCheckTest, AChatBubbleAwayFromItsSpeaker) {
    CDancer& kai = Dancer("Kai", 1, 60, 0);
    CPlayerInfo record = Basic(0);
    std::strcpy(record.name, "Mira");
    CAvatar* avatar = FigureOf(record);
    ASSERT_NE(avatar, nullptr);
    avatar->SetPosition(D3DXVECTOR3(-60, 0, 0));
    client->queue->GetRoot()->AddChild(avatar);
    auto speaker = std::make_unique<CRoomChar>(&record, avatar, nullptr);
    client->queue->UpdateTransforms();
    float x = 0, y = 0, depth = 0;
    const D3DXMATRIX* head = BoneMatrix(avatar, "Bip01_Head");
    ASSERT_NE(head, nullptr);
    ProjectToScreen(D3DXVECTOR3(head->m[3][0], head->m[3][1] + 12, head->m[3][2]), &x, &y, &depth);
    const D3DXVECTOR2 own(x, y), other = HeadOf(kai);
    // The plate's bottom a little over Mira's head; over Kai's head; far aside.
    struct Case {
        const char* name;
        D3DXVECTOR2 over;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"over its speaker", own + D3DXVECTOR2(0, -20), {}},
        {"over the other's head",
         other + D3DXVECTOR2(0, 20),
         {"points at the head of Kai", "covers the head of Kai"}},
        {"aside", D3DXVECTOR2(650, 80), {"points at no head"}},
    };
    // One bubble, moved: its pictures stay loaded while it lives.
    auto* bubble = new Ctl2D::CCtlChatBubble;
    bubble->SetFolder("bubble2\\");
    const RECT r{-60, -50, 60, 0};
    ASSERT_TRUE(bubble->Create(&r, client->ui->GetLayer(0), false));
    speaker->BindChatControl(bubble);
    ASSERT_TRUE(bubble->ShowMessage("hello"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Its plate some 113 x 26, 7 right of and 21 under its place.
        bubble->m_x = c.over.x - 63;
        bubble->m_y = c.over.y - 47;
        const std::vector<std::string> faults = Faults();
        EXPECT_EQ(Mentions(faults, "the chat bubble of Mira"), !c.faults.empty()) << Lines(faults);
        for (const std::string& f : c.faults) {
            EXPECT_TRUE(Mentions(faults, f)) << f << Lines(faults);
        }
    }
    speaker->BindChatControl(nullptr);
    Remove(bubble);
    speaker.reset(); // and its avatar
}

TEST_F(ScreenCheckTest, APetBesideAnotherPlayer) {
    ASSERT_TRUE(LoadPetDress());
    Dancer("Kai", 1, 60, 0);
    CPetEntry entry;
    entry.petValue = 1000002;
    // Mira's pet beside Kai, then behind Mira: Mira a stage's dancer, then a room's character.
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "a room's character" : "a stage's dancer");
        CPlayerInfo record = Basic(0);
        std::strcpy(record.name, "Mira");
        record.carriedPetId = 1;
        record.shownPet = &entry;
        CAvatar* avatar = FigureOf(record);
        ASSERT_NE(avatar, nullptr);
        avatar->SetPosition(D3DXVECTOR3(-60, 0, 0));
        client->queue->GetRoot()->AddChild(avatar);
        std::unique_ptr<CDancer> dancer;
        std::unique_ptr<CRoomChar> character;
        CAvatar* pet = nullptr;
        if (room) {
            // A character makes its pet as it is made.
            character = std::make_unique<CRoomChar>(&record, avatar, nullptr);
            pet = character->GetPetAvatar();
        } else {
            dancer = std::make_unique<CDancer>(0, avatar);
            dancer->SetName("Mira");
            SetCurrentArc("Datas\\PetAvatar.bin");
            pet = CAvatar::CreatePet(&entry, 0);
            dancer->SetPetAvatar(pet);
        }
        ClearCurrentArc();
        ASSERT_NE(pet, nullptr);
        client->queue->GetRoot()->AddChild(pet);
        for (const auto& [x, astray] : {std::pair{45.0f, true}, std::pair{-60.0f, false}}) {
            SCOPED_TRACE(x);
            pet->SetPosition(D3DXVECTOR3(x, 0, 20));
            const std::vector<std::string> faults = Faults();
            EXPECT_EQ(Mentions(faults, "Mira's pet stands nearer Kai"), astray) << Lines(faults);
        }
    }
    GetPetDressTable().Clear();
}

} // namespace
