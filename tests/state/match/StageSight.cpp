#include "tests/state/match/StageSight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/D3d9.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/StageRules.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/TeamRules.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace sight {

bool Meet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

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

std::vector<std::vector<D3DXVECTOR3>> SeatGroupsOf(int screen, uint8_t mode) {
    std::vector<std::vector<D3DXVECTOR3>> groups;
    const auto add = [&](float x, float y, float z) {
        const D3DXVECTOR3 p(x, y, z);
        if (std::find(groups.back().begin(), groups.back().end(), p) == groups.back().end()) {
            groups.back().push_back(p);
        }
    };
    const auto close = [&] {
        if (!groups.back().empty()) {
            groups.emplace_back();
        }
    };
    groups.emplace_back();
    if (screen == 0 && mode == 1) {
        for (uint32_t players : {4u, 6u}) {
            for (int32_t slot = 0; slot < static_cast<int32_t>(players); ++slot) {
                play::TeamSpot spot{};
                if (play::TeamSpotOf(players, slot, &spot)) {
                    add(spot.x, spot.y, spot.z);
                }
            }
            close();
        }
    } else if (screen == 0) {
        for (uint32_t table = 0; table < 3; ++table) {
            for (uint32_t players = 1; players <= 6; ++players) {
                for (uint32_t point = 0; point < players; ++point) {
                    float x = 0, z = 0;
                    if (play::PlacementPoint(table, players, point, &x, &z)) {
                        add(x, 0, z);
                    }
                }
                close();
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
            close();
        }
    } else {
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
            close();
        }
        static const uint8_t kTeams[2][6] = {{1, 1, 2, 2, 3, 3}, {1, 2, 3, 1, 2, 3}};
        for (uint8_t layout = 1; screen == 1 && layout <= 3; ++layout) {
            for (const uint8_t* teams : kTeams) {
                for (const match::TeamSpot& spot : match::TeamSpots(layout, 6, teams)) {
                    if (spot.row != match::kNoRow) {
                        add(spot.at[0], spot.at[1], spot.at[2]);
                    }
                }
                close();
            }
        }
    }
    if (groups.back().empty()) {
        groups.pop_back();
    }
    return groups;
}

std::vector<D3DXVECTOR3> SeatsOf(int screen, uint8_t mode) {
    std::vector<D3DXVECTOR3> seats;
    for (const std::vector<D3DXVECTOR3>& group : SeatGroupsOf(screen, mode)) {
        for (const D3DXVECTOR3& p : group) {
            if (std::find(seats.begin(), seats.end(), p) == seats.end()) {
                seats.push_back(p);
            }
        }
    }
    return seats;
}

void AddView(CCameraMgr& cameras, CCamera& camera, uint32_t key, const std::string& name,
             std::vector<View>& out) {
    camera.keyIndex = key;
    cameras.currentCamera = &camera;
    cameras.Update();
    out.push_back({name, cameras.GetViewProjection(), camera.GetEye()});
}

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

std::vector<View> PathViews(CCameraMgr& cameras) {
    std::vector<std::string> lists(std::begin(CCameraMgr::kSceneCameraLists),
                                   std::end(CCameraMgr::kSceneCameraLists));
    lists.insert(lists.end(), std::begin(CCameraMgr::kItemCameraLists),
                 std::end(CCameraMgr::kItemCameraLists));
    lists.emplace_back(CCameraMgr::kItemOpening);
    std::vector<View> views;
    std::set<std::string> seen;
    SetCurrentArc(CCameraMgr::kCameraArc);
    for (const std::string& list : lists) {
        CArcEntryFile file;
        if (!file.Open(list.c_str())) {
            ADD_FAILURE() << "no camera list " << list;
            continue;
        }
        std::vector<uint8_t> bytes(file.GetSize());
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        file.Close();
        uint32_t declared = 0;
        for (const std::string& entry :
             CCameraMgr::ParseCameraList(bytes.data(), bytes.size(), &declared)) {
            std::string path;
            bool follows = false;
            CCamera::SplitEntry(entry, path, follows);
            if (!seen.insert(path).second) {
                continue;
            }
            CCamera camera(entry.c_str());
            for (uint32_t key = 0; key < std::max(1u, camera.keyCount); ++key) {
                AddView(cameras, camera, key, path + " key " + std::to_string(key), views);
            }
        }
    }
    cameras.currentCamera = nullptr;
    return views;
}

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

