// The shop's catalogue view: tabs, categories, sub-types, the currency and sex filters
// that make the list key, the scroll bar, the search, the recent lists and the dialogs a
// cell opens. The cells themselves are filled in ShopCells.cpp.
#include <algorithm>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/ShopBuyAllDlg.h"
#include "state/item/ShopDlg.h"
#include "state/item/StateShop.h"
#include "system/ResourceMgr.h"

namespace {

using ShopUi = screenui::Controls<driven::kShop>;

// Ties a category button to its code. The code plus the sex is what ComputeKey passes to TabBase,
// so a changed code changes which list the button opens.
struct ShopCategory {
    ShopUi::Name<Ctl2D::CCtlButton> button;
    int32_t code;
};

// In the order the buttons are bound; the hidden 16000 button is named by us.
constexpr ShopCategory kCategories[] = {
    {"yiyuan", 11000},      {"hot", 12000},          {"discount", 13000},
    {"package", 14000},     {"merry", 15000},        {"festival", 16000},
    {"suit", 10000},        {"upper", 2000},         {"under", 3000},
    {"shoe", 5000},         {"hand", 4000},          {"glasses", 7000},
    {"mask", 8000},         {"hair", 1000},          {"expr", 6000},
    {"starface", 9000},     {"lingdang", 17000},     {"funcprop", 21000},
    {"pill", 22000},        {"garnish", 23000},      {"effectplayer", 24000},
    {"RecentSet", 31000},   {"RecentCloth", 32000},  {"RecentHead", 33000},
    {"RecentOther", 34000}, {"Petavt", 41000},       {"Petclo", 43000},
    {"Pethead", 42000},     {"Petface", 45000},      {"Petpro", 44000},
};

// Panels and first categories are both indexed by the tab number 0 to 5, the same number as in the
// Shop_%d buttons, so the two arrays must keep the same order.
constexpr const char* kPanels[] = {"Exclusive", "Clothing", "Cosmetology",
                                   "Property",  "Recent",   "Shoppet"};
// Each name has to match a button in kCategories; otherwise ShowTab finds no category to select
// for that tab.
constexpr const char* kTabFirst[] = {"hot", "upper", "hair", "funcprop", "RecentCloth", "Petavt"};

const ShopUi::Name<Ctl2D::CCtlButton>* CategoryButton(int32_t code) {
    for (const ShopCategory& c : kCategories) {
        if (c.code == code) {
            return &c.button;
        }
    }
    return nullptr;
}

// The same eight sub-types exist under two names. Both are updated together, so whichever one is
// on screen shows the current state.
constexpr ShopUi::Numbered<Ctl2D::CCtlButton> kSubTypes[] = {"SubItemType%d", "SubSetItemType%d"};

const CShopData::ItemList& NoItems() {
    // A static list, so that PageList can return a reference even when the model has no list for
    // the key.
    static const CShopData::ItemList kNone;
    return kNone;
}

const CShopData::SetList& NoSets() {
    static const CShopData::SetList kNone;
    return kNone;
}

void StyleSubType(ShopUi::Name<Ctl2D::CCtlButton> name, bool checked) {
    auto* label = ShopUi::Find<Ctl2D::CCtlLabel>(name);
    // Without a label nothing happens, and the pushed state stays as it was.
    if (label == nullptr) {
        return;
    }
    label->m_textColour = checked ? 0xFFDBFFC0u : 0xFFFEFFCBu;
    label->m_fontHeight = 12;
    label->m_weight = 400;
    // The checked one stands out with a four-way outline.
    label->m_outlineStyle = checked ? 2 : 0;
    // An unchecked label keeps its old outline colour, which does not matter while its outline
    // style is 0.
    label->m_outlineColour = checked ? 0xFF003411u : label->m_outlineColour;
    ShopUi::SetPushed(name, checked);
}

} // namespace

bool ShopIsControl(uintptr_t control, const std::string& name) {
    // Handlers receive the sender as the address of its IControl base. The cast to that base comes
    // before the conversion to an integer, because a base class can sit at a different address
    // than the CCtlBase pointer. A control that does not exist matches nothing.
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr &&
           reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c)) == control;
}

bool CStateShop::CheckedButton(ShopButton name) const {
    return ShopUi::IsPushed(name);
}

