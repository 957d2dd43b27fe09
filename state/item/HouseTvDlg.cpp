/*
 * Lists recorded replays and screenshots in one shared list control, previews a chosen screenshot,
 * deletes files and hands a chosen replay over through the client configuration. The pushed state
 * of the "Movie" and "Photo" buttons decides which of the two lists is meant, so it must be set
 * before OnListSelect runs. List rows and vector entries share the same index, and each change has
 * to keep them in step. Every list remembers its own kept row, which is selected again after a
 * switch or a deletion.
 */
#include "state/item/HouseTvDlg.h"

#include <cstdio>
#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "platform/fs/Folder.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/item/ItemControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/TextureMgr.h"

namespace {

using HouseTvUi = screenui::Controls<driven::kHouseTv>;

Ctl2D::CCtlReportList* TvList() {
    return HouseTvUi::Find<Ctl2D::CCtlReportList>("TvList");
}

// A replay's year gets "20" in front, so 9 shows as 2009. A screenshot's year is printed as
// stored, and since %02d only sets a minimum width, 2009 appears in full.
std::string DateText(const TvFileEntry& e, bool replay) {
    char text[96];
    std::snprintf(text, sizeof text,
                  replay ? "20%02d\xC4\xEA%02d\xD4\xC2%02d\xC8\xD5 %d:%d:%d"
                         : "%02d\xC4\xEA%02d\xD4\xC2%02d\xC8\xD5 %d:%d:%d",
                  e.year, e.month, e.day, e.hour, e.minute, e.second);
    return text;
}

// The kept row after the list lost one: the last row when it lies beyond, -1 when empty.
int32_t KeptAfterDelete(int32_t kept, std::size_t rows) {
    // With five rows and the last one deleted, a kept 4 becomes 3. A kept row that still exists
    // keeps its number and so names the entry that moved up.
    if (rows == 0) {
        return -1;
    }
    return kept >= static_cast<int32_t>(rows) ? static_cast<int32_t>(rows) - 1 : kept;
}

} // namespace

CHouseTvDlg::CHouseTvDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
}

CHouseTvDlg::~CHouseTvDlg() {
    ReleasePicture();
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CHouseTvDlg::OnEscape() {
    CloseDialog(*this);
}

// Rounds up, and counts an empty list as one page, so the page number never has to fall below 1.
int32_t CHouseTvDlg::PagesOf(std::size_t rows) {
    return rows == 0 ? 1 : static_cast<int32_t>((rows + kRowsPerPage - 1) / kRowsPerPage);
}

// Opens the layout, scans both folders once and starts on the replays. Later deletions edit the
// scanned vectors and do not scan again.
void CHouseTvDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    BindCloseButton(screenui::Find("CloseDlg"), *this);
    if (Ctl2D::CCtlReportList* list = TvList()) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CHouseTvDlg::OnListSelect));
    }
    screenui::Bind("Delete", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnDeleteClick));
    screenui::Bind("Movie", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnTabClick));
    screenui::Bind("Play", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnPlayClick));
    // The button is the only record of the active list; MovieShown and PhotoShown read it back.
    HouseTvUi::SetPushed("Movie", true);
    m_replayChosen = 0;
    m_replays = ScanReplays();
    // -1 stands for no kept row; otherwise the first entry is selected once the rows exist.
    m_keptReplay = m_replays.empty() ? -1 : 0;
    screenui::Bind("Avi", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnAviClick));
    screenui::Show("Avi", false); // never shown again
    screenui::Show("WinPhoto", false);
    screenui::Bind("Photo", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnTabClick));
    HouseTvUi::SetPushed("Photo", false);
    m_screenshots = ScanScreenshots();
    m_keptScreenshot = m_screenshots.empty() ? -1 : 0;
    FillRows(false);
    if (m_keptReplay != -1 && TvList() != nullptr) {
        TvList()->SelectItem(m_keptReplay);
    }
    screenui::Bind("PageLeft", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnPageClick));
    screenui::Bind("PageRight", 2, MakeMemberDelegate(this, &CHouseTvDlg::OnPageClick));
    m_page = 1;
    m_pageCount = PagesOf(m_replays.size());
    ShowPages();
}

bool CHouseTvDlg::MovieShown() const {
    return HouseTvUi::IsPushed("Movie");
}

bool CHouseTvDlg::PhotoShown() const {
    return HouseTvUi::IsPushed("Photo");
}

// Rebuilds the control in vector order, which lets the other methods use a selected row directly
// as an index. The date goes into column 1 and column 0 stays empty.
void CHouseTvDlg::FillRows(bool photo) {
    Ctl2D::CCtlReportList* list = TvList();
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    for (const TvFileEntry& e : photo ? m_screenshots : m_replays) {
        const int32_t row = list->AddItem("");
        list->SetItemText(row, 1, DateText(e, !photo).c_str(), 0, 0xFF000000u);
    }
}

void CHouseTvDlg::ShowPages() {
    HouseTvUi::SetNumber("CurrentPage", m_page);
    HouseTvUi::SetNumber("TotalPage", m_pageCount);
}

// Zeroing the handle makes a second call harmless; reloading, deletion and the destructor all come
// through here.
void CHouseTvDlg::ReleasePicture() {
    if (m_picture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(m_picture);
    }
    m_picture = 0;
}

