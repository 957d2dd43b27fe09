/*
 * Finds where dancers stand on the play, match and stage screens and where their bodies and head
 * marks fall on an 800 by 600 picture. Seats come from the game's own placement rules, grouped by
 * room size; views come from turning the camera manager to a camera's key and reading its matrices
 * back; Framings pairs the two. The projecting functions take one view and one seat, and return
 * false without writing their result when a point is too close to the eye or behind it. Building
 * views borrows the caller's manager, whose current camera is lost.
 */
#include "tests/state/match/StageSight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "platform/gfx/D3d9.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/StageRules.h"
#include "state/play/CoupleRules.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/TeamRules.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace sight {

// Strict on every side, so rectangles that merely share an edge do not meet: (0, 0)-(10, 10) and
// (10, 0)-(20, 10) give false.
bool Meet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const Rect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

// Measures a figure from its skeleton and not from its meshes: a player of the given sex in
// default parts is built and placed at the origin, and the bones' positions give the sizes. When
// the avatar cannot be made, an expectation fails and an empty figure comes back.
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
        // Row 3 of a world matrix holds the position. With the head bone at height 0 the lowest
        // bone lies below it, so its negative is the head bone's height above the feet.
        feet = std::min(feet, world.m[3][1]);
        widest = std::max({widest, std::abs(world.m[3][0]), std::abs(world.m[3][2])});
    }
    const float head = -feet;
    // Starts at the head's height, so a skeleton without the neck bone leaves it there and fails
    // the check after the loop.
    float neckUp = head;
    for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
        if (std::string(skeleton->GetBone(i)->name) == "Bip01_Neck") {
            neckUp = head + skeleton->GetBone(i)->world.m[3][1];
        }
    }
    EXPECT_LT(neckUp, head) << "a neck below the head bone";
    // With the lowest bone at -63 and the neck at -7, the head bone stands at 63, the neck at 56
    // and the top at 63 + 9 = 72, which makes the head's half width (72 - 56) / 2 = 8. Bones lie
    // inside the body, hence the margins beyond the widest one.
    const float top = head + head / 7;
    return {widest + 0.1f * head, top, neckUp, (top - neckUp) / 2, widest + head / 20};
}

