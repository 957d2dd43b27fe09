/*
 * Handles server messages on room invites, join results, mail, proposals, ring changes and pet
 * outings. OnNetMessage hands each to a method that reads its fields before acting. Where the
 * player must decide, the details are saved in members and a handler is added to the shared
 * message box; that handler later builds the reply from those members. Entering a room, asking for
 * a password and showing pet rewards go through m_owner. Rewards that arrive while a dialog is
 * open wait until ShowPendingPetResult is called unblocked.
 */
#include "state/community/OutsideRoomPushes.h"

#include <string>
#include <vector>

#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/MailList.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "state/item/ItemMoney.h"

namespace {

constexpr const char* kPushesWho = "COutsideRoomPushes";

// Indexed by -result - 1, so entry 0 belongs to -1 and entry 17 to -18. The four unknown-error
// entries cover -9 to -12 and keep the later reasons in their places; removing one would shift
// every text after it.
const char* const kMarryRefusals[18] = {
    "昵称或誓言过长",
    "同性别不能结婚",
    "自己等级不够",
    "您的还没有结婚戒指",
    "自己不在频道里。",
    "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得",
    "您已经有一个合法伴侣了",
    "自己在游戏房间里",
    "未知错误。",
    "未知错误。",
    "未知错误。",
    "未知错误。",
    "对方等级不够",
    "对方没有您所指定的结婚戒指，不能求婚",
    "结婚双方需同时在线且处于同一频道中",
    "对方没足够魅力值",
    "对方不是单身的",
    "对方正处于游戏房间中，无法对其发出申请",
};

void SendAccountRefresh(int flag) {
    CMsg ask;
    ask.ID(2000);
    screenui::Send(ask, flag);
}

} // namespace

// Gives a text for any value, never null: -3 becomes index 2, the player's own level being too
// low, while 0, positive values and those below -18 get the unknown-error text. The wedding dialog
// uses it too.
const char* MarryRefusalText(int32_t result) {
    if (result >= -18 && result <= -1) {
        return kMarryRefusals[-result - 1];
    }
    return "未知错误。";
}

COutsideRoomPushes::~COutsideRoomPushes() {
    DetachAnswers();
}

// The box belongs to the UI manager and can outlive this object. Every handler added to it in this
// class must be removed here as well, or a later click would call into a destroyed object.
void COutsideRoomPushes::DetachAnswers() {
    CNoticeBoxDlg* box = g_pZorUIMgr != nullptr ? g_pZorUIMgr->GetMessageBox() : nullptr;
    if (box == nullptr) {
        return;
    }
    box->m_results.Remove(MakeMemberDelegate(this, &COutsideRoomPushes::OnInviteAnswer));
    box->m_results.Remove(MakeMemberDelegate(this, &COutsideRoomPushes::AnswerProposal));
    box->m_results.Remove(MakeMemberDelegate(this, &COutsideRoomPushes::AnswerRingChange));
}

void COutsideRoomPushes::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2058:
        OnRoomInvite(msg);
        break;
    case 3003:
        OnJoinRoomAck(msg);
        break;
    case 6001:
        OnMailListAck(msg);
        break;
    case 6501:
        OnProposal(msg);
        break;
    case 6505:
        OnMarryResult(msg);
        break;
    case 6507:
        OnRingChangeRequest(msg);
        break;
    case 6511:
        OnRingChangeAck(msg);
        break;
    case 11013:
        OnPetWorkResult(msg);
        break;
    default:
        break;
    }
}

