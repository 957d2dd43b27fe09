/*
 * Moves an arrow over a fixed list of entries and turns Enter into a state change. MainStep
 * changes m_entry and starts leaving; Leave then requests the target of that entry. The names and
 * the targets are parallel tables, both indexed by m_entry.
 */
#include "state/lobby/StateDebugMenu.h"

#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"
#include "system/File.h"
#include "system/InputMgrDInput.h"
#include "system/StateMgr.h"
#include "system/WindowWnd.h"

const char* const CStateDebugMenu::kEntryNames[kEntryCount] = {"game", "avatar", "scene",
                                                               "sound", "effect"};
const uint32_t CStateDebugMenu::kEntryTargets[kEntryCount] = {1, 20, 0, 21, 22};

namespace {

bool MenuKeyPressed(uint32_t code) {
    return g_pInputMgr != nullptr && g_pInputMgr->IsKeyPressed(code);
}

} // namespace

void CStateDebugMenu::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    m_arrow = g_pZorUIMgr->FindControl("arrow");
    for (int i = 0; i < kEntryCount; ++i) {
        m_entries[i] = g_pZorUIMgr->FindControl(kEntryNames[i]);
    }
    if (auto* ver = screenui::Controls<driven::kDebugMenu>::Find<Ctl2D::CCtlLabel>("ver")) {
        ver->SetText((std::string(CWindowWnd::kProductName) + CWindowWnd::kEditionText).c_str());
    }
    PlaceArrow();
}

void CStateDebugMenu::PlaceArrow() {
    // With the arrow or this entry missing from the layout, the arrow stays where it was, though
    // m_entry has still moved.
    Ctl2D::CCtlBase* entry = m_entries[m_entry];
    if (m_arrow == nullptr || entry == nullptr) {
        return;
    }
    // Just below the entry, at its left edge.
    m_arrow->m_x = entry->m_x;
    m_arrow->m_y = entry->m_y + static_cast<float>(entry->Height());
}

void CStateDebugMenu::MainStep() {
    int entry = m_entry;
    if (MenuKeyPressed(kKeyUp)) {
        --entry;
    }
    if (MenuKeyPressed(kKeyDown)) {
        ++entry;
    }
    // Stops at both ends instead of wrapping: Down on entry 4 gives 5, which becomes 4 again.
    entry = entry < 0 ? 0 : entry >= kEntryCount ? kEntryCount - 1 : entry;
    if (entry != m_entry) {
        m_entry = entry;
        PlaceArrow();
    }
    if (MenuKeyPressed(kKeyEnter) && kEntryTargets[m_entry] != 0) {
        m_chosen = true;
        SetPhase(STATE_LEAVING);
    }
}

void CStateDebugMenu::Leave() {
    // Without m_requested, the second run of Leave would ask for the target again.
    if (!m_chosen || m_requested) {
        return;
    }
    m_requested = true;
    if (g_pStateMgr) {
        g_pStateMgr->ChangeState(kEntryTargets[m_entry]);
    }
}
