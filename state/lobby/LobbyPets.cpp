/*
 * Keeps the shown pet's data and its lobby panel up to date from server messages and per-frame
 * steps. The message handlers read a whole message before they change anything, then write to the
 * pet entry of the local player or to the stored exploration result. StepPoll asks for fresh pet
 * data at intervals, and StepMood plays a timed cycle of balloons and expressions from the
 * fullness and mood in that entry. Bind must run before StepMood, because it starts the cycle's
 * clock and loads the expression frames.
 */
#include "state/lobby/LobbyPets.h"

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/MsgReader.h"
#include "data/PetExprPictures.h"
#include "data/PetStatus.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyReader.h"
#include "state/lobby/LobbyUserRows.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* kPetsWho = "CStateLobby::OnPetAck";
// The order is hungry, full, unhappy, happy. StepMood picks frames by these indices.
constexpr const driven::Picture* kExpressions[4] = {&driven::kPetHungry, &driven::kPetFull,
                                                    &driven::kPetUnhappy, &driven::kPetHappy};

Ctl2D::CCtlBase* PetControl(const char* name) {
    return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void PetShow(const char* name, bool on) {
    if (Ctl2D::CCtlBase* c = PetControl(name)) {
        c->SetVisible(on);
    }
}

// Fullness 1 to 40 is hungry and above 90 is full. Zero and 41 to 90 are neither, so the pet stays
// silent about food.
bool Hungry(const CPetEntry& p) {
    return p.fullness > 0 && p.fullness <= 40;
}
bool Full(const CPetEntry& p) {
    return p.fullness > 90;
}
// Mood 0 to 29 is unhappy and above 70 is happy; negative values and 30 to 70 give no talk.
bool Unhappy(const CPetEntry& p) {
    return p.mood >= 0 && p.mood < 30;
}
bool Happy(const CPetEntry& p) {
    return p.mood > 70;
}

} // namespace

// The upper bounds are inclusive: 100 points give 1090900, 101 and 200 give 1090901, 201 gives
// 1090902.
uint32_t ExplorationRewardItem(int32_t points) {
    return points <= 100 ? 1090900u : points <= 200 ? 1090901u : 1090902u;
}

// Null without a user manager, a local player or a shown pet; callers have to check.
CPetEntry* CLobbyPets::ShownPet() {
    CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    return me ? me->shownPet : nullptr;
}

void CLobbyPets::Bind() {
    m_cycleStart = plat::timeGetTime();
    if (!m_panel) {
        return;
    }
    m_bubble = LobbyPanelsUi::Find<Ctl2D::CCtlStatic>("Bubble");
    m_text = LobbyPanelsUi::Find<Ctl2D::CCtlLabel>("labeltext");
    m_expression = LobbyPanelsUi::Find<Ctl2D::CCtlStatic>("expre");
    for (int i = 0; i < 4; ++i) {
        // Cleared first, so a picture that can't be fetched leaves no frames from an earlier Bind.
        m_frames[i].clear();
        if (g_pUIPicMgr) {
            g_pUIPicMgr->GetPicture(kExpressions[i]->name, &m_frames[i]);
        }
    }
}

