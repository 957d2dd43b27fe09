// The stages the sample's worlds seat their rooms on, as a player sees them through the
// sample's cameras: each scene has scenery of its own, whose floor holds the scene's stage
// bounds, every seat the play, match and stage screens place dancers on and the stage's out
// spots; and no piece of the scenery, nor any map object the scene loads (as its motion
// moves it), stands in a seated dancer's body or between a camera and a seated dancer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "character/Dancer.h"
#include "character/DressTable.h"
#include "character/StageScene.h"
#include "data/RoomMgr.h"
#include "state/match/StageRules.h"
#include "state/play/PlayScreen.h"
#include "system/Eft3DMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/Kernel.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/Skeleton.h"
#include "tests/state/match/StageSight.h"
#include "tests/support/FakeServices.h"

namespace {

using Box = std::pair<D3DXVECTOR3, D3DXVECTOR3>;

// The scene numbers of the rooms of the sample's worlds ("scene=N" on a room line).
std::set<int> WorldScenes() {
    std::set<int> scenes;
    for (const char* world : {"world.txt", "world-modes.txt", "world-bag.txt"}) {
        std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/" + world);
        EXPECT_TRUE(in.good()) << world;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word != "room") {
                continue;
            }
            while (words >> word) {
                // The word must begin with "scene=", and the number follows those six characters:
                // "scene=12" gives 12. A room line without such a word adds no scene.
                if (word.rfind("scene=", 0) == 0) {
                    scenes.insert(std::stoi(word.substr(6)));
                }
            }
        }
    }
    return scenes;
}

// Widens the box in place until it holds the point. Started from an inverted box, low corner at
// 1e9 and high corner at -1e9, the first point sets both corners.
void Grow(Box& box, const D3DXVECTOR3& p) {
    D3DXVec3Minimize(&box.first, &box.first, &p);
    D3DXVec3Maximize(&box.second, &box.second, &p);
}

// Where the object's rigid pieces stand now: each vertex through its piece's bone.
void AddObject(CModelNode& node, Box& box) {
    CModelInstance* instance = node.GetInstance();
    const CSkeleton* skeleton = instance != nullptr ? instance->GetSkeleton() : nullptr;
    const CModel* model = instance != nullptr ? instance->GetModel() : nullptr;
    ASSERT_NE(model, nullptr);
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
        CMeshBase* mesh = model->GetMesh(m);
        ASSERT_EQ(mesh->GetKind(), CMeshBase::kRigid) << "a map object's mesh is rigid";
        CHwVtxBufferD3D* vertices = mesh->GetVertexBuffer();
        ASSERT_NE(vertices, nullptr);
        // The stride comes from the buffer itself: 320 bytes over 10 vertices make 32 bytes each.
        // The max keeps an empty mesh from dividing by zero.
        const uint32_t stride = vertices->GetSize() / std::max(mesh->GetVertexCount(), 1u);
        const auto* bytes = static_cast<const uint8_t*>(vertices->Lock(0, 0, HWLOCK_READ));
        ASSERT_NE(bytes, nullptr);
        for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
            const MeshSubset& subset = mesh->GetSubset(s);
            // One bone moves a whole subset here, so the first palette entry serves all its
            // vertices; an empty palette fails the test.
            const Bone* bone = subset.palette.empty() ? nullptr : skeleton->GetBone(subset.palette[0]);
            ASSERT_NE(bone, nullptr);
            const D3DXMATRIX world(bone->world);
            for (uint32_t v = subset.firstVertex; v < subset.firstVertex + subset.vertexCount; ++v) {
                D3DXVECTOR3 local, at;
                // The position is the first twelve bytes of a vertex, copied out because a byte
                // pointer promises no alignment for floats. The index v counts from the start of
                // the mesh's buffer, not of the subset.
                std::memcpy(&local, bytes + static_cast<size_t>(v) * stride, sizeof local);
                D3DXVec3TransformCoord(&at, &local, &world);
                Grow(box, at);
            }
        }
        vertices->Unlock();
    }
}

// One scene as the test measures it. StageOf takes the floor and the standing pieces from the
// scenery's source, AddMapObjects appends the map objects, and the bounds come last from a clamped
// dancer.
struct SeenStage {
    std::string what;
    std::vector<Box> standing; // the scenery's and the map objects' pieces above the floor
    sight::Rect floor{};       // x as left and right, z as top and bottom
    sight::Rect bounds{};      // the dancers' stage bounds of the scene, likewise
};

