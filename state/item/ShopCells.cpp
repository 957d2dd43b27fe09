// The shop's page of cells: clearing, the progressive fill (one new model per fill), the
// price texts, the set and package cells, and the zoom of a hovered cell preview.
#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "character/DressTable.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/StateShop.h"
#include "system/File.h"
#include "system/Model.h"
#include "system/ResourceMgr.h"

namespace {

using ShopUi = screenui::Controls<driven::kShop>;

// Text colour that SetPriceLabel puts on every price it writes, the old and the new price of a
// tagged item alike.
constexpr uint32_t kPriceColour = 0xFF520078u;
// Zoom change per step. A hover arms four steps, so a full growth goes 1.00, 1.07, 1.14, 1.21,
// 1.28, and the shrink on leaving walks the same values back.
constexpr float kZoomSpeed = 0.07f;
// Shortest gap between two zoom steps, in the unit of screenui::FrameNow.
constexpr uint32_t kZoomPeriod = 15;

// Looks a preview up by its numbered name. Control names count from 1 while hover and zoom indices
// count from 0, hence the + 1 in many calls. The result can be null, and callers test it before
// use.
Ctl2D::CCtlAvtShow* CellPreview(ShopUi::Numbered<Ctl2D::CCtlAvtShow> format, int i) {
    return ShopUi::Find<Ctl2D::CCtlAvtShow>({format, i});
}

void SetPriceLabel(ShopUi::Name<Ctl2D::CCtlLabel> name, const std::string& gbk) {
    if (auto* label = ShopUi::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk.c_str());
        label->m_textColour = kPriceColour;
    }
}

// Builds the level line in GBK, the encoding the labels are given. snprintf cuts the text at the
// buffer size, so a longer format could lose its tail but not overrun.
std::string LevelText(uint16_t level) {
    char text[64];
    std::snprintf(text, sizeof text, plat::Gbk("等级限制：%dLV"), static_cast<int>(level));
    return text;
}

// The first option of days 30 in the list, else option 0.
int ThirtyDayOption(const ShopItemRecord& r) {
    const std::vector<PriceOption>& list = r.Options();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].days == 30) {
            return static_cast<int>(i);
        }
    }
    // Also reached with an empty list, so a result of 0 does not prove that an option 0 exists.
    return 0;
}

} // namespace

// Lets go of the models that LoadCellModel obtained. Both lists must be emptied together: an id
// left behind in m_loadedIds would make LoadCellModel skip that item, and its cell would be filled
// although the model had been released.
void CStateShop::ReleaseCellModels() {
    for (CModel* model : m_loadedModels) {
        if (model != nullptr) {
            model->Release();
        }
    }
    m_loadedModels.clear();
    m_loadedIds.clear();
}

// Tells whether an item has been through LoadCellModel, not whether a model was found. FillPage
// and FillSetPage fill a cell only once this is true for its item.
bool CStateShop::ModelLoaded(uint32_t itemId) const {
    return std::find(m_loadedIds.begin(), m_loadedIds.end(), itemId) != m_loadedIds.end();
}

// Fetches the model of an item once and holds it until ReleaseCellModels. The id and the model are
// pushed in step, so both lists keep the same length; a failed lookup stores null. Such an item
// still counts as loaded, so its cell gets its name and price instead of waiting forever.
void CStateShop::LoadCellModel(uint32_t itemId) {
    if (ModelLoaded(itemId)) {
        return;
    }
    m_loadedIds.push_back(itemId);
    // The archive has to be chosen before GetModel reads from it. Ids from 100000 up come from
    // daoju.bin, smaller ones from Avatar.bin: 99999 uses the latter, 100000 the former.
    SetCurrentArc(itemId >= 100000 ? "Datas\\daoju.bin" : "Datas\\Avatar.bin");
    DressEntry entry;
    CModel* model = nullptr;
    // Ids with the top bit set would turn negative in the cast to int32_t, so they are not looked
    // up in the dress table.
    if (itemId < 0x80000000u && GetDressTable().Find(static_cast<int32_t>(itemId), &entry) &&
        g_pResourceMgr != nullptr && !entry.modelName.empty()) {
        model = g_pResourceMgr->GetModel(entry.modelName.c_str());
    }
    m_loadedModels.push_back(model);
}

