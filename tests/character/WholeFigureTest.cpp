// The sample's figures as a player sees them dance (OpenGL device under a virtual display):
// every part and worn item shape of the sample on the figure of its sex, and the scenes'
// dancer, through the sample's four dance clips, drawn from the front and from the side.
// Each drawing is one piece: no arm, head or leg stands apart from the body at its joint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/Model.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/WindowWnd.h"
#include "tests/character/SampleLitScene.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"

namespace {

constexpr uint32_t kBackdrop = 0xFFFF00FFu; // no part of the sample is this colour
constexpr int kTimesAClip = 8;

// A figure to draw: an avatar dressed from a record, or a model on its skeleton.
struct DancingFigure {
    std::string name;
    bool male = true;
    CPlayerInfo record;
    std::string model, skeleton; // the dancer: a model alone
    float height = 65;           // standing, in world units: the views frame it
};

// The pieces a drawing holds (8-connected), each with its box.
struct DrawnPiece {
    int pixels = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<DrawnPiece> DrawnPieces(const test::Picture& p, int x0, int width, bool* touchesEdge) {
    const int height = static_cast<int>(p.height);
    std::vector<uint8_t> seen(static_cast<size_t>(width) * height, 0);
    const auto drawn = [&](int x, int y) { return p.At(x0 + x, y) != kBackdrop; };
    std::vector<DrawnPiece> pieces;
    *touchesEdge = false;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[y * width + x] || !drawn(x, y)) {
                continue;
            }
            DrawnPiece piece{0, x, y, x, y};
            stack.push_back({x, y});
            seen[y * width + x] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++piece.pixels;
                piece.left = std::min(piece.left, cx);
                piece.right = std::max(piece.right, cx);
                piece.top = std::min(piece.top, cy);
                piece.bottom = std::max(piece.bottom, cy);
                *touchesEdge =
                    *touchesEdge || cx == 0 || cy == 0 || cx == width - 1 || cy == height - 1;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                            !seen[ny * width + nx] && drawn(nx, ny)) {
                            seen[ny * width + nx] = 1;
                            stack.push_back({nx, ny});
                        }
                    }
                }
            }
            pieces.push_back(piece);
        }
    }
    return pieces;
}

class WholeFigure : public test::SampleLitScene {
protected:
    void SetUp() override {
        SampleLitScene::SetUp();
        if (!Ready()) {
            return;
        }
        // The four dance steps of the sample's routines: bounce, spin, arms waved, sway.
        SetCurrentArc("Datas\\Motion.bin");
        for (const char* step :
             {"mbreak001.mot", "mbreak002.mot", "mbreak003.mot", "mbreak004.mot"}) {
            clips.push_back({step, library->AddMotionPair(step)});
        }
        ClearCurrentArc();
    }

