// The debug menu (state 19): five entries chosen with the arrow keys and Enter, leading to
// the login, the avatar viewer, the chart tester or the effect viewer. "scene" has no
// target, so choosing it keeps the menu open.
#pragma once

#include <cstdint>

#include "state/StateBase.h"

namespace Ctl2D {
class CCtlBase;
}

class CStateDebugMenu : public IState {
public:
    static constexpr int kEntryCount = 5;
    static constexpr const char* kLayout = "Datas\\UI\\dbgmenu.xml";
    // DirectInput codes.
    static constexpr uint32_t kKeyUp = 0xC8;
    static constexpr uint32_t kKeyDown = 0xD0;
    static constexpr uint32_t kKeyEnter = 0x1C;

    // The entries' control names, in order; also what each one requests (0: nothing).
    static const char* const kEntryNames[kEntryCount];
    static const uint32_t kEntryTargets[kEntryCount];

    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void Render() override {}

    int GetEntry() const { return m_entry; }

private:
    void PlaceArrow();

    Ctl2D::CCtlBase* m_arrow = nullptr;
    Ctl2D::CCtlBase* m_entries[kEntryCount] = {};
    int m_entry = 0;
    bool m_chosen = false;    // Enter on an entry with a target; only then does Leave ask
    bool m_requested = false; // the manager runs Leave again when the next state starts
};