void COutsideRoomPushes::OnRoomInvite(CMsg& msg) {
    CMsgReader r(msg);
    char inviter[kInviterBytes] = {};
    r.Text(inviter);
    const int32_t room = r.Get<int32_t>();
    const uint8_t locked = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    // An invite from a blacklisted player, or one with room -1, is dropped without a box. An
    // inviter the user manager doesn't know is let through.
    const CPlayerInfo* known = g_pUserMgr != nullptr ? g_pUserMgr->FindUser(inviter) : nullptr;
    if ((known != nullptr && known->isBlacklisted != 0) || room == -1) {
        return;
    }
    // Kept for OnInviteAnswer, because the box hands back only the button pressed. A newer invite
    // overwrites these values.
    m_invitedRoom = room;
    m_invitedLocked = locked != 0 ? 1 : 0;
    // The fixed parts are converted to GBK while the inviter's name is appended as received, hence
    // BoxGbk for the finished text.
    std::string text = plat::Gbk("玩家");
    text += inviter;
    text += plat::Gbk("邀请你进入房间");
    text += std::to_string(room);
    text += plat::Gbk("游戏，是否同意？");
    if (CNoticeBoxDlg* box = screenui::BoxGbk(3, text.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &COutsideRoomPushes::OnInviteAnswer));
    }
}

// Room -1 means that no invite is waiting. It is set again after an acceptance, so a repeated
// answer does nothing.
void COutsideRoomPushes::OnInviteAnswer(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk || m_invitedRoom == -1) {
        return;
    }
    if (m_invitedLocked != 0) {
        m_owner.OpenPasswordDialog(m_invitedRoom);
    } else {
        CMsg join;
        // The same message that StepRoomPasswordDialog sends, with an empty password because the
        // room isn't locked.
        join.ID(3002) << static_cast<uint32_t>(m_invitedRoom) << "";
        screenui::Send(join, 1);
    }
    m_invitedRoom = -1;
    m_invitedLocked = 0;
}

void COutsideRoomPushes::OnJoinRoomAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t result = r.Get<uint32_t>();
    int32_t code = 0;
    // The code follows only a nonzero result, so it must not be read after a success.
    if (result != 0) {
        code = r.Get<int32_t>();
    }
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    if (result == 0) {
        m_owner.LeaveForRoom();
        return;
    }
    static const char* const kJoinErrors[4] = {"该房间不存在", "该房间已满", "密码输入错误",
                                               "该房间正在游戏中"};
    // Codes -1 to -4 become indexes 0 to 3, so -3 reports a wrong password. Any other code shows
    // no box.
    if (code >= -4 && code <= -1) {
        screenui::Box(1, kJoinErrors[-code - 1]);
    }
}

void COutsideRoomPushes::OnMailListAck(CMsg& msg) {
    std::vector<MailRecord> mails;
    if (!ReadMailList(msg, mails, kPushesWho) || g_pMailBox == nullptr) {
        return;
    }
    for (MailRecord& m : mails) {
        // The record goes into the mailbox marked as having no content loaded, whatever
        // ReadMailList left in the field.
        m.contentLoaded = 0;
        g_pMailBox->AddMail(m);
    }
}

void COutsideRoomPushes::OnProposal(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t kind = r.Get<int32_t>();
    // Only kind 1 is a proposal to this player. Ok is tested as well so that a message too short
    // for its first field isn't taken for a reply, but goes on to be reported by Drop below.
    if (r.Ok() && kind != 1) {
        return; // the marriage dialog's reply
    }
    char name[kNameBytes] = {};
    char text[kNameBytes] = {};
    r.Text(name);
    const uint8_t ring = r.Get<uint8_t>();
    r.Text(text);
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    // The reply has to repeat the proposer and the ring, and the box passes on only the button
    // pressed, so both are saved before it opens.
    m_proposer = name;
    m_proposalText = text;
    m_proposedRing = ring;
    const std::string question =
        commui::ComposeBounded(200, plat::Gbk("玩家%s向你求婚:\n%s\n你愿意吗？"), name, text);
    if (CNoticeBoxDlg* box = screenui::BoxGbk(4, question.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &COutsideRoomPushes::AnswerProposal));
    }
}

