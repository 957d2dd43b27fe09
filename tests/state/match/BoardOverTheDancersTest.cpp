// The board of the play, match and stage screens (the scoreboard, the own score's row, the
// team panel, the watcher's word and the spectators' list) stands where no seated dancer
// does: the sample's figure at every seat the states place dancers on, seen through every
// camera a screen can show (each key of every camera list the states load, and the fixed
// views of the F2 key, the first of which is also the default camera), never meets the
// board's opaque pictures nor the spectators' names, in both views and room modes 0 and 1.
// The screens are built as the loader builds them, on the null device, with the sample's
// pictures; the cameras are the sample's and the manager's own projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/StageRules.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "state/play/TeamRules.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

struct Rect {
    float left, top, right, bottom;
};

bool Meet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

// The sample's figure of a sex, feet on the ground: how far it reaches to each side and how
// high its crown stands. From its skeleton as the avatar poses it: the widest bone and the
// head bone, with a head (about a seventh of the height to the head bone) above that bone
// and a limb's thickness and a step's sway (a tenth of that height) beside the widest bone.
struct Figure {
    float halfWidth = 0;
    float top = 0;
};

Figure FigureOf(uint8_t sex) {
    CPlayerInfo record{};
    record.sex = sex;
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        record.partIds[slot] = kEmptyItem;
        record.equippedItems[slot] = kEmptyItem;
    }
    record.FillDefaultParts();
    SetCurrentArc("Datas\\Avatar.bin");
    const std::unique_ptr<CAvatar> avatar(CAvatar::CreateFromPlayer(&record));
    EXPECT_NE(avatar, nullptr) << "the sample's figure of sex " << int(sex);
    if (avatar == nullptr) {
        return {};
    }
    avatar->SetPosition(0, 0, 0); // the head bone at the origin
    const CSkeleton* skeleton = avatar->GetSkeleton();
    float feet = 0, widest = 0;
    for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
        const D3DXMATRIXA16& world = skeleton->GetBone(i)->world;
        feet = std::min(feet, world.m[3][1]);
        widest = std::max({widest, std::abs(world.m[3][0]), std::abs(world.m[3][2])});
    }
    const float head = -feet;
    return {widest + 0.1f * head, head + head / 7};
}

// The points a screen's state seats its dancers on in a room mode: the playing state's three
// tables and its pair slots, or in mode 1 the team fight's spots; the match's free layout
// and team rows; the stage's table.
std::vector<D3DXVECTOR3> SeatsOf(int screen, uint8_t mode) {
    std::vector<D3DXVECTOR3> seats;
    const auto add = [&](float x, float y, float z) {
        const D3DXVECTOR3 p(x, y, z);
        if (std::find(seats.begin(), seats.end(), p) == seats.end()) {
            seats.push_back(p);
        }
    };
    if (screen == 0 && mode == 1) {
        for (uint32_t players : {4u, 6u}) {
            for (int32_t slot = 0; slot < static_cast<int32_t>(players); ++slot) {
                play::TeamSpot spot{};
                if (play::TeamSpotOf(players, slot, &spot)) {
                    add(spot.x, spot.y, spot.z);
                }
            }
        }
        return seats;
    }
    if (screen == 0) {
        for (uint32_t table = 0; table < 3; ++table) {
            for (uint32_t players = 1; players <= 6; ++players) {
                for (uint32_t point = 0; point < players; ++point) {
                    float x = 0, z = 0;
                    if (play::PlacementPoint(table, players, point, &x, &z)) {
                        add(x, 0, z);
                    }
                }
            }
        }
        for (int32_t layout = 1; layout <= 3; ++layout) {
            for (uint32_t slot = 0; slot < 3; ++slot) {
                for (uint32_t point = 0; point < 3; ++point) {
                    float x = 0, z = 0;
                    if (play::TeamSlotPoint(layout, slot, point, &x, &z)) {
                        add(x, 0, z);
                    }
                }
            }
        }
        return seats;
    }
    for (uint32_t players = 1; players <= 6; ++players) {
        for (uint32_t point = 0; point < players; ++point) {
            float at[3] = {};
            if (screen == 1 && match::FreeLayoutPoint(players, point, at)) {
                add(at[0], at[1], at[2]);
            }
            if (screen == 2 &&
                stage::StagePosition(static_cast<int>(players), static_cast<int>(point), at)) {
                add(at[0], at[1], at[2]);
            }
        }
    }
    static const uint8_t kTeams[2][6] = {{1, 1, 2, 2, 3, 3}, {1, 2, 3, 1, 2, 3}};
    for (uint8_t layout = 1; screen == 1 && layout <= 3; ++layout) {
        for (const uint8_t* teams : kTeams) {
            for (const match::TeamSpot& spot : match::TeamSpots(layout, 6, teams)) {
                if (spot.row != match::kNoRow) {
                    add(spot.at[0], spot.at[1], spot.at[2]);
                }
            }
        }
    }
    return seats;
}

