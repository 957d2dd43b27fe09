// The tutorial selection dialog: four lessons, each with a dressed preview dancer that
// dances while the pointer is over it; lessons up to the progress are open (passed ones
// marked, later ones covered). Choosing one shows the key-layout panel once the pointer
// has left the preview; "next" binds the default keys and closes with result 0, which
// makes the selection state start the tutorial. Quit, Close and Esc close with 4.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CMotion;
class CPlayerInfo;

namespace Ctl2D {
class CCtlAvtShow;
}

class CTeachingDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "TeachingDlg\\TeachingDlg.xml";
    static constexpr int kLessons = 4;
    static constexpr int kStart = 0;
    static constexpr int kCancelled = 4;
    // DirectInput codes: A, S, W, D, then Left, Down, Up, Right.
    static constexpr uint8_t kDefaultKeys[8] = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};

    struct LessonDancer {
        bool male;
        int32_t items[6]; // equipment slots 0-5
        const char* motion; // in Datas\Motion.bin
        float x, y, z, scale;
    };
    static const LessonDancer kDancers[kLessons];
    // The lesson's dancer as a player record (skin 0, body size 2, slots 6-10 empty).
    static void FillDancer(int lesson, CPlayerInfo& record);

    CTeachingDlg() { m_fade = true; }
    ~CTeachingDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override { OnQuit(0, 0, 0); }

    void OnQuit(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnLessonClick(uintptr_t code, uintptr_t control, uintptr_t param);
    // event 0: the pointer enters lesson's hover area, 1: it leaves.
    void OnPreviewHover(int lesson, int event);
    void OnPrevClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnNextClick(uintptr_t code, uintptr_t control, uintptr_t param);

    // 0 start the chosen lesson, 4 cancelled; read once the dialog has closed.
    int GetResult() const { return m_result; }
    bool IsDancing(int lesson) const { return lesson >= 0 && lesson < kLessons && m_dancing[lesson]; }

protected:
    void Initialize() override;
    void Update() override;

private:
    uint8_t Progress() const;
    void EnableOpenButtons();
    void StopPreview(int lesson);

    Ctl2D::CCtlBase* m_modeSelect = nullptr;
    Ctl2D::CCtlBase* m_keySelect = nullptr;
    Ctl2D::CCtlAvtShow* m_previews[kLessons] = {};
    Ctl2D::CCtlBase* m_hovers[kLessons] = {};
    Ctl2D::CCtlBase* m_buttons[kLessons] = {};
    CMotion* m_motions[kLessons] = {};
    bool m_dancing[kLessons] = {};
    bool m_lessonChosen = false;
    int m_result = kCancelled;
};
