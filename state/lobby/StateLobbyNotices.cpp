// The channel lobby's personal notices: the marriage proposal and its result, the ring
// change and its result, the pet's outings and explorations, the invitation to a room; the
// pet button.
#include <cstdio>
#include <cstring>

#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/lobby/LobbyReader.h"
#include "state/lobby/StateLobby.h"

namespace {

// Handles the personal messages that reach the player in the lobby: marriage proposals, ring
// changes, pet outings and room invitations. The proposal, ring and invitation handlers read their
// whole message first and act only if that succeeded. A question is stored in members, shown as a
// box, and answered later through a delegate that works from those members, so they must be set
// before the box can be answered. The two result handlers show a text and then send request 2000.
// Pet messages go to the pets part, and its exploration is passed on to the dialogs together with
// whether a dialog is open.
constexpr const char* kNoticesWho = "CStateLobby::OnNoticeAck";
constexpr std::size_t kNameBytes = 19;
constexpr std::size_t kVowBytes = 99;
// The proposal question's buffer holds 199 bytes and the terminator.
constexpr std::size_t kQuestionBytes = 199;

void ShowNoticeText(int type, const char* utf8) {
    screenui::BoxGbk(type, plat::Gbk(utf8));
}

// text cut to at most maxBytes without splitting a character.
std::string CutGbk(std::string text, std::size_t maxBytes) {
    text.resize(plat::GbkPrefixLength(text, maxBytes));
    return text;
}

} // namespace

void CStateLobby::OnProposalAck(CMsg& msg) {
    CLobbyReader r(msg, kNoticesWho);
    const uint32_t kind = r.Get<uint32_t>();
    std::string name, vow;
    r.Shown(name, kNameBytes);
    const uint8_t ring = r.Get<uint8_t>();
    r.Shown(vow, kVowBytes);
    // The fields must be read in message order, ring between name and vow. A message that fails to
    // read, or a kind other than 1, leaves the stored proposal as it was.
    if (!r.Finish() || kind != 1) {
        return;
    }
    m_proposer = name;
    m_vow = vow;
    m_proposalRing = ring;
    // Formatted whole, then cut to the question's size on a character boundary.
    const char* format = plat::Gbk("玩家%s向你求婚:\n%s\n你愿意吗？");
    const int length = std::snprintf(nullptr, 0, format, name.c_str(), vow.c_str());
    // The first call only measures. A length of 120 gives a string of 121 bytes, the last for the
    // terminator, which the resize below drops again. A formatting error counts as length 0 and
    // gives an empty question.
    std::string question(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(question.data(), question.size(), format, name.c_str(), vow.c_str());
    question.resize(question.size() - 1);
    // If bytes 199 and 200 form one two-byte character, the question ends after 198 bytes and not
    // in the middle of it.
    question = CutGbk(question, kQuestionBytes);
    if (CNoticeBoxDlg* box = screenui::BoxGbk(4, question.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateLobby::OnProposalAnswer));
    }
}

void CStateLobby::OnProposalAnswer(uintptr_t result) {
    CMsg msg;
    msg.ID(6504);
    // Yes sends 1 and no sends 0, followed by the stored name and ring. Any other result sends the
    // message id without fields.
    if (result == CNoticeBoxDlg::kYes || result == CNoticeBoxDlg::kNo) {
        msg << static_cast<uint8_t>(result == CNoticeBoxDlg::kYes ? 1 : 0) << m_proposer.c_str()
            << m_proposalRing;
    }
    screenui::Send(msg, 1);
}

void CStateLobby::OnProposalResultAck(CMsg& msg) {
    CLobbyReader r(msg, kNoticesWho);
    const uint8_t answer = r.Get<uint8_t>();
    const int32_t result = r.Get<int32_t>();
    std::string other;
    // The other player's name is present only with result 1. Reading it for another result would
    // fail the message.
    if (result == 1) {
        r.Shown(other, kNameBytes);
    }
    if (!r.Finish()) {
        return;
    }
    struct Refusal {
        int32_t code;
        const char* text;
    };
    static constexpr Refusal kRefusals[] = {
        {-1, "昵称或誓言过长"},
        {-2, "同性别不能结婚"},
        {-3, "自己等级不够"},
        {-4, "您的还没有结婚戒指"},
        {-5, "自己不在频道里。"},
        {-6, "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得"},
        {-7, "您已经有一个合法伴侣了"},
        {-8, "自己在游戏房间里"},
        {-13, "对方等级不够"},
        {-14, "对方没有您所指定的结婚戒指，不能求婚"},
        {-15, "结婚双方需同时在线且处于同一频道中"},
        {-16, "对方没足够魅力值"},
        {-17, "对方不是单身的"},
        {-18, "对方正处于游戏房间中，无法对其发出申请"},
    };
    if (result == 1) {
        char text[256] = {};
        if (answer == 1) {
            std::snprintf(text, sizeof text,
                          plat::Gbk("恭喜您与玩家%s正式结为夫妻。请到邮件箱领取结婚礼品。"),
                          other.c_str());
        } else if (answer == 0) {
            std::snprintf(text, sizeof text, plat::Gbk("玩家%s已经谢绝了您的求婚申请~"),
                          other.c_str());
        }
        screenui::BoxGbk(1, text);
    } else if (result != 0) {
        const char* text = "未知错误。";
        // The codes in the table are unique, so at most one entry matches. A gap such as -10 keeps
        // the text for an unknown error.
        for (const Refusal& refusal : kRefusals) {
            if (refusal.code == result) {
                text = refusal.text;
            }
        }
        ShowNoticeText(1, text);
    }
    // Reached for every result that was read in full, refusals and the silent result 0 included.
    SendLobbyRequest(2000);
}

