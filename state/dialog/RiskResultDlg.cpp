/*
 * Shows the haul of a pet's outing one item at a time and supplies the story lines for such
 * outings. The constructor copies the items, Initialize shows the first, and each press of the
 * next button shows another until the ok button takes its place. The next index is the only
 * progress kept. Each item's picture comes from the dress table, its name from a short fixed list.
 */
#include "state/dialog/RiskResultDlg.h"

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/File.h"

namespace {

using RiskResultUi = screenui::Controls<driven::kRiskResult>;

// The names shown for haul items; other items leave the name as it was.
const char* RiskItemName(uint32_t item) {
    switch (item) {
    case 1090000: return "劣质饲料!";
    case 1090001: return "高级饲料!";
    case 1090002: return "营养饲料!";
    case 1090004: return "奶酪";
    case 1090900: return "小钱袋!";
    case 1090901: return "大钱夹!";
    case 1090902: return "宝盒!";
    default: return nullptr;
    }
}

} // namespace

const char* PetOutingStory(int32_t story) {
    static const char* const kStories[8] = {
        "宠物终于摆脱了火星人,安全返回! ",
        "宠物与别人打架了，经验值增加 ",
        "宠物在外面结交了新朋友，心情增加了 ",
        "宠物在外遇到了坏人，心情变坏了 ",
        "宠物被火星人抓走了！！回来时容光焕发、酒足饭饱!",
        "宠物被火星人抓走，然后勇敢的挣脱了! ",
        "宠物在网吧玩了会【Korvalin】，心情大好 ",
        "宠物在外打工，经验值增加了",
    };
    // An unknown story number gives an empty text, never null. The texts are static, so the caller
    // does not own them.
    return story >= 0 && story < 8 ? kStories[story] : "";
}

CRiskResultDlg::CRiskResultDlg(int32_t count, const uint32_t (&items)[5]) : count(count) {
    for (int i = 0; i < 5; ++i) {
        this->items[i] = items[i];
    }
}

CRiskResultDlg::~CRiskResultDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CRiskResultDlg::Initialize() {
    if (!g_pZorUIMgr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    screenui::Bind("next", 2, MakeMemberDelegate(this, &CRiskResultDlg::OnNext));
    screenui::Bind("ok", 2, MakeMemberDelegate(this, &CRiskResultDlg::OnOk));
    screenui::Show("ok", false);
    // A single item needs no next button, so ok is offered at once.
    if (count == 1) {
        screenui::Show("next", false);
        screenui::Show("ok", true);
    }
    ShowItem(0);
    nextIndex = 1;
}

void CRiskResultDlg::OnNext(uintptr_t, uintptr_t, uintptr_t) {
    // Past the fifth place there is nothing more to show.
    if (nextIndex < 0 || nextIndex >= 5) {
        screenui::Show("next", false);
        screenui::Show("ok", true);
        return;
    }
    ShowItem(nextIndex);
    // Tested before the index moves on, so the buttons swap together with the last item. With a
    // count of 3, the second press shows index 2 and finds 3 >= 3.
    if (nextIndex + 1 >= count) {
        screenui::Show("next", false);
        screenui::Show("ok", true);
    }
    ++nextIndex;
}

void CRiskResultDlg::ShowItem(int32_t index) {
    // The index must be 0 to 4; Initialize passes 0 and OnNext checks its own.
    const uint32_t item = items[index];
    if (auto* picture = RiskResultUi::Find<Ctl2D::CCtlStatic>("ItemEquipped1")) {
        if (Ctl2D::CEftAnimation* bg = picture->GetBackground()) {
            const std::string folder = GetCurrentUIFolder();
            SetCurrentArc("Datas\\daoju.bin");
            SetCurrentUIFolder("Item2D_Pack\\");
            DressEntry entry;
            // The table is keyed by signed numbers. A larger unsigned value would turn negative in
            // the cast, so it is treated as not found.
            if (item <= 0x7FFFFFFFu && GetDressTable().Find(static_cast<int32_t>(item), &entry)) {
                bg->SetAnimation(entry.displayModelName.c_str());
            } else {
                bg->SetAnimation(nullptr);
            }
            // The folder is shared by all picture look-ups, so the previous one is put back.
            SetCurrentUIFolder(folder);
        }
    }
    if (const char* name = RiskItemName(item)) {
        RiskResultUi::SetText("ItemName", plat::Gbk(name));
    }
}
