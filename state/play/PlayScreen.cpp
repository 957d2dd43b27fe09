/*
 * Builds and clears away what the playing screens share: pictures, name tags, fixed cameras and
 * effects placed on the screen. The work goes through global managers, and most helpers return
 * quietly when theirs is absent. Name tags have a fixed order of life: CreateNameTags makes the
 * anchors first and hangs tags and arrows on them, and DeleteNameTags later frees the anchors.
 * Screen effects take their view and projection from a ScreenEffectView, which has a flat and a
 * lean form.
 */
#include "state/play/PlayScreen.h"

#include <cstdio>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "system/Camera.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/RibbonTrail.h"
#include "system/StateMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace play {

void LoadPlayPictures(const char* resultsFolder, std::initializer_list<const char*> freed) {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    g_pUIPicMgr->LoadPics("gameplay\\");
    g_pUIPicMgr->LoadPics("PlayingExp\\");
    // Arrow pictures are skipped only when the previous state is known to be 6; without a state
    // manager they are loaded.
    if (g_pStateMgr == nullptr || g_pStateMgr->GetPreviousStateId() != 6) {
        g_pUIPicMgr->LoadPics("arrow\\");
    }
    g_pUIPicMgr->LoadPics(resultsFolder);
    for (const char* folder : freed) {
        g_pUIPicMgr->UnloadPics(folder);
    }
}

// The two classes tested here have their own start calls, and other effects go to
// screenui::StartEffect. A null pointer fails both casts and is passed on there too.
void StartPlayEffect(Ctl2D::IEffect* e) {
    if (auto* turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(e)) {
        turn->Start();
    } else if (auto* anim = dynamic_cast<Ctl2D::CEftAnimation*>(e)) {
        anim->Restart();
    } else {
        screenui::StartEffect(e);
    }
}

void StartPlayEffect(const std::string& name) {
    StartPlayEffect(screenui::Effect(name));
}

namespace {
// 100 wide and 50 high, centred on x = 0 with its bottom edge at y = 0. Anchors and tags share it.
const RECT kNameTagRect{-50, -50, 50, 0};
} // namespace

// The UI manager is used without a test, so it must exist; CreateNameTags checks it beforehand.
// The anchor starts hidden.
Ctl2D::CCtlStatic* MakeNameTagAnchor(uint32_t layer) {
    auto* anchor = new Ctl2D::CCtlStatic;
    anchor->Create("empty.an", &kNameTagRect, g_pZorUIMgr->GetLayer(layer), 0);
    anchor->SetVisible(false);
    return anchor;
}

Ctl2D::CCtlLabel* MakeNameTag(Ctl2D::CCtlBase* anchor) {
    auto* tag = new Ctl2D::CCtlLabel;
    tag->m_fontHeight = 14;
    // 700 is the Windows weight for bold. The colours below carry alpha in their top byte, so both
    // are opaque.
    tag->m_weight = 700;
    tag->Create("empty.an", &kNameTagRect, anchor, 0);
    tag->m_textColour = 0xFFFFFFFFu;
    tag->m_outlineStyle = 3;
    tag->m_outlineColour = 0xFF2B2B2Bu;
    return tag;
}

Ctl2D::CCtlLabel* MakeArrowMarker(Ctl2D::CCtlBase* anchor) {
    // The UI folder is global state. It is copied here and put back after Create, so later
    // controls still find their pictures in the caller's folder.
    const std::string folder = GetCurrentUIFolder();
    SetCurrentUIFolder("Arrow\\");
    const RECT arrowRect{-10, -65, 10, -45};
    auto* arrow = new Ctl2D::CCtlLabel;
    // Looping: a play count of 0 would end the animation before its first frame.
    arrow->Create("arrow.an", &arrowRect, anchor, -1);
    arrow->SetVisible(false);
    SetCurrentUIFolder(folder);
    return arrow;
}

// Each of layers 0-15 gets an anchor, but only the first six get a tag and an arrow. Without a UI
// manager the arrays are left as they were, so they should start out null for DeleteNameTags.
void CreateNameTags(Ctl2D::CCtlBase* anchors[16], Ctl2D::CCtlLabel* tags[6],
                    Ctl2D::CCtlBase* arrows[6]) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    for (int i = 0; i < 16; ++i) {
        anchors[i] = MakeNameTagAnchor(static_cast<uint32_t>(i));
    }
    for (int i = 0; i < 6; ++i) {
        tags[i] = MakeNameTag(anchors[i]);
        arrows[i] = MakeArrowMarker(anchors[i]);
    }
}

void DeleteNameTags(Ctl2D::CCtlBase* anchors[16]) {
    for (int i = 0; i < 16; ++i) {
        if (anchors[i] != nullptr) {
            // The anchor is unlinked from its parent and sibling before it is freed. Setting the
            // entry to null lets a second call skip it. The caller's tag and arrow pointers are
            // not cleared here.
            anchors[i]->Detach();
            anchors[i]->SetNextSibling(nullptr);
            delete anchors[i];
            anchors[i] = nullptr;
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearScreen2();
    }
}

void LoadItemPictures(uint32_t pictures[16]) {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    char name[64];
    for (int i = 0; i < 16; ++i) {
        // The array index is the number in the file name, so pictures[3] holds Item3.png.
        std::snprintf(name, sizeof name, "gameplay\\item\\Item%d.png", i);
        g_pTextureMgr->LoadTexture(&pictures[i], name);
    }
}

void ReleasePictures(uint32_t* pictures, std::size_t count) {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // A handle of 0 means no picture. Zeroing after release keeps a repeated call from
        // releasing the same texture twice.
        if (pictures[i] != 0) {
            g_pTextureMgr->ReleaseTexture(pictures[i]);
        }
        pictures[i] = 0;
    }
}