void CStateLobby::OnRingChangeAck(CMsg& msg) {
    CLobbyReader r(msg, kNoticesWho);
    const uint32_t kind = r.Get<uint32_t>();
    const uint8_t ring = r.Get<uint8_t>();
    if (!r.Finish() || kind != 1) {
        return;
    }
    // Kept for OnRingChangeAnswer, which sends this ring back with the answer. A later request
    // overwrites it.
    m_ringChange = ring;
    char text[128];
    std::snprintf(text, sizeof text, plat::Gbk("您的另一半希望把戒指换为%s"),
                  commui::RingName(ring));
    if (CNoticeBoxDlg* box = screenui::BoxGbk(4, text)) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateLobby::OnRingChangeAnswer));
    }
}

void CStateLobby::OnRingChangeAnswer(uintptr_t result) {
    CMsg msg;
    msg.ID(6510);
    if (result == CNoticeBoxDlg::kYes || result == CNoticeBoxDlg::kNo) {
        msg << static_cast<uint8_t>(result == CNoticeBoxDlg::kYes ? 1 : 0) << m_ringChange;
    }
    screenui::Send(msg, 1);
}

void CStateLobby::OnRingChangeResultAck(CMsg& msg) {
    CLobbyReader r(msg, kNoticesWho);
    const uint8_t answer = r.Get<uint8_t>();
    const int32_t result = r.Get<int32_t>();
    uint8_t ring = 0;
    // As with the proposal result, the extra field follows only result 1, so it has to be read
    // before Finish checks the message.
    if (result == 1) {
        ring = r.Get<uint8_t>();
    }
    if (!r.Finish()) {
        return;
    }
    if (result == -1) {
        ShowNoticeText(1, "结婚双方需同时在线且处于同一频道中");
    } else if (result == 1) {
        char text[128] = {};
        if (answer == 1) {
            std::snprintf(text, sizeof text, plat::Gbk("结婚戒指已成功更换成%s。"),
                          commui::RingName(ring));
        } else if (answer == 0) {
            std::snprintf(text, sizeof text, "%s", plat::Gbk("您的另一半拒绝了更换戒指"));
        }
        screenui::BoxGbk(1, text);
    } else if (result != 0) {
        ShowNoticeText(1, "未知错误。");
    }
    SendLobbyRequest(2000);
}

bool CStateLobby::AnyDialogOpen() const {
    // The bound has to match the indexes OpenDialog knows, 0 to 11. A dialog added there stays
    // unnoticed here until this number grows.
    for (int i = 0; i < 12; ++i) {
        if (OpenDialog(i)) {
            return true;
        }
    }
    return false;
}

void CStateLobby::OnPetRiskAck(CMsg& msg) {
    // The dialogs are told only when the pets part accepted the message. The flag tells them
    // whether another lobby dialog is already open.
    if (m_parts.pets.OnPetRisk(msg)) {
        m_parts.dialogs.OnExploration(m_parts.pets.Exploration(), AnyDialogOpen());
    }
}

void CStateLobby::StepExploration() {
    // Asks again with the current dialog state, so an exploration left pending can be taken up
    // once that state has changed.
    m_parts.dialogs.StepPendingExploration(m_parts.pets.Exploration(), AnyDialogOpen());
}

void CStateLobby::OnPetClick(uintptr_t, uintptr_t, uintptr_t) {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    // A missing user manager or local player is treated like having no pet. With a pet, a dialog
    // that is already open is kept and not replaced.
    if (!me || me->petCount == 0) {
        ShowNoticeText(1, "您还没有宠物，快去商店抱一只回来吧！");
    } else if (!m_petInfoDlg) {
        m_petInfoDlg = std::make_unique<CPetInfoDlg>();
    }
}

void CStateLobby::OnInviteAck(CMsg& msg) {
    CLobbyReader r(msg, kNoticesWho);
    char name[CMsgReader::kKeyNameMax + 1];
    if (!r.Base().KeyName(name)) {
        // The failure is recorded by hand because the key name is read through the base reader.
        // The name is not used until Finish has passed.
        r.Base().Fail("unusable name");
    }
    const int32_t room = r.Get<int32_t>();
    const uint8_t password = r.Get<uint8_t>();
    if (!r.Finish()) {
        return;
    }
    const CPlayerInfo* inviter = g_pUserMgr ? g_pUserMgr->FindUser(name) : nullptr;
    // Invitations from blacklisted players and those for room -1 are dropped without a box. An
    // inviter the user manager doesn't know is still let through.
    if ((inviter && inviter->isBlacklisted) || room == -1) {
        return;
    }
    // Stored before the box appears, since OnInviteAnswer takes the room and its password flag
    // from these members. A second invitation replaces the first.
    SetInvitation(room, password != 0);
    char number[16];
    std::snprintf(number, sizeof number, "%d", room);
    const std::string text = std::string(plat::Gbk("玩家")) + name +
                             plat::Gbk("邀请你进入房间") + number + plat::Gbk("游戏，是否同意？");
    if (CNoticeBoxDlg* box = screenui::BoxGbk(3, text.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateLobby::OnInviteAnswer));
    }
}