TagShape TagShapeOf() {
    Ctl2D::CCtlBase* anchors[16] = {};
    Ctl2D::CCtlLabel* tags[6] = {};
    Ctl2D::CCtlBase* arrows[6] = {};
    play::CreateNameTags(anchors, tags, arrows);
    TagShape shape;
    if (tags[0] == nullptr || arrows[0] == nullptr) {
        ADD_FAILURE() << "no name tags";
        play::DeleteNameTags(anchors);
        return shape;
    }
    int32_t w = 0, h = 0;
    g_pFontMgr->MeasureText(tags[0]->m_font, "Dancer", -1, 32, &w, &h);
    EXPECT_GT(w, 30);
    EXPECT_GT(h, 8);
    const float textTop = tags[0]->m_y + (24 - h) / 2.0f;
    shape.text = {-w / 2.0f, textTop, w / 2.0f, textTop + h};
    shape.arrow = {arrows[0]->m_x, arrows[0]->m_y, arrows[0]->m_x + arrows[0]->Width(),
                   arrows[0]->m_y + arrows[0]->Height()};
    play::DeleteNameTags(anchors);
    return shape;
}

bool HeadOnScreen(const View& view, const D3DXVECTOR3& seat, float* x, float* y) {
    const D3DXVECTOR3 head(seat.x, seat.y + 70, seat.z);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &head, &view.viewProjection);
    if (clip.w <= 1.0f) {
        return false;
    }
    *x = (clip.x / clip.w + 1) * 400;
    *y = (1 - clip.y / clip.w) * 300;
    return true;
}

Rect Moved(const Rect& r, float x, float y) {
    return {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

uint32_t MaxAlpha(uint32_t picture, int32_t w, int32_t h) {
    if (picture == 0 || g_pTextureMgr == nullptr) {
        return 0;
    }
    IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(picture);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return 0;
    }
    const auto width = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, w)), desc.Width);
    const auto height = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, h)), desc.Height);
    uint32_t alpha = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            alpha = std::max(alpha, row[x] >> 24);
        }
    }
    texture->UnlockRect(0);
    return alpha;
}

Scenery SceneryOf(const std::string& source) {
    std::ifstream in(source);
    EXPECT_TRUE(in.good()) << source;
    Scenery scenery;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string shape, material, bone;
        words >> shape >> material >> bone;
        float f[7] = {};
        if (shape == "grid" && (words >> f[0] >> f[1] >> f[2] >> f[3])) {
            scenery.floor = {f[0], f[1], f[2], f[3]};
        } else if ((shape == "box" || shape == "ellipsoid") &&
                   (words >> f[0] >> f[1] >> f[2] >> f[3] >> f[4] >> f[5])) {
            // A box gives its sides, an ellipsoid its radii.
            const float k = shape == "box" ? 0.5f : 1.0f;
            const D3DXVECTOR3 centre(f[0], f[1], f[2]), half(f[3] * k, f[4] * k, f[5] * k);
            if (centre.y + half.y > 0.5f) {
                scenery.standing.emplace_back(centre - half, centre + half);
            }
        }
    }
    return scenery;
}

bool Crosses(const D3DXVECTOR3& a, const D3DXVECTOR3& b,
             const std::pair<D3DXVECTOR3, D3DXVECTOR3>& box) {
    float from = 0, to = 1;
    const float start[3] = {a.x, a.y, a.z}, step[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {box.first.x, box.first.y, box.first.z};
    const float hi[3] = {box.second.x, box.second.y, box.second.z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(step[i]) < 1e-6f) {
            if (start[i] < lo[i] || start[i] > hi[i]) {
                return false;
            }
            continue;
        }
        float t0 = (lo[i] - start[i]) / step[i], t1 = (hi[i] - start[i]) / step[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        from = std::max(from, t0);
        to = std::min(to, t1);
        if (from > to) {
            return false;
        }
    }
    return true;
}

} // namespace sight