// One view the player may see: where it comes from, and the manager's view and
// projection for it.
struct View {
    std::string name;
    D3DXMATRIX viewProjection;
};

void AddView(CCameraMgr& cameras, CCamera& camera, uint32_t key, const std::string& name,
             std::vector<View>& out) {
    camera.keyIndex = key;
    cameras.currentCamera = &camera;
    cameras.Update();
    out.push_back({name, cameras.GetViewProjection()});
}

// Every key of every camera of both tables' lists, and the six fixed views.
std::vector<View> Views(CCameraMgr& cameras) {
    std::vector<View> views;
    std::set<std::vector<float>> seen;
    const auto addCameras = [&](const std::vector<CCamera*>& list, const std::string& from) {
        for (std::size_t c = 0; c < list.size(); ++c) {
            for (uint32_t key = 0; key < std::max(1u, list[c]->keyCount); ++key) {
                list[c]->keyIndex = key;
                const D3DXVECTOR3 eye = list[c]->GetEye(), target = list[c]->GetTarget();
                if (!seen.insert({eye.x, eye.y, eye.z, target.x, target.y, target.z}).second) {
                    continue;
                }
                AddView(cameras, *list[c], key,
                        from + " camera " + std::to_string(c) + " key " + std::to_string(key),
                        views);
            }
        }
    };
    for (uint32_t row = 0; row < CCameraMgr::kSceneListCount; ++row) {
        cameras.ClearCameraLists();
        cameras.LoadSceneCameras(row);
        addCameras(cameras.GetMainCameras(), CCameraMgr::kSceneCameraLists[row]);
        addCameras(cameras.GetAlternateCameras(), CCameraMgr::kSceneCameraLists[row]);
    }
    for (uint32_t row = 0; row < CCameraMgr::kItemListCount; ++row) {
        cameras.ClearCameraLists();
        cameras.LoadItemCameras(row);
        addCameras(cameras.GetMainCameras(), CCameraMgr::kItemCameraLists[row]);
        addCameras(cameras.GetAlternateCameras(), CCameraMgr::kItemCameraLists[row]);
    }
    std::unique_ptr<CCamera> fixed[6];
    play::MakeFixedCameras(fixed);
    for (int i = 0; i < 6; ++i) {
        AddView(cameras, *fixed[i], 0, "fixed view " + std::to_string(i), views);
    }
    cameras.currentCamera = nullptr;
    cameras.ClearCameraLists();
    return views;
}

// The figure at the seat on the 800 x 600 screen; false when part of it stands behind the
// eye (then it is not seen whole, and not here).
bool OnScreen(const View& view, const Figure& figure, const D3DXVECTOR3& seat, Rect* out) {
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float dx : {-figure.halfWidth, figure.halfWidth}) {
        for (float dz : {-figure.halfWidth, figure.halfWidth}) {
            for (float y : {0.0f, figure.top}) {
                const D3DXVECTOR3 p(seat.x + dx, seat.y + y, seat.z + dz);
                D3DXVECTOR4 clip;
                D3DXVec3Transform(&clip, &p, &view.viewProjection);
                if (clip.w <= 1.0f) {
                    return false;
                }
                const float x = (clip.x / clip.w + 1) * 400, sy = (1 - clip.y / clip.w) * 300;
                r = {std::min(r.left, x), std::min(r.top, sy), std::max(r.right, x),
                     std::max(r.bottom, sy)};
            }
        }
    }
    *out = r;
    return true;
}

// Whether the control's own picture shows an opaque pixel in the part the control draws.
bool DrawsOpaque(Ctl2D::CCtlBase& c) {
    if (c.m_picture == 0 || g_pTextureMgr == nullptr) {
        return false;
    }
    IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(c.m_picture);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return false;
    }
    const auto w = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, c.Width())), desc.Width);
    const auto h = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, c.Height())), desc.Height);
    bool opaque = false;
    for (uint32_t y = 0; y < h && !opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < w && !opaque; ++x) {
            opaque = (row[x] >> 24) >= 0xF0;
        }
    }
    texture->UnlockRect(0);
    return opaque;
}

Rect ScreenRect(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}

struct Panel {
    std::string name;
    Rect rect;
};

// Every opaque picture under the control, by the control's name or its holder's.
void CollectOpaque(Ctl2D::CCtlBase& c, const std::string& holder, std::vector<Panel>& out) {
    const std::string name = c.GetName().empty() ? holder : c.GetName();
    if (DrawsOpaque(c)) {
        out.push_back({name, ScreenRect(c)});
    }
    for (Ctl2D::CCtlBase* child = c.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CollectOpaque(*child, name, out);
    }
}

