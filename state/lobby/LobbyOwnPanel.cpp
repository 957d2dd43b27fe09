/*
 * Fills the own-player panel from the local player's record and turns the bag slots stored in that
 * record into item ids. Bind looks up the controls once, and the later steps work with those
 * pointers and tolerate missing ones. The record's slot numbers must be in place before OnItemList
 * matches the bag against them. SetOwnRowIcon reads an id which that pass writes, so it belongs
 * after it. ShowAvatar either draws the player alone or asks for the partner's record, with which
 * ShowPair then draws both.
 */
#include "state/lobby/LobbyOwnPanel.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/ItemBag.h"
#include "data/LevelExpTable.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyUserRows.h"
#include "system/File.h"
#include "system/InputMapper.h"

using Ctl2D::CCtlLabel;

namespace {

// These values index m_labels and must keep the order of kOwnLabelNames, since Bind stores the
// control of name i at index i.
enum OwnLabel {
    kName, kLevel, kScore, kM, kG, kP, kY, kRank, kWinRate, kDan, kExpRate, kPerformance,
};
const LobbyPanelsUi::Name<CCtlLabel> kOwnLabelNames[12] = {
    "charname", "charlevel", "charscore",   "charM",       "charG",       "charP",
    "charY",    "charrank",  "charwinrate", "charduanwei", "charexprate", "charperformance"};

constexpr int kTitlePair = 1;
// This pair's item id survives the reset in OnItemList; a bag item in its slot still replaces it.
constexpr int kKeptPair = 14;
// The order in which pairs claim a bag item: the first match wins, so 10 is tried before 7, and 18
// and 19 before 16 and 17.
constexpr int kPairOrder[20] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 16, 17};

// The item worn in a body slot whose stored bag slot is -2, by sex; kEmptyItem leaves the slot
// bare.
struct DefaultWear {
    int slot;
    int32_t male;
    int32_t female;
};
constexpr DefaultWear kDefaultWear[] = {
    {1, 2016, 2013}, {2, 2017, 2014}, {3, 2018, kEmptyItem}, {5, 2019, 2015}};

CPlayerInfo* Own() {
    return g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
}

void SetLabel(CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}

void SetLabelInt(CCtlLabel* label, int32_t v) {
    if (label != nullptr) {
        label->SetLabelNumber(v);
    }
}

} // namespace

// Level L runs from table entry L-1 to entry L. With entries 100 and 300, a score of 150 gives
// (150 - 100) * 100 / 200 = 25.
int32_t ExperiencePercent(int32_t level, int32_t score) {
    if (level < 1) {
        return 0;
    }
    // Entry [level] is read below, so the highest level that may pass is kLevelCount - 1.
    if (level >= kLevelCount) {
        return 100;
    }
    const int64_t start = LevelExpTable[level - 1];
    const int64_t end = LevelExpTable[level];
    const int64_t p = (static_cast<int64_t>(score) - start) * 100 / (end - start);
    // A score outside its level's range would give a negative value or one above 100, hence the
    // clamp.
    return static_cast<int32_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
}

// Draws lower the rate: 3 wins, 1 draw and 4 losses give 3 / 8, or 37.5.
double WinRate(int32_t wins, int32_t draws, int32_t losses) {
    const int64_t sum = int64_t{wins} + draws + losses;
    return sum == 0 ? 0.0 : static_cast<double>(wins) / static_cast<double>(sum) * 100.0;
}

void CLobbyOwnPanel::Bind() {
    if (!g_pZorUIMgr) {
        return;
    }
    for (int i = 0; i < 12; ++i) {
        m_labels[i] = LobbyPanelsUi::Find<CCtlLabel>(kOwnLabelNames[i]);
        SetLabel(m_labels[i], "");
    }
    // The label stays hidden although OnUserInfo still writes its number.
    if (m_labels[kY]) {
        m_labels[kY]->SetVisible(false);
    }
    m_bar = LobbyPanelsUi::Find<Ctl2D::CCtlProgressBar>("exp_progress");
    m_avatar = LobbyPanelsUi::Find<Ctl2D::CCtlAvtShow>("AvatarShow");
    if (Ctl2D::CCtlAvtShow* show = m_avatar) {
        show->SetOffset(0, -10, 0);
        show->m_freeScale = 2.8f;
    }
}

