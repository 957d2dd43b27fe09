// The family window of the square: the rules and the founding form, the own family (its
// information, members and applicants, notice board; or the pending application), the
// server's family list with search and joining, another family's window, and the rankings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "data/FamilyInfo.h"
#include "state/community/FamilyPager.h"

class CMsg;

class CFamilyDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "FamilyDlg\\FamilyDlg.xml";
    static constexpr const char* kEmblemFolder = "FamilyDlg\\Emblem\\";
    static constexpr int kPages = 5;
    static constexpr int kMemberRows = 9;
    static constexpr int kFamilyRows = 10;
    static constexpr int kEmblemPreviews = 8;
    static constexpr int kEmblemScrollMax = 42;
    // The family place byte (the record's familyPost): 0 while an application is pending,
    // this value for the family head, another for a member.
    static constexpr uint8_t kHeadRank = 0xFF;

    CFamilyDlg();
    ~CFamilyDlg() override;

    // Hides another family's window when it shows, else closes without the notice question.
    void OnEscape() override;
    void OnNetMessage(CMsg& msg);

    // Replies.
    void OnCreateCheckAck(CMsg& msg);
    void OnCreateAck(CMsg& msg);
    void OnFamilyInfoAck(CMsg& msg);
    void OnQuitAck(CMsg& msg);
    void OnMemberListAck(CMsg& msg);
    void OnApplyAck(CMsg& msg);
    void OnExpelAck(CMsg& msg);
    void OnDecideAck(CMsg& msg);
    void OnFamilyPageAck(CMsg& msg);
    void OnFamilyListsAck(CMsg& msg);
    void OnTotalsAck(CMsg& msg);
    void OnNameCheckAck(CMsg& msg);
    void OnSearchAck(CMsg& msg);
    void OnCancelApplicationAck(CMsg& msg);
    void OnNoticeAck(CMsg& msg);

    // Tabs: the page's tab button or "JoinFamily" (page 2).
    void OnTabClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnTab(int page);
    void OnCloseClick();
    void OnCloseConfirm(uintptr_t result);
    void SendPendingRequest(uintptr_t result);

    // Page 0.
    void OnAcceptClick();
    void OnCreateCancelClick();
    void OnEmblemScroll(uintptr_t bar, uintptr_t position);
    void OnEmblemCheck(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnNameCheckClick();
    void OnCreateClick();

    // Page 1.
    void OnInfoTabClick();
    void OnMemberTabClick();
    void OnNoticeTabClick();
    void OnMembersClick();
    void OnApplicantsClick();
    void OnSelectClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnSelectAllClick();
    void OnMemberPageClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnMemberPagesLeft();
    void OnMemberPagesRight();
    void OnExpelClick();
    void OnExpelConfirm(uintptr_t result);
    void OnApproveClick();
    void OnRefuseClick();
    void OnApproveConfirm(uintptr_t result);
    void OnRefuseConfirm(uintptr_t result);
    void OnQuitClick();
    void OnQuitConfirm(uintptr_t result);
    void OnCancelApplicationClick();
    void OnCancelApplicationConfirm(uintptr_t result);
    void OnNoticeEdited();
    void OnNoticeChangeClick();

    // Pages 2 and 4.
    void OnFamilyPageClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnFamilyPagesLeft();
    void OnFamilyPagesRight();
    void OnSearchClick();
    void OnJoinListClick();
    void OnJoinRankClick();
    void OnJoinInfoClick();
    void OnDetailListClick();
    void OnDetailRankClick();
    void OnInfoBackClick();
    void OnHonourRankClick();
    void OnHotRankClick();
    void OnRankPageClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnRankPagesLeft();
    void OnRankPagesRight();

    int32_t Page() const { return m_page; }
    int32_t FamilyTotal() const { return m_familyTotal; }
    int32_t SearchFound() const { return m_searchFound; }
    bool SearchMode() const { return m_searchMode; }
    bool NoticeDirty() const { return m_noticeDirty; }
    const std::vector<FamilyRecord>& SearchResults() const { return m_searchResults; }
    const std::vector<FamilyRecord>& HotFamilies() const { return m_hotFamilies; }
    const std::vector<FamilyRecord>& HonourRanking() const { return m_honourRanking; }
    // The request waiting for its confirmation box, or null.
    const CMsg* Pending() const { return m_pending.get(); }

    // The text of a label, "" when it is missing.
    static std::string GetLabelText(FamilyUi::Name<Ctl2D::CCtlLabel> name);

protected:
    void Initialize() override;
    void Update() override;

private:
    void SetPage(int32_t page);
    void HideRowChecks();
    // Lists rows from first of the member or applicant vector.
    void ListMembers(int first);
    void ListApplicants(int first);
    bool MemberViewShown() const;
    void ShowEmblems(int first);
    // The family list (page 2), the ranking list (page 4).
    void ListFamilies(const std::vector<FamilyRecord>& rows, int first);
    void ListRanking(int first);
    // A family page: from the search results in search mode, else asked of the server.
    void ShowFamilyPage(int page);
    const std::vector<FamilyRecord>& RankingShown() const;
    void JoinFamily(const std::string& gbkName);
    void AskFamily(const std::string& gbkName);
    // A box of type 3 whose OK calls handler.
    void Confirm(const std::string& gbkQuestion, void (CFamilyDlg::*handler)(uintptr_t));
    void SendDecision(uint8_t decision);
    void ShowOtherFamily(const FamilyRecord& rec);
    void ShowOwnFamily(const FamilyRecord& rec);
    void ShowApplication();

    std::unique_ptr<CMsg> m_pending;
    int32_t m_page = 0;
    bool m_pageSwitch = false;
    int32_t m_familyTotal = 0;
    int32_t m_searchFound = 0;
    std::vector<FamilyRecord> m_searchResults;
    std::vector<FamilyRecord> m_hotFamilies;
    std::vector<FamilyRecord> m_honourRanking;
    bool m_searchMode = false;
    bool m_noticeDirty = false;
    // Which button of each pair of tabs is down. A plain button loses its pushed look to
    // the mouse's next record elsewhere, so the look cannot tell which view is shown.
    enum class OwnView { Info, Members, Notice };
    OwnView m_ownView = OwnView::Notice;
    bool m_applicantsShown = false;
    bool m_hotRankingShown = false;
    // The pagers' buttons (named here, in a constant: clang 14 leaves a table name given in a
    // member's initializer to run time, where its check cannot).
    static constexpr FamilyUi::Numbered<Ctl2D::CCtlButton> kMemberPages{"MemNum%d"};
    static constexpr FamilyUi::Numbered<Ctl2D::CCtlButton> kFamilyPages{"Num%d"};
    static constexpr FamilyUi::Numbered<Ctl2D::CCtlButton> kRankPages{"RankNum%d"};
    CFamilyPager m_memberPager{kMemberPages, kMemberRows};
    CFamilyPager m_familyPager{kFamilyPages, kFamilyRows};
    CFamilyPager m_rankPager{kRankPages, kFamilyRows};
};