    // Item shapes of the avatar archive by the slot they are worn in, one item a shape
    // (items of one shape differ in their pictures only).
    std::map<int, std::vector<int32_t>> ShapesBySlot(bool male) {
        std::map<int, std::vector<int32_t>> slots;
        std::map<int, std::vector<std::vector<float>>> seen;
        SetCurrentArc("Datas\\avatar.bin");
        for (const auto& [id, entry] : GetDressTable().Snapshot()) {
            const uint32_t kind = entry.partKind;
            // Clothes and the basic parts; the flat glasses show pictures, not models.
            const bool clothes = id < 100000 || (id >= 900001 && id <= 900012);
            const bool picture = (id >= 1421 && id <= 1432) || id == 2532 || id == 2533;
            if (!clothes || picture || kind > 157 || (kind >= 100) == male ||
                entry.modelName.find(".msh") == std::string::npos) {
                continue;
            }
            const uint32_t k = kind % 100;
            const int slot = k == 50 ? 2 : k == 51 ? 1 : k == 57 ? 7 : static_cast<int>(k);
            if (slot > 9) {
                continue;
            }
            CModel* model = g_pResourceMgr->GetModel(entry.modelName.c_str());
            if (model == nullptr) {
                ADD_FAILURE() << id << ": " << entry.modelName << " does not load";
                continue;
            }
            std::vector<float> shape;
            for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
                CMeshBase* mesh = model->GetMesh(m);
                shape.push_back(static_cast<float>(mesh->GetVertexCount()));
                for (int b = 0; b < 2; ++b) {
                    const D3DXVECTOR3& v = mesh->GetBound(b);
                    shape.insert(shape.end(), {v.x, v.y, v.z});
                }
            }
            model->Release();
            auto& shapes = seen[slot];
            if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
                shapes.push_back(shape);
                slots[slot].push_back(id);
            }
        }
        ClearCurrentArc();
        return slots;
    }

    // Outfits that wear every shape at least once: outfit k takes the k-th shape of each
    // slot (the basic part where a slot has fewer), over the body sizes in turn.
    std::vector<DancingFigure> Outfits(bool male) {
        std::map<int, std::vector<int32_t>> slots = ShapesBySlot(male);
        size_t count = 0;
        for (const auto& [slot, ids] : slots) {
            count = std::max(count, ids.size());
        }
        const int32_t basic = male ? 900001 : 900007;
        std::vector<DancingFigure> out;
        for (size_t k = 0; k < count; ++k) {
            DancingFigure f;
            f.name = std::string(male ? "man" : "woman") + " in outfit " + std::to_string(k);
            f.male = male;
            f.height = male ? 65 : 60;
            f.record.sex = male ? 1 : 0;
            f.record.bodySize = static_cast<uint8_t>(k % 5);
            for (int i = 0; i < CAvatar::kSlotCount; ++i) {
                f.record.partIds[i] = kEmptyItem;
                f.record.equippedItems[i] = i < 6 ? basic + i : kEmptyItem;
            }
            for (const auto& [slot, ids] : slots) {
                if (k < ids.size()) {
                    f.record.equippedItems[slot] = ids[k];
                    f.name += " " + std::to_string(ids[k]);
                }
            }
            out.push_back(f);
        }
        return out;
    }

    // The figure in the scene, and how it starts a clip.
    struct Built {
        CSceneNode* node = nullptr;
        std::function<void(const CMotion*)> play;
    };
    Built Build(const DancingFigure& f) {
        Built b;
        if (!f.model.empty()) {
            CModel* model = cache->GetModel(f.model.c_str());
            CSkeleton* skeleton = cache->GetSkeleton(f.skeleton.c_str());
            if (model != nullptr && skeleton != nullptr) {
                CModelNode* node = CModelNode::Create(model, skeleton);
                b.node = node;
                b.play = [node](const CMotion* m) { node->PlayMotion(m, 1, false, 0, 0); };
            }
            if (model != nullptr) {
                model->Release();
            }
            if (skeleton != nullptr) {
                skeleton->Release();
            }
            return b;
        }
        SetCurrentArc("Datas\\avatar.bin");
        CAvatar* a = CAvatar::CreateFromPlayer(&f.record);
        ClearCurrentArc();
        b.node = a;
        b.play = [a](const CMotion* m) { a->PlayMotion(m, 1, false, 0, 0); };
        return b;
    }

    // The figure at a time of a clip, front on at the left half and from its right side at
    // the right half of the frame, each half framing a standing figure of that height.
    test::Picture Draw(float height) {
        queue->UpdateTransforms();
        IDirect3DDevice9* device = render->GetDevice();
        D3DVIEWPORT9 whole{0, 0, 800, 600, 0, 1};
        EXPECT_TRUE(render->BeginScene());
        device->SetViewport(&whole);
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackdrop, 1.0f, 0);
        const float tall = height * 1.8f, mid = height * 0.6f;
        for (int side = 0; side < 2; ++side) {
            D3DVIEWPORT9 half{static_cast<uint32_t>(side * 400), 0, 400, 600, 0, 1};
            device->SetViewport(&half);
            D3DXMATRIX view, projection;
            const D3DXVECTOR3 eye =
                side == 0 ? D3DXVECTOR3(0, mid, -200) : D3DXVECTOR3(-200, mid, 0);
            const D3DXVECTOR3 at(0, mid, 0), up(0, 1, 0);
            D3DXMatrixLookAtLH(&view, &eye, &at, &up);
            D3DXMatrixOrthoLH(&projection, tall * 400 / 600, tall, 1, 400);
            render->SetViewMatrix(&view);
            render->SetProjectionMatrix(&projection);
            render->EnableLighting();
            render->SetAmbient(0x50, 0x50, 0x50);
            queue->Render();
        }
        device->SetViewport(&whole);
        render->EndScene();
        return test::ReadFrame(device);
    }

    // Every clip at kTimesAClip times through it: one piece in each view.
    void ExpectWholeThroughTheClips(const DancingFigure& f) {
        const Built figure = Build(f);
        ASSERT_NE(figure.node, nullptr) << f.name;
        queue->GetRoot()->AddChild(figure.node);
        for (const auto& [step, pair] : clips) {
            const CMotion* clip = library->GetAddedMotion(pair, f.male);
            ASSERT_NE(clip, nullptr) << step;
            for (int t = 0; t < kTimesAClip; ++t) {
                figure.play(clip);
                queue->UpdateTransforms(); // the first update holds the start frame
                const float units = clip->GetLength() * static_cast<float>(t) / kTimesAClip;
                clock->SetElapsed(static_cast<uint32_t>(units / CAnimPlayer::kSpeed + 0.5f));
                const test::Picture p = Draw(f.height);
                clock->SetElapsed(0);
                for (int side = 0; side < 2; ++side) {
                    bool edge = false;
                    const std::vector<DrawnPiece> pieces = DrawnPieces(p, side * 400, 400, &edge);
                    const std::string where = f.name + ", " + step + " at " +
                                              std::to_string(static_cast<int>(units)) + ", " +
                                              (side == 0 ? "front" : "side");
                    EXPECT_FALSE(edge) << where << ": the figure leaves its view";
                    EXPECT_FALSE(pieces.empty()) << where << ": nothing drawn";
                    if (pieces.size() > 1) {
                        std::string apart;
                        for (const DrawnPiece& piece : pieces) {
                            apart += " (" + std::to_string(piece.left) + ", " +
                                     std::to_string(piece.top) + ")-(" +
                                     std::to_string(piece.right) + ", " +
                                     std::to_string(piece.bottom) + ") of " +
                                     std::to_string(piece.pixels) + " px;";
                        }
                        ADD_FAILURE()
                            << where << ": drawn in " << pieces.size() << " pieces:" << apart;
                        Keep(p, f.name + " " + step + " " + std::to_string(t));
                    }
                }
            }
        }
        queue->GetRoot()->RemoveChild(figure.node);
        delete figure.node;
    }

    // A parted figure's picture, to look at, beside the goldens' failures.
    static void Keep(const test::Picture& p, std::string name) {
        std::replace(name.begin(), name.end(), ' ', '-');
        const std::string path =
            std::string(ZOR_BINARY_DIR) + "/golden-failures/whole-figure-" + name + ".png";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        D3DXSaveImageToFile(path.c_str(), D3DXIFF_PNG,
                            reinterpret_cast<const uint8_t*>(p.pixels.data()), p.width * 4, p.width,
                            p.height, D3DXImageFormat::X8R8G8B8);
    }

    std::vector<std::pair<std::string, uint32_t>> clips;
};

TEST_F(WholeFigure, EveryMenswearShapeThroughTheDances) {
    const std::vector<DancingFigure> outfits = Outfits(true);
    ASSERT_GE(outfits.size(), 4u);
    for (const DancingFigure& f : outfits) {
        ExpectWholeThroughTheClips(f);
    }
}

TEST_F(WholeFigure, EveryWomenswearShapeThroughTheDances) {
    const std::vector<DancingFigure> outfits = Outfits(false);
    ASSERT_GE(outfits.size(), 4u);
    for (const DancingFigure& f : outfits) {
        ExpectWholeThroughTheClips(f);
    }
}

// The scenes' dancer, a model on its skeleton at its sources' size.
TEST_F(WholeFigure, TheScenesDancerThroughTheDances) {
    DancingFigure f;
    f.name = "the scenes' dancer";
    f.model = "Avatar\\dancer.msh";
    f.skeleton = "Avatar\\dancer.hrc";
    f.height = 18;
    ExpectWholeThroughTheClips(f);
}

} // namespace
