// bench-stage: six dancers dressed from sample records on stage 0, dancing the sample song's
// routine through the dancer and stage code, against bench-scene's own scene path drawing
// the same skeletons, part meshes, clips and stage, each model lit, culled and blended as
// the stage path draws it. The two take turns in one process, each on a clock of its own;
// trails and effects are off in both, then on for one more run.
// Reads the sample archive of the build folder (build/sample); run under a display:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a build/bin/bench-stage
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/SceneBench.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/DressTable.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/Eft3DMgr.h"
#include "system/ModelInstance.h"
#include "system/PasFile.h"
#include "system/RibbonTrail.h"
#include "system/WindowWnd.h"
#include "system/ZorException.h"

namespace {

using namespace scenebench;

constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 40;
constexpr int kMeasureFrames = 120; // 2000 ms at 16.667 ms a frame

std::string SampleArchive() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir =
        n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("build/bin/x");
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../sample/Datas";
}

// Sample record i: the basic parts of its sex, one item of each kind, a tone of its own.
CPlayerInfo Record(int i) {
    CPlayerInfo r;
    r.sex = i % 2 == 0 ? 1 : 0;
    r.skinTone = static_cast<uint8_t>(i % 4);
    const int32_t items = r.sex ? 10000 : 20000;
    const int32_t basic = r.sex ? 900001 : 900007;
    for (int k = 0; k < CAvatar::kSlotCount; ++k) {
        r.partIds[k] = kEmptyItem;
        r.equippedItems[k] = kEmptyItem;
    }
    for (int k = 0; k < 6; ++k) {
        r.equippedItems[k] = basic + k;
    }
    r.equippedItems[2] = items + 3;
    for (int k = 6; k <= 9; ++k) {
        r.equippedItems[k] = items + 1 + k;
    }
    return r;
}

// Part meshes beyond the first, drawn on the skeleton their model node animates.
class PartsNode : public CSceneNode {
public:
    void OnCollect() override {
        for (auto& part : parts) {
            part->Collect();
        }
    }
    std::vector<std::unique_ptr<CModelInstance>> parts;
};

// What decides how a model instance's pixels are drawn (lighting, faces drawn, blending),
// taken from the stage path's instance of the same model.
void CopyLook(const CModelInstance& from, CModelInstance& to) {
    to.SetLighting(from.lighting);
    if (from.cullMode == CULL_NONE) {
        to.DisableCulling(); // thin cloth and props, seen from both sides
    }
    to.srcBlend = from.srcBlend;
    to.dstBlend = from.dstBlend;
}

// bench-scene's path for one dressed dancer: a model node on a skeleton copy with the
// avatar's first part, the other parts on the same skeleton.
struct SceneDancer {
    CModelNode* node = nullptr;
    const CMotion* playing = nullptr;
};

void Attach(CSceneNode* root, CSceneNode* node, bool on) {
    if (on) {
        root->AddChild(node);
    } else {
        root->RemoveChild(node);
    }
}