// The built scene's map objects over eight seconds of their motions, each as one box.
void AddMapObjects(int scene, SeenStage& stage) {
    CRenderQueue queue;
    auto* clock = new test::FakeLocalTime;
    CKernel kernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
    CEft3DMgr effects;
    CStageScene built(scene);
    ASSERT_EQ(built.sceneType, scene);
    ASSERT_NE(built.sceneMesh, nullptr) << "scene " << scene << " has no scenery";
    // The scene hangs under the queue's root so that UpdateTransforms reaches its nodes; AddObject
    // reads the bones' world matrices that follow from it.
    queue.GetRoot()->AddChild(built.root);
    std::vector<Box> boxes(built.nodes.size(),
                           Box{D3DXVECTOR3(1e9f, 1e9f, 1e9f), D3DXVECTOR3(-1e9f, -1e9f, -1e9f)});
    // 81 readings span 80 steps of 100. The order matters: clock, scene, transforms, then the
    // vertices, or a box would take the bones of the frame before. Each box is the union of its
    // readings, so an object that slides from x 0 to x 10 blocks that whole stretch, even where it
    // stands only for a moment.
    for (int frame = 0; frame <= 80; ++frame) {
        clock->step = 100;
        clock->Update();
        built.Update();
        queue.UpdateTransforms();
        for (size_t k = 0; k < built.nodes.size(); ++k) {
            auto* node = dynamic_cast<CModelNode*>(built.nodes[k]);
            ASSERT_NE(node, nullptr);
            AddObject(*node, boxes[k]);
        }
    }
    queue.GetRoot()->RemoveChild(built.root);
    for (const Box& box : boxes) {
        // SceneryOf drops low pieces at the same height of 0.5. An object without vertices still
        // has its high corner at -1e9 and falls out here too.
        if (box.second.y > 0.5f) { // a tile level with the floor hides nobody
            stage.standing.push_back(box);
        }
    }
}

SeenStage StageOf(int scene) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "scn%04d", scene);
    SeenStage stage;
    stage.what = std::string("scene ") + std::to_string(scene);
    const sight::Scenery scenery =
        sight::SceneryOf(std::string(ZOR_SOURCE_DIR) + "/sample/Scene/" + folder + "/scene.msh.txt");
    stage.floor = scenery.floor;
    stage.standing = scenery.standing;
    AddMapObjects(scene, stage);
    // The dancers' bounds, as a walk clamps them.
    CDancer probe(1, nullptr);
    // Two points far outside, on opposite corners, come back as the low and high corner of the
    // allowed area, so the limits are measured from the walk's own clamp and not copied here.
    D3DXVECTOR3 low(-1e6f, 0, -1e6f), high(1e6f, 0, 1e6f);
    probe.ClampToStage(&low);
    probe.ClampToStage(&high);
    stage.bounds = {low.x, low.z, high.x, high.z};
    return stage;
}

