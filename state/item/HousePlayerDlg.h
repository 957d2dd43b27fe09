// The house music player: the game's songs four to a page on five tabs (all, recent,
// favourites, hot, recommended) with their details, icons and marks; a chosen song plays
// over the house's music, and a song's mobile link leaves for the web page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/DialogBase.h"
#include "sound/SoundObj.h"

class CMsg;

class CHousePlayerDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HousePlayerDlg.xml";
    static constexpr int32_t kSlots = 4;
    enum Tab { kAll = 0, kRecent = 1, kFavourite = 2, kHot = 3, kRecommended = 4, kTabs = 5 };

    struct SongTab {
        std::vector<int32_t> songs;
        int32_t first = 0;
        int32_t pages = 0;
        int32_t page = 0; // from 1; 0 without songs
    };

    CHousePlayerDlg();
    ~CHousePlayerDlg() override;

    void OnEscape() override;
    void Update() override;
    void OnNetMessage(CMsg& msg);

    void OnTabSelect(uintptr_t, uintptr_t sender);
    void OnPageUp();
    void OnPageDown();
    void OnPlayClick(uintptr_t, uintptr_t sender);
    void OnStopClick(uintptr_t, uintptr_t sender);
    void OnMobileClick(uintptr_t, uintptr_t sender);

    const SongTab& TabOf(int tab) const { return m_tabs[static_cast<std::size_t>(tab)]; }
    int ActiveTab() const { return m_tab; }
    bool Playing() const { return m_playing != 0; }
    int32_t PlayingPosition() const { return m_position; }
    int32_t Selected() const { return m_selected; }
    const char* FileName() const { return m_fileName; }
    bool LeaveRequested() const { return m_leaving != 0; }
    // The song file to play for a record's file name: the name without its last four
    // characters, then ".ogg"; false (nothing to play) for a name under five bytes, one
    // that does not fit 32 bytes, or one holding a separator or "..".
    static bool SongFile(std::string_view recordName, char (&out)[32]);
    // Songs shown on the tab's current page.
    static int32_t SongsOnPage(const SongTab& tab);

protected:
    void Initialize() override;

private:
    void OnSongKeyPush(CMsg& msg);
    void OnFavoriteListAck(CMsg& msg);
    void FillPage();
    void ClearSlots();
    void ShowPageNumbers();
    int SlotOf(uintptr_t sender) const;
    // Plays the selected song: enciphered when the blocks are given.
    void PlaySelected(const uint8_t* key, const uint8_t* head);

    std::array<SongTab, kTabs> m_tabs;
    std::array<uint32_t, kSlots> m_icons{};
    int m_tab = kAll;
    uint8_t m_playing = 0;
    int32_t m_position = -1;
    int32_t m_selected = -1;
    CSoundObj m_sound;
    uint8_t m_leaving = 0;
    int32_t m_nextState = -1;
    char m_fileName[32] = {};
};
