/*
 * Builds a figure from a skeleton and six default meshes, then lets single parts be replaced by
 * meshes from the dress list. Initialize binds the layout's two combo boxes and the part list to
 * the event handlers, which pass a row number on to the matching select method. Choosing a gender
 * rebuilds the figure and empties the part list, choosing a part type fills that list from
 * m_dress, and choosing a row puts its mesh on the figure. m_gender and m_partType carry the
 * choices from one step to the next.
 */
#include "state/lobby/StateAvatarView.h"

#include <fstream>
#include <sstream>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"
#include "system/Camera.h"
#include "system/File.h"
#include "system/InputMgrDInput.h"
#include "system/Model.h"
#include "system/Motion.h"
#include "system/RenderQueue.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/StateMgr.h"

const char* const CStateAvatarView::kPartTypeNames[kPartTypes] = {"hair", "head", "hand",
                                                                  "body", "leg",  "foot"};
// Parallel to kPartTypeNames, so both must keep the same order: index 2 is "hand" and goes to slot
// 4, index 3 is "body" and goes to slot 2.
const int CStateAvatarView::kPartTypeSlots[kPartTypes] = {1, 0, 4, 2, 3, 5};

namespace {

constexpr const char* kAvatarArc = "datas\\avatar.bin";
// Default parts in slot order 1, 0, 2, 3, 5, 4, after the sex's prefix.
constexpr struct {
    const char* suffix;
    int slot;
} kDefaultParts[] = {{"_hair.msh", 1},  {"_head.msh", 0}, {"_upper.msh", 2},
                     {"_under.msh", 3}, {"_foot.msh", 5}, {"_glove.msh", 4}};

using AvatarViewUi = screenui::Controls<driven::kAvatarView>;

// The layout reader fills every combo box with ten test rows; the viewer's rows replace
// them, so that a row's index is its item's.
void ReplaceLayoutRows(Ctl2D::CCtlComboBox& box) {
    if (box.GetList() != nullptr) {
        box.GetList()->DeleteAllItems();
    }
}

} // namespace

int CStateAvatarView::PartSlot(const std::string& word) {
    static constexpr struct {
        const char* word;
        int slot;
    } kWords[] = {{"hair", 1}, {"head", 0}, {"body", 2}, {"hand", 4}, {"leg", 3}, {"foot", 5}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            return w.slot;
        }
    }
    // A record with this slot stays in the dress list but matches no entry of kPartTypeSlots, so
    // it is never offered.
    return kNoSlot;
}

// Reads line by line and stops at the first bad one, keeping the records before it; a blank line
// also ends the list. "a.msh girl leg 5" gives mesh "a.msh", female true and slot 3. A stream that
// could not be opened gives an empty list.
std::vector<DressListRecord> CStateAvatarView::ParseDressList(std::istream& in) {
    std::vector<DressListRecord> records;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mesh, gender, part, number;
        if (!(fields >> mesh >> gender >> part >> number)) {
            break;
        }
        std::size_t used = 0;
        // stoi throws both when there are no digits and when the number does not fit an int;
        // either one ends the list.
        try {
            (void)std::stoi(number, &used);
        } catch (const std::exception&) {
            break; // no number: not four fields
        }
        if (mesh.size() > kDressFieldMax || gender.size() > kDressFieldMax ||
            part.size() > kDressFieldMax) {
            break;
        }
        DressListRecord record;
        record.mesh = mesh;
        // Any word other than exactly "boy" counts as female, "Boy" included.
        record.female = gender != "boy";
        record.slot = PartSlot(part);
        records.push_back(std::move(record));
    }
    return records;
}

// Leave has usually deleted the figure and the camera already and set both pointers to null, so
// repeating it here does nothing. The motions are released here, as Leave does not touch them.
CStateAvatarView::~CStateAvatarView() {
    DeleteAvatar();
    ReleaseMotions();
    delete m_camera;
    m_camera = nullptr;
}