void CStateShop::BindCatalogueControls() {
    // Event 2 is bound to the click handlers and event 5, further down, to the hover handlers.
    for (const ShopCategory& c : kCategories) {
        screenui::Bind(c.button.Text(), 2, MakeMemberDelegate(this, &CStateShop::OnCategoryClick));
    }
    // Both buttons are bound like the others but hidden, so their categories cannot be clicked.
    screenui::Show("festival", false);
    screenui::Show("Petface", false);
    screenui::Bind("male", 2, MakeMemberDelegate(this, &CStateShop::OnSexClick));
    screenui::Bind("female", 2, MakeMemberDelegate(this, &CStateShop::OnSexClick));
    // The buttons take over the state already held in m_sex and m_filter; no handler runs here and
    // no list is loaded.
    ShopUi::SetPushed("male", m_sex == 1);
    ShopUi::SetPushed("female", m_sex == 0);
    for (const char* c : {"G", "M", "P"}) {
        screenui::Bind(c, 2, MakeMemberDelegate(this, &CStateShop::OnCurrencyClick));
    }
    ShopUi::SetPushed("G", m_filter == 0);
    ShopUi::SetPushed("M", m_filter == 255);
    ShopUi::SetPushed("P", m_filter == kPointFilter);
    for (int t = 0; t < 6; ++t) {
        screenui::Bind(screenui::Named("Shop_%d", t), 2,
                       MakeMemberDelegate(this, &CStateShop::OnTabClick));
        // Tab 1 starts out pushed, which is also what ShowTab falls back to when it finds no
        // pushed tab.
        ShopUi::SetPushed({"Shop_%d", t}, t == 1);
    }
    screenui::Show("Bubble", false);
    for (int i = 1; i <= kItemCells; ++i) {
        screenui::Bind(screenui::Named("buynormal_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnBuyClick));
        screenui::Bind(screenui::Named("presentnormal_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnGiftClick));
        screenui::Bind(screenui::Named("fitnormal_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnTryOnClick));
        screenui::Bind(screenui::Named("fitnormal_%d", i), 5,
                       MakeMemberDelegate(this, &CStateShop::OnItemHover));
        screenui::Bind(screenui::Named("bagcancel_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnBagCancelClick));
        if (auto* price = ShopUi::Find<Ctl2D::CCtlLabel>({"pricenormal_%d", i})) {
            price->m_outlineColour = 0xFFF3FFE7u;
            price->m_outlineStyle = 2;
        }
        if (auto* cell = ShopUi::Find<Ctl2D::CCtlAvtShow>({"avtnormal_%d", i})) {
            cell->SetState(0);
            // Keeps the zoom that the layout gave the cell. Cells are named from 1 and the array
            // starts at 0, hence i - 1.
            m_zoomOrigin[i - 1][0] = cell->m_zoom;
        }
    }
    for (int i = 1; i <= kSetCells; ++i) {
        screenui::Bind(screenui::Named("buysuit_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnBuySetClick));
        screenui::Bind(screenui::Named("presentsuit_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnGiftSetClick));
        screenui::Bind(screenui::Named("fitsuit_%d", i), 2,
                       MakeMemberDelegate(this, &CStateShop::OnTryOnSetClick));
        screenui::Bind(screenui::Named("fitsuit_%d", i), 5,
                       MakeMemberDelegate(this, &CStateShop::OnSetHover));
        if (auto* price = ShopUi::Find<Ctl2D::CCtlLabel>({"pricesuit_%d", i})) {
            price->m_outlineColour = 0xFFE2FFFFu;
            price->m_outlineStyle = 2;
        }
        if (auto* cell = ShopUi::Find<Ctl2D::CCtlAvtShow>({"avtsuit_%d", i})) {
            cell->SetState(1);
            cell->SetOffset(0.0f, 0.0f, 0.0f);
            cell->m_freeScale = 2.3f;
        }
    }
    for (int j = 0; j < 8; ++j) {
        for (const char* format : {"SubItemType%d", "SubSetItemType%d"}) {
            const std::string name = screenui::Named(format, j);
            screenui::Bind(name, 2, MakeMemberDelegate(this, &CStateShop::OnSubTypeClick));
            // Hidden until ShowSubTypes knows how many style names the category has.
            screenui::Show(name, false);
        }
    }
}

int32_t CStateShop::ScrollPosition() const {
    const auto* scroll = ShopUi::Find<Ctl2D::CCtlScrollBar>("shop_scroll");
    return scroll != nullptr ? scroll->GetPos() : 0;
}

void CStateShop::OnTabClick(uintptr_t, uintptr_t control) {
    // The pushed states carry the choice: the old category is released, the clicked tab is the one
    // left pushed, and ShowTab then reads the tab from the buttons.
    for (const ShopCategory& c : kCategories) {
        ShopUi::SetPushed(c.button, false);
    }
    for (int t = 0; t < 6; ++t) {
        ShopUi::SetPushed({"Shop_%d", t}, ShopIsControl(control, screenui::Named("Shop_%d", t)));
    }
    ShowTab();
}

void CStateShop::ShowTab() {
    m_tab = 1;
    for (int t = 0; t < 6; ++t) {
        if (ShopUi::IsPushed({"Shop_%d", t})) {
            m_tab = t;
            break;
        }
    }
    for (int t = 0; t < 6; ++t) {
        screenui::Show(kPanels[t], t == m_tab);
    }
    // Opening a tab selects its first category, which also rebuilds the list. Tab 2, for example,
    // finds "hair" and so selects 1000.
    for (const ShopCategory& c : kCategories) {
        if (c.button.Text() == kTabFirst[m_tab]) {
            SelectCategory(c.code);
        }
    }
    // A new tab starts with try-on enabled and cancel disabled in the item cells, whatever the
    // previous page had set.
    for (int i = 1; i <= kItemCells; ++i) {
        screenui::Enable(screenui::Named("fitnormal_%d", i), true);
        screenui::Enable(screenui::Named("bagcancel_%d", i), false);
    }
    for (const char* b : {"G", "M", "male", "female"}) {
        screenui::Enable(b, true);
    }
}

void CStateShop::OnCategoryClick(uintptr_t, uintptr_t control) {
    for (const ShopCategory& c : kCategories) {
        if (ShopIsControl(control, c.button.Text())) {
            SelectCategory(c.code);
            return;
        }
    }
}

void CStateShop::ComputeKey() {
    // Point items have one list per sex, so category and sub-type do not enter the key.
    if (m_filter == kPointFilter) {
        m_key = m_sex + static_cast<uint32_t>(kPointFilter);
        return;
    }
    // The key adds up the base of category and sex, the sub-type offset and the currency. Category
    // 2000 for sex 1 with sub-type 2 and filter 255 gives TabBase(2001) + 2 * kStyleStep + 255.
    // Whoever changes one of these parts must call this again before reading a list.
    const uint32_t base = m_data->TabBase(static_cast<uint32_t>(m_category) + m_sex);
    m_key = base + m_subOffset + static_cast<uint32_t>(m_filter);
}

void CStateShop::SelectCategory(int32_t code) {
    for (const ShopCategory& c : kCategories) {
        ShopUi::SetPushed(c.button, false);
    }
    // The old code is needed below to tell a repeated click from a real change, so it is saved
    // before being overwritten.
    const int32_t before = m_category;
    m_category = code;
    if (const ShopUi::Name<Ctl2D::CCtlButton>* button = CategoryButton(code)) {
        ShopUi::SetPushed(*button, true);
    }
    ComputeKey();
    ShowSubTypes();
    if (code == before) {
        // A second click on the current category goes back to the first sub-type for these four
        // codes. The others keep their list, sub-type offset and scroll position.
        if (code == 1000 || code == 2000 || code == 10000 || code == 21000) {
            SelectSubType(0);
        }
        return;
    }
    // The models of the old category are released first, because SelectSubType(0) already fills
    // the cells for the new one.
    ReleaseCellModels();
    SelectSubType(0);
}

void CStateShop::ShowSubTypes() {
    // Clears all eight pairs first, so that a category with three names does not keep the buttons
    // of one that had six.
    for (int j = 0; j < 8; ++j) {
        for (const ShopUi::Numbered<Ctl2D::CCtlButton>& format : kSubTypes) {
            const ShopUi::Name<Ctl2D::CCtlButton> name{format, j};
            screenui::Show(name.Text(), false);
            ShopUi::SetPushed(name, false);
        }
    }
    const std::vector<std::string>& names = m_data->StyleNames(static_cast<uint32_t>(m_category));
    // At most eight names are shown, as there are no more buttons; further ones are left out.
    for (std::size_t j = 0; j < names.size() && j < 8; ++j) {
        for (const ShopUi::Numbered<Ctl2D::CCtlButton>& format : kSubTypes) {
            const ShopUi::Name<Ctl2D::CCtlButton> name{format, static_cast<int>(j)};
            ShopUi::SetText(name, names[j].c_str());
            StyleSubType(name, false);
            screenui::Show(name.Text(), true);
        }
    }
}

void CStateShop::OnSubTypeClick(uintptr_t, uintptr_t control) {
    for (int j = 0; j < 8; ++j) {
        for (const char* format : {"SubItemType%d", "SubSetItemType%d"}) {
            if (ShopIsControl(control, screenui::Named(format, j))) {
                SelectSubType(j);
                return;
            }
        }
    }
}

void CStateShop::SelectSubType(int j) {
    for (int k = 0; k < 8; ++k) {
        for (const ShopUi::Numbered<Ctl2D::CCtlButton>& format : kSubTypes) {
            StyleSubType({format, k}, k == j);
        }
    }
    // The sub-type is stored as an offset and not as an index: j = 3 gives 3 * kStyleStep.
    // RefreshList finds the checked button by the same multiplication.
    m_subOffset = CShopData::kStyleStep * static_cast<uint32_t>(j);
    ComputeKey();
    RefreshList();
}

void CStateShop::OnCurrencyClick(uintptr_t, uintptr_t control) {
    const struct {
        const char* name;
        // These filter values go into the list key as they are, so they have to match the keys of
        // the model's lists.
        int32_t filter;
    } kButtons[] = {{"G", 0}, {"M", 255}, {"P", kPointFilter}};
    for (const auto& b : kButtons) {
        if (ShopIsControl(control, b.name)) {
            SelectCurrency(b.filter);
        }
    }
}

void CStateShop::SelectCurrency(int32_t filter) {
    ShopUi::SetPushed("G", filter == 0);
    ShopUi::SetPushed("M", filter == 255);
    ShopUi::SetPushed("P", filter == kPointFilter);
    // Compared before m_filter is overwritten, since the list at the end is reloaded just for a
    // real change.
    const bool changed = filter != m_filter;
    // Points replace the whole catalogue by a single list, so tabs, panels, sub-types and set
    // cells go away and the item cells are shown. m_category and the pushed tab are not touched,
    // which lets the other branch restore the page.
    if (filter == kPointFilter) {
        m_filter = filter;
        for (int t = 0; t < 6; ++t) {
            screenui::Enable(screenui::Named("Shop_%d", t), false);
            screenui::Show(kPanels[t], false);
        }
        for (int j = 0; j < 8; ++j) {
            for (const ShopUi::Numbered<Ctl2D::CCtlButton>& format : kSubTypes) {
                const ShopUi::Name<Ctl2D::CCtlButton> name{format, j};
                screenui::Show(name.Text(), false);
                ShopUi::SetPushed(name, false);
            }
        }
        screenui::Show("suitwin", false);
        screenui::Show("normalwin", true);
        for (int i = 1; i <= kSetCells; ++i) {
            screenui::Show(screenui::Named("suit_%d", i), false);
        }
        for (int i = 1; i <= kItemCells; ++i) {
            screenui::Show(screenui::Named("normal_%d", i), true);
        }
    } else if (changed) {
        m_filter = filter;
        for (int t = 0; t < 6; ++t) {
            screenui::Enable(screenui::Named("Shop_%d", t), true);
            // The tab that was pushed before points were chosen is still pushed, and it tells
            // which panel comes back.
            if (ShopUi::IsPushed({"Shop_%d", t})) {
                screenui::Show(kPanels[t], true);
            }
        }
        ShowSubTypes();
        // The suit category uses the set window, so the item window and its cells have to be
        // hidden again after a points page.
        if (ShopUi::IsPushed("suit")) {
            screenui::Show("suitwin", true);
            screenui::Show("normalwin", false);
            for (int i = 1; i <= kItemCells; ++i) {
                screenui::Show(screenui::Named("normal_%d", i), false);
            }
        }
    }
    if (changed) {
        ComputeKey();
        RefreshList();
    }
}

void CStateShop::OnSexClick(uintptr_t, uintptr_t control) {
    if (ShopIsControl(control, "male")) {
        SelectSex(1);
    } else if (ShopIsControl(control, "female")) {
        SelectSex(0);
    }
}

void CStateShop::SelectSex(uint8_t sex) {
    ShopUi::SetPushed("male", sex == 1);
    ShopUi::SetPushed("female", sex == 0);
    if (sex != m_sex) {
        m_sex = sex;
        // A missing local player counts as sex 0.
        const uint8_t own = screenui::Local() != nullptr && screenui::Local()->sex == 1 ? 1 : 0;
        // AvtMan is the preview for the player's own sex, whichever that is, and AvtWoman the one
        // for the other. A player of sex 0 who picks 0 therefore sees AvtMan.
        screenui::Show("AvtMan", sex == own);
        screenui::Show("AvtWoman", sex != own);
        // Fetched after the switch, so that the viewing angles are reset on the preview for the
        // new sex.
        if (auto* preview = CurrentPreview()) {
            preview->m_pitch = -30.0f;
            preview->m_yaw = -10.0f;
        }
    }
    // The list is rebuilt even when the sex is unchanged, which also ends a search.
    ComputeKey();
    RefreshList();
}

bool CStateShop::IsSetPage() const {
    // The category is kept while points are shown, so the filter has to be checked as well; the
    // points page lists single items.
    return (m_category == 10000 || m_category == 31000) && m_filter != kPointFilter;
}

bool CStateShop::IsPackagePage() const {
    return m_category == 14000 && m_filter != kPointFilter;
}

const CShopData::ItemList& CStateShop::PageList() const {
    // While a search is active its results take the place of the keyed list, so scrolling and the
    // cell buttons work on them unchanged.
    if (m_searching != 0) {
        return m_data->SearchResults();
    }
    // A key without a list reads as an empty one.
    const CShopData::ItemList* list = m_data->GetItemList(m_key);
    return list != nullptr ? *list : NoItems();
}

const CShopData::SetList& CStateShop::SetPageList() const {
    const CShopData::SetList* list = m_data->GetSetList(m_key);
    return list != nullptr ? *list : NoSets();
}

void CStateShop::SetScrollRange(int32_t count, int32_t page, int32_t step) {
    auto* scroll = ShopUi::Find<Ctl2D::CCtlScrollBar>("shop_scroll");
    if (scroll == nullptr) {
        return;
    }
    scroll->m_step = step;
    // The last position shows the final full page: 20 entries with 9 per page give 0 to 11. A list
    // that fits on one page gives 0, never a negative end.
    scroll->SetRange(0, std::max(0, count - page));
}

void CStateShop::OnShopRefresh() {
    // Set pages move by 3 entries and package pages by 9. If the model has no set list for the
    // key, the old range stays. Just the scroll bar is adjusted; the cells are filled elsewhere.
    if (IsSetPage() || IsPackagePage()) {
        if (m_data->GetSetList(m_key) != nullptr) {
            SetScrollRange(static_cast<int32_t>(SetPageList().size()), IsSetPage() ? 3 : 9,
                           IsSetPage() ? 3 : 9);
        }
        return;
    }
    SetScrollRange(static_cast<int32_t>(PageList().size()), 9, 9);
}

void CStateShop::RefreshList() {
    // Computed once more here, so callers that changed a filter or the sex get the matching list
    // even without their own call.
    ComputeKey();
    if (m_filter != kPointFilter) {
        // On the points page the sub-type buttons are hidden, so their style is left alone.
        for (int k = 0; k < 8; ++k) {
            const bool checked = m_subOffset == CShopData::kStyleStep * static_cast<uint32_t>(k);
            for (const ShopUi::Numbered<Ctl2D::CCtlButton>& format : kSubTypes) {
                StyleSubType({format, k}, checked);
            }
        }
    }
    m_loadStep = 0;
    // Has to be reset before PageList is used below, or the range and the tried item would be
    // taken from the old search results.
    m_searching = 0;
    // Without a set list for this key the method stops, and the cells keep what they show.
    if ((IsSetPage() || IsPackagePage()) && m_data->GetSetList(m_key) == nullptr) {
        return;
    }
    OnShopRefresh();
    // Index into m_tried for the category, or -1 when the category has no tried part to look for.
    // 7000 and 8000 share part 7.
    int part = -1;
    switch (m_category) {
    case 1000:
        part = 1;
        break;
    case 2000:
        part = 2;
        break;
    case 3000:
        part = 3;
        break;
    case 4000:
        part = 4;
        break;
    case 5000:
        part = 5;
        break;
    case 6000:
        part = 6;
        break;
    case 7000:
    case 8000:
        part = 7;
        break;
    case 9000:
        part = 0;
        break;
    default:
        break;
    }
    int32_t position = 0;
    // If the player is trying on something from this list, the page opens at it: an item at index
    // 14 asks for position 14. A tried id of 0 means none, and an item that is not in the list
    // leaves the position at 0.
    if (part >= 0 && m_tried[m_sex][part] != 0) {
        const CShopData::ItemList& list = PageList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->itemId == m_tried[m_sex][part]) {
                position = static_cast<int32_t>(i);
                break;
            }
        }
    }
    ClearPage();
    ScrollTo(position);
}

void CStateShop::ScrollTo(int32_t position) {
    if (auto* scroll = ShopUi::Find<Ctl2D::CCtlScrollBar>("shop_scroll")) {
        scroll->SetPos(position);
    }
    // Called directly, so the page is also filled when the bar is missing or already stands at
    // this position. OnScroll reads the position back from the bar and uses 0 without one.
    OnScroll();
}

void CStateShop::OnScroll() {
    // Loading of the cells starts over, because the cells are about to show other entries.
    m_loadStep = 0;
    ClearPage();
    FillPage(ScrollPosition());
}

void CStateShop::OnSearchClick() {
    std::string text;
    if (auto* edit = ShopUi::Find<Ctl2D::CCtlEdit>("SearchEdit")) {
        text = edit->GetText();
    }
    // Empty input and a search without a hit both return before m_searching is set, so the page on
    // screen stays as it is.
    if (text.empty()) {
        screenui::Box(1, "请输入关键字");
        return;
    }
    // The search takes the filter as one byte: 0 and 255 pass unchanged, while a larger value
    // would lose its upper bits.
    if (!m_data->SearchByKeyword(text.c_str(), m_sex, static_cast<uint8_t>(m_filter & 0xFF))) {
        screenui::Box(1, "未找到您要查找的物品");
        return;
    }
    // Set before FillPage, so that PageList already returns the search results when the cells are
    // filled.
    m_searching = 1;
    SetScrollRange(static_cast<int32_t>(m_data->SearchResults().size()), 9, 9);
    if (auto* scroll = ShopUi::Find<Ctl2D::CCtlScrollBar>("shop_scroll")) {
        scroll->SetPos(0);
    }
    ClearPage();
    m_loadStep = 0;
    FillPage(0);
}

void CStateShop::OnCatalogueReady() {
    // Adjusts the scroll range to the lists that have now arrived, then ends the wait and closes
    // the message box.
    OnShopRefresh();
    m_waitingCatalogue = 0;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

namespace {

// First in the list, by item id once, at most max entries.
template <class L, class R> void PutFirst(L* list, R* record, std::size_t max) {
    if (list == nullptr || record == nullptr) {
        return;
    }
    // Any older entry with the same item id is removed first, so adding an item again moves it to
    // the front. With a limit of 3, putting B into A, B, C gives B, A, C, and putting D into that
    // gives D, B, A.
    list->erase(std::remove_if(list->begin(), list->end(),
                               [record](const auto* r) { return r->itemId == record->itemId; }),
                list->end());
    list->insert(list->begin(), record);
    if (list->size() > max) {
        list->resize(max);
    }
}

} // namespace

// The model's lists point into its own records: the entry put first is the model's record
// of the same sale key, never the caller's (which may be a copy).
void CStateShop::AddRecent(uint32_t key, const ShopItemRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Key and item id must both match. A record without a counterpart in the model is left out
    // without a message.
    for (const auto& own : m_data->Items()) {
        if (own->key == record->key && own->itemId == record->itemId) {
            PutFirst(m_data->MutableItemList(key), own.get(), kRecentMax);
            return;
        }
    }
}

void CStateShop::AddRecentSet(uint32_t key, const ShopSetRecord* set) {
    if (set == nullptr) {
        return;
    }
    // Works like AddRecent, but on the sets and their own lists.
    for (const auto& own : m_data->Sets()) {
        if (own->key == set->key && own->itemId == set->itemId) {
            PutFirst(m_data->MutableSetList(key), own.get(), kRecentMax);
            return;
        }
    }
}

int CStateShop::CellOf(uintptr_t control, const char* format, int cells) const {
    for (int i = 1; i <= cells; ++i) {
        // Controls are numbered from 1 and the result from 0: buynormal_4 gives 3. The result can
        // be added straight to the scroll position, and -1 means that the sender is none of these
        // cells.
        if (ShopIsControl(control, screenui::Named(format, i))) {
            return i - 1;
        }
    }
    return -1;
}

namespace {

template <class L> auto ShopClampedAt(const L& list, int32_t index) -> decltype(list[0]) {
    // The list must not be empty, since last would be -1 and std::clamp needs its lower bound not
    // above the upper one; callers check that first. An index past the end gives the last entry:
    // 20 entries, position 15 and cell 7 make 22, which becomes 19.
    const int32_t last = static_cast<int32_t>(list.size()) - 1;
    return list[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

} // namespace

void CStateShop::OnBuyClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "buynormal_%d", kItemCells);
    if (k < 0) {
        return;
    }
    // A package page shows sets in the item cells, so the same button has to open the set dialog.
    // During a search the cells hold items again, whatever the category.
    if (IsPackagePage() && m_searching == 0) {
        const CShopData::SetList& sets = SetPageList();
        // A dialog that is already open is kept, and the click is ignored.
        if (!sets.empty() && !m_pack) {
            m_pack = std::make_unique<CShopPackDlg>(*ShopClampedAt(sets, ScrollPosition() + k),
                                                    *this);
        }
        return;
    }
    const CShopData::ItemList& list = PageList();
    if (list.empty()) {
        return;
    }
    const ShopItemRecord& r = *ShopClampedAt(list, ScrollPosition() + k);
    // Tagged records get the sale dialog, the others the normal one. Each kind has its own
    // pointer, so an open dialog of one kind does not block the other.
    if (r.tagged != 0) {
        if (!m_onsale) {
            m_onsale = std::make_unique<CShopOnsaleDlg>(r, *this);
        }
    } else if (!m_buy) {
        m_buy = std::make_unique<CShopDlg>(r.category == 41000 ? 1 : 0, r, *this);
    }
}

void CStateShop::OnGiftClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "presentnormal_%d", kItemCells);
    if (k < 0) {
        return;
    }
    // Same split as in OnBuyClick: sets on a package page, items otherwise. Here tagged records
    // get no dialog of their own.
    if (IsPackagePage() && m_searching == 0) {
        const CShopData::SetList& sets = SetPageList();
        if (!sets.empty() && !m_packGift) {
            m_packGift = std::make_unique<CShopPackGiftDlg>(
                *ShopClampedAt(sets, ScrollPosition() + k), *this);
        }
        return;
    }
    const CShopData::ItemList& list = PageList();
    if (!list.empty() && !m_gift) {
        m_gift = std::make_unique<CShopGiftDlg>(*ShopClampedAt(list, ScrollPosition() + k), *this);
    }
}

void CStateShop::OnBuySetClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "buysuit_%d", kSetCells);
    const CShopData::SetList& sets = SetPageList();
    // Shares m_pack with the package page, so one purchase dialog for sets can be open at a time,
    // wherever it was started.
    if (k >= 0 && !sets.empty() && !m_pack) {
        m_pack = std::make_unique<CShopPackDlg>(*ShopClampedAt(sets, ScrollPosition() + k), *this);
    }
}

void CStateShop::OnGiftSetClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "presentsuit_%d", kSetCells);
    const CShopData::SetList& sets = SetPageList();
    // m_packGift is likewise shared with OnGiftClick, and a click while that dialog is open does
    // nothing.
    if (k >= 0 && !sets.empty() && !m_packGift) {
        m_packGift =
            std::make_unique<CShopPackGiftDlg>(*ShopClampedAt(sets, ScrollPosition() + k), *this);
    }
}
