// The effects the dancers carry (the floor ring of each team, the combo bursts, the finish,
// the star over the head, the companion's smoke and the room couple's ring), started from
// the sample pack as the dancer starts them, with the dancer's scales: no piece a player can
// see reaches farther from the dancer's feet than the dancer is tall, and a floor ring is no
// wider than that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "character/Avatar.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

class DancerEffects : public ::testing::Test {
protected:
    void SetUp() override {
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        clock = new test::FakeLocalTime;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        cameras->Update();
        GameRandom() = NewGameRandom();
        std::srand(1);
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        log = std::make_unique<CLogMgr>();
        effects = std::make_unique<CEft3DMgr>();
        effects->Load();
    }
    void TearDown() override {
        effects.reset();
        log.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
        cameras.reset();
        cache.reset();
        kernel.reset();
        render->Shutdown();
        render.reset();
    }

    // The height of the sample's shorter figure: feet to crown, the crown a seventh of the
    // head bone's height above it.
    float FigureHeight() {
        float shortest = 1e9f;
        SetCurrentArc("Datas\\Avatar.bin");
        for (const char* name : {"male.hrc", "female.hrc"}) {
            CSkeleton* skeleton = cache->GetSkeleton(name);
            EXPECT_NE(skeleton, nullptr) << name;
            if (skeleton == nullptr) {
                continue;
            }
            const std::unique_ptr<CAvatar> figure(CAvatar::Create(skeleton));
            skeleton->Release();
            figure->SetPosition(0, 0, 0); // the head bone at the origin
            float feet = 0;
            for (uint32_t i = 0; i < figure->GetSkeleton()->GetBoneCount(); ++i) {
                feet = std::min(feet, figure->GetSkeleton()->GetBone(i)->world.m[3][1]);
            }
            shortest = std::min(shortest, -feet * 8 / 7);
        }
        ClearCurrentArc();
        return shortest;
    }

    struct Reach {
        float farthest = 0; // from the feet, in all directions
        float widest = 0;   // from the vertical through the feet
        int steps = 0;      // steps with something to see
    };

    // Starts the template at the feet (or at a height over them) with the dancer's scale and
    // runs it for up to ten seconds, measuring every visible particle at every step.
    Reach Run(int id, float scale, float height) {
        effects->StopAll();
        while (effects->ActiveCount() > 0) {
            effects->Step();
        }
        const D3DXVECTOR3 feet(40, 0.1f, 25);
        CEft3DHandle handle;
        handle.Start(id, D3DXVECTOR3(feet.x, feet.y + height, feet.z), D3DXVECTOR3(0, 0, 0),
                     D3DXVECTOR3(scale, scale, scale), CEft3DHandle::kAlwaysOn, 0);
        Reach reach;
        const auto measure = [&](const D3DXVECTOR3& p) {
            const float dx = p.x - feet.x, dy = p.y - feet.y, dz = p.z - feet.z;
            reach.farthest = std::max(reach.farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
            reach.widest = std::max(reach.widest, std::sqrt(dx * dx + dz * dz));
        };
        for (int step = 0; step < 1000 && effects->ActiveCount() > 0; ++step) {
            effects->Step();
            bool seen = false;
            for (const EftEmitter* p = effects->FirstParticle(); p != nullptr;
                 p = effects->NextParticle(p)) {
                const bool additive = p->blend == 0 || p->blend == 1;
                if (p->treeDelay > 0 || p->randomDelay > 0 || p->life == 0 || !p->started ||
                    (p->flags & EFT_HIDDEN) != 0 || !p->HasQuad() ||
                    (additive && (p->diffuse >> 24) == 0)) {
                    continue;
                }
                seen = true;
                if ((p->flags & EFT_RING) != 0) {
                    for (const EftVertex& v : p->ring) {
                        D3DXVECTOR3 at;
                        const D3DXVECTOR3 local(v.x, v.y, v.z);
                        D3DXVec3TransformCoord(&at, &local, &p->world);
                        measure(at);
                    }
                    continue;
                }
                const D3DXMATRIX world = EftQuadWorld(p, effects->Instance(p->instance));
                for (const auto& [x, y] : {std::pair{-0.5f, -0.5f}, std::pair{0.5f, -0.5f},
                                           std::pair{0.5f, 0.5f}, std::pair{-0.5f, 0.5f}}) {
                    D3DXVECTOR3 at;
                    const D3DXVECTOR3 corner(x, y, 0);
                    D3DXVec3TransformCoord(&at, &corner, &world);
                    measure(at);
                }
            }
            reach.steps += seen ? 1 : 0;
        }
        handle.Stop();
        return reach;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CLogMgr> log;
    std::unique_ptr<CEft3DMgr> effects;
};

TEST_F(DancerEffects, NoneReachesFartherThanTheDancerIsTall) {
    ASSERT_TRUE(effects->PoolBuilt());
    const float tall = FigureHeight();
    ASSERT_GT(tall, 50.0f);
    ASSERT_LT(tall, 90.0f);
    const struct {
        const char* what;
        int id;
        float scale;
        float height; // over the feet
        bool ring;
    } carried[] = {
        {"floor ring", 0, 20, 0, true},
        {"red team's ring", 10, 20, 0, true},
        {"green team's ring", 11, 20, 0, true},
        {"blue team's ring", 12, 20, 0, true},
        {"combo 100", 19, 30, 0, false},
        {"combo 200", 20, 20, 0, false},
        {"combo 300", 21, 30, 0, false},
        {"combo 400", 22, 30, 0, false},
        {"combo 500", 23, 35, 0, false},
        {"finish as it starts", 27, 10, 0, false},
        {"finish as it follows", 27, 5, 0, false},
        {"star", 68, 20, 40, false},
        {"companion's smoke", 85, 20, 0, false},
        {"room couple's ring", 56, 20, 0, true},
    };
    for (const auto& c : carried) {
        const Reach reach = Run(c.id, c.scale, c.height);
        EXPECT_LE(reach.farthest, tall) << c.what << " (template " << c.id << ", scale " << c.scale
                                        << ") reaches " << reach.farthest << " from the feet of a "
                                        << tall << "-unit dancer";
        if (c.ring) {
            EXPECT_LE(2 * reach.widest, tall)
                << c.what << " is " << 2 * reach.widest << " units wide";
        }
    }
    // The measure sees what it measures: the rings are there, and under the feet.
    const Reach ring = Run(0, 20, 0);
    EXPECT_GT(ring.steps, 500);
    EXPECT_GT(ring.widest, 8.0f) << "the ring shows around the feet";
    EXPECT_GT(Run(19, 30, 0).steps, 20) << "the combo burst shows";
    EXPECT_GT(Run(85, 20, 0).steps, 20) << "the smoke shows";
}

} // namespace