// The board of the screen as built for its room mode: its plates, rows, bars and digits where they
// draw opaque, and the whole of the spectators' list and the watcher's word.
std::vector<Panel> BoardOf(CZorUIMgr& ui) {
    std::vector<Panel> board;
    for (const char* name : {"win2", "normalgame", "PKgame"}) {
        Ctl2D::CCtlBase* c = ui.FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        if (c != nullptr && c->IsShown()) {
            CollectOpaque(*c, name, board);
        }
    }
    for (const char* name : {"Playersandlookers", "AudiLabel"}) {
        Ctl2D::CCtlBase* c = ui.FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        if (c != nullptr) {
            board.push_back({name, ScreenRect(*c)});
        }
    }
    return board;
}

TEST(BoardOverTheDancers, NoSeatedDancerStandsUnderTheBoardInAnyView) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::string(ZOR_BINARY_DIR) + "/sample");
    gfx::UseNullDevice(true);
    CArcFile::StartArc("Datas");
    {
        CRenderSysD3D render;
        render.Initialize();
        CResourceMgr cache;
        CCameraMgr cameras;
        CUIPicMgr pictures;
        pictures.PreloadCommon();
        CZorUIMgr ui;
        ui.Initialize();
        CClientConfig config;
        CRoomMgr room;
        room.ownPlace = 0;
        ASSERT_TRUE(LoadDressTable());
        const Figure figures[2] = {FigureOf(0), FigureOf(1)};
        ASSERT_GT(figures[1].top, 60.0f) << "the sample's people stand about 65 units tall";
        const std::vector<View> views = Views(cameras);
        ASSERT_GE(views.size(), 200u) << "every key of the five paths and the fixed views";
        const char* const screens[] = {"play", "match", "stage"};
        for (int screen = 0; screen < 3; ++screen) {
            for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
                const std::vector<D3DXVECTOR3> seats = SeatsOf(screen, mode);
                ASSERT_GE(seats.size(), 4u);
                // Each figure as each view shows it, once.
                struct Shown {
                    std::size_t view;
                    std::size_t seat;
                    Rect rect;
                };
                std::vector<Shown> shown;
                for (std::size_t v = 0; v < views.size(); ++v) {
                    for (std::size_t s = 0; s < seats.size(); ++s) {
                        for (const Figure& figure : figures) {
                            Rect r{};
                            if (OnScreen(views[v], figure, seats[s], &r)) {
                                shown.push_back({v, s, r});
                            }
                        }
                    }
                }
                for (bool lean : {false, true}) {
                    {
                        SCOPED_TRACE(testing::Message()
                                     << screens[screen] << (lean ? ", lean view" : "")
                                     << ", room mode " << int(mode));
                        config.SetLeanView(lean);
                        room.mode = mode;
                        room.subMode = 0;
                        room.currentServer = static_cast<uint16_t>(screen == 0 ? 0 : 4 + screen);
                        std::unique_ptr<IState> state;
                        if (screen == 0) {
                            state = std::make_unique<CStateGameplay>();
                        } else if (screen == 1) {
                            state = std::make_unique<CStateGameplayMatch>();
                        } else {
                            state = std::make_unique<CStateGameplayMatch_Stage>();
                        }
                        state->PreLoad();
                        state->Load2DInterface();
                        // The start message shows the scoreboard; the backgrounds show their
                        // first frames at the next update.
                        ui.FindControl("win2")->SetVisible(true);
                        ui.Update();
                        const std::vector<Panel> board = BoardOf(ui);
                        EXPECT_TRUE(std::any_of(board.begin(), board.end(), [](const Panel& p) {
                            return p.name == "win2";
                        })) << "the scoreboard's plate draws opaque";
                        int told = 0;
                        for (const Shown& s : shown) {
                            for (const Panel& p : board) {
                                if (Meet(s.rect, p.rect) && ++told <= 5) {
                                    const D3DXVECTOR3& seat = seats[s.seat];
                                    ADD_FAILURE()
                                        << p.name << " " << Text(p.rect) << " over the dancer at ("
                                        << seat.x << ", " << seat.z << ") " << Text(s.rect)
                                        << " in " << views[s.view].name;
                                }
                            }
                        }
                        EXPECT_EQ(told, 0) << "board panels over dancers";
                        state->Leave();
                    }
                }
            }
        }
        ui.Shutdown();
        render.Shutdown();
    }
    CArcFile::EndArc();
    ClearCurrentArc();
    gfx::UseNullDevice(false);
    std::filesystem::current_path(previous);
}

} // namespace
