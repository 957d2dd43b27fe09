// The avatar viewer (state 20): a figure of either sex in its default parts, and the
// part meshes of the loose file "datas/dress.txt" to put on it one slot at a time. Esc
// returns to the debug menu.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "state/StateBase.h"

class CAvatar;
class CFreeCamera;
class CMotion;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlComboBox;
class CCtlReportList;
} // namespace Ctl2D

// One line of the dress list: "mesh gender part number" (the number is not used).
struct DressListRecord {
    std::string mesh;
    bool female = false;
    int slot = 0;
};

class CStateAvatarView : public IState {
public:
    static constexpr int kNoSlot = 0x7FFF;
    // Longest field of a dress-list line; a longer one ends the list like a short line.
    static constexpr std::size_t kDressFieldMax = 63;
    static constexpr const char* kDressList = "datas/dress.txt";
    static constexpr uint32_t kKeyEscape = 1;
    static constexpr int kRestMotions = 3;
    static constexpr int kPartTypes = 6;
    static const char* const kPartTypeNames[kPartTypes];
    static const int kPartTypeSlots[kPartTypes];

    // The records up to the first line that does not give four fields within bounds.
    static std::vector<DressListRecord> ParseDressList(std::istream& in);
    // The slot of a part word; kNoSlot for an unknown word.
    static int PartSlot(const std::string& word);

    ~CStateAvatarView() override;

    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void Render() override {}

    // Gender 0 boy, 1 girl: a new figure in its default parts; the part list empties.
    void OnGenderSelect(int item);
    // The part list gets the meshes of the chosen gender and part type.
    void OnPartTypeSelect(int index);
    // The row's mesh onto the figure in the part type's slot.
    void OnPartModelSelect(int row);

    // What tests look at.
    CAvatar* GetAvatar() const { return m_avatar; }
    const std::vector<DressListRecord>& GetDressList() const { return m_dress; }
    int GetGender() const { return m_gender; }
    int GetPartType() const { return m_partType; }
    int GetLoadedRestMotions() const;

private:
    void OnGenderEvent(uintptr_t box, uintptr_t row, uintptr_t);
    void OnPartTypeEvent(uintptr_t box, uintptr_t row, uintptr_t);
    void OnPartModelEvent(uintptr_t list, uintptr_t value);
    void DeleteAvatar();
    void ReleaseMotions();

    Ctl2D::CCtlAvtShow* m_show = nullptr;
    Ctl2D::CCtlComboBox* m_genderBox = nullptr;
    Ctl2D::CCtlComboBox* m_partTypeBox = nullptr;
    Ctl2D::CCtlReportList* m_partModels = nullptr;
    CAvatar* m_avatar = nullptr;
    CMotion* m_rest[kRestMotions] = {}; // loaded, never played
    CFreeCamera* m_camera = nullptr;
    std::vector<DressListRecord> m_dress;
    int m_gender = 0;
    int m_partType = 0;
    bool m_escaped = false; // Esc: only then does Leave ask for the menu
    bool m_left = false;
};
