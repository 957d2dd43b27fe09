/*
 * Ties numbered check boxes to pages so that choosing one shows its page and hides the others. The
 * first OnFrame runs Initialize, which looks the controls up by name and subscribes to the check
 * boxes. Clicks and SelectTab both end in OnTabNotify, which settles the checks first and then
 * derives page visibility from them. SelectTab therefore returns false until Initialize has run.
 */
#include "2DControl/CtlTab.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlButton.h"
#include "ZorUIMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr const char* kTabSource = ".\\2DControl\\CtlTable";

CCtlBase* Find(const std::string& name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void ShowPage(CCtlBase* page, bool on) {
    page->SetVisible(on);
    page->SetEnabled(on);
}

} // namespace

bool CCtlTab::Create(const RECT* rect, CCtlBase* parent) {
    return CCtlStatic::Create(nullptr, rect, parent, -1);
}

void CCtlTab::Initialize() {
    const std::string& n = GetName();
    for (int32_t i = 0; i < kMaxTabs; ++i) {
        m_tabs[i] = dynamic_cast<CCtl3StateButton*>(Find(n + "Check" + std::to_string(i)));
        if (m_tabs[i] == nullptr) {
            continue;
        }
        m_tabs[i]->List(2).Append(MakeMemberDelegate(this, &CCtlTab::OnTabNotify));
        // The highest number found plus one, not a count: boxes 0, 1 and 3 give 4, and entry 2
        // stays null.
        m_tabCount = i + 1;
        const std::string window = n + "Window" + std::to_string(i);
        m_pages[i] = Find(window);
        // A tab without its window is an error, and RaiseError must not return here, since
        // ShowPage uses the pointer next.
        if (m_pages[i] == nullptr) {
            RaiseError(kTabSource, 0, "Ctl2D::CCtlTab::Initialize", "Can't find control: Name=%s",
                       window.c_str());
        }
        ShowPage(m_pages[i], false);
        if (i == 0) {
            m_tabs[0]->SetChecked(true);
            ShowPage(m_pages[0], true);
        }
    }
}

bool CCtlTab::SelectTab(int32_t index) {
    // A gap in the numbering has no check box: not selectable.
    if (index < 0 || index >= m_tabCount || m_tabs[index] == nullptr) {
        return false;
    }
    OnTabNotify(1, reinterpret_cast<uintptr_t>(static_cast<IControl*>(m_tabs[index])), 0);
    return true;
}

int32_t CCtlTab::GetCheckedTab() const {
    for (int32_t i = 0; i < kMaxTabs; ++i) {
        if (m_tabs[i] != nullptr && m_tabs[i]->IsChecked()) {
            return i;
        }
    }
    return kMaxTabs;
}

void CCtlTab::HideAllPages() {
    for (CCtlBase* page : m_pages) {
        if (page != nullptr) {
            ShowPage(page, false);
        }
    }
}

void CCtlTab::ClearTabs() {
    for (CCtl3StateButton* tab : m_tabs) {
        if (tab != nullptr) {
            tab->SetChecked(false);
        }
    }
}

// Code 1 makes the sender the only checked tab; any other code leaves the checks and just brings
// the pages in line with them. Senders are compared as IControl addresses, so SelectTab has to
// make the same cast.
void CCtlTab::OnTabNotify(uintptr_t code, uintptr_t sender, uintptr_t) {
    if (code == 1) {
        ClearTabs();
        for (CCtl3StateButton* tab : m_tabs) {
            if (tab != nullptr && reinterpret_cast<uintptr_t>(static_cast<IControl*>(tab)) == sender) {
                tab->SetChecked(true);
            }
        }
    }
    for (int32_t i = 0; i < kMaxTabs; ++i) {
        if (m_tabs[i] != nullptr && m_pages[i] != nullptr) {
            ShowPage(m_pages[i], m_tabs[i]->IsChecked());
        }
    }
}

bool CCtlTab::OnInput(const InputEvent& record) {
    const bool hit =
        HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16));
    OnHover(record, hit);
    if (hit) {
        TestCapture();
    }
    return false;
}

void CCtlTab::OnFrame() {
    if (!m_initialized) {
        // Set before the call, so an error leaving Initialize does not make the next frame bind
        // everything again.
        m_initialized = true;
        Initialize();
    }
    UpdateTip();
}

} // namespace Ctl2D