// The seats of one screen and mode, one group for each room size and layout. A point its rule
// refuses is left out, and a group that stays empty is dropped. The mode matters for the play
// screen only.
std::vector<SeatGroup> SeatGroupsOf(int screen, uint8_t mode) {
    std::vector<SeatGroup> groups;
    // Adds to the newest group, so open must have run first; a point already in that group is not
    // taken twice.
    const auto add = [&](float x, float y, float z) {
        const D3DXVECTOR3 p(x, y, z);
        std::vector<D3DXVECTOR3>& seats = groups.back().seats;
        if (std::find(seats.begin(), seats.end(), p) == seats.end()) {
            seats.push_back(p);
        }
    };
    // Drops the group before it when that one got no seats. The last group has no successor to do
    // so, hence the same check before the return.
    const auto open = [&](uint32_t players) {
        if (!groups.empty() && groups.back().seats.empty()) {
            groups.pop_back();
        }
        groups.push_back({players, {}});
    };
    if (screen == kPlayScreen && mode == kTeamFight) {
        for (uint32_t players : {4u, 6u}) {
            open(players);
            for (int32_t slot = 0; slot < static_cast<int32_t>(players); ++slot) {
                play::TeamSpot spot{};
                if (play::TeamSpotOf(players, slot, &spot)) {
                    add(spot.x, spot.y, spot.z);
                }
            }
        }
    } else if (screen == kPlayScreen && mode == kCouples) {
        // Two players greet with no list of their own: the default camera shows them.
        for (uint32_t players : {4u, 6u}) {
            open(players);
            for (int slot = 0; slot < static_cast<int>(players / 2); ++slot) {
                for (const float* seat : play::CoupleSlotOf(slot).seat) {
                    add(seat[0], seat[1], seat[2]);
                }
            }
        }
    } else if (screen == kPlayScreen) {
        for (uint32_t table = 0; table < 3; ++table) {
            for (uint32_t players = 1; players <= 6; ++players) {
                open(players);
                for (uint32_t point = 0; point < players; ++point) {
                    float x = 0, z = 0;
                    if (play::PlacementPoint(table, players, point, &x, &z)) {
                        add(x, 0, z);
                    }
                }
            }
        }
        // The team layouts as their rooms fill them: two teams of two, two of three, three of
        // two. The first layout's third slot seats both its members on one point, where their
        // tags stand on each other whatever the camera: the sight leaves that room out.
        for (const auto& [layout, slots, players] :
             {std::tuple{1, 2u, 4u}, std::tuple{2, 2u, 6u}, std::tuple{3, 3u, 6u}}) {
            open(players);
            for (uint32_t slot = 0; slot < slots; ++slot) {
                for (uint32_t point = 0; point < 3; ++point) {
                    float x = 0, z = 0;
                    if (play::TeamSlotPoint(layout, slot, point, &x, &z)) {
                        add(x, 0, z);
                    }
                }
            }
        }
    } else {
        for (uint32_t players = 1; players <= 6; ++players) {
            open(players);
            for (uint32_t point = 0; point < players; ++point) {
                float at[3] = {};
                if (screen == kMatchScreen && match::FreeLayoutPoint(players, point, at)) {
                    add(at[0], at[1], at[2]);
                }
                if (screen == kStageScreen &&
                    stage::StagePosition(static_cast<int>(players), static_cast<int>(point), at)) {
                    add(at[0], at[1], at[2]);
                }
            }
        }
        // Likewise the match's team rows: a third team finds no row in the first two.
        static const uint8_t kTeams[3][6] = {{1, 1, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 2, 2, 3, 3}};
        // The screen test sits in the loop's condition, so the stage runs no round of it. Layout 1
        // is the room of four, whose row in kTeams names only four teams.
        for (uint8_t layout = 1; screen == kMatchScreen && layout <= 3; ++layout) {
            const uint32_t players = layout == 1 ? 4 : 6;
            open(players);
            for (const match::TeamSpot& spot :
                 match::TeamSpots(layout, players, kTeams[layout - 1])) {
                if (spot.row != match::kNoRow) {
                    add(spot.at[0], spot.at[1], spot.at[2]);
                }
            }
        }
    }
    if (!groups.empty() && groups.back().seats.empty()) {
        groups.pop_back();
    }
    return groups;
}

std::vector<D3DXVECTOR3> SeatsOf(int screen, uint8_t mode) {
    std::vector<D3DXVECTOR3> seats;
    for (const SeatGroup& group : SeatGroupsOf(screen, mode)) {
        for (const D3DXVECTOR3& p : group.seats) {
            if (std::find(seats.begin(), seats.end(), p) == seats.end()) {
                seats.push_back(p);
            }
        }
    }
    return seats;
}

// The camera lists that a room of this screen, mode and size can show, by name. The set merges
// names that several rows or scenes lead to and returns them sorted. Couples of any size other
// than 4 or 6 get no list.
std::vector<std::string> ListsOf(int screen, uint8_t mode, uint32_t players) {
    std::set<std::string> lists;
    const auto row = [&](uint32_t r) { lists.insert(CCameraMgr::kSceneCameraLists[r]); };
    if (screen == kPlayScreen && mode == kTeamFight) {
        // The fight's own list, and its results' for either winner.
        for (uint32_t r : {3u, 7u, 8u}) {
            row(r);
        }
    } else if (screen == kPlayScreen && mode == kCouples) {
        if (players == 4 || players == 6) {
            row(players == 4 ? 5 : 4);
        }
    } else if (screen == kPlayScreen) {
        for (uint32_t scene = 0; scene < 26; ++scene) {
            const uint32_t r = play::CameraListOf(scene, players);
            row(r);
            // The item battle opens with its own list and takes the rest of its table's.
            if (r < CCameraMgr::kItemListCount) {
                lists.insert(CCameraMgr::kItemCameraLists[r]);
            }
        }
        lists.insert(CCameraMgr::kItemOpening);
        row(9);  // the ShowTime's
        row(52); // the item battle's ending
    } else if (screen == kMatchScreen) {
        row(53);
    } else {
        row(players > 3 ? 39 : 38);
        row(52);
    }
    return {lists.begin(), lists.end()};
}