TEST(StageProps, EveryWorldScenesStageHoldsItsDancersAndHidesNone) {
    sight::SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    CRoomMgr room;
    const sight::Figure figures[2] = {sight::FigureOf(0), sight::FigureOf(1)};
    const std::set<int> scenes = WorldScenes();
    ASSERT_GE(scenes.size(), 3u) << "the worlds' rooms sit on scenes 0, 2, 3 and more";
    std::vector<sight::View> views = sight::PathViews(world.cameras);
    std::unique_ptr<CCamera> fixed[6];
    play::MakeFixedCameras(fixed);
    for (int i = 0; i < 6; ++i) {
        sight::AddView(world.cameras, *fixed[i], 0, "fixed view " + std::to_string(i), views);
    }
    // AddView leaves the manager pointing at the last fixed camera, which this test owns and frees
    // at its end.
    world.cameras.currentCamera = nullptr;
    // Every seat of every screen and mode, and the stage's out spots.
    std::vector<D3DXVECTOR3> seats;
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            for (const D3DXVECTOR3& seat : sight::SeatsOf(screen, mode)) {
                // Screens and modes share seats, and each seat costs 27 sight lines for every view
                // and figure, so equal points are kept once.
                if (std::find(seats.begin(), seats.end(), seat) == seats.end()) {
                    seats.push_back(seat);
                }
            }
        }
    }
    std::vector<D3DXVECTOR3> spots;
    for (uint32_t spot = 0; spot < stage::kOutSpots; ++spot) {
        float at[3] = {};
        ASSERT_TRUE(stage::OutSpotPosition(spot, at));
        spots.emplace_back(at[0], at[1], at[2]);
    }
    for (int scene : scenes) {
        // The probe dancer in StageOf is told no scene number, so the room has to name the scene
        // before StageOf runs.
        room.sceneId = static_cast<uint32_t>(scene);
        const SeenStage stage = StageOf(scene);
        SCOPED_TRACE(stage.what);
        const sight::Rect& floor = stage.floor;
        // The floor needs a positive width before a comparison with it means anything. Failing
        // here ends the test, later scenes included.
        ASSERT_GT(floor.right, floor.left) << "no floor";
        EXPECT_TRUE(floor.left <= stage.bounds.left && floor.right >= stage.bounds.right &&
                    floor.top <= stage.bounds.top && floor.bottom >= stage.bounds.bottom)
            << "the floor " << sight::Text(floor) << " leaves the dancers' bounds "
            << sight::Text(stage.bounds);
        // Counts each fault of the scene while only the first eight are printed: the increment
        // runs once the fault itself is established, so 20 faults give 8 messages and a final
        // count of 20.
        int told = 0;
        for (const auto* places : {&seats, &spots}) {
            for (const D3DXVECTOR3& seat : *places) {
                for (const sight::Figure& figure : figures) {
                    const float r = figure.halfWidth;
                    const Box body{D3DXVECTOR3(seat.x - r, 0, seat.z - r),
                                   D3DXVECTOR3(seat.x + r, figure.top, seat.z + r)};
                    if ((seat.x - r < floor.left || seat.x + r > floor.right ||
                         seat.z - r < floor.top || seat.z + r > floor.bottom) &&
                        ++told <= 8) {
                        ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z
                                      << ") reaches off the floor " << sight::Text(floor);
                    }
                    for (const Box& piece : stage.standing) {
                        // Two boxes overlap only when they do so on all three axes. The
                        // comparisons are strict, so a piece that ends at x 10 does not stand in a
                        // body that begins at x 10.
                        const bool inside =
                            piece.first.x < body.second.x && body.first.x < piece.second.x &&
                            piece.first.y < body.second.y && body.first.y < piece.second.y &&
                            piece.first.z < body.second.z && body.first.z < piece.second.z;
                        if (inside && ++told <= 8) {
                            ADD_FAILURE()
                                << "the piece " << sight::Text({piece.first.x, piece.first.z,
                                                                piece.second.x, piece.second.z})
                                << " up to " << piece.second.y << " stands in the dancer at ("
                                << seat.x << ", " << seat.z << ")";
                        }
                    }
                    if (places == &spots) {
                        continue; // the spots' dancers have left the play
                    }
                    for (const sight::View& view : views) {
                        // The 27 points are a 3 by 3 by 3 grid over the body: i % 3 picks x, i / 3
                        // % 3 the height in halves, i / 9 picks z. For i = 14 that is x + r, half
                        // the height and the seat's own z.
                        for (int i = 0; i < 27; ++i) {
                            const D3DXVECTOR3 part(
                                seat.x + r * static_cast<float>(i % 3 - 1),
                                seat.y + figure.top * static_cast<float>(i / 3 % 3) / 2,
                                seat.z + r * static_cast<float>(i / 9 - 1));
                            for (const Box& piece : stage.standing) {
                                // The line ends at the body point, so a piece behind the dancer
                                // does not count, while one piece may be counted for several
                                // points and views.
                                if (sight::Crosses(view.eye, part, piece) && ++told <= 8) {
                                    ADD_FAILURE()
                                        << "the piece "
                                        << sight::Text({piece.first.x, piece.first.z,
                                                        piece.second.x, piece.second.z})
                                        << " up to " << piece.second.y
                                        << " in front of the dancer at (" << seat.x << ", "
                                        << seat.z << ") in " << view.name;
                                }
                            }
                        }
                    }
                }
            }
        }
        EXPECT_EQ(told, 0) << "dancers off the floor, in or behind the stage's pieces";
    }
}

} // namespace