// Puts all item and set cells back to their empty look and shows the window that fits the page. It
// leaves m_loadStep and the loaded models alone; those have to be reset separately when a new fill
// begins.
void CStateShop::ClearPage() {
    const bool male = m_sex == 1;
    // The body number is even for female and odd for male: 2 or 3 as a rule, 0 or 1 in category
    // 4000, 4 or 5 in category 5000. The set cells further down stay with 2 or 3 in every
    // category.
    int body = male ? 3 : 2;
    if (m_category == 4000) {
        body = male ? 1 : 0;
    } else if (m_category == 5000) {
        body = male ? 5 : 4;
    }
    for (int i = 1; i <= kItemCells; ++i) {
        for (const char* format : {"normal_%d", "buynormal_%d", "presentnormal_%d", "new_%d",
                                   "hot_%d", "onsale_%d", "XX_%d"}) {
            screenui::Show(screenui::Named(format, i), false);
        }
        screenui::Enable(screenui::Named("fitnormal_%d", i), false);
        for (auto format : {ShopUi::Numbered<Ctl2D::CCtlLabel>("namenormal_%d"),
                            ShopUi::Numbered<Ctl2D::CCtlLabel>("pricenormal_%d"),
                            ShopUi::Numbered<Ctl2D::CCtlLabel>("priceold_%d"),
                            ShopUi::Numbered<Ctl2D::CCtlLabel>("lvnormal_%d")}) {
            ShopUi::SetText({format, i}, "");
        }
        if (auto* cell = CellPreview("avtnormal_%d", i)) {
            cell->ShowPicture("");
            cell->SetViewMode(255);
            cell->SetModelResource(Ctl2D::CCtlAvtShow::ShopBody(body), male);
        }
    }
    for (int i = 1; i <= kSetCells; ++i) {
        for (const char* format : {"suit_%d", "buysuit_%d", "presentsuit_%d", "suit_new_%d"}) {
            screenui::Show(screenui::Named(format, i), false);
        }
        screenui::Enable(screenui::Named("fitsuit_%d", i), false);
        for (auto format : {ShopUi::Numbered<Ctl2D::CCtlLabel>("namesuit_%d"),
                            ShopUi::Numbered<Ctl2D::CCtlLabel>("pricesuit_%d"),
                            ShopUi::Numbered<Ctl2D::CCtlLabel>("lvsuit_%d")}) {
            ShopUi::SetText({format, i}, "");
        }
        if (auto* cell = CellPreview("avtsuit_%d", i)) {
            cell->ShowPicture("");
            cell->SetViewMode(255);
            cell->SetModelResource(Ctl2D::CCtlAvtShow::ShopBody(male ? 3 : 2), male);
        }
    }
    // Search results are items: they fill the item cells whatever the page was.
    const bool sets = IsSetPage() && m_searching == 0;
    // StepZoom reads the visibility of normalwin to decide which cells to animate, so exactly one
    // of the two windows is shown.
    screenui::Show("normalwin", !sets);
    screenui::Show("suitwin", sets);
}

// Writes the price of one item cell in one of three forms: currency 4 has a single price without
// options, a tagged item shows list price and current price, and the rest show one price. The
// factor counts tenths, so 10.0f is the undiscounted price.
void CStateShop::ShowPrice(const ShopItemRecord& r, int i) {
    const ShopUi::Name<Ctl2D::CCtlLabel> price{"pricenormal_%d", i};
    if (r.currency == 4) {
        SetPriceLabel(price, r.GetPriceText(-1, 10.0f));
        return;
    }
    int option = 0;
    // With the G or M list open the 30-day price is preferred; on other lists the first option is
    // quoted.
    if (ShopUi::IsPushed("G") || ShopUi::IsPushed("M")) {
        option = ThirtyDayOption(r);
    }
    if (r.tagged != 0) {
        const std::string old = std::string(plat::Gbk("原价：")) + " " + r.GetListPriceText(option);
        SetPriceLabel({"priceold_%d", i}, old);
        SetPriceLabel(price, std::string(plat::Gbk("现价：")) + " " + r.GetPriceText(option, 10.0f));
        return;
    }
    SetPriceLabel(price, r.GetPriceText(option, 10.0f));
}