void AddView(CCameraMgr& cameras, CCamera& camera, uint32_t key, const std::string& name,
             std::vector<View>& out) {
    // The order matters: the key is set and the camera made current before Update, and the
    // matrices are read only after it. The manager still points at the camera on return, so a
    // caller that frees the camera has to clear currentCamera.
    camera.keyIndex = key;
    cameras.currentCamera = &camera;
    cameras.Update();
    // The focal value is half of the 600 pixel height times the projection's vertical scale;
    // divided by a point's depth it gives pixels a unit. With a scale of 1 and a depth of 100 that
    // is 300 / 100 = 3.
    out.push_back({name, cameras.GetViewProjection(), camera.GetEye(),
                   300.0f * cameras.GetProjectionMatrix().m[1][1]});
}

// Views from the cameras as the manager loads them, row by row, followed by the six fixed ones. A
// list camera's viewpoint met again under another list or key is skipped and keeps its first name.
std::vector<View> Views(CCameraMgr& cameras) {
    std::vector<View> views;
    std::set<std::vector<float>> seen;
    const auto addCameras = [&](const std::vector<CCamera*>& list, const std::string& from) {
        for (std::size_t c = 0; c < list.size(); ++c) {
            // A camera that reports no keys still gives one view, at key 0.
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
    // Cleared before the list cameras and the fixed ones go, so the manager is not left with a
    // pointer to a freed camera.
    cameras.currentCamera = nullptr;
    cameras.ClearCameraLists();
    return views;
}

namespace {

// The views of every key of every path the list names, each path once (seen).
void AddListViews(CCameraMgr& cameras, const std::string& list, std::set<std::string>& seen,
                  std::vector<View>& views) {
    // Reads from the current archive, which the caller has to choose first. The caller also owns
    // seen, and with it decides whether a path counts once for a list or once for all lists.
    CArcEntryFile file;
    if (!file.Open(list.c_str())) {
        ADD_FAILURE() << "no camera list " << list;
        return;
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
        // Only the path part is compared, so two entries that differ in the follow flag alone give
        // one set of views.
        if (!seen.insert(path).second) {
            continue;
        }
        CCamera camera(entry.c_str());
        for (uint32_t key = 0; key < std::max(1u, camera.keyCount); ++key) {
            AddView(cameras, camera, key, path + " key " + std::to_string(key), views);
        }
    }
}

} // namespace

std::vector<View> ListViews(CCameraMgr& cameras, const std::string& list) {
    std::vector<View> views;
    std::set<std::string> seen;
    SetCurrentArc(CCameraMgr::kCameraArc);
    AddListViews(cameras, list, seen, views);
    cameras.currentCamera = nullptr;
    return views;
}

// Pairs each group of seats with the views that may show it. A team fight's group becomes three
// framings: the fight itself, and the results with either team as the losers.
std::vector<Framing> Framings(CCameraMgr& cameras) {
    std::map<std::string, std::vector<View>> byList;
    std::vector<Framing> out;
    const char* const names[] = {"play", "match", "stage"};
    for (int screen = kPlayScreen; screen <= kStageScreen; ++screen) {
        for (uint8_t mode : {uint8_t{0}, kTeamFight, kCouples}) {
            if (screen != kPlayScreen && mode != 0) {
                continue;
            }
            // unseen holds the seats of the team the framing leaves out, and is empty otherwise.
            // An empty fighters means that no seat is singled out and all are treated alike.
            struct Framed {
                SeatGroup group;
                std::vector<std::string> lists;
                std::string what;
                std::vector<D3DXVECTOR3> unseen;
                std::vector<D3DXVECTOR3> fighters; // the only seats with a board and a name
            };
            std::vector<Framed> framed;
            for (const SeatGroup& group : SeatGroupsOf(screen, mode)) {
                if (screen != kPlayScreen || mode != kTeamFight) {
                    framed.push_back({group, ListsOf(screen, mode, group.players), "", {}, {}});
                    continue;
                }
                // Team 1 holds the first half of the slots, team 2 the rest; the fighters of
                // a round stand on the first spot of each.
                const auto half = static_cast<int32_t>(group.players / 2);
                SeatGroup fighters{group.players, {}},
                    teams[2] = {{group.players, {}}, {group.players, {}}};
                for (int32_t slot = 0; slot < static_cast<int32_t>(group.players); ++slot) {
                    play::TeamSpot spot{};
                    if (!play::TeamSpotOf(group.players, slot, &spot)) {
                        continue;
                    }
                    const D3DXVECTOR3 at(spot.x, spot.y, spot.z);
                    teams[slot < half ? 0 : 1].seats.push_back(at);
                    // For four players half is 2, so slots 0 and 2 are the fighters; for six it is
                    // 3, with slots 0 and 3.
                    if (slot == 0 || slot == half) {
                        fighters.seats.push_back(at);
                    }
                }
                framed.push_back(
                    {group, {CCameraMgr::kSceneCameraLists[3]}, ", the fight", {}, fighters.seats});
                // The results' list of team 2's win shows team 1, the losers, and the reverse.
                framed.push_back({teams[0],
                                  {CCameraMgr::kSceneCameraLists[7]},
                                  ", team 1 lost",
                                  teams[1].seats,
                                  {}});
                framed.push_back({teams[1],
                                  {CCameraMgr::kSceneCameraLists[8]},
                                  ", team 2 lost",
                                  teams[0].seats,
                                  {}});
            }
            for (const Framed& fr : framed) {
                Framing f;
                const SeatGroup& group = fr.group;
                const std::vector<std::string>& lists = fr.lists;
                f.what = std::string(names[screen]) + ", mode " + std::to_string(mode) + ", " +
                         std::to_string(group.players) + " players" + fr.what;
                f.screen = screen;
                f.mode = mode;
                f.group = group;
                f.billboards = screen == kPlayScreen && mode == kTeamFight;
                f.unseen = fr.unseen;
                for (const D3DXVECTOR3& seat : group.seats) {
                    // Both flag lists run parallel to group.seats. In a fight of four they read
                    // true, false, true, false in slot order; in the results every seat is named
                    // but none boarded, because unseen is not empty there.
                    const bool fighter = fr.fighters.empty() ||
                                         std::find(fr.fighters.begin(), fr.fighters.end(), seat) !=
                                             fr.fighters.end();
                    f.boarded.push_back(fr.unseen.empty() && fighter);
                    f.named.push_back(fighter);
                }
                std::set<std::string> paths;
                for (const std::string& list : lists) {
                    auto at = byList.find(list);
                    if (at == byList.end()) {
                        at = byList.emplace(list, ListViews(cameras, list)).first;
                    }
                    for (const View& v : at->second) {
                        if (paths.insert(v.name).second) {
                            f.views.push_back(v);
                        }
                    }
                }
                out.push_back(std::move(f));
            }
        }
    }
    return out;
}

// Unlike ListViews, one seen runs through all the lists, so a path that several lists name adds
// its views once.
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
        AddListViews(cameras, list, seen, views);
    }
    cameras.currentCamera = nullptr;
    return views;
}

