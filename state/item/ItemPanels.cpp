// The bag's item panels: invitations and birthday cards sent as mail to picked friends,
// a banner item's broadcast, and the super radar's search.
#include <cstdio>
#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "data/Banner.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/ServerList.h"
#include "data/WordFilter.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/ItemDlg.h"

namespace {

using ItemUi = screenui::Controls<driven::kItem>;

constexpr const char* kPanelWho = "CItemDlg panels";

// One banner item. A window of 0 hides Win1 to Win4, and those rows have a caption instead; the
// failure text is for a refused broadcast.
struct BannerRow {
    uint32_t item;
    int window;          // Win1..Win4, 0 none
    const char* caption; // BannerCaption, null none
    const char* failure;
};

// The literals are stored unconverted: OpenBanner passes a caption through plat::Gbk itself, while
// failure goes to screenui::Box as it stands.
constexpr BannerRow kBanners[] = {
    {100050, 1, nullptr, "真情告白发送失败"}, {100051, 2, nullptr, "结婚公告发送失败"},
    {100887, 3, nullptr, "横幅发送失败"},     {100888, 4, nullptr, "横幅发送失败"},
    {100500, 0, "召唤横幅", "召唤横幅发送失败"}, {100501, 0, "怨气横幅", "怨气横幅发送失败"},
    {100502, 0, "生日横幅", "生日横幅发送失败"},
};

// Returns a pointer into the static table, so it stays valid after the call. Null means the id has
// no row, as with kNone after the panel was closed.
const BannerRow* BannerOf(uint32_t item) {
    for (const BannerRow& row : kBanners) {
        if (row.item == item) {
            return &row;
        }
    }
    return nullptr;
}

Ctl2D::CCtlReportList* PanelList(ItemUi::Name<Ctl2D::CCtlReportList> name) {
    return ItemUi::Find<Ctl2D::CCtlReportList>(name);
}

// Sets both states together, so a panel left disabled while it waited for an answer is usable
// again the next time it is opened.
void ShowEnable(const char* name, bool on) {
    screenui::Show(name, on);
    screenui::Enable(name, on);
}

// Gives an empty string without a local player, because OnBannerAck compares the result with a
// std::string, which must not be handed a null pointer.
const char* OwnName() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr ? me->name : "";
}

} // namespace

// An id missing from the table returns before anything changes, so the bag stays usable. The slot
// is kept for OnSendBanner's message and the item id for OnBannerAck's failure text.
void CItemDlg::OpenBanner(const BagItemRecord& item) {
    const BannerRow* row = BannerOf(item.itemId);
    if (row == nullptr) {
        return;
    }
    ClearDetail();
    for (int r = 1; r <= kRows; ++r) {
        ItemUi::SetPushed({"CabinetButton%d", r}, false);
    }
    ShowEnable("WinBannerUse", true);
    screenui::Enable("WinItemMain", false);
    // Item 100051 has window 2, so Win2 is shown and the other three are hidden. Item 100500 has
    // window 0, which matches none of them.
    for (int w = 1; w <= 4; ++w) {
        screenui::Show(screenui::Named("Win%d", w), w == row->window);
    }
    ItemUi::SetText("BannerCaption", row->caption != nullptr ? plat::Gbk(row->caption) : "");
    m_pendingSlot = item.bagSlot;
    m_pendingBanner = item.itemId;
}

// Anything but kBirthdayCard is handled as a wedding card, here and again when sending.
// m_pendingCard carries that choice through OnSendInvitation to the closing text in
// OnInvitationAck.
void CItemDlg::OpenInvitation(const BagItemRecord& item) {
    ClearDetail();
    for (int r = 1; r <= kRows; ++r) {
        ItemUi::SetPushed({"CabinetButton%d", r}, false);
    }
    ShowEnable("WinInvitation", true);
    screenui::Enable("WinItemMain", false);
    m_pendingSlot = item.bagSlot;
    m_pendingCard = item.itemId;
    const bool birthday = item.itemId == kBirthdayCard;
    char rest[16];
    std::snprintf(rest, sizeof rest, "%u",
                  static_cast<unsigned>(birthday ? m_birthdayCards : m_weddingCards));
    ItemUi::SetText("InvitationNumRest", rest);
    screenui::Show("BirthDayCard", birthday);
    screenui::Show("BirthDayCard2", !birthday);
}