int Run() {
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    if (gfx::RecordOf(render.GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-stage: no OpenGL device (is there a display?)\n");
        return 1;
    }
    CArcFile::StartArc(SampleArchive().c_str());
    std::vector<double> stageMs, sceneMs, effectsMs;
    size_t parts = 0;
    size_t clipChanges = 0;
    {
        OurScene scene;
        if (!scene.LoadBase() || !LoadDressTable() || !LoadPetDress() || !LoadPetHeadEar()) {
            std::fprintf(stderr, "bench-stage: the sample data is missing (build the sample)\n");
            return 1;
        }
        CRoomMgr room;
        CSceneNode* root = scene.Queue()->GetRoot();
        CPasFile set;
        SetCurrentArc("Datas\\Dance.bin");
        const bool loaded = set.Load("vktm0001.dps");
        SetCurrentArc("Datas\\Motion.bin");
        if (!loaded || !set.BindMotions() || set.GetGroupCount() == 0) {
            std::fprintf(stderr, "bench-stage: no dance set in the sample\n");
            return 1;
        }
        ClearCurrentArc();

        // The character and stage path.
        CStageScene stage(0);
        std::vector<std::unique_ptr<CDancer>> dancers;
        for (int i = 0; i < kDancers; ++i) {
            const CPlayerInfo r = Record(i);
            SetCurrentArc("Datas\\avatar.bin");
            CAvatar* avatar = CAvatar::CreateFromPlayer(&r);
            ClearCurrentArc();
            if (avatar == nullptr) {
                std::fprintf(stderr, "bench-stage: sample record %d does not dress\n", i);
                return 1;
            }
            auto d = std::make_unique<CDancer>(r.sex, avatar);
            d->stagePosition = D3DXVECTOR3(OurScene::DancerX(i), 0, OurScene::DancerZ(i));
            dancers.push_back(std::move(d));
        }

        // bench-scene's path with the same data.
        CModelNode* sceneStage = CModelNode::Create(stage.sceneMesh, stage.sceneSkeleton);
        std::vector<CSceneNode*> sceneNodes;
        if (sceneStage != nullptr) {
            sceneStage->GetInstance()->SetLighting(false);
            sceneNodes.push_back(sceneStage);
        }
        for (size_t k = 0; k < stage.nodes.size(); ++k) {
            CModelNode* object = CModelNode::Create(stage.models[k], stage.skeletons[k]);
            if (object == nullptr) {
                continue;
            }
            // Drawn as the stage draws it (its map objects unlit).
            if (const CModelInstance* drawn = stage.ObjectInstance(static_cast<uint32_t>(k))) {
                CopyLook(*drawn, *object->GetInstance());
            }
            object->SetPosition(stage.nodes[k]->GetLocalPosition());
            if (stage.motions[k] != nullptr) {
                object->PlayMotion(stage.motions[k], 1, false, 0, 0);
            }
            sceneNodes.push_back(object);
        }
        std::vector<SceneDancer> sceneDancers(kDancers);
        for (int i = 0; i < kDancers; ++i) {
            CAvatar* avatar = dancers[i]->GetAvatar();
            std::vector<CModel*> models;
            std::vector<const CModelInstance*> drawn; // the avatar's parts, as it draws them
            for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
                if (CModelInstance* part = avatar->GetPart(slot)) {
                    models.push_back(part->GetModel());
                    drawn.push_back(part);
                }
            }
            SetCurrentArc("Datas\\avatar.bin");
            CSkeleton* skeleton =
                scene.Cache()->GetSkeleton(i % 2 == 0 ? "male.hrc" : "female.hrc");
            ClearCurrentArc();
            if (models.empty() || skeleton == nullptr) {
                std::fprintf(stderr, "bench-stage: no parts or skeleton for dancer %d\n", i);
                return 1;
            }
            CModelNode* node = CModelNode::Create(models[0], skeleton);
            CopyLook(*drawn[0], *node->GetInstance());
            auto* rest = new PartsNode;
            for (size_t m = 1; m < models.size(); ++m) {
                rest->parts.push_back(std::make_unique<CModelInstance>(models[m], skeleton));
                CopyLook(*drawn[m], *rest->parts.back());
            }
            skeleton->Release();
            node->AddChild(rest);
            node->SetPositionXYZ(OurScene::DancerX(i), 0, OurScene::DancerZ(i));
            sceneDancers[i].node = node;
            sceneNodes.push_back(node);
            parts += models.size();
        }

        // The stage path's figures leave the queue while the scene path draws, and back.
        const auto showStage = [&](bool on) {
            Attach(root, stage.root, on);
            for (auto& d : dancers) {
                Attach(root, d->GetAvatar(), on);
            }
        };
        const auto showScene = [&](bool on) {
            for (CSceneNode* n : sceneNodes) {
                Attach(root, n, on);
            }
        };

        // What each dancer plays, frame by frame of the stage path, for the scene path.
        std::vector<std::array<const CMotion*, kDancers>> clips;
        bool effects = false;
        CEft3DMgr* eft = nullptr;
        uint32_t stageFrame = 0;
        const auto stageStep = [&] {
            if (stageFrame % kMeasureFrames == 0) {
                const uint32_t measure = stageFrame / kMeasureFrames;
                for (size_t i = 0; i < dancers.size(); ++i) {
                    const uint32_t g = static_cast<uint32_t>((measure + i) % set.GetGroupCount());
                    dancers[i]->SetRoutine(set.GetGroup(g), set.GetGroupLength(g));
                    dancers[i]->NextStep();
                }
            }
            std::array<const CMotion*, kDancers> now{};
            for (size_t i = 0; i < dancers.size(); ++i) {
                dancers[i]->Dance(0);
                dancers[i]->Update();
                if (effects) {
                    dancers[i]->UpdateHandTrails();
                    dancers[i]->UpdateEffects();
                }
                now[i] = dancers[i]->GetAvatar()->GetAnimPlayer()->GetMotion();
            }
            stage.Update();
            if (effects && eft != nullptr) {
                eft->Update();
            }
            clips.push_back(now);
            ++stageFrame;
        };
        const auto stageDraw = [&] {
            if (!effects) {
                return;
            }
            for (auto& d : dancers) {
                for (int side = 0; side < 2; ++side) {
                    if (CRibbonTrail* trail = d->GetTrail(side)) {
                        trail->Render();
                    }
                }
            }
            if (eft != nullptr) {
                eft->Render(0);
                eft->Render(1);
            }
        };
        uint32_t sceneFrame = 0;
        const auto sceneStep = [&] {
            const auto& now = clips[sceneFrame < clips.size() ? sceneFrame : clips.size() - 1];
            for (int i = 0; i < kDancers; ++i) {
                SceneDancer& d = sceneDancers[i];
                if (now[i] != d.playing) {
                    d.playing = now[i];
                    if (now[i] != nullptr) {
                        d.node->PlayMotion(now[i], 0, false, 0, 0);
                    } else {
                        d.node->StopMotion();
                    }
                }
            }
            ++sceneFrame;
        };

        SteppedClock* clock = scene.FrameClock();
        double stageTime = clock->Exact();
        double sceneTime = stageTime;
        const auto stageRun = [&](int frames, std::vector<double>* out) {
            showScene(false);
            showStage(true);
            clock->Resume(stageTime);
            for (int f = 0; f < frames; ++f) {
                const double ms = scene.Frame(nullptr, stageStep, stageDraw);
                if (out != nullptr) {
                    out->push_back(ms);
                }
            }
            stageTime = clock->Exact();
            showStage(false);
        };
        const auto sceneRun = [&](int frames, std::vector<double>* out) {
            showScene(true);
            clock->Resume(sceneTime);
            for (int f = 0; f < frames; ++f) {
                const double ms = scene.Frame(nullptr, sceneStep);
                if (out != nullptr) {
                    out->push_back(ms);
                }
            }
            sceneTime = clock->Exact();
            showScene(false);
        };
        showStage(false);
        stageRun(kWarmUp, nullptr);
        sceneRun(kWarmUp, nullptr);
        // Turns, so that drift of the machine falls on both alike.
        for (int round = 0; round < kRounds; ++round) {
            stageRun(kFramesPerRound, &stageMs);
            sceneRun(kFramesPerRound, &sceneMs);
        }

        // For information: the hand trails and the dancers' effects on.
        std::unique_ptr<CEft3DMgr> mgr = std::make_unique<CEft3DMgr>();
        mgr->Load();
        eft = mgr.get();
        effects = true;
        for (auto& d : dancers) {
            d->BindHandTrails(stage.glowTexture);
            d->StartRingEffect();
            d->StartStarEffect();
        }
        stageRun(kWarmUp, nullptr);
        stageRun(kRounds * kFramesPerRound, &effectsMs);
        for (auto& d : dancers) {
            d->StopRingEffect();
            d->StopStarEffect();
        }
        effects = false;
        eft = nullptr;

        for (size_t f = 1; f < clips.size(); ++f) {
            for (int i = 0; i < kDancers; ++i) {
                clipChanges += clips[f][i] != clips[f - 1][i] && clips[f][i] != nullptr ? 1 : 0;
            }
        }
        for (CSceneNode* n : sceneNodes) {
            delete n;
        }
        dancers.clear();
        mgr.reset();
    }
    render.Shutdown();
    CArcFile::EndArc();
    const double a = Median(stageMs), b = Median(sceneMs), e = Median(effectsMs);
    std::printf("stage 0 with %d dressed dancers (%zu part meshes), %dx%d, glFinish each\n",
                kDancers, parts, kWidth, kHeight);
    std::printf("the dancers started %zu clips\n", clipChanges);
    std::printf("dancer and stage code: median %.3f ms over %zu frames\n", a, stageMs.size());
    std::printf("scene path:            median %.3f ms over %zu frames\n", b, sceneMs.size());
    std::printf("with trails and effects: median %.3f ms over %zu frames\n", e, effectsMs.size());
    std::printf("RESULT dancers=%d stage_ms=%.3f scene_ms=%.3f ratio=%.3f fps=%.1f "
                "fps_effects=%.1f\n",
                kDancers, a, b, b > 0 ? a / b : 0.0, a > 0 ? 1000.0 / a : 0.0,
                e > 0 ? 1000.0 / e : 0.0);
    return 0;
}

} // namespace

int main() {
    try {
        return Run();
    } catch (const CZorException& e) {
        std::fprintf(stderr, "bench-stage: %s\n", e.what());
        return 1;
    }
}
