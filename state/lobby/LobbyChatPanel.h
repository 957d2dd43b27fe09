// The chat panel of a lobby state: the three chat lists, the edit with its remembered lines,
// whispers and the talkback target, friend and family chat, speakers, expressions and the
// chat-mode menu. Every text passes the owning state's word filter, sent or received.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExprPicker;
class CMsg;
class CPlayerInfo;
class CWordFilter;
class IState;
namespace Ctl2D {
class CCtlBase;
class CCtlEdit;
class CCtlTextList;
} // namespace Ctl2D

// The speaker button's tooltip (GBK): the speakers left of the equipped kind, "no
// speaker" when none is equipped.
std::string SpeakersLeftTip(const CPlayerInfo& me);

class CLobbyChatPanel {
public:
    // The lines a lobby state remembers for recall; each state's source file keeps one for
    // the whole process.
    struct Recall {
        static constexpr std::size_t kLines = 20;
        std::vector<std::string> lines;
        int32_t index = 0;
        bool fresh = false;
    };

    // Key codes of the shortcut control.
    static constexpr uint32_t kKeyEnter = 28;
    static constexpr uint32_t kKeyUp = 200;
    static constexpr uint32_t kKeyDown = 208;
    // Bytes a recalled line and the edit after an expression keep.
    static constexpr std::size_t kRecallBytes = 79;
    static constexpr std::size_t kExpressionEditBytes = 259;
    static constexpr int32_t kChatEditBytes = 79;

    // match: the match lobby's variant (the pop-up menu built once, keys on time_minute,
    // 2013 without its last byte, friend chat to friends in the channel only).
    CLobbyChatPanel(IState& state, CWordFilter& filter, Recall& recall, const char* popMenu,
                    bool match = false);
    // The playing state's variant: the match lobby's, with "ChatList" and "expression1", room
    // lines as 3011 and 3012, no key binding of its own (the state forwards Enter, Up and
    // Down) and friend chat to the names of friendNames (up to the user manager's friend
    // count) who are known and in the channel.
    struct PlayTag {};
    CLobbyChatPanel(PlayTag, IState& state, CWordFilter& filter, Recall& recall,
                    const char* popMenu, const std::vector<std::string>* friendNames);
    ~CLobbyChatPanel();
    CLobbyChatPanel(const CLobbyChatPanel&) = delete;
    CLobbyChatPanel& operator=(const CLobbyChatPanel&) = delete;

    // Finds the controls, binds them, builds the pop-up menu with the mode menu hidden; a
    // playing state's panel shows the speakers left on its send button.
    void Bind();
    // The reply shortcut "/r ", once a frame.
    void Step();
    // The chat messages; false for any other id.
    bool OnNetMessage(CMsg& msg);

    // A "[name] " target handed over by a dialog.
    void SetEditText(const std::string& text);
    const std::string& Talkback() const { return m_talkback; }

    void OnChatEditEnter(uintptr_t, uintptr_t);
    void OnChatSendButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnChatModeClick(uintptr_t, uintptr_t control, uintptr_t);
    void OnExpressionClick(uintptr_t, uintptr_t, uintptr_t);
    void OnExpressionPicked(uintptr_t index);
    void OnChatListClick(uintptr_t list, uintptr_t row);
    void OnUserRowDoubleClick(uintptr_t list, uintptr_t row);
    void OnShortcutKeyDown(uintptr_t key, uintptr_t, uintptr_t);

    Ctl2D::CCtlTextList* AllList() const { return m_lists[0]; }
    Ctl2D::CCtlTextList* FriendList() const { return m_lists[1]; }
    Ctl2D::CCtlTextList* FamilyList() const { return m_lists[2]; }
    Ctl2D::CCtlEdit* Edit() const { return m_edit; }

private:
    void SendChat();
    void RebuildPopMenu(bool showModeMenu);
    void ShowList(int which);
    void TakeTarget(const char* name);
    // A received text through the filter into a list line.
    void AddLine(Ctl2D::CCtlTextList* list, const std::string& text, uint32_t colour,
                 const char* sender, bool highlight = false);
    void FloodWarning();
    void RecallLine(int direction);
    void SetEdit(const std::string& text);
    std::string EditText() const;
    bool Shown(const Ctl2D::CCtlTextList* list) const;

    void OnChat(CMsg& msg);         // 2013
    void OnWhisper(CMsg& msg);      // 2018
    void OnWhisperBC(CMsg& msg);    // 2019
    void OnSpeaker(CMsg& msg, bool big); // 2046, 2053
    void OnFamilyChat(CMsg& msg);   // 7530

    IState& m_state;
    CWordFilter& m_filter;
    Recall& m_recall;
    const char* m_popMenu;
    bool m_match;
    bool m_play = false;
    const std::vector<std::string>* m_friendNames = nullptr;
    std::string m_talkback;
    std::unique_ptr<CExprPicker> m_picker;
    Ctl2D::CCtlTextList* m_lists[3] = {};
    Ctl2D::CCtlEdit* m_edit = nullptr;
    Ctl2D::CCtlBase* m_sendButton = nullptr;
    Ctl2D::CCtlBase* m_modeButtons[3] = {};
};