// Switches between replays and screenshots. The buttons change first, because OnListSelect asks
// them which list the row belongs to.
void CHouseTvDlg::OnTabClick(uintptr_t, uintptr_t sender) {
    const bool photo = screenui::SenderName(sender) == "Photo";
    HouseTvUi::SetPushed("Movie", false);
    HouseTvUi::SetPushed("Photo", false);
    HouseTvUi::SetPushed(photo ? HouseTvUi::Name<Ctl2D::CCtlButton>("Photo") : "Movie", true);
    FillRows(photo);
    const int32_t kept = photo ? m_keptScreenshot : m_keptReplay;
    if (kept != -1 && TvList() != nullptr) {
        TvList()->SelectItem(kept);
        // Called directly so that the kept screenshot's picture is loaded along with the
        // selection.
        OnListSelect();
        if (photo) {
            screenui::Show("LabelPhoto", true);
        }
    }
    // Rows count from 0 and pages from 1, so this is the page that contains the kept row.
    m_page = kept == -1 ? 1 : kept / kRowsPerPage + 1;
    m_pageCount = PagesOf(photo ? m_screenshots.size() : m_replays.size());
    ShowPages();
    screenui::Show("Play", true);
    // Only replays can be played, so the button stays visible but disabled for screenshots.
    screenui::Enable("Play", !photo);
    screenui::Show("WinMovie", !photo);
    screenui::Show("WinPhoto", photo);
}

// For a replay it only remembers the row; for a screenshot it also loads the file and puts it in
// the label. No selection, or a row past the end of the screenshots, changes nothing.
void CHouseTvDlg::OnListSelect() {
    Ctl2D::CCtlReportList* list = TvList();
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    if (row < 0) {
        return;
    }
    if (MovieShown()) {
        m_keptReplay = row;
        return;
    }
    if (!PhotoShown() || row >= static_cast<int32_t>(m_screenshots.size())) {
        return;
    }
    m_keptScreenshot = row;
    ClearCurrentArc(); // the picture is a disk file
    // The old texture goes before the load, which writes a new handle over m_picture.
    ReleasePicture();
    const std::string path = "screensave\\" + m_screenshots[static_cast<std::size_t>(row)].fileName;
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->LoadTexture(&m_picture, path.c_str(), 1, true);
    }
    auto* label = HouseTvUi::Find<Ctl2D::CCtlLabel>("LabelPhoto");
    if (Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr) {
        bg->SetPicture(m_picture);
    }
    // Selects the interface archive again, which was cleared for the disk file above.
    SetCurrentArc("Datas\\UI.bin");
}

// Pages wrap at both ends: right from page 3 of 3 goes to 1, left from 1 goes to 3. Only the view
// scrolls; the selected row stays the same.
void CHouseTvDlg::OnPageClick(uintptr_t, uintptr_t sender) {
    if (screenui::SenderName(sender) == "PageRight") {
        m_page = m_page >= m_pageCount ? 1 : m_page + 1;
    } else {
        m_page = m_page <= 1 ? m_pageCount : m_page - 1;
    }
    if (Ctl2D::CCtlReportList* list = TvList()) {
        list->ScrollToRow((m_page - 1) * kRowsPerPage);
    }
    HouseTvUi::SetNumber("CurrentPage", m_page);
}

// Deletes the selected entry's file first, and only then the entry and its row, so the list does
// not lose a file that is still on disk.
void CHouseTvDlg::OnDeleteClick() {
    Ctl2D::CCtlReportList* list = TvList();
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    const bool movie = MovieShown();
    const bool photo = PhotoShown();
    std::vector<TvFileEntry>& entries = movie ? m_replays : m_screenshots;
    if (row < 0 || (!movie && !photo) || row >= static_cast<int32_t>(entries.size())) {
        return;
    }
    const std::string path =
        std::string(movie ? "record\\" : "screensave\\") + entries[static_cast<std::size_t>(row)].fileName;
    if (!plat::RemoveFile(path.c_str())) {
        // The entry stays while its file does.
        ZOR_LOG(LOG_WARNING, "CHouseTvDlg", "a listed file could not be deleted");
        return;
    }
    // The same row leaves both the vector and the control, which keeps their indexes equal.
    entries.erase(entries.begin() + row);
    list->DeleteItem(row);
    m_pageCount = PagesOf(entries.size());
    // Deleting the only row of page 3 leaves two pages, so the page falls back to 2.
    if (m_page > m_pageCount) {
        m_page = m_pageCount;
    }
    ShowPages();
    int32_t& kept = movie ? m_keptReplay : m_keptScreenshot;
    kept = KeptAfterDelete(kept, entries.size());
    if (kept != -1) {
        list->SelectItem(kept);
        // Shows the picture of the entry now kept, since the previous one's file is gone.
        OnListSelect();
    } else if (photo) {
        ReleasePicture();
        screenui::Show("LabelPhoto", false);
    }
}

// Play and Avi share this path and differ only in setting recordVideo. It needs a selected replay;
// otherwise the dialog stays open and nothing is stored.
void CHouseTvDlg::Choose(bool video) {
    Ctl2D::CCtlReportList* list = TvList();
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    if (row < 0 || !MovieShown() || row >= static_cast<int32_t>(m_replays.size())) {
        return;
    }
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->replayFileName = m_replays[static_cast<std::size_t>(row)].fileName;
        if (video) {
            g_pClientConfig->recordVideo = 1;
        }
    }
    // The file name and this flag are set before Close, so they are in place for whatever closing
    // sets off.
    m_replayChosen = 1;
    Close();
}

void CHouseTvDlg::OnPlayClick() {
    Choose(false);
}

void CHouseTvDlg::OnAviClick() {
    Choose(true);
}
