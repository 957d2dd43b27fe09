// The house television: the recorded matches ("Movie") and the screenshots ("Photo") left
// on the disk, ten rows to a page, newest first. A replay is chosen to watch (the house
// then leaves for the replay state), a screenshot shown in the dialog, and the selected
// file of either deleted. No network messages: everything comes from the two folders.
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/DialogBase.h"
#include "state/item/TvFiles.h"

class CMsg;

class CHouseTvDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseTvDlg.xml";
    static constexpr int32_t kRowsPerPage = 10;

    CHouseTvDlg();
    ~CHouseTvDlg() override;

    void OnEscape() override;
    void OnNetMessage(CMsg&) {}

    void OnListSelect();
    void OnDeleteClick();
    void OnTabClick(uintptr_t, uintptr_t sender);
    void OnPlayClick();
    void OnAviClick();
    void OnPageClick(uintptr_t, uintptr_t sender);

    bool ReplayChosen() const { return m_replayChosen != 0; }
    const std::vector<TvFileEntry>& Replays() const { return m_replays; }
    const std::vector<TvFileEntry>& Screenshots() const { return m_screenshots; }
    int32_t KeptReplay() const { return m_keptReplay; }
    int32_t KeptScreenshot() const { return m_keptScreenshot; }
    int32_t Page() const { return m_page; }
    int32_t PageCount() const { return m_pageCount; }
    uint32_t Picture() const { return m_picture; }
    // The pages of n rows: n / 10 rounded up, at least 1.
    static int32_t PagesOf(std::size_t rows);

protected:
    void Initialize() override;

private:
    bool MovieShown() const;
    bool PhotoShown() const;
    void FillRows(bool photo);
    void ShowPages();
    void ReleasePicture();
    void Choose(bool video);

    std::vector<TvFileEntry> m_replays;
    std::vector<TvFileEntry> m_screenshots;
    int32_t m_keptReplay = -1;
    int32_t m_keptScreenshot = -1;
    int32_t m_page = 1;
    int32_t m_pageCount = 1;
    uint32_t m_picture = 0;
    uint8_t m_replayChosen = 0;
};
