// What a pet brought back from exploring: up to five items, one after another with their
// picture and name; next steps, ok (on the last) and Esc close.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

// What a pet met on its outing (0-7), as the box tells it after the work answer.
const char* PetOutingStory(int32_t story);

class CRiskResultDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\RiskResultDlg.xml";

    // count: the items kept (1-5); items: 0 for a free place.
    CRiskResultDlg(int32_t count, const uint32_t (&items)[5]);
    ~CRiskResultDlg() override;

    void OnEscape() override { Close(); }
    void OnNext(uintptr_t, uintptr_t, uintptr_t);
    void OnOk(uintptr_t, uintptr_t, uintptr_t) { Close(); }

    int32_t count = 0;
    uint32_t items[5] = {};
    int32_t nextIndex = 0;

protected:
    void Initialize() override;

private:
    void ShowItem(int32_t index);
};
