#include "state/play/PlayTimeNotice.h"

#include <cstring>

#include "ZorUIMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"

namespace play {
namespace {

// Shared by every result dialog: one three-hour notice per run.
bool g_threeHourNoticePending = true;

} // namespace

void ShowPlayTimeNotice(const char* name, uint8_t warningFlag, int32_t minutes) {
    const CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (me == nullptr || name == nullptr || std::strcmp(me->name, name) != 0 ||
        warningFlag != 0 || g_pZorUIMgr == nullptr) {
        return;
    }
    // A negative count is no play time, not a huge one.
    const int32_t hours = minutes > 0 ? minutes / 60 : 0;
    if (hours >= 3 && hours < 5 && g_threeHourNoticePending) {
        g_pZorUIMgr->MessageBox(1, true);
        g_pZorUIMgr->SetMessageText(
            plat::Gbk("您的游戏已经时间超过3小时，为了您的健康请注意休息拉！"));
        g_threeHourNoticePending = false;
    } else if (hours >= 5) {
        g_pZorUIMgr->MessageBox(1, true);
        g_pZorUIMgr->SetMessageText(plat::Gbk(
            "您的游戏时间已超过5个小时 已无法在游戏内获得经验值 请切换到zazevav挂机"));
    }
}

} // namespace play
