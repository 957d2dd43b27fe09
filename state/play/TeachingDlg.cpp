/*
 * Runs the lesson selection from opening the layout to the result it closes with. Initialize looks
 * up the controls, opens lessons according to Progress and dresses the previews; control pointers
 * may stay null, so they are tested before use. Update polls the mouse and turns changes of the
 * hover state into OnPreviewHover calls. A click only stores the lesson in g_pClientConfig and
 * raises m_lessonChosen; a later Update swaps the mode panel for the key panel. From there
 * OnPrevClick goes back, while OnNextClick and OnQuit set m_result and close.
 */
#include "state/play/TeachingDlg.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "state/ScreenUi.h"
#include "state/play/PlayControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/InputMgrDInput.h"
#include "system/ResourceMgr.h"

// Indexed by lesson, in step with the "Avt%d", "Hover%d" and "Button%d" controls. The four numbers
// after the motion are the preview's x, y and z offset and its scale.
const CTeachingDlg::LessonDancer CTeachingDlg::kDancers[kLessons] = {
    {true, {900001, 1434, 1133, 1311, 900005, 1438}, "mdance9001.mot", -4, 4, 0, 2.6f},
    {false, {900007, 1178, 1285, 1292, 828, 358}, "wdance9003.mot", -12, 4, 0, 2.6f},
    {true, {900001, 1125, 1242, 1258, 900005, 1437}, "mdance9000.mot", 0, 4, 0, 2.6f},
    {false, {900007, 1408, 1277, 1278, 949, 1411}, "wdance9002.mot", -25, -3, 0, 2.3f},
};

// An index outside 0 to 3 falls back to lesson 0's dancer. Only sex, skin tone, body size and the
// equipment slots are written; the rest of the record stays as the caller left it.
void CTeachingDlg::FillDancer(int lesson, CPlayerInfo& record) {
    const LessonDancer& d = kDancers[lesson < 0 || lesson >= kLessons ? 0 : lesson];
    record.sex = d.male ? 1 : 0;
    record.skinTone = 0;
    record.bodySize = 2;
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        record.equippedItems[slot] = slot < 6 ? d.items[slot] : kEmptyItem;
    }
}

CTeachingDlg::~CTeachingDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// Without a client config this reads 0, which leaves only the first lesson open.
uint8_t CTeachingDlg::Progress() const {
    return g_pClientConfig ? g_pClientConfig->tutorialProgress : 0;
}

// The archive chosen by SetCurrentArc stays in force for the loads that follow, so the order here
// matters: UI for the layout, Avatar for the models, Motion for the dances.
void CTeachingDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    m_modeSelect = g_pZorUIMgr->FindControl("WinModeSelect");
    m_keySelect = g_pZorUIMgr->FindControl("WinKeySelect");
    if (m_keySelect) {
        m_keySelect->SetVisible(false);
    }
    // With progress 2, lessons 0 and 1 show their pass mark, lesson 2 is open with neither mark
    // nor cover, and lesson 3 is covered with its button disabled.
    const uint8_t progress = Progress();
    char name[16];
    for (int i = 0; i < kLessons; ++i) {
        m_previews[i] =
            screenui::Controls<driven::kLessons>::Find<Ctl2D::CCtlAvtShow>({"Avt%d", i});
        std::snprintf(name, sizeof name, "pass%d", i);
        if (Ctl2D::CCtlBase* pass = g_pZorUIMgr->FindControl(name)) {
            pass->SetVisible(i < progress);
        }
        std::snprintf(name, sizeof name, "black%d", i);
        if (Ctl2D::CCtlBase* cover = g_pZorUIMgr->FindControl(name)) {
            cover->SetVisible(progress < i);
        }
        std::snprintf(name, sizeof name, "Hover%d", i);
        m_hovers[i] = g_pZorUIMgr->FindControl(name);
        std::snprintf(name, sizeof name, "Button%d", i);
        m_buttons[i] = g_pZorUIMgr->FindControl(name);
        if (m_buttons[i]) {
            m_buttons[i]->List(2).Append(MakeMemberDelegate(this, &CTeachingDlg::OnLessonClick));
            m_buttons[i]->SetEnabled(i <= progress);
        }
        if (m_previews[i]) {
            m_previews[i]->SetState(1);
            m_previews[i]->SetOffset(kDancers[i].x, kDancers[i].y, kDancers[i].z);
            m_previews[i]->m_freeScale = kDancers[i].scale;
        }
    }
    for (const char* quit : {"Quit", "Close"}) {
        if (Ctl2D::CCtlBase* button = g_pZorUIMgr->FindControl(quit)) {
            button->List(2).Append(MakeMemberDelegate(this, &CTeachingDlg::OnQuit));
        }
    }
    if (Ctl2D::CCtlBase* prev = g_pZorUIMgr->FindControl("prev")) {
        prev->List(2).Append(MakeMemberDelegate(this, &CTeachingDlg::OnPrevClick));
    }
    if (Ctl2D::CCtlBase* next = g_pZorUIMgr->FindControl("next")) {
        next->List(2).Append(MakeMemberDelegate(this, &CTeachingDlg::OnNextClick));
    }
    if (g_pResourceMgr == nullptr) {
        return; // no 3-D resources (a bare interface): the lessons work without previews
    }
    // All models are created in one loop and all motions in the next, so each archive is selected
    // just once.
    SetCurrentArc("Datas\\Avatar.bin");
    for (int i = 0; i < kLessons; ++i) {
        if (m_previews[i]) {
            CPlayerInfo record;
            FillDancer(i, record);
            m_previews[i]->SetModel(CAvatar::CreateFromPlayer(&record), kDancers[i].male);
        }
    }
    SetCurrentArc("Datas\\Motion.bin");
    for (int i = 0; i < kLessons; ++i) {
        m_motions[i] = g_pResourceMgr->GetMotion(kDancers[i].motion);
        // Needs both the model and the motion of this lesson, so it comes after the two loads.
        StopPreview(i);
    }
    // Back to the archive selected on entry, so that later interface loads don't look in the
    // motion archive.
    SetCurrentArc("Datas\\UI.bin");
}