void CLobbyOwnPanel::OnUserInfo() {
    const CPlayerInfo* me = Own();
    if (!me) {
        return;
    }
    if (g_pInputMapper) {
        g_pInputMapper->SetDevicePage(me->isListed == 1 ? 0 : 0x8000);
    }
    char text[64];
    SetLabel(m_labels[kName], me->name);
    std::snprintf(text, sizeof text, "%d", me->level);
    SetLabel(m_labels[kLevel], text);
    std::snprintf(text, sizeof text, "%d", me->experience);
    SetLabel(m_labels[kScore], text);
    SetLabelInt(m_labels[kM], me->mCoins);
    SetLabelInt(m_labels[kG], me->gCoins);
    SetLabelInt(m_labels[kP], me->points);
    SetLabelInt(m_labels[kDan], me->danGrade);
    // Shown capped at 99999; the record keeps the full value.
    SetLabelInt(m_labels[kY], me->yPoints > 99999 ? 99999 : me->yPoints);
    std::snprintf(text, sizeof text, "%.2f%%", WinRate(me->wins, me->draws, me->losses));
    SetLabel(m_labels[kWinRate], text);
    std::snprintf(text, sizeof text, plat::Gbk("%d胜   %d负"), me->wins, me->losses);
    SetLabel(m_labels[kPerformance], text);
    // Position 0 means unranked and shows a text instead of a number.
    if (me->rankPosition == 0) {
        SetLabel(m_labels[kRank], plat::Gbk("排行榜外"));
    } else {
        SetLabelInt(m_labels[kRank], me->rankPosition);
    }
    // The percent text is read back from the bar, so SetPos has to come first. It goes to a label
    // of its own, and the bar's caption is hidden.
    if (m_bar) {
        m_bar->SetPos(ExperiencePercent(me->level, me->experience));
        if (m_bar->m_caption) {
            m_bar->m_caption->SetVisible(false);
        }
        std::string percent;
        m_bar->GetPercentText(percent);
        SetLabel(m_labels[kExpRate], percent.c_str());
    }
    CMsg msg;
    msg.ID(11014);
    screenui::Send(msg, 1);
}

bool CLobbyOwnPanel::OnItemList(bool match) {
    // The match lobby leaves pairs 11 to 13 as they are (their items fall to the body parts).
    auto kept = [match](int pair) { return pair == kKeptPair || (match && pair >= 11 && pair <= 13); };
    CPlayerInfo* me = Own();
    if (!me) {
        return false;
    }
    // The loop below adds to these counters, so without clearing them a second item list would
    // count everything twice.
    ClearOwnItemCounters(*me);
    // Emptied first because the bag pass writes just the ids it finds; an item gone from the bag
    // would otherwise stay worn.
    for (int pair = 0; pair < PlayerValues::kFunctionItems; ++pair) {
        if (!kept(pair)) {
            me->functionItems[pair].itemId = kEmptyItem;
        }
    }
    for (int32_t& item : me->equippedItems) {
        item = kEmptyItem;
    }
    // Sex 1 takes the male item, any other value the female one.
    for (const DefaultWear& d : kDefaultWear) {
        if (me->equippedBagSlots[d.slot] == -2) {
            me->equippedItems[d.slot] = me->sex == 1 ? d.male : d.female;
        }
    }
    int32_t highSlots = 0;
    const std::vector<BagItemRecord> none;
    // Without a bag the pass runs over an empty list, leaving the record reset, and the method
    // still returns true.
    const auto& items = g_pItemBag ? g_pItemBag->Items() : none;
    for (const BagItemRecord& item : items) {
        const int16_t slot = static_cast<int16_t>(item.bagSlot);
        const int16_t count = static_cast<int16_t>(item.count);
        // Counts bag records in slots 200 to 399, not the number of pieces in them.
        if (slot >= 200 && slot <= 399) {
            ++highSlots;
        }
        if (int32_t* counter = OwnItemCounter(*me, item.itemId)) {
            *counter += count;
        }
        bool paired = false;
        for (int pair : kPairOrder) {
            if (match && pair >= 11 && pair <= 13) {
                continue;
            }
            if (me->functionItems[pair].bagSlot == slot) {
                me->functionItems[pair].itemId = static_cast<int32_t>(item.itemId);
                paired = true;
                break;
            }
        }
        // Body slots are tried just for items no pair claimed. There is no break, so one bag slot
        // may fill several body slots.
        if (!paired) {
            for (int s = 0; s < PlayerValues::kPartSlots; ++s) {
                if (me->equippedBagSlots[s] == slot) {
                    me->equippedItems[s] = static_cast<int32_t>(item.itemId);
                }
            }
        }
        // Assigned, not added: with several records of this item the last one counts.
        if (item.itemId == 100876 && !match) {
            me->item100876Count = count;
        }
    }
    // g_pUserMgr needs no check here, as Own() returned a record through it.
    g_pUserMgr->bagSlotItemCount = highSlots;
    me->FillDefaultParts();
    SetSpeakerTip();
    return true;
}