// The rectangle round the eight corners of the figure's box, in pixels. One corner at a depth of 1
// or less makes the whole figure count as not seen. The result is not cut to the screen, so it can
// reach past its edges.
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
                // Turns the range -1 to 1 into pixels with y pointing down: 0.5 across gives 600,
                // 0.5 up gives 150.
                const float x = (clip.x / clip.w + 1) * 400, sy = (1 - clip.y / clip.w) * 300;
                r = {std::min(r.left, x), std::min(r.top, sy), std::max(r.right, x),
                     std::max(r.bottom, sy)};
            }
        }
    }
    *out = r;
    return true;
}

// Creates the play's real name tags just to read their offsets from the head's anchor, and deletes
// them on both ways out. MarksOnScreen later moves these rectangles to a dancer's head.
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

// Sizes in world units, not pixels, since a billboard shrinks with distance: a text 60 pixels wide
// becomes 60 * 0.15 / 2 = 4.5 units to either side.
BillboardShape BillboardShapeOf() {
    uint32_t font = 0;
    g_pFontMgr->GetFont(&font, "SimSun", 0, 24, 700, false);
    int32_t w = 0, h = 0;
    g_pFontMgr->MeasureText(font, "Dancer", -1, 64, &w, &h);
    EXPECT_GT(w, 40);
    // The playing states' scale of the billboards, as the team fight hangs them.
    constexpr float kScale = 0.15f;
    return {w * kScale / 2, h * kScale / 2, 70, 2.5f, 75};
}