// Fills both pick lists from one answer. The names are gathered first and added only once the
// whole message has read well, so a message cut short leaves both lists as they were.
void CItemDlg::OnFriendListAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    std::vector<std::string> names;
    if (result == 0) {
        const uint32_t count = r.Get<uint32_t>();
        // The count comes from the message, so memory is reserved only after r.Count accepts it,
        // and the loop below stops at the first failed read.
        if (r.Count(count, 1)) {
            names.reserve(count);
        }
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            char name[33] = {};
            r.Text(name);
            names.emplace_back(name);
        }
    }
    if (!r.Ok()) {
        r.Drop(kPanelWho);
        return;
    }
    Ctl2D::CCtlReportList* invite = PanelList("InviteFriendList");
    Ctl2D::CCtlReportList* pick = PanelList("BannerObjList");
    for (const std::string& name : names) {
        if (invite != nullptr) {
            const int32_t row = invite->AddItem("");
            // Column 2 is where OnSendInvitation reads the name back. BannerObjList takes it as
            // the row's own text, which OnBannerObjList reads from column 0.
            invite->SetItemText(row, 2, name.c_str(), 0, 0xFFFFFFFFu);
        }
        if (pick != nullptr) {
            pick->AddItem(name.c_str());
        }
    }
}

void CItemDlg::OnInviteFriendList() {
    Ctl2D::CCtlReportList* list = PanelList("InviteFriendList");
    if (list == nullptr) {
        return;
    }
    // The list toggles the pressed row: recount from the rows themselves.
    m_selectedFriends = list->GetSelectedCount();
    // With 3 rows, 3 picks push the button and 2 release it. The row count test keeps it released
    // for an empty list, where 0 == 0 would push it.
    ItemUi::SetPushed("InviteAll", list->RowCount() > 0 && m_selectedFriends == list->RowCount());
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", m_selectedFriends, plat::Gbk(" 位好友"));
    ItemUi::SetText("InvitationReceiver", text);
}

// Copies the button's pushed state to every row and derives the count from it: 12 rows give 12 or
// 0. OnSendInvitation checks the cards against this count, so it must match the rows.
void CItemDlg::OnInviteAll() {
    Ctl2D::CCtlReportList* list = PanelList("InviteFriendList");
    if (list == nullptr) {
        return;
    }
    const bool all = ItemUi::IsPushed("InviteAll");
    for (auto& row : list->m_rows) {
        row->selected = all;
    }
    m_selectedFriends = all ? list->RowCount() : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", m_selectedFriends, plat::Gbk(" 位好友"));
    ItemUi::SetText("InvitationReceiver", text);
}

// Sends one 6004 for each picked friend. The checks come first, so a short supply sends nothing at
// all: 5 friends with 3 cards left get the box and no mail.
void CItemDlg::OnSendInvitation() {
    if (m_selectedFriends <= 0) {
        screenui::Box(1, "请选择要邀请的好友");
        return;
    }
    const bool birthday = m_pendingCard == kBirthdayCard;
    const int32_t cards = birthday ? m_birthdayCards : m_weddingCards;
    if (cards < m_selectedFriends) {
        screenui::Box(1, birthday ? "生日卡数量不足" : "喜帖数量不足,请去商城购买");
        return;
    }
    Ctl2D::CCtlReportList* list = PanelList("InviteFriendList");
    if (list == nullptr) {
        return;
    }
    const std::string title = ItemUi::EditText("InvitationTitle");
    const std::string text = ItemUi::EditText("InvitationText");
    int32_t sent = 0;
    int32_t index = 0;
    // index advances for unselected rows too, since GetCellText takes the row's place in the list.
    // sent counts only mails that went out, because OnInvitationAck waits for that many answers.
    for (auto& row : list->m_rows) {
        std::string receiver;
        if (row->selected && list->GetCellText(index, 2, receiver)) {
            CMsg mail;
            mail.ID(6004) << receiver << title << text << static_cast<uint8_t>(birthday ? 2 : 1);
            screenui::Send(mail, 0);
            ++sent;
        }
        ++index;
    }
    m_invitesSent = sent;
    m_invitesAnswered = 0;
    m_invitesSucceeded = 0;
    // The panel stays disabled while answers are due, so that a second send can't reset the counts
    // halfway.
    screenui::Enable("WinInvitation", false);
    m_pendingSlot = -1;
}