void CStateAvatarView::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen("avatar.xml");
    m_show = AvatarViewUi::Find<Ctl2D::CCtlAvtShow>("AvatarShow");
    if (m_show) {
        SetCurrentArc(kAvatarArc);
        m_show->SetModelFile("male.hrc", true);
        m_show->SetBaseMesh("m0007_head.msh");
    }
    m_genderBox = AvatarViewUi::Find<Ctl2D::CCtlComboBox>("Gender");
    if (m_genderBox) {
        ReplaceLayoutRows(*m_genderBox);
        m_genderBox->AddItem("boy", 0);
        m_genderBox->AddItem("girl", 1);
        m_genderBox->SelectionList().Append(
            MakeMemberDelegate(this, &CStateAvatarView::OnGenderEvent));
        if (m_genderBox->GetList()) {
            m_genderBox->GetList()->SelectItem(0);
        }
        m_genderBox->SetText("boy");
    }
    // Called directly so that a figure appears even when the layout has no gender box.
    // m_partModels is not looked up yet, so the part list is not cleared by this call.
    OnGenderSelect(0);
    m_partTypeBox = AvatarViewUi::Find<Ctl2D::CCtlComboBox>("PartType");
    if (m_partTypeBox) {
        ReplaceLayoutRows(*m_partTypeBox);
        for (int i = 0; i < kPartTypes; ++i) {
            // The item carries the slot, but the handler works with the row; OnPartTypeSelect
            // turns the row into a slot through kPartTypeSlots, so rows must be added in that
            // table's order.
            m_partTypeBox->AddItem(kPartTypeNames[i], kPartTypeSlots[i]);
        }
        m_partTypeBox->SelectionList().Append(
            MakeMemberDelegate(this, &CStateAvatarView::OnPartTypeEvent));
    }
    m_partModels = AvatarViewUi::Find<Ctl2D::CCtlReportList>("PartModel");
    if (m_partModels) {
        m_partModels->m_pressed.Append(
            MakeMemberDelegate(this, &CStateAvatarView::OnPartModelEvent));
    }
    m_camera = new CFreeCamera;
    std::ifstream in(kDressList);
    m_dress = ParseDressList(in);
}

void CStateAvatarView::DeleteAvatar() {
    if (m_avatar == nullptr) {
        return;
    }
    // The figure is taken out of the scene before it is deleted, or its parent would keep a
    // pointer to freed memory. It has no parent if there was no render queue to attach it to.
    if (CSceneNode* parent = m_avatar->GetParent()) {
        parent->RemoveChild(m_avatar);
    }
    delete m_avatar;
    m_avatar = nullptr;
}

void CStateAvatarView::ReleaseMotions() {
    for (CMotion*& motion : m_rest) {
        if (motion) {
            motion->Release();
            // Set to null so that a second call cannot release the same motion again.
            motion = nullptr;
        }
    }
}

int CStateAvatarView::GetLoadedRestMotions() const {
    int n = 0;
    for (const CMotion* motion : m_rest) {
        n += motion != nullptr ? 1 : 0;
    }
    return n;
}