// Does one step of a progressive fill. Each call loads the model of the item at position +
// m_loadStep, then goes over all cells again and fills those whose model is loaded. With position
// 8 and m_loadStep 2 it loads entry 10, which belongs to cell 3. Repeated calls complete the page.
void CStateShop::FillPage(int32_t position) {
    // Set records live in their own list and need FillSetPage. Search results and the point filter
    // are item lists, so they stay here even when the category is a set category.
    if (m_searching == 0 && m_filter != kPointFilter &&
        (m_category == 10000 || m_category == 14000 || m_category == 31000)) {
        FillSetPage(position);
        return;
    }
    const CShopData::ItemList& list = PageList();
    // The sum is taken in 64 bits so that it cannot overflow before the range test. Past the end
    // of the list the call does nothing and m_loadStep stands still.
    const int64_t at = int64_t{position} + m_loadStep;
    if (list.empty() || position < 0 || at >= static_cast<int64_t>(list.size())) {
        return;
    }
    LoadCellModel(list[static_cast<std::size_t>(at)]->itemId);
    const bool male = ShopUi::IsPushed("male");
    for (int i = 1; i <= kItemCells; ++i) {
        const std::size_t index = static_cast<std::size_t>(position) + static_cast<std::size_t>(i - 1);
        if (index >= list.size()) {
            break;
        }
        const ShopItemRecord& r = *list[index];
        // The frame and the fitting button appear for every listed item at once; the rest of the
        // cell waits for the model and keeps the look ClearPage gave it.
        screenui::Show(screenui::Named("normal_%d", i), true);
        screenui::Enable(screenui::Named("fitnormal_%d", i), true);
        screenui::Enable(screenui::Named("bagcancel_%d", i), false);
        screenui::Show(screenui::Named("avtnormal_%d", i), true);
        if (!ModelLoaded(r.itemId)) {
            continue;
        }
        if (auto* cell = CellPreview("avtnormal_%d", i)) {
            cell->ShowItem(r.itemId, male);
        }
        screenui::Show(screenui::Named("buynormal_%d", i), true);
        // The gift button stays hidden under filter 0, and for category 41000 under any filter.
        screenui::Show(screenui::Named("presentnormal_%d", i),
                       m_filter != 0 && r.category != 41000);
        const auto text = m_data->ProductTexts().find(r.itemId);
        screenui::SetTip(screenui::Named("fitnormal_%d", i),
                         text != m_data->ProductTexts().end() ? text->second.c_str() : "");
        ShopUi::SetText({"namenormal_%d", i}, r.name);
        screenui::Show(screenui::Named("onsale_%d", i), r.tagged != 0);
        screenui::Show(screenui::Named("XX_%d", i), r.tagged != 0);
        screenui::Show(screenui::Named("hot_%d", i), r.hot != 0);
        screenui::Show(screenui::Named("new_%d", i), r.isNew != 0);
        ShowPrice(r, i);
        ShopUi::SetText({"lvnormal_%d", i}, LevelText(r.levelLimit).c_str());
    }
    ++m_loadStep;
}

