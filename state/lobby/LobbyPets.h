// The pet of a lobby state: the exploration result (11013), the pet's items and the pet
// panel (11015), the pet's status (11019), the status poll and the mood cycle in which the
// shown pet speaks by its satiety and mood. The match lobby owns it without the panel.
#pragma once

#include <cstdint>
#include <vector>

#include "data/ItemBag.h"

class CMsg;
struct CPetEntry;
namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
} // namespace Ctl2D

// What an exploration brought: at most five item ids, a reward item for points included.
struct LobbyExploration {
    static constexpr int kItems = 5;
    bool pending = false;
    int32_t count = -1; // -1 none
    uint32_t items[kItems] = {};
    int32_t points = 0;
};

// The reward item for exploration points.
uint32_t ExplorationRewardItem(int32_t points);

class CLobbyPets {
public:
    static constexpr uint32_t kPollMs = 300000;
    static constexpr uint32_t kCycleMs = 68000;

    explicit CLobbyPets(bool panel) : m_panel(panel) {}

    // Finds the panel's controls and the expression frames; the mood cycle starts now.
    void Bind();
    // 11013: true when the exploration result is to be shown (its dialog, now or later).
    // Sends 2000 unless the message was dropped.
    bool OnPetRisk(CMsg& msg);
    // 11015: the pet's items, its worn items and (with the panel) the panel.
    bool OnPetItems(CMsg& msg);
    // 11019: the shown pet's status.
    bool OnPetStatus(CMsg& msg);
    // Once a frame: the mood cycle and the five-minute status poll (11018).
    void StepMood();
    void StepPoll();

    LobbyExploration& Exploration() { return m_exploration; }
    const std::vector<BagItemRecord>& Items() const { return m_items; }
    uint32_t CycleStart() const { return m_cycleStart; }

private:
    static CPetEntry* ShownPet();
    void ShowPanel(CPetEntry* pet);
    void SetBalloon(const char* text);

    bool m_panel;
    LobbyExploration m_exploration;
    std::vector<BagItemRecord> m_items;
    uint32_t m_cycleStart = 0;
    bool m_once[6] = {true, true, true, true, true, true};
    // hungry, full, unhappy, happy
    std::vector<uint32_t> m_frames[4];
    Ctl2D::CCtlStatic* m_bubble = nullptr;
    Ctl2D::CCtlLabel* m_text = nullptr;
    Ctl2D::CCtlStatic* m_expression = nullptr;
};