namespace {

// A point on the screen and its pixels a unit there; false behind the eye.
bool Project(const View& view, const D3DXVECTOR3& p, float* x, float* y, float* perUnit) {
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &p, &view.viewProjection);
    if (clip.w <= 1.0f) {
        return false;
    }
    *x = (clip.x / clip.w + 1) * 400;
    *y = (1 - clip.y / clip.w) * 300;
    *perUnit = view.focal / clip.w;
    return true;
}

// A box of the world (x and z about the seat, y from low to high) on the screen.
bool BoxOnScreen(const View& view, const D3DXVECTOR3& seat, float half, float low, float high,
                 Rect* out) {
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float dx : {-half, half}) {
        for (float dz : {-half, half}) {
            for (float y : {low, high}) {
                float x = 0, sy = 0, unit = 0;
                if (!Project(view, D3DXVECTOR3(seat.x + dx, seat.y + y, seat.z + dz), &x, &sy,
                             &unit)) {
                    return false;
                }
                r = {std::min(r.left, x), std::min(r.top, sy), std::max(r.right, x),
                     std::max(r.bottom, sy)};
            }
        }
    }
    *out = r;
    return true;
}

} // namespace

bool MarksOnScreen(const View& view, const D3DXVECTOR3& seat, const TagShape& tag, Marks* out) {
    float x = 0, y = 0;
    if (!HeadOnScreen(view, seat, &x, &y)) {
        return false;
    }
    *out = {Moved(tag.text, x, y), Moved(tag.arrow, x, y)};
    return true;
}

bool MarksOnScreen(const View& view, const D3DXVECTOR3& seat, const BillboardShape& tag,
                   Marks* out) {
    float tx = 0, ty = 0, tu = 0, mx = 0, my = 0, mu = 0;
    // Text and marker hang at different heights and so get their own depth and scale; at 3 pixels
    // a unit a half width of 4.5 covers 13.5 pixels on either side.
    if (!Project(view, seat + D3DXVECTOR3(0, tag.textUp, 0), &tx, &ty, &tu) ||
        !Project(view, seat + D3DXVECTOR3(0, tag.markerUp, 0), &mx, &my, &mu)) {
        return false;
    }
    out->tag = {tx - tag.textHalfWidth * tu, ty - tag.textHalfHeight * tu,
                tx + tag.textHalfWidth * tu, ty + tag.textHalfHeight * tu};
    out->arrow = {mx - tag.markerHalf * mu, my - tag.markerHalf * mu, mx + tag.markerHalf * mu,
                  my + tag.markerHalf * mu};
    return true;
}