// The same progressive step for set records. A set can only be drawn with all its pieces, so one
// call loads the record's own model and those of its members. Categories 10000 and 31000 then use
// the set cells with a dressed figure; the remaining one, 14000, shows packages in the item cells.
void CStateShop::FillSetPage(int32_t position) {
    const CShopData::SetList& list = SetPageList();
    const int64_t at = int64_t{position} + m_loadStep;
    if (list.empty() || position < 0 || at >= static_cast<int64_t>(list.size())) {
        return;
    }
    const ShopSetRecord& loading = *list[static_cast<std::size_t>(at)];
    LoadCellModel(loading.itemId);
    for (const ShopSetMember& m : loading.rows) {
        // Either marker ends the member rows; what follows it is not loaded.
        if (m.itemId == kNoShopId || m.itemId == static_cast<uint32_t>(kEmptyItem)) {
            break;
        }
        LoadCellModel(m.itemId);
    }
    const bool male = ShopUi::IsPushed("male");
    if (m_category == 10000 || m_category == 31000) {
        for (int i = 1; i <= kSetCells; ++i) {
            const std::size_t index = static_cast<std::size_t>(position) + static_cast<std::size_t>(i - 1);
            if (index >= list.size()) {
                break;
            }
            const ShopSetRecord& s = *list[index];
            screenui::Show(screenui::Named("suit_%d", i), true);
            screenui::Show(screenui::Named("avtsuit_%d", i), true);
            if (!ModelLoaded(s.itemId)) {
                continue;
            }
            auto* cell = CellPreview("avtsuit_%d", i);
            if (cell != nullptr) {
                // The figure is dressed anew on each fill, because cells filled earlier are
                // visited again. The basic pieces in slots 0 and 4 go on first, so that set
                // members for those slots replace them.
                cell->SetPartMesh(0, "", false);
                cell->WearItem(0, male ? kFirstBasicMale : kFirstBasicFemale, false);
                cell->WearItem(4, male ? kFirstBasicMale + 4 : kFirstBasicFemale + 4, false);
            }
            for (const ShopSetMember& m : s.rows) {
                if (m.itemId == kNoShopId) {
                    // The end of the whole fill: later cells stay as they are.
                    return;
                }
                if (m.itemId == static_cast<uint32_t>(kEmptyItem)) {
                    break;
                }
                DressEntry entry;
                // The id test comes before the cast, as the dress table is searched with a signed
                // id. A member that cannot be found is left out and the others are still worn.
                if (cell == nullptr || m.itemId > 0x7FFFFFFFu ||
                    !GetDressTable().Find(static_cast<int32_t>(m.itemId), &entry)) {
                    continue;
                }
                // Folds the variants of a part kind into one slot: first 100 is taken off, then
                // 50, 51 and 57 become 2, 1 and 7. So 157 becomes 57 and then 7, and 150 ends as
                // 2. Results of kParts or more have no slot and are skipped.
                uint32_t kind = entry.partKind >= 100 ? entry.partKind - 100 : entry.partKind;
                kind = kind == 50 ? 2 : kind == 51 ? 1 : kind == 57 ? 7 : kind;
                if (kind < static_cast<uint32_t>(kParts)) {
                    cell->SetPartMesh(static_cast<int>(kind), entry.modelName.c_str(),
                                      IsGlowItem(static_cast<int32_t>(m.itemId)));
                }
                // This item leaves slot 0 empty, removing the basic piece put on above. It depends
                // on row order: a later member for slot 0 would fill it again.
                if (m.itemId == 3090) {
                    cell->SetPartMesh(0, "", false);
                }
            }
            screenui::Show(screenui::Named("buysuit_%d", i), true);
            screenui::Show(screenui::Named("presentsuit_%d", i), m_filter != 0);
            screenui::Show(screenui::Named("suit_new_%d", i), s.isNew != 0);
            screenui::Enable(screenui::Named("fitsuit_%d", i), true);
            const auto text = m_data->ProductTexts().find(s.itemId);
            screenui::SetTip(screenui::Named("fitsuit_%d", i),
                             text != m_data->ProductTexts().end() ? text->second.c_str() : "");
            ShopUi::SetText({"namesuit_%d", i}, s.name);
            // Sets follow the same choice of option as ShowPrice.
            const int option =
                ShopUi::IsPushed("G") || ShopUi::IsPushed("M") ? ThirtyDayOption(s) : 0;
            SetPriceLabel({"pricesuit_%d", i}, s.GetPriceText(option, 10.0f));
            ShopUi::SetText({"lvsuit_%d", i}, LevelText(s.levelLimit).c_str());
        }
    } else {
        for (int i = 1; i <= kItemCells; ++i) {
            const std::size_t index = static_cast<std::size_t>(position) + static_cast<std::size_t>(i - 1);
            if (index >= list.size()) {
                break;
            }
            const ShopSetRecord& p = *list[index];
            screenui::Show(screenui::Named("normal_%d", i), true);
            screenui::Show(screenui::Named("avtnormal_%d", i), true);
            if (!ModelLoaded(p.itemId)) {
                continue;
            }
            if (auto* cell = CellPreview("avtnormal_%d", i)) {
                cell->ShowItem(p.itemId, male);
            }
            screenui::Show(screenui::Named("buynormal_%d", i), true);
            screenui::Show(screenui::Named("presentnormal_%d", i), m_filter != 0);
            screenui::Enable(screenui::Named("fitnormal_%d", i), true);
            const auto text = m_data->ProductTexts().find(p.itemId);
            screenui::SetTip(screenui::Named("fitnormal_%d", i),
                             text != m_data->ProductTexts().end() ? text->second.c_str() : "");
            ShopUi::SetText({"namenormal_%d", i}, p.name);
            screenui::Show(screenui::Named("onsale_%d", i), p.tagged != 0);
            screenui::Show(screenui::Named("XX_%d", i), p.tagged != 0);
            screenui::Show(screenui::Named("hot_%d", i), p.hot != 0);
            screenui::Show(screenui::Named("new_%d", i), p.isNew != 0);
            char price[32];
            // A package is priced by its own price field, not by an option: currency 0 is written
            // with G, anything else with M.
            std::snprintf(price, sizeof price, p.currency == 0 ? "%d G" : "%d M",
                          static_cast<int>(static_cast<int32_t>(p.price)));
            SetPriceLabel({"pricenormal_%d", i}, price);
            ShopUi::SetText({"lvnormal_%d", i}, LevelText(p.levelLimit).c_str());
        }
    }
    ++m_loadStep;
}

