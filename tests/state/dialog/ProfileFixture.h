// The lobby dialogs' tests: the square's world (sample layouts on the recording device,
// fake clocks and network, the models; the local player "Mira", married to "Kai") with a
// dialog shown frame by frame as its owner would, and the profile replies built as the
// server sends them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlProgressBar.h"
#include "2DControl/DialogBase.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/CommunityFixture.h"

namespace dlgtest {

class ProfileWorld : public commtest::CommunityWorld {
protected:
    // Shows the dialog for one frame of ms (its first frame builds it).
    void Frame(CDialogBase& dlg, uint32_t ms = 16) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
        dlg.Show();
        ui->Update();
    }
    // The first frames, until the opening effects have ended.
    void Open(CDialogBase& dlg) {
        Frame(dlg);
        for (int i = 0; i < 12; ++i) {
            Frame(dlg, 50);
        }
    }
    // A user the user manager knows, with its friend and black-list flags.
    void Know(const char* name, bool isFriend, bool black = false) {
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", name);
        rec.isFriend = isFriend ? 1 : 0;
        rec.isBlacklisted = black ? 1 : 0;
        users->AddUser(&rec, false, true);
    }
    // The names of the 2037 requests sent so far.
    std::vector<std::string> Asked() const {
        std::vector<std::string> names;
        for (const CMsg& m : net->sent) {
            if (m.GetID() == 2037) {
                CMsg copy = m;
                copy.Clear();
                std::string name;
                copy >> name;
                names.push_back(name);
            }
        }
        return names;
    }
    int32_t Bar(const char* name) const {
        auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl(name));
        return bar != nullptr ? bar->m_pos : -1;
    }
    // The control's own flag, whatever its parents (the page tabs hide whole pages).
    bool Visible(const std::string& name) const {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsVisible();
    }
    // Frames until the closing effects have ended.
    bool ClosesWithin(CDialogBase& dlg, int frames = 20) {
        for (int i = 0; i < frames && !dlg.IsClosed(); ++i) {
            Frame(dlg, 50);
        }
        return dlg.IsClosed();
    }
    int CountShown(const char* format, int first, int last) const {
        int n = 0;
        for (int i = first; i <= last; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, format, i);
            n += Visible(name) ? 1 : 0;
        }
        return n;
    }
};

} // namespace dlgtest
