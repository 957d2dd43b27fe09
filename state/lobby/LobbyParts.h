// Parts every lobby state owns: the departure (wait box, closing transforms, fade, then the
// switch) with the help and web buttons that start one, the mail poll, and the steps of
// entering and leaving that both lobbies take.
#pragma once

#include <cstdint>

namespace Ctl2D {
class IEffect;
}

class CLobbyDeparture {
public:
    // The opening and closing transforms of the screen; the end of the first closing one
    // makes the departure ready.
    void Bind();
    // Restarts the four opening transforms.
    void Open();
    // The wait box with the text, the closing transforms, a 1000 ms fade; the last call
    // wins the next state.
    void Start(int32_t nextState, const char* waitText);
    // Ready and the fade over (or not running).
    bool Due() const;
    // Sends 1009 for state 2, switches the background, asks for the state.
    void Complete();
    void OnCloseEffectEnd(uintptr_t, uintptr_t, uintptr_t) { m_leaveReady = true; }
    // The help page (web page code 5) and the web button's page (code 7, the account).
    void OnHelpClick(uintptr_t, uintptr_t, uintptr_t);
    void OnWeb1Click(uintptr_t, uintptr_t, uintptr_t);

    int32_t NextState() const { return m_nextState; }
    bool Started() const { return m_backgroundChange; }
    bool LeaveReady() const { return m_leaveReady; }

private:
    Ctl2D::IEffect* m_open[4] = {};
    Ctl2D::IEffect* m_close[4] = {};
    bool m_backgroundChange = false;
    bool m_leaveReady = false;
    int32_t m_nextState = -1;
};

// Asks for the mail list again after five minutes without a mail dialog.
class CLobbyMailPoll {
public:
    static constexpr uint32_t kPeriodMs = 300000;
    void Reset(uint32_t now) { m_time = now; }
    // Sends 6000 and empties the mailbox when due.
    void Step(uint32_t now);
    uint32_t Time() const { return m_time; }

private:
    uint32_t m_time = 0;
};

// A request without fields, with flag 1 (the lobby's requests).
class CMsg;
void SendLobbyRequest(uint16_t id);
// The mail list request (6000), at entry and by the mail poll.
void SendMailListRequest();
// The first requests of a lobby's entry: 2000, 2073 unless the options were prompted at
// login, 2010, 2002, 2031.
void SendLobbyEntryRequests(bool optionsPrompted);
// The wait box until the item list closes it, a running fade turned into a fade-in, the
// lobby's sound, the screen disabled.
void ShowLobbyConnecting();
// The server time (2030) to the server clock.
void OnLobbyServerTime(CMsg& msg, const char* who);
// Entering: the lobby's picture folder and lobbysel\ loaded, unless coming from the server
// selection, which keeps them.
void LoadLobbyPictures(const char* folder);
// Leaving: the pop-up menu and the state screen cleared; the two folders unloaded unless
// going to the server selection.
void LeaveLobbyScreen(const char* folder);
class CNoticeBoxDlg;
// The text of a join refusal's code (-1 to -4), else null.
const char* JoinRefusalText(int32_t code);
// NotesButtonFlash shown and enabled for unread mail, else NotesButton.
void ShowLobbyMailButtons(bool unread);
// The first notice that applies after an item list: a level prize, an online-time prize
// (each consumed: set to -1), unread mail; the box (Yes/No) or null when none applies.
CNoticeBoxDlg* ShowPrizeNotice(int32_t* levelPrize, int32_t* onlineMinutes, bool unreadMail);
