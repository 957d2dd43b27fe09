// The profile card of one player: avatar (with the partner's when married), pets, record,
// tier, medals and puzzles from the server's 2038 (a second 2038 for the partner), and the
// social actions: friends, black list, whisper, mail, super radar and the own details.
// The owner shows it every frame, hands it every message, takes the chat and mail targets
// and deletes it once closed.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"

// What the player card's code casts of its layout.
using ProfileUi = screenui::Controls<driven::kPlayerInfo>;

class CPlayerInformationDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "PlayerInformationDlg\\PlayerInformationDlg.xml";
    // The card and couple backgrounds' pictures: loaded while a card is open.
    static constexpr const char* kItemFolder = "Datas\\Item2D\\";
    static constexpr int kPuzzles = 8;
    static constexpr int kMedals = 14;
    static constexpr uint8_t kNoMerge = 255;
    // The pet state refresh period.
    static constexpr uint32_t kPetRefreshMs = 300000;

    explicit CPlayerInformationDlg(const char* nickname);
    ~CPlayerInformationDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg);

    // The whisper target while `Dialog` is ticked; true once per talk click.
    bool TakeChatTarget(std::string& out);
    // The mail target; true while the mail flag is set.
    bool TakeMailTarget(std::string& out);

    // The page of a record (null does nothing), its puzzles and the shown puzzle tab.
    void FillPage(const CPlayerInfo* record);
    void ShowPuzzles(const CPlayerInfo& record);
    void SelectPuzzleTab();

    const CPlayerInfo& Shown() const { return m_shown; }
    const CPlayerInfo& Partner() const { return m_partner; }
    uint8_t ReplyStep() const { return m_replyStep; }

    // Click handlers (bound by Initialize).
    void OnCheckMe(uintptr_t, uintptr_t, uintptr_t);
    void OnCheckCouple(uintptr_t, uintptr_t, uintptr_t);
    void OnRadar(uintptr_t, uintptr_t, uintptr_t);
    void OnPrivacy(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnTalk(uintptr_t, uintptr_t, uintptr_t);
    void OnAddFriend(uintptr_t, uintptr_t, uintptr_t);
    void OnDelFriend(uintptr_t, uintptr_t, uintptr_t);
    void OnSendMail(uintptr_t, uintptr_t, uintptr_t);
    void OnAddEnemy(uintptr_t, uintptr_t, uintptr_t);
    void OnDelEnemy(uintptr_t, uintptr_t, uintptr_t);
    void OnConfirm(uintptr_t, uintptr_t, uintptr_t);
    void OnEdit(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnMedalPage(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnMerge(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnMergeConfirm(int result);
    void OnAddEnemyConfirm(int result);
    void OnDelEnemyConfirm(int result);

protected:
    void Initialize() override;
    void Update() override;

private:
    // The page's arrays and bars at set-up.
    void InitPage();
    void OnPlayerInfo(CMsg& msg);
    void OnFriendReply(CMsg& msg, bool added);
    void OnEnemyReply(CMsg& msg, bool added);
    void OnRadarReply(CMsg& msg);
    void OnMergeReply(CMsg& msg);
    void OnPetState(CMsg& msg);
    // The ticked record: the shown player, the partner, or null.
    CPlayerInfo* Selected();
    void ShowPetOf(const CPlayerInfo& record, const char* tip,
                   ProfileUi::Name<Ctl2D::CCtlAvtShow> preview);
    void ShowAvatars(bool pair);
    void ShowMedalPage(bool hideFirst);
    void SendName(uint16_t id, const char* name);
    bool IsOwn(const CPlayerInfo& record) const;

    CPlayerInfo m_shown;
    CPlayerInfo m_partner;
    uint16_t m_medals = 0;
    uint16_t m_medalsCopy = 0;
    bool m_talk = false;
    bool m_mail = false;
    bool m_itemPicturesLoaded = false;
    bool m_backgroundShown = false;
    bool m_coupleBackgroundShown = false;
    uint8_t m_refuseBills = 0;
    uint8_t m_refuseInvites = 0;
    uint8_t m_openDetails = 0;
    uint8_t m_replyStep = 0;
    int32_t m_shownPet = -1;
    std::string m_age, m_city, m_qq, m_constellation;
    CMsg m_mergeRequest;
    uint8_t m_mergeIndex = kNoMerge;
};