// Starts the motion without looping and stops it at once. The index isn't checked here; callers
// pass 0 to 3. A lesson lacking its preview, model or motion is left alone.
void CTeachingDlg::StopPreview(int lesson) {
    CAvatar* model = m_previews[lesson] ? m_previews[lesson]->GetMainModel() : nullptr;
    if (model && m_motions[lesson]) {
        model->PlayMotion(m_motions[lesson], 1, false, 0.0f, 0.0f);
        model->StopMotion();
    }
}

void CTeachingDlg::ShowExtraControls() {
    for (Ctl2D::CCtlAvtShow* preview : m_previews) {
        if (preview) {
            preview->SetVisible(true);
        }
    }
}

void CTeachingDlg::HideExtraControls() {
    for (Ctl2D::CCtlAvtShow* preview : m_previews) {
        if (preview) {
            preview->SetVisible(false);
        }
    }
}

// Lessons beyond the progress return before m_dancing changes, so they never count as dancing.
void CTeachingDlg::OnPreviewHover(int lesson, int event) {
    if (lesson < 0 || lesson >= kLessons || lesson > Progress()) {
        return;
    }
    // Recorded before the model is checked: Update compares the pointer with this flag and holds
    // back the key panel on it, which has to work without previews too.
    m_dancing[lesson] = event == 0;
    CAvatar* model = m_previews[lesson] ? m_previews[lesson]->GetMainModel() : nullptr;
    if (model == nullptr || m_motions[lesson] == nullptr) {
        return;
    }
    if (event == 0) {
        model->PlayMotion(m_motions[lesson], 1, true, 0.0f, 0.0f); // looping
    } else {
        StopPreview(lesson);
    }
}

// Finds the lesson by comparing the sender's address with the buttons. If none matches, chosen
// stays at kLessons, a value Update tests for before using it as an index.
void CTeachingDlg::OnLessonClick(uintptr_t, uintptr_t control, uintptr_t) {
    uint8_t chosen = kLessons;
    for (int i = 0; i < kLessons; ++i) {
        // The sender is compared as an IControl address; the cast matters because a base class
        // pointer can differ from the pointer to the whole object.
        if (m_buttons[i] &&
            control == reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(m_buttons[i]))) {
            chosen = static_cast<uint8_t>(i);
        }
    }
    if (g_pClientConfig) {
        g_pClientConfig->tutorialLesson = chosen;
    }
    m_lessonChosen = true;
    // Locks the choice until Update has switched panels, so a second click can't replace the
    // stored lesson meanwhile.
    for (Ctl2D::CCtlBase* button : m_buttons) {
        if (button) {
            button->SetEnabled(false);
        }
    }
}

// Applies the same rule as Initialize: progress 1 enables buttons 0 and 1.
void CTeachingDlg::EnableOpenButtons() {
    const uint8_t progress = Progress();
    for (int i = 0; i < kLessons; ++i) {
        if (m_buttons[i]) {
            m_buttons[i]->SetEnabled(i <= progress);
        }
    }
}

void CTeachingDlg::Update() {
    // The pointer's way in and out of the hover areas.
    if (g_pInputMgr && m_opened) {
        int32_t x = 0, y = 0;
        g_pInputMgr->GetMousePos(x, y);
        for (int i = 0; i < kLessons; ++i) {
            const bool inside = m_hovers[i] && m_hovers[i]->HitTest(static_cast<float>(x),
                                                                     static_cast<float>(y));
            // Only a change is reported, so the motion isn't restarted while the pointer rests on
            // an open lesson.
            if (inside != m_dancing[i]) {
                OnPreviewHover(i, inside ? 0 : 1);
            }
        }
    }
    const uint8_t lesson = g_pClientConfig ? g_pClientConfig->tutorialLesson : 0;
    // Waits while the pointer is still over the chosen preview. The hover flags were refreshed
    // just above, so the panel can switch in the same call that sees the pointer leave. The range
    // test keeps kLessons from indexing m_dancing.
    if (!m_lessonChosen || (lesson < kLessons && m_dancing[lesson])) {
        return;
    }
    if (m_modeSelect) {
        m_modeSelect->SetVisible(false);
    }
    if (m_keySelect) {
        m_keySelect->SetVisible(true);
    }
    if (lesson < kLessons) {
        StopPreview(lesson);
    }
    // Clearing the flag makes the switch happen once per click; the buttons are enabled again for
    // a return through OnPrevClick.
    m_lessonChosen = false;
    EnableOpenButtons();
}

// The stored lesson is kept; the next lesson click overwrites it.
void CTeachingDlg::OnPrevClick(uintptr_t, uintptr_t, uintptr_t) {
    if (m_modeSelect) {
        m_modeSelect->SetVisible(true);
    }
    if (m_keySelect) {
        m_keySelect->SetVisible(false);
    }
}

void CTeachingDlg::OnNextClick(uintptr_t, uintptr_t, uintptr_t) {
    // Set before Close so that the result is already right when the dialog counts as closed.
    m_result = kStart;
    Close();
    if (g_pClientConfig) {
        g_pClientConfig->ApplyKeyBindings(kDefaultKeys);
    }
}

// Shared by the "Quit" and "Close" buttons and by OnEscape.
void CTeachingDlg::OnQuit(uintptr_t, uintptr_t, uintptr_t) {
    m_result = kCancelled;
    Close();
}