// marks[i] belongs to seats[i], and the loops stop at the shorter list. Each ordered pair is
// judged: the marks of a against the head and body of b, for both figures, since either may take
// the seat.
std::vector<std::string> MarkFaults(const View& view, const std::vector<D3DXVECTOR3>& seats,
                                    const Figure figures[2], const std::vector<Marks>& marks) {
    std::vector<std::string> faults;
    const auto at = [&](std::size_t i) {
        std::ostringstream out;
        out << "(" << seats[i].x << ", " << seats[i].z << ")";
        return out.str();
    };
    for (std::size_t a = 0; a < seats.size() && a < marks.size(); ++a) {
        const std::pair<const char*, Rect> own[2] = {{"tag", marks[a].tag},
                                                     {"arrow", marks[a].arrow}};
        for (std::size_t b = 0; b < seats.size() && b < marks.size(); ++b) {
            if (a == b) {
                continue;
            }
            // Meeting tags are the same fault from both sides, so the pair is reported once; an
            // arrow over a tag depends on whose arrow it is and is tested both ways round.
            if (a < b && Meet(marks[a].tag, marks[b].tag)) {
                faults.push_back("the tags at " + at(a) + " and " + at(b) + " meet");
            }
            if (Meet(marks[a].arrow, marks[b].tag)) {
                faults.push_back("the arrow at " + at(a) + " stands over the tag at " + at(b));
            }
            for (const Figure* f : {&figures[0], &figures[1]}) {
                Rect head{}, body{};
                float cx = 0, cy = 0, unit = 0, ox = 0, oy = 0;
                if (!BoxOnScreen(view, seats[b], f->headHalfWidth, f->neck, f->top, &head) ||
                    !BoxOnScreen(view, seats[b], f->bodyHalfWidth, 0, f->neck, &body) ||
                    !Project(view, seats[b] + D3DXVECTOR3(0, f->top, 0), &cx, &cy, &unit) ||
                    !Project(view, seats[a] + D3DXVECTOR3(0, f->top, 0), &ox, &oy, &unit)) {
                    continue;
                }
                for (const auto& [what, r] : own) {
                    const std::string mark = std::string("the ") + what + " at " + at(a);
                    if (Meet(r, head)) {
                        faults.push_back(mark + " covers the head at " + at(b));
                    } else if (Meet(r, body)) {
                        faults.push_back(mark + " lies across the dancer at " + at(b));
                    } else if (head.right > r.left && head.left < r.right && cy > r.bottom &&
                               cy < oy) {
                        // The mark hangs clear above a head that is not its own, with that head
                        // between it and its own dancer: the mark ends at y 100, the other's top
                        // is at 120, its own at 180. It would read as the other dancer's mark.
                        faults.push_back(mark + " stands over the head at " + at(b) +
                                         " before its own");
                    }
                }
            }
        }
    }
    // The two figures can give the same words. unique removes only neighbours, so the sort comes
    // first.
    std::sort(faults.begin(), faults.end());
    faults.erase(std::unique(faults.begin(), faults.end()), faults.end());
    return faults;
}

Rect Moved(const Rect& r, float x, float y) {
    return {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

// The highest alpha, 0 to 255, in the top left w by h pixels of the picture. 0 also stands for a
// picture that cannot be read: id 0, no manager, another format or a refused lock.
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
        // Rows are stepped by the pitch, as a locked row may be padded beyond its width times 4
        // bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            alpha = std::max(alpha, row[x] >> 24);
        }
    }
    texture->UnlockRect(0);
    return alpha;
}

// Reads the scenery's text source line by line: shape, material, bone, then numbers. Other shapes
// and lines with too few numbers are skipped, and a later grid replaces the floor of an earlier
// one.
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
            // Pieces that end at or below 0.5 are dropped: a box centred at y 0.2 and 0.4 high
            // tops out at 0.4. An ellipsoid counts as the box around it.
            if (centre.y + half.y > 0.5f) {
                scenery.standing.emplace_back(centre - half, centre + half);
            }
        }
    }
    return scenery;
}

// Follows the line from a to b as t from 0 to 1 and narrows the part of it inside the box axis by
// axis. Going from x 0 to x 10 through a box at 4 to 6 leaves t 0.4 to 0.6; a box that begins at
// 12 starts at t 1.2, past the end, and gives false. Touching counts as crossing.
bool Crosses(const D3DXVECTOR3& a, const D3DXVECTOR3& b,
             const std::pair<D3DXVECTOR3, D3DXVECTOR3>& box) {
    float from = 0, to = 1;
    const float start[3] = {a.x, a.y, a.z}, step[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {box.first.x, box.first.y, box.first.z};
    const float hi[3] = {box.second.x, box.second.y, box.second.z};
    for (int i = 0; i < 3; ++i) {
        // A line that does not move along this axis has no step to divide by; it only has to start
        // between the two faces.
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