// Result 0 is followed by a kind: kind 0 carries a story event, kind 1 an item count, the ids and
// the points. Fields are gathered in locals and stored once the message proves complete. Returns
// true when there is a result to show in the dialog.
bool CLobbyPets::OnPetRisk(CMsg& msg) {
    CLobbyReader r(msg, kPetsWho);
    const int32_t result = r.Get<int32_t>();
    int32_t kind = -1;
    int32_t event = -1;
    int32_t count = 0;
    int32_t points = 0;
    uint32_t items[LobbyExploration::kItems] = {};
    if (result == 0) {
        kind = r.Get<int32_t>();
        if (kind == 0) {
            event = r.Get<int32_t>();
        } else if (kind == 1) {
            count = r.Get<int32_t>();
            // The count comes from the message, so it is checked against the body at 4 bytes per
            // id before the loop trusts it.
            if (count < 0 || !r.Base().Count(static_cast<uint32_t>(count), 4)) {
                r.Base().Fail("item count beyond the body");
            }
            // Every id is read; five are kept.
            for (int32_t i = 0; i < count && r.Base().Ok(); ++i) {
                // Ids past the fifth are read as well, because the points follow them and would
                // otherwise be read from the wrong place.
                const uint32_t id = r.Get<uint32_t>();
                if (i < LobbyExploration::kItems) {
                    items[i] = id;
                }
            }
            if (count > LobbyExploration::kItems) {
                r.Skipped("item ids beyond five");
            }
            points = r.Get<int32_t>();
        }
    }
    if (!r.Finish()) {
        return false; // a broken message keeps the last result
    }
    // Count -1 marks that there is no result; it stays so for a failed outing or a story.
    m_exploration.count = -1;
    for (uint32_t& item : m_exploration.items) {
        item = 0;
    }
    m_exploration.points = 0;
    bool show = false;
    if (result == 0 && kind == 0) {
        // An event outside 0 to 7 has no story and shows nothing.
        if (event >= 0 && event < 8) {
            screenui::Box(1, PetOutingStory(event));
        }
    } else if (result == 0 && kind == 1) {
        const int32_t kept = count < LobbyExploration::kItems ? count : LobbyExploration::kItems;
        m_exploration.count = kept;
        m_exploration.points = points;
        for (int i = 0; i < LobbyExploration::kItems; ++i) {
            m_exploration.items[i] = items[i];
        }
        if (count == 0 && points == 0) {
            screenui::BoxGbk(1, plat::Gbk("很遗憾,您的宠物一无所获,下次努力吧!  "));
        } else if (count > 0 || points > 0) {
            // With two items and 150 points, the third slot becomes 1090901 and the count 3. With
            // five items no slot is free, so the reward item is left out while the points remain
            // stored.
            if (points > 0) {
                // The reward goes only into a free slot.
                for (uint32_t& item : m_exploration.items) {
                    if (item == 0) {
                        item = ExplorationRewardItem(points);
                        ++m_exploration.count;
                        break;
                    }
                }
            }
            show = true;
        }
    }
    // Sent after each well-formed answer, whatever its result.
    SendLobbyRequest(2000);
    return show;
}

bool CLobbyPets::OnPetItems(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> items;
    if (!ReadBagItems(r, items)) {
        return r.Drop(kPetsWho);
    }
    // Replaced only after the whole list was read, so a broken message leaves the former items.
    m_items = std::move(items);
    CPetEntry* pet = ShownPet();
    if (pet) {
        // petExtra holds the bag slots and petItems receives the ids found there. Emptying them
        // first removes items that are no longer in the list.
        for (int slot = 0; slot < 3; ++slot) {
            pet->petItems[slot] = kEmptyItem;
        }
        for (const BagItemRecord& item : m_items) {
            for (int slot = 0; slot < 3; ++slot) {
                // The cast puts both sides in the same unsigned range; a stored -1 compares as
                // 65535.
                if (item.bagSlot == static_cast<uint16_t>(pet->petExtra[slot])) {
                    pet->petItems[slot] = static_cast<int32_t>(item.itemId);
                }
            }
        }
    }
    if (m_panel) {
        ShowPanel(pet);
    }
    return true;
}

void CLobbyPets::ShowPanel(CPetEntry* pet) {
    PetShow("Pet", pet == nullptr);
    PetShow("PetBG", pet != nullptr);
    if (Ctl2D::CCtlBase* bg = PetControl("PetBG")) {
        bg->SetEnabled(pet == nullptr);
    }
    PetShow("PetShow", pet != nullptr);
    PetShow("PetAvatarShow", pet != nullptr);
    if (pet) {
        if (auto* preview = LobbyPanelsUi::Find<Ctl2D::CCtlAvtShow>("PetAvatarShow")) {
            // The pet model needs PetAvatar.bin as the current archive; UI.bin is set again once
            // the preview is filled.
            SetCurrentArc("Datas\\PetAvatar.bin");
            preview->SetState(5);
            preview->SetModelKeepPet(CAvatar::CreatePet(pet, 0));
            preview->SetPendingObject(0, pet->petValue, true, false);
            SetCurrentArc("Datas\\UI.bin");
        }
    }
    // Hidden until StepMood has an expression to show.
    PetShow("expre", false);
}