void CLobbyOwnPanel::SetSpeakerTip() {
    const CPlayerInfo* me = Own();
    Ctl2D::CCtlBase* button = g_pZorUIMgr ? g_pZorUIMgr->FindControl("ChatSendButton") : nullptr;
    if (!me || !button) {
        return;
    }
    button->SetTipText(SpeakersLeftTip(*me).c_str());
}

// Also returns true without an own record, so false strictly means that the request was sent.
bool CLobbyOwnPanel::ShowAvatar() {
    const CPlayerInfo* me = Own();
    if (!me) {
        return true;
    }
    if (me->partnerName[0] == '\0') {
        if (Ctl2D::CCtlAvtShow* show = m_avatar) {
            // The model is created with Avatar.bin as the current archive; UI.bin is set again
            // afterwards, even when creation fails.
            SetCurrentArc("Datas\\Avatar.bin");
            if (CAvatar* avatar = CAvatar::CreateFromPlayer(me)) {
                show->SetModel(avatar, me->sex == 1);
                show->SetPendingAction(3, true);
            }
            SetCurrentArc("Datas\\UI.bin");
        }
        return true;
    }
    CMsg msg;
    msg.ID(2037) << me->partnerName;
    screenui::Send(msg, 1);
    return false;
}

void CLobbyOwnPanel::ShowPair(const CPlayerInfo& partner) {
    const CPlayerInfo* me = Own();
    Ctl2D::CCtlAvtShow* show = m_avatar;
    if (!me || !show) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    CAvatar* other = CAvatar::CreateFromPlayer(&partner);
    CAvatar* own = CAvatar::CreateFromPlayer(me);
    SetCurrentArc("Datas\\UI.bin");
    // The pair needs both models. If one is missing, the other is deleted here because the control
    // never receives it.
    if (!other || !own) {
        delete other;
        delete own;
        return;
    }
    const bool male = me->sex == 1;
    show->SetModelPair(own, other, male);
    if (!male) {
        show->SetOffset(-8, -10, 0);
    }
    show->SetPendingAction(male ? 22 : 23, true);
}

// Writes to row 0, column 4, so the own player must be the list's first row. A title missing from
// the dress table falls through to the other pictures.
void CLobbyOwnPanel::SetOwnRowIcon(bool match) {
    const CPlayerInfo* me = Own();
    auto* list = FindUserList("AllUserList");
    if (!me || !list || list->RowCount() == 0) {
        return;
    }
    const int32_t title = me->functionItems[kTitlePair].itemId;
    std::string name;
    DressEntry entry;
    if (title != kEmptyItem && GetDressTable().Find(title, &entry)) {
        name = "Item2D_PackUse\\" + entry.displayModelName;
    } else if (me->isListed == 0 && !match) {
        name = "Lobby\\twt.an";
    } else {
        // The empty picture is set explicitly so that an earlier icon disappears.
        name = "Item2D_PackUse\\empty.an";
    }
    list->SetCellAnimation(0, 4, name.c_str());
}
