// The room card the lobby opens for one room: name, mode, state, players and spectators,
// the song, and the players, with a menu per player (add friend, profile, whisper, mail,
// black list). A profile opened from the menu lives inside the card; while it lives it
// holds the dialog screen, and the card comes back, refilled, once it is deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/DialogBase.h"
#include "platform/net/Netvio.h"

class CPlayerInformationDlg;

class CRoomInFormationDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "RoomInFormationDlg\\RoomInFormationDlg.xml";
    static constexpr const char* kMenuLayout = "RoomInFormationDlg\\RoomInFormationPop.xml";
    static constexpr int kListedPlayers = 6;

    explicit CRoomInFormationDlg(int32_t room);
    ~CRoomInFormationDlg() override;

    void OnEscape() override;
    void OnNetMessage(CMsg& msg);

    int32_t GetRoomId() const { return m_room; }
    bool IsJoinRequested() const { return m_join; }
    // "[name] " once per whisper choice.
    bool TakeChatTarget(std::string& out);
    // The selected name while the mail flag is set.
    bool TakeMailTarget(std::string& out);

    CPlayerInformationDlg* Profile() const { return m_profile.get(); }
    const std::string& Selected() const { return m_selected; }

    void OnRow(uintptr_t control, uintptr_t row);
    void OnButton(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnMenu(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnBlockConfirm(int result);

protected:
    void Initialize() override;
    void Update() override;

private:
    // Opens the card's layout and menu and binds them.
    void OpenCard();
    void Fill(CMsg& reply);

    int32_t m_room = -1;
    std::string m_selected;
    bool m_talk = false;
    bool m_mail = false;
    bool m_join = false;
    uint32_t m_malePicture = 0;
    uint32_t m_femalePicture = 0;
    std::unique_ptr<CPlayerInformationDlg> m_profile;
    // The last room details, to refill the card after its profile.
    CMsg m_details;
    bool m_hasDetails = false;
};
