// The shop's pet companion: the bubble and faces of the shown pet on a 98-second cycle by
// its satiety and mood, the shopping pets' sales talk, the pet bargain (5022) and the
// price multiplier that a discount card or the bargain sets.
#include <vector>

#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PetExprPictures.h"
#include "data/PetStatus.h"
#include "data/PlayerInfo.h"
#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/StateShop.h"
#include "system/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

using ShopUi = screenui::Controls<driven::kShop>;

// Indexed by Expression, so both lists must keep the same order: kMoney is 4 and picks kPetMoney.
// ShowExpression does not check the index.
constexpr const driven::Picture* kExpressions[] = {&driven::kPetHungry, &driven::kPetFull,
                                                   &driven::kPetUnhappy, &driven::kPetHappy,
                                                   &driven::kPetMoney};
enum Expression { kHungry, kFull, kSad, kHappy, kMoney };
constexpr int kConsumptionCardPair = 5;

// The multiplier of a discount card in tenths; 10 for any other item.
float CardTenths(int32_t card) {
    // The result is a factor in tenths, so 7.0 leaves 70 percent of a price and 0.0 makes it free.
    // An id not listed gives 10.0, which UpdateMultiplier reads as "no card".
    switch (card) {
    case 100065:
    case 100785:
        return 7.0f;
    case 100067:
    case 100787:
        return 9.0f;
    case 100069:
    case 100790:
        return 0.0f;
    case 100781:
        return 3.0f;
    case 100783:
        return 5.0f;
    default:
        return 10.0f;
    }
}

// The worn card: the pair's item id, or the bag item in the pair's slot.
int32_t WornCard(const CPlayerInfo& me) {
    const FunctionItem& pair = me.functionItems[kConsumptionCardPair];
    // The pair's own item id wins. Only when it is kEmptyItem or 0 does the bag slot count, and a
    // negative slot means there is nothing to look up.
    if (pair.itemId != kEmptyItem && pair.itemId != 0) {
        return pair.itemId;
    }
    if (pair.bagSlot >= 0 && g_pItemBag != nullptr) {
        for (const BagItemRecord& r : g_pItemBag->Items()) {
            if (r.bagSlot == static_cast<uint16_t>(pair.bagSlot)) {
                return static_cast<int32_t>(r.itemId);
            }
        }
    }
    return kEmptyItem;
}

bool IsShoppingPet(const CPetEntry* pet) {
    return pet != nullptr && (pet->petKind == 1000006 || pet->petKind == 1000007);
}

} // namespace

void CStateShop::BindPetControls() {
    screenui::Show("Bubble", false);
    screenui::Show("expre", false);
}

// The effect is started on each show, so calling this with true while the bubble is already
// visible starts it again.
void CStateShop::ShowBubble(bool show) {
    screenui::Show("Bubble", show);
    if (show) {
        screenui::StartEffect("Bubble");
    }
}

void CStateShop::SetBubbleText(const char* utf8) {
    // The text must not be null, as its first byte is read. An empty one skips the conversion to
    // GBK and just clears the label.
    ShopUi::SetText("labeltext", utf8[0] != '\0' ? plat::Gbk(utf8) : "");
}

void CStateShop::ShowExpression(int list) {
    auto* expression = ShopUi::Find<Ctl2D::CCtlStatic>("expre");
    if (expression == nullptr) {
        return;
    }
    std::vector<uint32_t> frames;
    if (g_pUIPicMgr != nullptr) {
        // Without the picture manager the frames stay empty, and the control is still made visible
        // with an empty animation.
        g_pUIPicMgr->GetPicture(kExpressions[list]->name, &frames);
    }
    expression->SetAniFrames(std::move(frames));
    expression->SetVisible(true);
}