// Yes is sent as 1 and No as 0, followed by the proposer's name and the ring from the saved
// proposal.
void COutsideRoomPushes::AnswerProposal(uintptr_t result) {
    CMsg answer;
    answer.ID(6504);
    if (result == CNoticeBoxDlg::kYes || result == CNoticeBoxDlg::kNo) {
        answer << static_cast<uint8_t>(result == CNoticeBoxDlg::kYes ? 1 : 0) << m_proposer
               << m_proposedRing;
    }
    screenui::Send(answer, 1);
}

void COutsideRoomPushes::OnMarryResult(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t answer = r.Get<uint8_t>();
    const int32_t result = r.Get<int32_t>();
    char name[kNameBytes] = {};
    // The name is part of the message only when the result is 1.
    if (result == 1) {
        r.Text(name);
    }
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    // With result 1 the answer byte tells how the other player chose: 1 is a marriage, 0 a
    // refusal. Negative results are explained by MarryRefusalText, and 0 shows no box.
    if (result == 1) {
        const char* format = nullptr;
        if (answer == 1) {
            format = "恭喜您与玩家%s正式结为夫妻。请到邮件箱领取结婚礼品。";
        } else if (answer == 0) {
            format = "玩家%s已经谢绝了您的求婚申请~";
        }
        const std::string text =
            format != nullptr ? commui::ComposeBounded(200, plat::Gbk(format), name) : "";
        screenui::BoxGbk(1, format != nullptr ? text.c_str() : nullptr);
    } else if (result != 0) {
        screenui::Box(1, MarryRefusalText(result));
    }
    // Sent after every message that could be read, whatever its result.
    SendAccountRefresh(1);
}

void COutsideRoomPushes::OnRingChangeRequest(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t kind = r.Get<int32_t>();
    // Same split as in OnProposal: kind 1 is the spouse's request, and an unreadable first field
    // falls through to Drop.
    if (r.Ok() && kind != 1) {
        return; // the marriage dialog's reply
    }
    const uint8_t ring = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    m_askedRing = ring;
    const std::string text = commui::ComposeBounded(200, plat::Gbk("您的另一半希望把戒指换为%s"),
                                                    commui::RingName(ring));
    if (CNoticeBoxDlg* box = screenui::BoxGbk(4, text.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &COutsideRoomPushes::AnswerRingChange));
    }
}

// Works like AnswerProposal, but the reply names only the ring, as the spouse is the one being
// answered.
void COutsideRoomPushes::AnswerRingChange(uintptr_t result) {
    CMsg answer;
    answer.ID(6510);
    if (result == CNoticeBoxDlg::kYes || result == CNoticeBoxDlg::kNo) {
        answer << static_cast<uint8_t>(result == CNoticeBoxDlg::kYes ? 1 : 0) << m_askedRing;
    }
    screenui::Send(answer, 1);
}

void COutsideRoomPushes::OnRingChangeAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t answer = r.Get<uint8_t>();
    const int32_t result = r.Get<int32_t>();
    uint8_t ring = 0;
    // The new ring follows only a result of 1; otherwise the message ends after the result.
    if (result == 1) {
        ring = r.Get<uint8_t>();
    }
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    if (result == -1) {
        screenui::Box(1, "结婚双方需同时在线且处于同一频道中");
    } else if (result == 1) {
        if (answer == 1) {
            const std::string text = commui::ComposeBounded(
                200, plat::Gbk("结婚戒指已成功更换成%s。"), commui::RingName(ring));
            screenui::BoxGbk(1, text.c_str());
        } else if (answer == 0) {
            screenui::Box(1, "您的另一半拒绝了更换戒指");
        } else {
            screenui::BoxGbk(1, nullptr);
        }
    } else if (result != 0) {
        screenui::Box(1, "未知错误。");
    }
    SendAccountRefresh(0);
}