void CStateAvatarView::OnGenderSelect(int item) {
    // Boxes change the selection after Initialize.
    SetCurrentArc(kAvatarArc);
    // The old figure and motions go first, since the code below overwrites their pointers. Without
    // a resource manager the view is then left with no figure.
    DeleteAvatar();
    ReleaseMotions();
    m_gender = item == 1 ? 1 : 0;
    const bool female = m_gender == 1;
    if (g_pResourceMgr == nullptr) {
        return;
    }
    CSkeleton* skeleton = g_pResourceMgr->GetSkeleton(female ? "female.hrc" : "male.hrc");
    m_avatar = CAvatar::Create(skeleton); // null without a skeleton: nothing shows
    if (skeleton) {
        skeleton->Release();
    }
    // The prefix and a suffix make the file name: "w0007" and "_hair.msh" give "w0007_hair.msh"
    // for slot 1.
    const std::string prefix = female ? "w0007" : "m0007";
    if (m_avatar) {
        for (const auto& part : kDefaultParts) {
            CModel* mesh = g_pResourceMgr->GetModel((prefix + part.suffix).c_str());
            if (mesh) {
                m_avatar->SetPart(part.slot, mesh, 0);
                // Gives back the reference obtained from GetModel once the part is set; a mesh
                // that is not found just leaves its slot unset.
                mesh->Release();
            }
        }
    }
    // For i = 0 the name is "mrest0001.mot" for a boy and "wrest0001.mot" for a girl, up to number
    // 3.
    for (int i = 0; i < kRestMotions; ++i) {
        const std::string name =
            std::string(female ? "wrest000" : "mrest000") + std::to_string(i + 1) + ".mot";
        m_rest[i] = g_pResourceMgr->GetMotion(name.c_str());
    }
    if (m_avatar && g_pRenderQueue) {
        g_pRenderQueue->GetRoot()->AddChild(m_avatar);
    }
    // The rows listed were filtered for the former gender. The list stays empty until a part type
    // is chosen again.
    if (m_partModels) {
        m_partModels->DeleteAllItems();
    }
}

// Clears the list before checking the index, so an index out of range leaves it empty and keeps
// the former m_partType.
void CStateAvatarView::OnPartTypeSelect(int index) {
    if (m_partModels) {
        m_partModels->DeleteAllItems();
    }
    if (index < 0 || index >= kPartTypes) {
        return;
    }
    m_partType = index;
    const bool female = m_gender == 1;
    for (const DressListRecord& record : m_dress) {
        // Both the gender and the slot must match: for a girl and index 2, only female records
        // with slot 4 are added.
        if (record.female == female && record.slot == kPartTypeSlots[index] && m_partModels) {
            m_partModels->AddItem(record.mesh.c_str());
        }
    }
}

void CStateAvatarView::OnPartModelSelect(int row) {
    std::string mesh;
    // The order of the tests matters: the list is checked for null before it is asked for the
    // cell, and a row without a cell ends the call here.
    if (m_avatar == nullptr || m_partModels == nullptr ||
        !m_partModels->GetCellText(row, 0, mesh) || g_pResourceMgr == nullptr) {
        return;
    }
    SetCurrentArc(kAvatarArc);
    CModel* model = g_pResourceMgr->GetModel(mesh.c_str());
    if (model == nullptr) {
        return; // a missing mesh shows nothing new
    }
    // m_partType was set by the call that filled the list, so the slot fits the mesh of the chosen
    // row.
    m_avatar->SetPart(kPartTypeSlots[m_partType], model, 0);
    model->Release();
}

void CStateAvatarView::OnGenderEvent(uintptr_t, uintptr_t row, uintptr_t) {
    OnGenderSelect(static_cast<int>(row));
}

void CStateAvatarView::OnPartTypeEvent(uintptr_t, uintptr_t row, uintptr_t) {
    OnPartTypeSelect(static_cast<int>(row));
}

void CStateAvatarView::OnPartModelEvent(uintptr_t, uintptr_t) {
    if (m_partModels) {
        // Takes the row from the list's own selection and ignores the event's values.
        OnPartModelSelect(m_partModels->GetSelectedItem());
    }
}

void CStateAvatarView::MainStep() {
    if (m_camera) {
        m_camera->Update();
    }
    if (g_pInputMgr && g_pInputMgr->IsKeyPressed(kKeyEscape)) {
        m_escaped = true;
        SetPhase(STATE_LEAVING);
    }
}

void CStateAvatarView::Leave() {
    if (m_left) {
        return; // the manager runs Leave again when the next state starts
    }
    m_left = true;
    if (g_pStateMgr && m_escaped) {
        // Leads back to the debug menu, and only after Esc; leaving for another reason requests no
        // state.
        g_pStateMgr->ChangeState(19);
    }
    DeleteAvatar();
    delete m_camera;
    m_camera = nullptr;
}