// Runs the timeline from elapsed times. Each beat has a flag that is cleared when its time comes,
// whether or not the pet qualifies, so a beat is spent once and does not fire late when the pet
// changes. The unsigned differences stay right when the millisecond clock wraps.
void CStateShop::StepPetTimeline(uint32_t now) {
    m_now = now;
    const CPlayerInfo* me = screenui::Local();
    const CPetEntry* pet = me != nullptr ? me->shownPet : nullptr;
    // The refusal text waits 6 seconds after the reply: one stored at 10000 shows its box on the
    // first step past 16000. Code 0 shows no box and only clears the pending mark.
    if (m_bargainPending != 0 && now - m_bargainAt > 6000) {
        if (m_bargainCode == 1) {
            screenui::Box(1, "您距离上次宠物打折消费未满24小时，无法再次使用宠物打折 ");
        } else if (m_bargainCode == 2) {
            screenui::Box(1, "您的宠物行动力不高于50，无法再次打折 ");
        }
        m_bargainPending = 0;
    }
    const bool shopping = IsShoppingPet(pet);
    // This beat counts from m_cycleStart, while the next three count from m_entryTime and are held
    // back as long as that is 0.
    if (m_entryFlags[0] != 0 && now - m_cycleStart > 5500) {
        m_entryFlags[0] = 0;
        if (shopping) {
            ShowBubble(true);
        }
    }
    if (m_entryFlags[1] != 0 && m_entryTime != 0 && now - m_entryTime > 6000) {
        m_entryFlags[1] = 0;
        if (shopping) {
            ShowExpression(kMoney);
            SetBubbleText("");
        }
    }
    if (m_entryFlags[2] != 0 && m_entryTime != 0 && now - m_entryTime > 10000) {
        m_entryFlags[2] = 0;
        if (shopping) {
            screenui::Show("expre", false);
            SetBubbleText("买东西一定要带上我！砍价是我的强项哦！ ");
        }
    }
    if (m_entryFlags[3] != 0 && m_entryTime != 0 && now - m_entryTime > 13000) {
        m_entryFlags[3] = 0;
        SetBubbleText("");
        ShowBubble(false);
    }
    const uint32_t t = now - m_cycleStart;
    const int s = pet != nullptr ? pet->fullness : -1;
    const int m = pet != nullptr ? pet->mood : -1;
    // Fullness 1-40 is hungry and 91 or more is full; mood 0-29 is sad and 71 or more is happy.
    // The ranges do not overlap, so a pet at fullness 60 and mood 50 stays silent for the whole
    // cycle. Without a pet both values are -1 and no state holds.
    const bool hungry = pet != nullptr && s > 0 && s <= 40;
    const bool full = pet != nullptr && s > 90;
    const bool sad = pet != nullptr && m >= 0 && m < 30;
    const bool happy = pet != nullptr && m > 70;
    // The satiety part opens the bubble at 59.5 s, puts the face in it at 60 s and swaps the face
    // for text at 65 s.
    if (m_cycleFlags[0] != 0 && t > 59500) {
        m_cycleFlags[0] = 0;
        if (hungry || full) {
            ShowBubble(true);
        }
    }
    if (m_cycleFlags[1] != 0 && t > 60000) {
        m_cycleFlags[1] = 0;
        if (hungry) {
            ShowExpression(kHungry);
        } else if (full) {
            ShowExpression(kFull);
        }
    }
    if (m_cycleFlags[2] != 0 && t > 65000) {
        m_cycleFlags[2] = 0;
        screenui::Show("expre", false);
        if (hungry) {
            SetBubbleText("主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
        } else if (full) {
            SetBubbleText("吃的好撑，好满足啊！\n主人你真好~");
        }
    }
    // No flag here: the bubble is closed again on every step between 68 and 89 s. The window must
    // end before 89.5 s, or it would close the bubble that the mood part opens.
    if (t > 68000 && t < 89000) {
        SetBubbleText("");
        ShowBubble(false);
    }
    if (m_cycleFlags[3] != 0 && t > 89500) {
        m_cycleFlags[3] = 0;
        if (sad || happy) {
            ShowBubble(true);
        }
    }
    if (m_cycleFlags[4] != 0 && t > 90000) {
        m_cycleFlags[4] = 0;
        if (sad || happy) {
            ShowExpression(sad ? kSad : kHappy);
            SetBubbleText("");
        }
    }
    if (m_cycleFlags[5] != 0 && t > 95000) {
        m_cycleFlags[5] = 0;
        screenui::Show("expre", false);
        if (sad) {
            SetBubbleText("不开心！\n我要跳宠舞模式啦~ ");
        } else if (happy) {
            SetBubbleText("心情真好，\n亲爱的主人，么么~");
        }
    }
    if (t > 98000) {
        ShowBubble(false);
        // Rearms the six beats and restarts the clock at now, so the next satiety bubble comes
        // 59.5 s after this step. The entry flags are left alone, and the sales talk does not
        // repeat with the cycle.
        for (uint8_t& f : m_cycleFlags) {
            f = 1;
        }
        SetBubbleText("");
        m_cycleStart = now;
    }
}

void CStateShop::OnPetBargain(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t code = r.Get<uint8_t>();
    const uint32_t value = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateShop::OnPetBargain");
        return;
    }
    // 90 means 9.0 (90 percent); a value outside 0-100 is no price, a code outside 0-2
    // no answer.
    if (value > 100 || code > 2) {
        r.Warn("CStateShop::OnPetBargain", "code or value out of range ignored");
        return;
    }
    // State changes only after both fields have passed the checks. The new price factor applies at
    // once, while the text for code 1 or 2 is left to StepPetTimeline.
    m_bargainCode = code;
    m_bargainValue = static_cast<int32_t>(value);
    m_bargainAt = plat::timeGetTime();
    m_bargainPending = 1;
    UpdateMultiplier();
}

void CStateShop::UpdateMultiplier() {
    const CPlayerInfo* me = screenui::Local();
    const float card = me != nullptr ? CardTenths(WornCard(*me)) : 10.0f;
    m_multiplier = card;
    // A card beats the bargain, even a weaker one: with a 9.0 card and a bargain value of 80 the
    // multiplier stays 9.0.
    if (card != 10.0f) {
        m_bargainApplied = 0;
    }
    // The bargain needs a shown pet and code 0. A value of 85 then gives 8.5. The exact float
    // comparison holds because CardTenths returns the literal 10.0f.
    if (m_multiplier == 10.0f && me != nullptr && me->shownPet != nullptr && m_bargainCode == 0) {
        m_multiplier = static_cast<float>(m_bargainValue) * 0.1f;
        m_bargainApplied = 1;
    }
}

void CStateShop::OnPetStatusAck(CMsg& msg) {
    PetStatus status;
    if (!ReadPetStatus(msg, status, "CStateShop::OnPetStatusAck")) {
        return;
    }
    // Only into the local player's shown pet, and the copy on the preview.
    CPlayerInfo* me = screenui::Local();
    // While a shop pet is being tried, m_previewPet is not a copy of the player's pet, so the
    // status must not be written into it.
    if (me == nullptr || me->shownPet == nullptr || !m_previewPetOwn) {
        return;
    }
    ApplyPetStatus(status, *me->shownPet);
    ApplyPetStatus(status, m_previewPet);
}