// Status 0 is followed by a kind: 0 brings a story number, 1 an item list and coins. Everything is
// read and checked before the balance or the screen changes, so a cut message has no partial
// effect.
void COutsideRoomPushes::OnPetWorkResult(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t status = r.Get<int32_t>();
    uint32_t kind = 0;
    uint32_t story = 0;
    uint32_t count = 0;
    uint32_t items[5] = {};
    int32_t coins = 0;
    if (status == 0) {
        kind = r.Get<uint32_t>();
        if (kind == 0) {
            story = r.Get<uint32_t>();
        } else if (kind == 1) {
            count = r.Get<uint32_t>();
            // Every id is read so that the coins after them are; five are kept.
            if (r.Count(count, 4)) {
                // Testing Ok on each pass ends the loop at the first failed read instead of
                // running through the rest of the count.
                for (uint32_t i = 0; i < count && r.Ok(); ++i) {
                    const uint32_t id = r.Get<uint32_t>();
                    if (i < 5) {
                        items[i] = id;
                    }
                }
            }
            coins = r.Get<int32_t>();
        }
    }
    if (!r.Ok()) {
        r.Drop(kPushesWho);
        return;
    }
    int32_t entries = -1;
    if (status == 0 && kind == 0 && story < 8) {
        screenui::Box(1, PetOutingStory(story));
    } else if (status == 0 && kind == 1) {
        if (CPlayerInfo* me = screenui::Local()) {
            // The balance is raised here at once, without waiting for the refresh sent below.
            me->gCoins = AddClamped(me->gCoins, coins);
        }
        entries = static_cast<int32_t>(count < 5 ? count : 5);
        if (count == 0 && coins == 0) {
            screenui::Box(1, "很遗憾,您的宠物一无所获,下次努力吧!  ");
        } else if (count >= 1 || coins > 0) {
            if (coins > 0 && entries < 5) {
                // Coins take the next free slot as an item id chosen by amount: up to 100 gives
                // 1090900, up to 200 gives 1090901, more gives 1090902. Two items and 150 coins
                // put 1090901 in items[2] and make entries 3. When five items fill the slots, the
                // coins are added to the balance but get no entry.
                items[entries++] = coins <= 100 ? 1090900u : coins <= 200 ? 1090901u : 1090902u;
            }
            if (m_owner.AnyDialogOpen()) {
                // One result is held at a time, so a newer one replaces it. The ids are copied
                // because the local array ends with this call.
                m_petPending = true;
                m_petCount = entries;
                for (int i = 0; i < 5; ++i) {
                    m_petItems[i] = items[i];
                }
            } else {
                m_owner.OpenPetResult(entries, items);
            }
        }
    }
    SendAccountRefresh(1);
}

// The blocked test has to come before TakePendingPetResult, which clears the pending flag; in the
// other order a result would be lost while a dialog is in the way.
void COutsideRoomPushes::ShowPendingPetResult(bool blocked) {
    int32_t count = 0;
    uint32_t items[5] = {};
    if (m_petPending && !blocked && TakePendingPetResult(count, items)) {
        m_owner.OpenPetResult(count, items);
    }
}

// Does nothing until StepDialog returns true. The password is then copied out before reset
// destroys the dialog, and an empty one closes the dialog without a join request.
void StepRoomPasswordDialog(std::unique_ptr<CPasswordDlg>& dialog, int32_t room) {
    if (!StepDialog(dialog)) {
        return;
    }
    const std::string password = dialog->GetPassword();
    if (!password.empty()) {
        CMsg join;
        join.ID(3002) << static_cast<uint32_t>(room) << password;
        screenui::Send(join, 1);
    }
    dialog.reset();
}

// Hands a held result over once: the flag is cleared, so a second call returns false and leaves
// the caller's values unchanged.
bool COutsideRoomPushes::TakePendingPetResult(int32_t& count, uint32_t (&items)[5]) {
    if (!m_petPending) {
        return false;
    }
    m_petPending = false;
    count = m_petCount;
    for (int i = 0; i < 5; ++i) {
        items[i] = m_petItems[i];
    }
    return true;
}
