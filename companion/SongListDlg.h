// The jukebox: the library (the songs the server's configuration offers) and the core's
// playlist on two views of one list place, 11 songs a page; choosing, adding, deleting,
// playing (a coupon each, asked by the core), stopping, random and repeat play, the
// coupon count and the page counters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/ModelessDialog.h"
#include "companion/OwnerDrawButton.h"
#include "companion/OwnerDrawList.h"
#include "companion/OwnerDrawSlider.h"

class CMsg;
// A forward declaration is enough because BuildLibrary takes the configuration by reference; code
// that reads its fields needs the full type.
struct ServerConfigImage;

class CSongListDlg : public CModelessDialog {
public:
    // Unscoped with int as its base, so the ids convert without a cast to the int that Button and
    // OnCommand take.
    enum : int {
        IDC_CLOSE = 1043, IDC_LIBRARY_TAB = 1044, IDC_PLAYLIST_TAB = 1045, IDC_LIBRARY = 1010,
        IDC_PLAYLIST = 1016, IDC_ALL_LIBRARY = 1018, IDC_ALL_PLAYLIST = 1022,
        IDC_LIBRARY_PREV = 1046, IDC_LIBRARY_NEXT = 1047, IDC_PLAYLIST_PREV = 1048,
        IDC_PLAYLIST_NEXT = 1049, IDC_ADD = 1017, IDC_DELETE = 1024, IDC_PLAY = 1019,
        IDC_STOP = 1023, IDC_REPEAT = 1021, IDC_RANDOM = 1020, IDC_PROGRESS = 1025,
    };
    static constexpr int kWidth = 377;
    static constexpr int kHeight = 310;
    static constexpr int kPageSize = 11;
    static constexpr uint32_t kTimerId = 2;
    // In milliseconds, so two ticks a second.
    static constexpr uint32_t kTimerMs = 500;

    CSongListDlg();
    ~CSongListDlg() override;

    // The library: each mode's first id list in turn, every id once.
    static std::vector<int32_t> BuildLibrary(const ServerConfigImage& config);
    // The library the next OnInitDialog takes instead of the configuration's.
    void UseLibrary(std::vector<int32_t> library) { m_libraryGiven = std::move(library); m_hasGiven = true; }

    void ShowPlaylistPageOf(int32_t index);
    void HighlightPlaying(int32_t songId);
    void OnNetMessage(CMsg& msg);
    // Public, unlike the other dialog overrides below, so code outside the class can issue a
    // button's command by its id.
    void OnCommand(int id) override;
    void OnTimer(uint32_t id) override;

    uint32_t GetView() const { return m_view; }
    // These three return references to the dialog's own vectors, not copies: later changes show
    // through them, and they must not outlive the dialog.
    const std::vector<int32_t>& Library() const { return m_library; }
    const std::vector<int32_t>& ChosenLibrary() const { return m_chosenLibrary; }
    const std::vector<int32_t>& ChosenPlaylist() const { return m_chosenPlaylist; }
    int32_t LibraryStart() const { return m_libraryStart; }
    int32_t LibraryPage() const { return m_libraryPage; }
    int32_t LibraryPages() const { return m_libraryPages; }
    int32_t PlaylistStart() const { return m_playlistStart; }
    int32_t PlaylistPage() const { return m_playlistPage; }
    int32_t PlaylistPages() const { return m_playlistPages; }
    // Points into m_listBackground, so it is valid only as long as the dialog.
    const char* ListBackgroundFile() const { return m_listBackground; }
    COwnerDrawList& LibraryList() { return m_libraryList; }
    COwnerDrawList& PlaylistList() { return m_playlistList; }
    // Returns a reference, so a caller has no null to test for when an id belongs to no button.
    COwnerDrawButton& Button(int id);
    COwnerDrawSlider& Progress() { return m_progress; }

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    int64_t OnHitTest(int x, int y) override;

private:
    void OnNetDelivery(CMsg* msg);
    void SetView(uint32_t view);
    void ShowLibraryPage();
    void ShowPlaylistPage();
    void FillRow(COwnerDrawList& list, int row, int32_t start, int32_t songId);
    void RefillPlaylist();
    void OnItemChanged(bool library, int row, uint32_t oldState, uint32_t newState);
    void OnSelectAll(bool library);
    void OnPlay();
    void UpdateProgress();
    int32_t PlaylistSize() const;

    std::unique_ptr<plat::canvas::Image> m_checkBg, m_moneyBg, m_pageBg, m_dialogBg, m_checkFg,
        m_checkMask;
    // Zero-filled, so ListBackgroundFile() gives an empty string until a name is written here.
    char m_listBackground[260] = {};
    // The controls are held by value and live exactly as long as the dialog, so a pointer to one
    // must not be kept longer.
    COwnerDrawButton m_close, m_play, m_stop;
    uint32_t m_view = 0;
    COwnerDrawButton m_libraryTab, m_playlistTab;
    COwnerDrawList m_libraryList, m_playlistList;
    int32_t m_libraryStart = 0;
    std::vector<int32_t> m_chosenLibrary;
    int32_t m_playlistStart = 0;
    std::vector<int32_t> m_chosenPlaylist;
    // All start at zero, so the page getters report 0 pages until the lists are set up.
    int32_t m_libraryPage = 0, m_libraryPages = 0, m_playlistPage = 0, m_playlistPages = 0;
    COwnerDrawButton m_libraryPrev, m_libraryNext, m_playlistPrev, m_playlistNext;
    COwnerDrawButton m_allLibrary, m_allPlaylist;
    COwnerDrawButton m_add, m_delete;
    COwnerDrawButton m_random, m_repeat;
    COwnerDrawSlider m_progress;
    std::vector<int32_t> m_library;
    std::vector<int32_t> m_libraryGiven;
    // Kept apart from m_libraryGiven so that a given library with no songs differs from none
    // given: UseLibrary({}) leaves the vector empty but sets this flag.
    bool m_hasGiven = false;
    bool m_handlerAdded = false;
};