// Answers are only counted, not matched to friends. With 3 sent, the first two return early and
// the third opens the box; if one of them failed, it reports 3 sent and 2 succeeded.
void CItemDlg::OnInvitationAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kPanelWho, &result)) {
        return;
    }
    if (!screenui::IsShown("WinInvitation") || m_invitesSent <= 0) {
        return;
    }
    ++m_invitesAnswered;
    if (result == 0) {
        ++m_invitesSucceeded;
    }
    if (m_invitesAnswered < m_invitesSent) {
        return;
    }
    const bool birthday = m_pendingCard == kBirthdayCard;
    const std::string text = std::string(plat::Gbk("共发送")) + std::to_string(m_invitesSent) +
                             plat::Gbk(birthday ? "份生日帖，其中" : "份结婚喜帖，其中") +
                             std::to_string(m_invitesSucceeded) + plat::Gbk("份发送成功");
    screenui::BoxGbk(1, text.c_str());
    // With the counts at zero, a stray later answer stops at the m_invitesSent test above.
    m_invitesSent = m_invitesAnswered = m_invitesSucceeded = 0;
    EmptyInvitation();
    CMsg bag;
    bag.ID(7000);
    screenui::Send(bag, 1);
}

// Serves both the close button and the end of a send. Rows are deselected but not removed, so the
// friend names remain for the next opening, and the count and the button are reset to agree with
// them.
void CItemDlg::EmptyInvitation() {
    screenui::Enable("WinItemMain", true);
    ShowEnable("WinInvitation", false);
    ItemUi::SetEditText("InvitationTitle", "");
    ItemUi::SetEditText("InvitationText", "");
    ItemUi::SetText("InvitationNumRest", "");
    ItemUi::SetText("InvitationReceiver", "");
    if (Ctl2D::CCtlReportList* list = PanelList("InviteFriendList")) {
        for (auto& row : list->m_rows) {
            row->selected = false;
        }
    }
    m_selectedFriends = 0;
    ItemUi::SetPushed("InviteAll", false);
}

void CItemDlg::OnCloseInvitation() {
    EmptyInvitation();
}

void CItemDlg::OnBannerObj() {
    const bool on = ItemUi::IsPushed("BannerObj");
    ShowEnable("ReportListWin", on);
}

void CItemDlg::OnBannerObjList() {
    Ctl2D::CCtlReportList* list = PanelList("BannerObjList");
    std::string name;
    if (list == nullptr || list->GetSelectedItem() < 0 ||
        !list->GetCellText(list->GetSelectedItem(), 0, name)) {
        return;
    }
    ItemUi::SetEditText("BannerReceiver", name.c_str());
    ShowEnable("ReportListWin", false);
    // OnBannerObj takes the list's visibility from this button, so it is released together with
    // hiding the list.
    ItemUi::SetPushed("BannerObj", false);
}

// The message carries the filtered copy of the text and the slot kept by OpenBanner. The panel is
// then disabled until OnBannerAck enables it again on failure or hides it on success.
void CItemDlg::OnSendBanner() {
    const std::string receiver = ItemUi::EditText("BannerReceiver");
    const std::string text = ItemUi::EditText("BannerText");
    if (receiver.empty()) {
        screenui::Box(1, "请输入对象");
        return;
    }
    if (text.empty()) {
        screenui::Box(1, "输入内容不能为空");
        return;
    }
    CWordFilter filter;
    std::string clean;
    filter.Filter(clean, text.c_str());
    CMsg banner;
    banner.ID(2054) << static_cast<uint16_t>(m_pendingSlot) << receiver << clean;
    screenui::Send(banner, 1);
    if (g_pBanner != nullptr) {
        g_pBanner->m_ownFlag = true;
    }
    screenui::Enable("WinBannerUse", false);
}

