// The couple photo's frame: a decorative window of three laid over the screen, chosen by
// the frame index. Esc does not close it; its owner deletes it, which closes its screen.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CPhotoFrameDlg : public CDialogBase {
public:
    // index 0-2; any other index (a replay file carries it) shows no frame window.
    explicit CPhotoFrameDlg(int32_t index) : m_index(index) {}
    ~CPhotoFrameDlg() override;
    void OnEscape() override {}
    int32_t GetIndex() const { return m_index; }
    // The frame window shown (0-2), -1 for none.
    int32_t ShownWindow() const { return m_shown; }

protected:
    void Initialize() override;

private:
    int32_t m_index = 0;
    int32_t m_shown = -1;
};
