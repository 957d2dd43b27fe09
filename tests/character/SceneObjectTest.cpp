// Scene objects: the stage light of each kind of scene, the neon letters' flash and chase,
// the swinging rows of type 3, timed and bone-following effects, the room's effect without
// a light, and scene effects switched off.
#include <algorithm>
#include <map>

#include "character/SceneObject.h"
#include "system/LightNode.h"
#include "system/Random.h"
#include "system/Skeleton.h"
#include "tests/character/StageFixture.h"

namespace {

using test::StageTest;

// Writes small scene files into the temporary folder, builds a CStageScene from them and reads the
// state of its sceneObject directly, cast to the concrete class. The files and the config have to
// be in place before the scene is constructed, because the mesh, the light and the first effects
// are already checked right after construction. From then on time moves only through the fake
// clock, either with Run, which steps the whole scene, or by adding to clock->time and updating
// one letter set alone. Effects are looked up through their handles in the shared effect manager.
class SceneObject : public StageTest {
protected:
    static CLightNode* LightOf(const CStageScene& scene) {
        for (CSceneNode* n = scene.root->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
            if (auto* light = dynamic_cast<CLightNode*>(n)) {
                return light;
            }
        }
        return nullptr;
    }
    // A negative index means the handle holds no instance, which gives null. Look the instance up
    // again after time has passed rather than keeping the pointer, since a restarted effect can
    // sit in another instance.
    const EftInstance* InstanceOf(const CEft3DHandle& h) {
        return h.GetInstance() >= 0 ? &effects->Instance(h.GetInstance()) : nullptr;
    }
};

// Each name stands for two pictures: "l" gives l_.dds, which the scene's material names, and
// l.dds, the paired one. The order is that of the entries in set A.
const char* const kLettersA[] = {"l", "aa", "m", "a", "i", "s", "o", "n"};

TEST_F(SceneObject, EachKindOfSceneGetsItsObjectAndLight) {
    struct Case {
        int32_t type;
        const std::type_info& kind;
        // When false, dx is never read, so the rows without a light leave it 0.
        bool light;
        float dx;
    };
    const Case cases[] = {
        {0, typeid(CStageLightObject), true, -1},      {1, typeid(CNeonSignObject), true, 1},
        {3, typeid(CSwingingEffectsObject), true, -1}, {5, typeid(CTimedEffectsObject), true, -1},
        {11, typeid(CFixedEffectsObject), true, -1},   {15, typeid(CBoneEffectsObject), true, -1},
        {26, typeid(CStageLightObject), true, -1},     {27, typeid(CRoomEffectObject), false, 0},
        {28, typeid(CRoomEffectObject), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WriteScene(c.type);
        CStageScene scene(c.type);
        // typeid on the dereferenced pointer compares the exact dynamic type, so a class derived
        // from the expected one would fail, where a dynamic_cast would let it through.
        EXPECT_EQ(typeid(*scene.sceneObject), c.kind);
        CLightNode* light = LightOf(scene);
        ASSERT_EQ(light != nullptr, c.light);
        if (light != nullptr) {
            EXPECT_EQ(light->kind, 1);
            EXPECT_FLOAT_EQ(light->direction.x, c.dx);
            EXPECT_FLOAT_EQ(light->direction.y, -1.0f);
            EXPECT_FLOAT_EQ(light->diffuse.r, 0.7f);
            EXPECT_TRUE(light->visible);
        }
    }
}

TEST_F(SceneObject, FixedAndRoomEffectsStartWhereTheirTableSays) {
    WriteScene(11);
    WriteScene(27);
    {
        CStageScene scene(11);
        auto* fixed = static_cast<CFixedEffectsObject*>(scene.sceneObject);
        ASSERT_EQ(fixed->used, 8);
        EXPECT_EQ(fixed->handles[0].GetTemplate(), 46);
        const EftInstance* first = InstanceOf(fixed->handles[0]);
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->rotation.z, -80.0f);
        EXPECT_FLOAT_EQ(first->scale.x, 30.0f);
        EXPECT_EQ(fixed->handles[7].GetTemplate(), 49);
        EXPECT_FLOAT_EQ(InstanceOf(fixed->handles[7])->position.z, -58.0f);
    }
    CStageScene room27(27);
    auto* roomEffect = static_cast<CRoomEffectObject*>(room27.sceneObject);
    EXPECT_EQ(roomEffect->handle.GetTemplate(), 79);
    EXPECT_FLOAT_EQ(InstanceOf(roomEffect->handle)->scale.y, 25.0f);
}

TEST_F(SceneObject, WithSceneEffectsOffNoEffectStartsButLightAndLettersStillWork) {
    // Has to come before the scenes are built, as some effects start during construction.
    config->SetSceneEffect(false);
    for (int32_t type : {3, 11, 27, 15, 5}) {
        SCOPED_TRACE(type);
        WriteScene(type);
        CStageScene scene(type);
        // Ninety updates of 100 ms, long enough to pass four of the two-second starts of types 3
        // and 5.
        Run(scene, 9000, 100);
        EXPECT_EQ(effects->ActiveCount(), 0);
        // Every instance must be back in, or never have left, the free list; a count of active
        // effects alone would miss one that was taken but not running.
        EXPECT_EQ(effects->FreeInstances().size(), size_t{CEft3DMgr::kInstances});
        EXPECT_EQ(LightOf(scene) != nullptr, type != 27);
    }
}

class NeonSign : public SceneObject {
protected:
    void SetUp() override {
        SceneObject::SetUp();
        std::vector<std::string> own;
        const std::string folder = test::FolderOf(SceneArchiveName(1));
        for (const char* letter : kLettersA) {
            own.push_back(std::string(letter) + "_.DDS"); // case does not matter
            test::WritePicture(folder + letter + "_.dds", 0xFF102030u);
            test::WritePicture(folder + letter + ".dds", 0xFFF0E0D0u);
        }
        // Blended materials become parts of their own, so each of the eight letters can be
        // switched separately.
        WriteScene(1, own, MATERIAL_BLENDED);
        // An idle set picks its next program at random, so each test begins with a new generator
        // instead of one advanced by earlier tests.
        GameRandom() = NewGameRandom();
    }

