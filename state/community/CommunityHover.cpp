// The square's buildings while hovered: the scene's hover flag of the building and the
// motions of its objects; object 15 rests meanwhile and goes on from where it stopped.
#include <vector>

#include "character/StageScene.h"
#include "state/community/StateCommunity.h"
#include "system/AnimPlayer.h"
#include "system/ModelNode.h"
#include "system/Skeleton.h"

namespace {

// Index into the scene's objects and motions. No building below lists this object, because Hover
// treats it the opposite way: it stops on entering and plays on leaving.
constexpr uint32_t kTurningObject = 15;

// What one building does under the mouse: a highlight flag in the scene and the objects that move.
// Either part may be absent, as the wedding hall has no flag and the exit no objects.
struct HoverEntry {
    int flag; // -1: none
    std::vector<uint32_t> objects;
};

const HoverEntry& HoverOf(CStateCommunity::Building b) {
    static const HoverEntry kEntries[CStateCommunity::kBuildings] = {
        {CStageScene::kHome, {1}},                // myhouse
        {CStageScene::kBoard, {3}},               // ranking
        {-1, {4, 6}},                             // wedding
        {CStageScene::kPlayZone, {10, 11, 12, 14}}, // building
        {CStageScene::kLamps, {8}},               // family
        {CStageScene::kExit, {}},                 // exit
    };
    // The building is used directly as the index, so the rows must stay in the order of the
    // Building values.
    return kEntries[b];
}

// Gives null when the index is past the objects or motions, when the object has no motion, or when
// its node is not a CModelNode. Callers can then skip the object, and scene.motions[k] is usable
// whenever a node comes back.
CModelNode* MotionNode(CStageScene& scene, uint32_t k) {
    if (k >= scene.GetObjectCount() || k >= scene.motions.size() || scene.motions[k] == nullptr) {
        return nullptr;
    }
    return dynamic_cast<CModelNode*>(scene.nodes[k]);
}

// Accepts null and passes it on at each step from node to instance to skeleton, so the result of
// MotionNode can go in unchecked.
CAnimPlayer* PlayerOf(CModelNode* node) {
    CSkeleton* skeleton =
        node != nullptr && node->GetInstance() != nullptr ? node->GetInstance()->GetSkeleton()
                                                          : nullptr;
    return skeleton != nullptr ? skeleton->GetAnimPlayer() : nullptr;
}

} // namespace

// Handles both directions for all buildings. Entering sets the flag, plays the building's objects
// and halts object 15; leaving undoes each of these. Without a scene nothing happens.
void CStateCommunity::Hover(Building building, bool entered) {
    if (!m_scene) {
        return;
    }
    CStageScene& scene = *m_scene;
    const HoverEntry& entry = HoverOf(building);
    if (entry.flag >= 0) {
        scene.highlightFlags[entry.flag] = entered ? 1 : 0;
    }
    for (uint32_t k : entry.objects) {
        CModelNode* node = MotionNode(scene, k);
        if (node == nullptr) {
            continue;
        }
        if (entered) {
            node->PlayMotion(scene.motions[k], 1, false, 0, 0);
        } else {
            // The time goes back to 0 before the stop, so the motion is not left halfway through.
            if (CAnimPlayer* player = PlayerOf(node)) {
                player->SetTime(0);
            }
            node->StopMotion();
        }
    }
    CModelNode* turning = MotionNode(scene, kTurningObject);
    CAnimPlayer* player = PlayerOf(turning);
    if (turning == nullptr || player == nullptr) {
        return;
    }
    if (entered) {
        // The time is read before the motion stops, to have the point from which to continue on
        // leaving.
        m_pausedTime = player->GetTime();
        turning->StopMotion();
    } else {
        turning->PlayMotion(scene.motions[kTurningObject], 1, false, 0, 0);
        // Set after PlayMotion, which is called with the same arguments as for a fresh start; the
        // saved time then moves the motion to where it was halted.
        player->SetTime(m_pausedTime);
    }
}

// Entered only with 0, and for the three dialog buildings only while their dialog is shut.
void CStateCommunity::OnMyHouseHover(uintptr_t, uintptr_t left) {
    Hover(kMyHouse, left == 0);
}

void CStateCommunity::OnRankingHover(uintptr_t, uintptr_t left) {
    Hover(kRanking, left == 0);
}

void CStateCommunity::OnWeddingHover(uintptr_t, uintptr_t left) {
    // While the dialog is open, an enter event takes the leaving branch and so clears the
    // highlight instead of setting it.
    Hover(kWedding, left == 0 && !m_merry);
}

void CStateCommunity::OnBuildingHover(uintptr_t, uintptr_t left) {
    Hover(kBuilding, left == 0 && !m_gaming);
}

void CStateCommunity::OnFamilyHover(uintptr_t, uintptr_t left) {
    Hover(kFamily, left == 0 && !m_family);
}

void CStateCommunity::OnExitHover(uintptr_t, uintptr_t left) {
    Hover(kExit, left == 0);
}