void MakeFixedCameras(std::unique_ptr<CCamera> (&cameras)[6]) {
    // Eye, then target.
    static constexpr float kFixedCameras[6][6] = {
        {-3, 46, -181, -2, 38, 21},  {-96, 85, -126, -11, 38, 66}, {147, 97, -85, -29, 38, 110},
        {-3, 163, -154, -2, 38, 21}, {-1, 476, -60, -2, 38, 21},   {-4, 38, -346, -2, 38, 21}};
    for (int i = 0; i < 6; ++i) {
        const float* c = kFixedCameras[i];
        // The first three numbers are the eye and the last three the target. Assigning frees any
        // camera the slot held before.
        cameras[i] =
            std::make_unique<CCamera>(D3DXVECTOR3{c[0], c[1], c[2]}, D3DXVECTOR3{c[3], c[4], c[5]});
    }
}

void LoadLoadingPicture(uint32_t n, std::vector<uint32_t>& pictures) {
    // This switches the current archive even when no texture manager exists, and the former one is
    // not restored here.
    SetCurrentArc("Datas\\Loading.bin");
    if (g_pTextureMgr == nullptr) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "Loading_%u.png", n);
    uint32_t handle = 0;
    g_pTextureMgr->LoadTexture(&handle, name);
    // The handle is added whatever the load returned; ReleasePictures skips it if it is still 0.
    pictures.push_back(handle);
}

void DrawCentred(Ctl2D::CUIPiece& node, uint32_t picture) {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    const auto w = static_cast<int32_t>(g_pTextureMgr->GetWidth(picture));
    const auto h = static_cast<int32_t>(g_pTextureMgr->GetHeight(picture));
    // (400, 300) is the middle of an 800 x 600 screen, so a 200 x 100 picture starts at (300,
    // 250). The signed sizes let a larger picture start at a negative position.
    node.DrawPicture(static_cast<float>(400 - w / 2), static_cast<float>(300 - h / 2), picture,
                     nullptr, 0xFFFFFFFFu);
}

void DrawHandTrails(CDancer& d) {
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    for (int side = 0; side < 2; ++side) {
        if (CRibbonTrail* trail = d.GetTrail(side)) {
            trail->Render(device);
        }
    }
}

// The projection sizes apply at the near plane. In the flat view that is 800 units from the eye,
// so at z = 0, 1000 units away, 1000 x 750 units are visible.
ScreenEffectView::ScreenEffectView(bool leanView) {
    const D3DXVECTOR3 eye = leanView ? D3DXVECTOR3(-25, 0, -1000) : D3DXVECTOR3(0, 0, -1000);
    const D3DXVECTOR3 target = leanView ? D3DXVECTOR3(-25, -300, 1700) : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveLH(&projection, 800.0f, 600.0f, leanView ? 1056.0f : 800.0f,
                            leanView ? 3300.0f : 1200.0f);
}

void StartOnScreen(CEft3DHandle& effect, int templateId, const ScreenEffectView& at,
                   const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                   const D3DXVECTOR3& scale) {
    effect.Start(templateId, position, rotation, scale, CEft3DHandle::kAlwaysOn, 2, true,
                 &at.view, &at.projection);
}

void StartSelfItemEffects(CEft3DHandle effects[4], const int templates[4], bool leanView) {
    const bool lean = leanView;
    const D3DXVECTOR3 at[2] = {lean ? D3DXVECTOR3{220, -500, 0} : D3DXVECTOR3{-490, -400, 0},
                               lean ? D3DXVECTOR3{-250, -500, 0} : D3DXVECTOR3{-130, -400, 0}};
    const D3DXVECTOR3 turn[2] = {lean ? D3DXVECTOR3{90, 0, 0} : D3DXVECTOR3{0, 0, 0},
                                 lean ? D3DXVECTOR3{90, 0, -1.2f} : D3DXVECTOR3{0, 0, 0}};
    const D3DXVECTOR3 size = lean ? D3DXVECTOR3{100, 210, 150} : D3DXVECTOR3{70, 70, 70};
    const ScreenEffectView view(lean);
    // Effects 0 and 2 share the first position and turn, 1 and 3 the second. A negative template
    // leaves its handle untouched.
    for (int i = 0; i < 4; ++i) {
        if (templates[i] >= 0) {
            StartOnScreen(effects[i], templates[i], view, at[i % 2], turn[i % 2], size);
        }
    }
}

void LeaveRoomModel() {
    if (CRoomMgr* room = g_pRoomMgr) {
        for (int p = 0; p < CRoomMgr::kPlaceCount; ++p) {
            // Only the pointers are dropped; nothing is deleted here.
            room->places[p] = nullptr;
            room->placeStates[p] = 0;
        }
        room->ownPlace = CRoomMgr::kNoPlace;
        room->gameStarted = 0;
        room->roomMessagesOn = 1;
    }
    // The message goes out after the reset, and also when there is no room manager.
    CMsg msg;
    msg.ID(3013);
    screenui::Send(msg, 1);
}

} // namespace play