// Handles the pointer entering (leave == 0) or leaving an item cell. It arms the zoom that
// StepZoom carries out, plays the sounds and turns the preview. k counts from 0.
void CStateShop::OnItemHover(uintptr_t control, uintptr_t leave) {
    const int k = CellOf(control, "fitnormal_%d", kItemCells);
    if (k < 0) {
        return;
    }
    for (int i = 1; i <= kItemCells; ++i) {
        if (auto* cell = CellPreview("avtnormal_%d", i)) {
            cell->StopMotion();
        }
    }
    if (m_hovered >= 0 && m_hovered < kItemCells) {
        if (auto* cell = CellPreview("avtnormal_%d", m_hovered + 1)) {
            cell->m_yaw = 0.0f;
        }
    }
    const CShopData::ItemList& list = PageList();
    const ShopItemRecord* r = nullptr;
    if (!IsPackagePage() && !list.empty()) {
        const int32_t last = static_cast<int32_t>(list.size()) - 1;
        // The clamp keeps the index inside the list when the last page is only partly filled: with
        // 10 items, scroll position 8 and k = 5, index 13 becomes 9. On package pages and empty
        // lists r stays null.
        r = list[static_cast<std::size_t>(std::clamp(ScrollPosition() + k, 0, last))];
    }
    if (leave == 0) {
        // The growth starts only when the slot is at rest and last shrank or never moved. The
        // speed stays positive after growing, so repeated enter calls do not enlarge the cell
        // further.
        if (m_zoomCount[k] == 0 && m_zoomSpeed[k] <= 0.0f) {
            m_zoomSpeed[k] = kZoomSpeed;
            m_zoomCount[k] = 4;
        }
        if (r == nullptr) {
            return;
        }
        // The species sound of a pet; an id outside the ten kinds has none.
        static const int kPetSounds[] = {121, 123, 125, 128, 122, 129, 126, 127, 124, 130};
        // The id range doubles as the bounds check of the table: item 1000004 gives index 4, sound
        // 122.
        if (r->category == 41000 && r->itemId >= 1000000 && r->itemId <= 1000009 &&
            g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(kPetSounds[r->itemId - 1000000], true, 0);
        }
        const uint32_t kind = r->category;
        // Decides which items turn under the pointer. The four excluded values are those that the
        // folding in FillSetPage maps to 7. Only a turning cell is remembered in m_hovered.
        if ((kind < 21000 || kind == 42000 || kind == 43000) && kind != 7 && kind != 57 &&
            kind != 107 && kind != 157) {
            m_hovered = k;
            if (auto* cell = CellPreview("avtnormal_%d", k + 1)) {
                cell->StartMotion(10);
            }
            if (r->itemId >= 2102 && r->itemId <= 2107 && g_pSoundMgr != nullptr) {
                // Six items have their own sounds in a row: 2102 plays 85 and 2107 plays 90.
                g_pSoundMgr->PlayEffect(static_cast<int>(85 + r->itemId - 2102), true, 0);
            }
        }
        return;
    }
    // The shrink is armed before the returns below, so package cells and items that do not turn go
    // back to normal size as well.
    m_zoomSpeed[k] = -kZoomSpeed;
    m_zoomCount[k] = 4;
    if (IsPackagePage() || r == nullptr ||
        (r->category >= 21000 && r->category != 42000 && r->category != 43000)) {
        return;
    }
    if (m_hovered >= 0) {
        if (auto* cell = CellPreview("avtnormal_%d", m_hovered + 1)) {
            cell->StopMotion();
            cell->m_yaw = 0.0f;
        }
    }
    m_hovered = -1;
    if (g_pSoundMgr != nullptr) {
        // Pets of category 41000 have returned above, so leaving their cell does not cut off their
        // sound.
        g_pSoundMgr->StopEffects(1);
    }
}