void CItemDlg::OnBannerAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    char sender[33] = {};
    if (result == 0) {
        // This number is read only to step past it to the sender's name. A failure carries
        // neither.
        r.Get<uint32_t>();
        r.Text(sender);
    }
    if (!r.Ok()) {
        r.Drop(kPanelWho);
        return;
    }
    // A failure names no sender, so only the shown panel ties it to this dialog. The panel is
    // enabled again with its fields kept, ready for another try.
    if (result != 0) {
        if (screenui::IsShown("WinBannerUse")) {
            const BannerRow* row = BannerOf(m_pendingBanner);
            screenui::Box(1, row != nullptr ? row->failure : "");
            screenui::Enable("WinBannerUse", true);
        }
        return;
    }
    // Another player's banner stops here; only the player's own closes the panel and sends 7000.
    if (std::string(sender) != OwnName()) {
        return;
    }
    if (screenui::IsShown("WinBannerUse")) {
        ShowEnable("WinBannerUse", false);
        screenui::Enable("WinItemMain", true);
        ItemUi::SetEditText("BannerReceiver", "");
        ItemUi::SetEditText("BannerText", "");
        ShowEnable("ReportListWin", false);
        m_pendingSlot = -1;
    }
    CMsg bag;
    bag.ID(7000);
    screenui::Send(bag, 1);
}

void CItemDlg::OnCloseBanner() {
    screenui::Enable("WinItemMain", true);
    ShowEnable("WinBannerUse", false);
    ItemUi::SetEditText("BannerReceiver", "");
    ItemUi::SetEditText("BannerText", "");
    screenui::Show("ReportListWin", false);
    ItemUi::SetPushed("BannerObj", false);
    m_pendingSlot = -1;
    m_pendingBanner = kNone;
}

// The target isn't kept, since the answer brings a name of its own for the text.
void CItemDlg::OnUseRadar() {
    const std::string target = ItemUi::EditText("RadarObj");
    if (target.empty()) {
        screenui::Box(1, "请输入搜索对象");
        return;
    }
    CMsg radar;
    radar.ID(2050) << target;
    screenui::Send(radar, 1);
    screenui::Enable("WinRadarUse", false);
}

// The name comes before the result and is read for every result; server and channel follow only
// for 0. A result outside 0 to 3 opens no box but still closes the panel.
void CItemDlg::OnRadarAck(CMsg& msg) {
    CMsgReader r(msg);
    char name[33] = {};
    r.Text(name);
    const int32_t result = r.Get<int32_t>();
    int32_t server = -1;
    uint32_t channel = 0;
    if (result == 0) {
        r >> server >> channel;
    }
    if (!r.Ok()) {
        r.Drop(kPanelWho);
        return;
    }
    std::string text;
    switch (result) {
    case 0: {
        text = std::string(plat::Gbk("超级雷达搜索到玩家")) + name + plat::Gbk("在\r\n") + ZoneName(server);
        // Server -1 has a zone name but no channel lookup, so its text ends with the zone. The
        // buffer starts zeroed and is one byte longer than the 20 passed, which leaves room for
        // the terminator.
        if (server != -1 && server >= 0 && server <= 5 && g_pServerList != nullptr) {
            char channelName[21] = {};
            g_pServerList->GetChannelName(server, static_cast<int>(channel), channelName, 20);
            text += channelName;
        }
        break;
    }
    case 1:
        text = std::string(plat::Gbk("超级雷达搜索到玩家")) + name + plat::Gbk("不在线");
        break;
    case 2:
        text = std::string(plat::Gbk("超级雷达未搜索到玩家")) + name;
        break;
    case 3:
        text = plat::Gbk("请去商城购买超级雷达");
        break;
    default:
        break;
    }
    if (!text.empty()) {
        screenui::BoxGbk(1, text.c_str());
    }
    OnCloseRadar();
}

void CItemDlg::OnCloseRadar() {
    screenui::Enable("WinItemMain", true);
    ShowEnable("WinRadarUse", false);
    ItemUi::SetEditText("RadarObj", "");
}