bool CLobbyPets::OnPetStatus(CMsg& msg) {
    PetStatus status;
    if (!ReadPetStatus(msg, status, kPetsWho)) {
        return false;
    }
    // A valid status without a shown pet is dropped quietly and still returns true.
    if (CPetEntry* pet = ShownPet()) {
        ApplyPetStatus(status, *pet);
    }
    return true;
}

void CLobbyPets::StepPoll() {
    const uint32_t now = plat::timeGetTime();
    // The signed difference keeps a report time slightly ahead of the clock from being due: 990 -
    // 1000 is -10, not a huge unsigned number. The time lives in the user manager, so the interval
    // outlasts this object.
    if (!g_pUserMgr || !ShownPet() ||
        static_cast<int32_t>(now - g_pUserMgr->lastPetReport) <= static_cast<int32_t>(kPollMs)) {
        return;
    }
    SendLobbyRequest(11018);
    g_pUserMgr->lastPetReport = now;
}

void CLobbyPets::SetBalloon(const char* text) {
    if (m_text) {
        m_text->SetText(text);
    }
}

// Fullness talks from 29.5 s and mood from 59.5 s into the cycle. Steps with an m_once flag run at
// the first frame past their time; after a long stall several run in one call, in order.
void CLobbyPets::StepMood() {
    if (!m_panel) {
        return;
    }
    const uint32_t now = plat::timeGetTime();
    const uint32_t t = now - m_cycleStart;
    const CPetEntry* pet = ShownPet();
    // Returns whether the step was still due and uses it up. It is evaluated before the pet's
    // condition, so a pet that turns hungry after its moment waits for the next cycle.
    auto once = [this](int i) {
        const bool due = m_once[i];
        m_once[i] = false;
        return due;
    };
    auto speak = [this]() {
        if (m_bubble) {
            m_bubble->SetVisible(true);
            if (Ctl2D::CEftAnimation* a = m_bubble->GetBackground()) {
                a->Restart();
            }
        }
    };
    auto express = [this](int which) {
        if (m_expression) {
            m_expression->SetAniFrames(m_frames[which]);
            m_expression->SetVisible(true);
        }
    };
    const bool satietyTalks = pet && (Hungry(*pet) || Full(*pet));
    const bool moodTalks = pet && (Unhappy(*pet) || Happy(*pet));
    if (t > 29500 && m_once[0] && once(0) && satietyTalks) {
        speak();
    }
    if (t > 30000 && m_once[1] && once(1) && satietyTalks) {
        // satietyTalks guarantees hungry or full, so not hungry means full here.
        express(Hungry(*pet) ? 0 : 1);
    }
    if (t > 35000 && m_once[2] && once(2)) {
        PetShow("expre", false);
        if (satietyTalks) {
            SetBalloon(plat::Gbk(Hungry(*pet) ? "主人，我好饿啊!\n去商城给我买点吃的好吗~ "
                                              : "吃的好撑，好满足啊！\n主人你真好~"));
        }
    }
    // A window rather than a single step: it repeats each frame and keeps the balloon closed until
    // the mood part begins.
    if (t > 38000 && t < 59000) {
        SetBalloon("");
        if (m_bubble) {
            m_bubble->SetVisible(false);
        }
    }
    if (t > 59500 && m_once[3] && once(3) && moodTalks) {
        speak();
    }
    if (t > 60000 && m_once[4] && once(4) && moodTalks) {
        express(Unhappy(*pet) ? 2 : 3);
        SetBalloon("");
    }
    if (t > 65000 && m_once[5] && once(5)) {
        PetShow("expre", false);
        if (moodTalks) {
            SetBalloon(plat::Gbk(Unhappy(*pet) ? "不开心！\n我要跳宠舞模式啦~ "
                                               : "心情真好，\n亲爱的主人，么么~"));
        }
    }
    // Rearms all steps and counts from now, so a late frame does not shorten the next cycle.
    if (t > kCycleMs) {
        if (m_bubble) {
            m_bubble->SetVisible(false);
        }
        for (bool& flag : m_once) {
            flag = true;
        }
        SetBalloon("");
        m_cycleStart = now;
    }
}
