// What the lobby goldens share beside the sample client: the models a lobby state reads,
// a message taken by the models and then by the lobby, and one frame of the whole
// interface.
#pragma once

#include <gtest/gtest.h>

#include "ZorUIMgr.h"
#include "data/ChatMgr.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/net/Netvio.h"
#include "system/ClientConfig.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/SampleClient.h"
#include "tests/support/ScreenSource.h"

namespace lobbygolden {

struct LobbyModels {
    CClientConfig config;
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CFamilyInfo family;
    CNoticeQueue notices;
    CMailBox mail;
    CChatMgr chat;
};

// The sample's dress tables as the game loads them at start, emptied again at the end.
struct DressTables {
    DressTables() : loaded(test::LoadSampleDressTables()) {}
    ~DressTables() { test::ClearDressTables(); }
    DressTables(const DressTables&) = delete;
    DressTables& operator=(const DressTables&) = delete;
    bool loaded;
};

template <class Lobby> void Route(Lobby& lobby, CMsg msg) {
    msg.Clear();
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        lobby.OnNetMessage(msg);
    }
}

inline void DrawFrame(test::SampleClient& scene) {
    EXPECT_TRUE(scene.render->BeginScene());
    scene.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    scene.ui->RenderBackground();
    scene.ui->RenderLayers();
    scene.ui->RenderScreens();
    scene.ui->RenderFade();
    scene.ui->RenderTopScreen();
    scene.render->EndScene();
}

// Two steps of the interface, then the frame.
inline test::Picture Draw(test::SampleClient& scene) {
    scene.ui->Update();
    scene.ui->Update();
    return test::Shot(scene.render->GetDevice(), [&scene] { DrawFrame(scene); });
}

} // namespace lobbygolden