    // "1" for a letter showing its own texture blended, "0" for the paired one tested.
    std::string Letters(const CLightToggleSet& set) {
        // Besides building the string, this checks that each part's render state agrees with its
        // entry's state. Call Remember first for a set that has parts.
        std::string s;
        for (const LightToggle& e : set.entries) {
            if (e.part == nullptr) {
                s += '-';
                continue;
            }
            const bool own = e.state == 1;
            EXPECT_EQ(e.part->bucket, own ? 2 : 1);
            EXPECT_EQ(e.part->alphaFunc, own ? CMP_ALWAYS : CMP_GREATER);
            EXPECT_EQ(e.part->alphaRef, own ? 0u : 160u);
            EXPECT_EQ(e.part->dstBlend, own ? BLEND_INVSRCALPHA : BLEND_ZERO);
            // Indexing the map adds 0 for a part that was not remembered, and a letter showing its
            // own texture would then fail here.
            EXPECT_EQ(e.part->GetMaterial()->texture == originals[e.part], own);
            s += own ? '1' : '0';
        }
        return s;
    }
    // Records the textures the parts hold at this moment, so it must run before a program or
    // AllOff swaps them.
    void Remember(const CLightToggleSet& set) {
        for (const LightToggle& e : set.entries) {
            if (e.part != nullptr) {
                originals[e.part] = e.part->GetMaterial()->texture;
            }
        }
    }
    std::map<CMeshInstance*, uint32_t> originals;
};

TEST_F(NeonSign, FlashShowsEveryLetterBlendedThenPairedFor700MsEach) {
    CStageScene scene(1);
    auto* sign = static_cast<CNeonSignObject*>(scene.sceneObject);
    CLightToggleSet& a = *sign->setA;
    ASSERT_EQ(a.entries.size(), 8u);
    EXPECT_EQ(sign->setB->entries.size(), 9u);
    EXPECT_EQ(Letters(*sign->setB), "---------") << "no part matched: the entry only records";
    Remember(a);
    for (const LightToggle& e : a.entries) {
        ASSERT_NE(e.part, nullptr);
        EXPECT_NE(e.texture, 0u);
    }
    // Choosing the program by hand and clearing running makes the next Update start it from its
    // beginning, in place of a random choice.
    a.program = CLightToggleSet::kFlash;
    a.running = false;
    a.Update();
    EXPECT_EQ(Letters(a), "11111111");
    // Stops 10 ms short of the 700 ms step, so the next 10 ms must be what flips the letters.
    clock->time += 690;
    a.Update();
    EXPECT_EQ(Letters(a), "11111111");
    clock->time += 10;
    a.Update();
    EXPECT_EQ(Letters(a), "00000000");
    clock->time += 700;
    a.Update();
    EXPECT_EQ(a.program, CLightToggleSet::kIdle) << "finished";
    a.Update();
    EXPECT_NE(a.program, CLightToggleSet::kIdle) << "a new program at random";
}

TEST_F(NeonSign, ChaseLightsOneLetterEvery500MsThenTurnsThemOffFromTheLast) {
    CStageScene scene(1);
    CLightToggleSet& a = *static_cast<CNeonSignObject*>(scene.sceneObject)->setA;
    Remember(a);
    a.program = CLightToggleSet::kChase;
    a.running = false;
    a.Update();
    EXPECT_EQ(Letters(a), "00000000");
    std::vector<std::string> seen;
    // Sixteen steps for eight letters: steps 0 to 7 light one more each, steps 8 to 15 put out one
    // each from the end, so step 8 gives 11111110.
    for (int i = 0; i < 16; ++i) {
        clock->time += 500;
        a.Update();
        seen.push_back(Letters(a));
    }
    EXPECT_EQ(seen[0], "10000000");
    EXPECT_EQ(seen[7], "11111111");
    EXPECT_EQ(seen[8], "11111110");
    EXPECT_EQ(seen[14], "10000000");
    EXPECT_EQ(seen[15], "00000000");
    EXPECT_EQ(a.program, CLightToggleSet::kChase);
    // The dark state lasts one step too: the set goes idle only at the seventeenth, 8500 ms after
    // the start.
    clock->time += 500;
    a.Update();
    EXPECT_EQ(a.program, CLightToggleSet::kIdle);
}

TEST_F(NeonSign, TheSharedModelGetsItsOwnTexturesBackWhenTheSignGoes) {
    CModel* model = nullptr;
    {
        CStageScene scene(1);
        CLightToggleSet& a = *static_cast<CNeonSignObject*>(scene.sceneObject)->setA;
        Remember(a);
        // Leaves the paired textures on the parts, so that the scene's end has something to
        // restore.
        a.AllOff();
        model = scene.sceneMesh;
        // The extra reference keeps the model alive after the scene is destroyed; the Release at
        // the end of the test gives it back.
        model->AddRef();
    }
    // Only the texture values are used here. Any material holding the texture counts, so the order
    // of materials is not checked.
    for (const auto& [part, texture] : originals) {
        (void)part;
        bool found = false;
        for (uint32_t m = 0; m < model->GetMaterialCount(); ++m) {
            found = found || model->GetMaterial(m)->texture == texture;
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(g_pTextureMgr->IsValid(texture));
    }
    model->Release();
}

TEST_F(SceneObject, TheFloorsEffectsStartInGroupsEveryTwoSecondsAndTheFurtherOnesSwing) {
    WriteScene(3);
    CStageScene scene(3);
    auto* floor = static_cast<CSwingingEffectsObject*>(scene.sceneObject);
    for (const CEft3DHandle& h : floor->first) {
        EXPECT_EQ(h.GetTemplate(), 4);
        EXPECT_FLOAT_EQ(InstanceOf(h)->scale.x, 2.0f);
    }
    EXPECT_FLOAT_EQ(InstanceOf(floor->first[0])->position.x, -187.47f);
    EXPECT_FLOAT_EQ(InstanceOf(floor->first[5])->position.z, 93.0f);
    // Ten ms before the first group is due; the following single step brings the clock to 2000 ms.
    Run(scene, 1990);
    EXPECT_EQ(floor->groupCount, 0);
    Run(scene, 10);
    EXPECT_EQ(floor->groupCount, 1);
    for (const CEft3DHandle& h : floor->first) {
        EXPECT_EQ(h.GetTemplate(), 7);
        EXPECT_FLOAT_EQ(InstanceOf(h)->scale.x, 15.0f);
    }
    EXPECT_EQ(floor->further[0].GetTemplate(), -1);
    // 8000 ms in all, which makes four groups of two seconds each.
    Run(scene, 6000);
    EXPECT_EQ(floor->groupCount, 4);
    for (int i = 0; i < CSwingingEffectsObject::kFurther; ++i) {
        // The rows repeat every six: 0 to 2 use template 7 and 3 to 5 use template 6, so index 17,
        // with remainder 5, has 6.
        EXPECT_EQ(floor->further[i].GetTemplate(), i % 6 < 3 ? 7 : 6) << i;
    }
    EXPECT_FLOAT_EQ(InstanceOf(floor->further[0])->position.z, 341.68f);
    EXPECT_FLOAT_EQ(InstanceOf(floor->further[17])->position.z, 329.1f);
    // The swing runs between -10 and 10 degrees on the further rows only.
    float low = 0, high = 0;
    // Ten seconds, sampled every 50 ms, that is after every fifth update.
    for (int i = 0; i < 200; ++i) {
        Run(scene, 50);
        low = std::min(low, floor->swingAngle);
        high = std::max(high, floor->swingAngle);
        ASSERT_FLOAT_EQ(InstanceOf(floor->further[17])->rotation.z, floor->swingAngle);
        ASSERT_FLOAT_EQ(InstanceOf(floor->first[0])->rotation.z, 0.0f);
    }
    // The half degree allows a step to overshoot the turning point; the two checks after these
    // make sure the swing really comes near both ends.
    EXPECT_GE(low, -10.5f);
    EXPECT_LE(high, 10.5f);
    EXPECT_LT(low, -9.0f);
    EXPECT_GT(high, 9.0f);
}

TEST_F(SceneObject, TimedEffectsStartOneEveryTwoSecondsAndGoRound) {
    WriteScene(24);
    CStageScene scene(24);
    auto* timed = static_cast<CTimedEffectsObject*>(scene.sceneObject);
    EXPECT_EQ(timed->handles[0].GetTemplate(), 15);
    EXPECT_FLOAT_EQ(InstanceOf(timed->handles[0])->scale.x, 30.0f);
    Run(scene, 1000); // the timer starts at 0: the first passes 2000 ms into the clock
    EXPECT_EQ(timed->handles[1].GetTemplate(), 16);
    EXPECT_FLOAT_EQ(InstanceOf(timed->handles[1])->position.z, 780.0f);
    Run(scene, 4000);
    EXPECT_EQ(timed->handles[3].GetTemplate(), 18);
    EXPECT_TRUE(timed->done);
    // done stays set for one update; the next one clears it and puts count back to 0 for a new
    // round.
    Run(scene, 10);
    EXPECT_FALSE(timed->done);
    EXPECT_EQ(timed->count, 0);
    // The template number is no proof of a restart, so the instance index is compared instead.
    const int before = timed->handles[1].GetInstance();
    Run(scene, 2000);
    EXPECT_EQ(timed->count, 1) << "the next round";
    EXPECT_NE(timed->handles[1].GetInstance(), before) << "the finished effect started again";
}

TEST_F(SceneObject, BoneEffectsFollowTheirBonesAndAMissingBoneLeavesItsEffect) {
    WriteScene(15);
    // Bones hang from the first at 10 units per index, so Plane29 is at 10, Plane66 at 20 and
    // Plane33 at 30.
    WriteObjects(15, {}, {"root", "Plane29", "Plane66", "Plane33"}); // no Plane31
    CStageScene scene(15);
    auto* bones = static_cast<CBoneEffectsObject*>(scene.sceneObject);
    EXPECT_EQ(bones->handles[0].GetTemplate(), 53);
    ASSERT_NE(bones->bones[0], nullptr);
    EXPECT_EQ(bones->bones[3], nullptr);
    queue->GetRoot()->AddChild(scene.root);
    // Bone world matrices must be computed before scene.Update, which copies their positions to
    // the effects.
    queue->UpdateTransforms();
    scene.Update();
    const D3DXMATRIX& at = bones->bones[1]->world;
    const EftInstance* moved = InstanceOf(bones->handles[2]);
    EXPECT_FLOAT_EQ(moved->position.x, at.m[3][0]);
    // The effect sits 5 below its bone: 20 - 5 = 15.
    EXPECT_FLOAT_EQ(moved->position.y, at.m[3][1] - 5.0f);
    EXPECT_FLOAT_EQ(moved->scale.z, 20.0f);
    EXPECT_FLOAT_EQ(at.m[3][1], 20.0f) << "bone 2 sits 20 above the root";
    // Effect 4 belongs to bones[3], which is null, so it keeps its starting height.
    const EftInstance* still = InstanceOf(bones->handles[4]);
    EXPECT_FLOAT_EQ(still->position.y, 0.0f);
    // The scene is destroyed before the queue, so its root must leave the queue's tree first.
    queue->GetRoot()->RemoveChild(scene.root);
}

} // namespace