// The counterpart for set cells, without sounds. It shares m_hovered with the item cells, where
// the value is an index within the visible window.
void CStateShop::OnSetHover(uintptr_t control, uintptr_t leave) {
    const int k = CellOf(control, "fitsuit_%d", kSetCells);
    if (k < 0) {
        return;
    }
    // Zoom slots of both windows share one pair of arrays, with the sets placed after the items:
    // set cell k uses slot kItemCells + k.
    const int z = kItemCells + k;
    for (int i = 1; i <= kSetCells; ++i) {
        if (auto* cell = CellPreview("avtsuit_%d", i)) {
            cell->StopMotion();
        }
    }
    if (leave == 0) {
        m_hovered = k;
        if (auto* cell = CellPreview("avtsuit_%d", k + 1)) {
            cell->StartMotion(10);
        }
        if (m_zoomCount[z] == 0 && m_zoomSpeed[z] <= 0.0f) {
            m_zoomSpeed[z] = kZoomSpeed;
            m_zoomCount[z] = 4;
        }
        return;
    }
    if (m_hovered >= 0 && m_hovered < kSetCells) {
        if (auto* cell = CellPreview("avtsuit_%d", m_hovered + 1)) {
            cell->StopMotion();
            cell->m_yaw = 0.0f;
        }
    }
    m_hovered = -1;
    m_zoomSpeed[z] = -kZoomSpeed;
    m_zoomCount[z] = 4;
}

// Advances the zooms by one step when the period has passed. A long gap still gives a single step,
// so a slow frame makes the zoom longer, not jumpy. Only the slots of the visible window move; the
// others keep their remaining steps.
void CStateShop::StepZoom() {
    const uint32_t now = screenui::FrameNow();
    if (now - m_lastZoom < kZoomPeriod) {
        return;
    }
    m_lastZoom = now;
    const bool items = screenui::IsShown("normalwin");
    const int first = items ? 0 : kItemCells;
    const int cells = items ? kItemCells : kSetCells;
    for (int c = 0; c < cells; ++c) {
        const int z = first + c;
        if (m_zoomCount[z] <= 0) {
            continue;
        }
        auto* cell = CellPreview(
            items ? ShopUi::Numbered<Ctl2D::CCtlAvtShow>("avtnormal_%d") : "avtsuit_%d", c + 1);
        if (cell != nullptr) {
            // The preview zooms about its own centre: scale 1 to 2.
            cell->m_zoom = std::clamp(cell->m_zoom + m_zoomSpeed[z], 1.0f, 2.0f);
            // The last step of a shrink sets the scale to exactly 1, so no rounding rest from the
            // repeated subtraction remains.
            if (m_zoomSpeed[z] <= 0.0f && m_zoomCount[z] == 1) {
                cell->m_zoom = 1.0f;
            }
        }
        // Counted down even when the control is not found, so the slot still comes to rest.
        --m_zoomCount[z];
    }
}
