/*
 * Sorts the sale records into ready-made lists, each found by one number: a base plus a currency
 * shift plus a style shift. The constructor creates the lists and the tab, family and style-name
 * tables; BuildLists later only empties and refills the lists. It files the items, folds repeats
 * of an id into the first record, sorts, then calls BuildSetLists, which does the same for sets
 * and fires the listeners last. Lists, id look-ups and search results hold plain pointers into
 * m_items and m_sets, so they must be emptied before a record is freed. SearchByKeyword reads the
 * id look-ups, so it finds nothing before a build.
 */
#include "data/ShopData.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace {

// Item-list bases that carry a list of their own for each currency and style.
constexpr uint32_t kItemBases[] = {
    1,     2,     3,     4,     5,     6,     7,     9,     51,    57,    101,   102,
    103,   104,   105,   106,   107,   109,   151,   157,   11000, 11001, 12000, 12001,
    13000, 13001, 15000, 15001, 16000, 16001, 32000, 32001, 33000, 33001, 34000, 34001,
};
// Families without sex: base and base + 1 name one list.
constexpr uint32_t kSexlessBases[] = {21000, 22000, 23000, 24000, 41000,
                                      42000, 43000, 44000, 45000};
// These come in pairs, a base and base + 1; BuildSetLists chooses between the two by the set id.
constexpr uint32_t kSetBases[] = {200, 201, 14000, 14001, 31000, 31001};

bool IsSexless(uint32_t category) {
    for (uint32_t base : kSexlessBases) {
        if (category == base) {
            return true;
        }
    }
    return false;
}

// New records come first, then higher ids. isNew is reduced to true or false, so two different
// non-zero values count as equally new and the id decides. Equal records give false both ways, as
// the sort requires.
bool ByNewThenId(const ShopItemRecord* a, const ShopItemRecord* b) {
    if ((a->isNew != 0) != (b->isNew != 0)) {
        return a->isNew != 0;
    }
    return a->itemId > b->itemId;
}

} // namespace

CShopData::CShopData() {
    CreateLists();
}

CShopData::~CShopData() = default;

void CShopData::CreateLists() {
    for (uint32_t currency = 0; currency <= 1; ++currency) {
        for (uint32_t style = 0; style < kStyleCount; ++style) {
            // Currency 1 with style 2 gives 255 + 22222 = 22477, so base 102 has its list at key
            // 22579.
            const uint32_t shift = kCurrencyStep * currency + kStyleStep * style;
            for (uint32_t base : kItemBases) {
                m_itemLists[base + shift] = std::make_shared<ItemList>();
            }
            // One-piece items share the coat lists.
            m_itemLists[50 + shift] = m_itemLists[2 + shift];
            m_itemLists[150 + shift] = m_itemLists[102 + shift];
            for (uint32_t base : kSexlessBases) {
                m_itemLists[base + shift] = std::make_shared<ItemList>();
                // Both keys hold the same list object, so adding a record under the base key shows
                // it under both, and adding it under each would show it twice.
                m_itemLists[base + 1 + shift] = m_itemLists[base + shift];
            }
            for (uint32_t base : kSetBases) {
                m_setLists[base + shift] = std::make_shared<SetList>();
            }
        }
    }
    // These two keys take no shift. BuildLists fills them from currency 4 alone: 1020 for sex 0,
    // 1021 for sex 1, both for any other value.
    m_itemLists[1020] = std::make_shared<ItemList>();
    m_itemLists[1021] = std::make_shared<ItemList>();

    // Each row holds a tab, the base for tab x 1000 and the base for tab x 1000 + 1: tab 8 turns
    // 8000 into 157 and 8001 into 57.
    const uint32_t kindTabs[][3] = {{1, 101, 1},  {2, 102, 2},    {3, 103, 3}, {4, 104, 4},
                                    {5, 105, 5},  {6, 106, 6},    {7, 107, 7}, {8, 157, 57},
                                    {9, 151, 51}, {10, 200, 201}, {17, 109, 9}};
    for (const auto& t : kindTabs) {
        m_tabs[t[0] * 1000] = t[1];
        m_tabs[t[0] * 1000 + 1] = t[2];
    }
    for (uint32_t tab :
         {11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44, 45}) {
        m_tabs[tab * 1000] = tab * 1000;
        m_tabs[tab * 1000 + 1] = tab * 1000 + 1;
    }

    // Adding 100 to a kind gives its counterpart for the other sex, so 2, 102, 50 and 150 all
    // belong to family 2000.
    const uint32_t kindFamilies[][2] = {{1, 1000},  {2, 2000},  {50, 2000}, {3, 3000},
                                        {4, 4000},  {5, 5000},  {6, 6000},  {7, 7000},
                                        {57, 8000}, {51, 9000}, {9, 17000}};
    for (const auto& f : kindFamilies) {
        m_families[f[0]] = f[1];
        m_families[f[0] + 100] = f[1];
    }
    m_families[200] = 10000;
    m_families[201] = 10000;
    for (uint32_t thousand : {11000, 12000, 13000, 14000, 15000, 16000, 21000, 22000, 23000, 24000,
                              41000, 42000, 43000, 44000, 45000}) {
        m_families[thousand] = thousand;
        m_families[thousand + 1] = thousand;
    }

    // ContainsText works on GBK, so the names are converted once here. The position of a name is
    // its style number in the list key; changing the order of a row moves items to other style
    // lists.
    const auto names = [](std::initializer_list<const char*> utf8) {
        std::vector<std::string> out;
        for (const char* n : utf8) {
            out.push_back(plat::Utf8ToGbk(n));
        }
        return out;
    };
    m_styleNames[1000] = names({"全部", "长发", "短发", "配饰", "梦幻"});
    m_styleNames[2000] = names({"全部", "清纯", "酷炫", "性感", "制服", "梦幻", "时尚", "休闲"});
    m_styleNames[3000] = m_styleNames[2000];
    m_styleNames[5000] = names({"全部", "靴子", "性感", "清纯", "梦幻", "时尚", "休闲"});
    m_styleNames[10000] = names({"全部"});
}

const CShopData::ItemList* CShopData::GetItemList(uint32_t key) const {
    const auto it = m_itemLists.find(key);
    return it != m_itemLists.end() ? it->second.get() : nullptr;
}

CShopData::ItemList* CShopData::MutableItemList(uint32_t key) {
    const auto it = m_itemLists.find(key);
    return it != m_itemLists.end() ? it->second.get() : nullptr;
}

CShopData::SetList* CShopData::MutableSetList(uint32_t key) {
    const auto it = m_setLists.find(key);
    return it != m_setLists.end() ? it->second.get() : nullptr;
}

const CShopData::SetList* CShopData::GetSetList(uint32_t key) const {
    const auto it = m_setLists.find(key);
    return it != m_setLists.end() ? it->second.get() : nullptr;
}

// No list has key 0, so the answer for an unknown tab leads to a null list and not to a wrong one.
uint32_t CShopData::TabBase(uint32_t tabKey) const {
    const auto it = m_tabs.find(tabKey);
    return it != m_tabs.end() ? it->second : 0;
}

uint32_t CShopData::FamilyOf(uint32_t category) const {
    const auto it = m_families.find(category);
    return it != m_families.end() ? it->second : 0;
}

// The result is a reference, so the empty answer must be a static object that outlives the call.
const std::vector<std::string>& CShopData::StyleNames(uint32_t family) const {
    static const std::vector<std::string> kNone;
    const auto it = m_styleNames.find(family);
    return it != m_styleNames.end() ? it->second : kNone;
}

// A key without a list is passed over, so BuildLists may offer a currency or category for which
// none was created.
void CShopData::AddToList(uint32_t key, ShopItemRecord* record) {
    const auto it = m_itemLists.find(key);
    if (it != m_itemLists.end()) {
        it->second->push_back(record);
    }
}

void CShopData::AddSetToList(uint32_t key, ShopSetRecord* set) {
    const auto it = m_setLists.find(key);
    if (it != m_setLists.end()) {
        it->second->push_back(set);
    }
}

// Adds the record to the list of each style its words contain, so one item may stand in several.
// Position 0 means all styles and is skipped, as the caller has filled that list. For key 2 in
// family 2000, "性感" is at position 3, so the record goes to 2 + 33333 = 33335.
void CShopData::AddToStyleLists(ShopItemRecord* record, uint32_t key, uint32_t family,
                                const char* styleWords) {
    const std::vector<std::string>& names = StyleNames(family);
    for (std::size_t i = 1; i < names.size() && i < static_cast<std::size_t>(kStyleCount); ++i) {
        if (ContainsText(styleWords, names[i].c_str())) {
            AddToList(key + kStyleStep * static_cast<uint32_t>(i), record);
        }
    }
}

// Only the contents go: the keys and list objects stay, so list pointers handed out earlier remain
// valid and shared keys stay shared.
void CShopData::ClearLists() {
    for (auto& [key, list] : m_itemLists) {
        list->clear();
    }
    for (auto& [key, list] : m_setLists) {
        list->clear();
    }
    for (int c = 0; c < 2; ++c) {
        m_itemsById[c].clear();
        m_setsById[c].clear();
    }
}

// Can be run again at will, since the lists, look-ups and options are emptied first. The order of
// m_items matters: the first entry of an id in a currency becomes the shown record, and later ones
// only add to it.
void CShopData::BuildLists() {
    ClearLists();
    for (auto& record : m_items) {
        record->options[0].clear();
        record->options[1].clear();
    }
    for (auto& set : m_sets) {
        set->options[0].clear();
        set->options[1].clear();
    }

    for (auto& owned : m_items) {
        ShopItemRecord* r = owned.get();
        r->FillOwnOption();
        ShopItemRecord* existing = nullptr;
        // There are look-ups for currencies 0 and 1 only; a higher value would index past the
        // array.
        if (r->currency <= 1) {
            const auto it = m_itemsById[r->currency].find(r->itemId);
            existing = it != m_itemsById[r->currency].end() ? it->second : nullptr;
        }
        if (r->currency == 4) {
            if (r->sex != 0) {
                AddToList(1021, r);
            }
            if (r->sex != 1) {
                AddToList(1020, r);
            }
            // Leaving here keeps these entries out of the look-ups, so they are neither merged nor
            // found by a search.
            continue;
        }
        const uint32_t c = kCurrencyStep * r->currency;
        // Sex 0 goes to base, sex 1 to base + 1, and 2 to both. In currency 1, base 13000 means
        // keys 13255 and 13256.
        const auto promote = [&](uint32_t base) {
            if (r->sex != 1) {
                AddToList(base + c, r);
            }
            if (r->sex != 0) {
                AddToList(base + 1 + c, r);
            }
        };
        // The test for an existing record keeps a repeated id from appearing twice in a promotion
        // list.
        if (r->tagged && existing == nullptr) {
            promote(13000);
        }
        if (r->hot && existing == nullptr) {
            promote(12000);
        }
        if (r->oneYuan) {
            promote(11000);
        }
        if (r->festive && existing == nullptr) {
            promote(15000);
        }
        if (r->firstBrand && existing == nullptr) {
            promote(16000);
        }
        // One-yuan entries stop before the look-up is filled, so an ordinary entry of the same id
        // still gets its own place in the lists.
        if (r->oneYuan) {
            r->AddOwnOption();
            continue;
        }
        // Two entries of item 500 in currency 0 give one listed record that takes in the second's
        // option. If only the second is new, the first becomes new too, which is why sorting waits
        // until the loop has ended.
        if (existing != nullptr) {
            if (r->isNew) {
                existing->isNew = 1;
            }
            existing->MergeOption(*r);
            continue;
        }
        const uint32_t key = r->category + c;
        if (r->category == 21000 || r->category == 22000 || r->category == 24000) {
            // The ids excluded here stay out of the category and style lists, but still reach the
            // look-up below and can be found by a search.
            AddToList(key, r);
        } else if (GetItemList(key) != nullptr && !((r->itemId >= 1421 && r->itemId <= 1432) ||
                                                    r->itemId == 2532 || r->itemId == 2533)) {
            AddToList(key, r);
            AddToStyleLists(r, key, FamilyOf(r->category), r->style);
        }
        if (r->currency <= 1) {
            m_itemsById[r->currency][r->itemId] = r;
        }
        r->AddOwnOption();
    }
    for (auto& [key, list] : m_itemLists) {
        // Lists shared by two keys are sorted twice: harmless, the order is stable.
        std::stable_sort(list->begin(), list->end(), ByNewThenId);
    }
    BuildSetLists();
}

// Relies on BuildLists having just emptied the set lists, look-ups and options; it clears nothing
// itself.
void CShopData::BuildSetLists() {
    for (auto& owned : m_sets) {
        ShopSetRecord* s = owned.get();
        s->FillOwnOption();
        if (s->currency <= 1) {
            const auto it = m_setsById[s->currency].find(s->itemId);
            if (it != m_setsById[s->currency].end()) {
                if (s->isNew) {
                    it->second->isNew = 1;
                }
                it->second->MergeOption(*s);
                continue;
            }
        }
        const uint32_t key = s->category + kCurrencyStep * s->currency;
        // The narrow range must be tested before the wide one around it. Set 640003 is odd and
        // goes to key + 1, 640004 to key, while 640000 falls to the next branch and goes to both.
        if (s->itemId >= 640001 && s->itemId <= 649999) {
            AddSetToList(s->itemId % 2 == 1 ? key + 1 : key, s);
        } else if (s->itemId >= 600000 && s->itemId <= 699999) {
            AddSetToList(key + 1, s);
            AddSetToList(key, s);
        } else {
            AddSetToList(key, s);
        }
        if (s->currency <= 1) {
            m_setsById[s->currency][s->itemId] = s;
        }
        s->AddOwnOption();
    }
    for (auto& [key, list] : m_setLists) {
        std::stable_sort(list->begin(), list->end(), ByNewThenId);
    }
    // Fired last, so a listener finds both item and set lists filled and sorted.
    listeners.Fire(0, 0, 0);
}

// Byte 0 searches currency 0 and 0xFF searches currency 1; any other value returns false with the
// old results already cleared. Results come in ascending id order, once per id, because repeats
// were merged during the build.
bool CShopData::SearchByKeyword(const char* keyword, uint8_t sex, uint8_t currencyByte) {
    m_search.clear();
    const std::map<uint32_t, ShopItemRecord*>* index = currencyByte == 0      ? &m_itemsById[0]
                                                       : currencyByte == 0xFF ? &m_itemsById[1]
                                                                              : nullptr;
    if (index == nullptr || keyword == nullptr) {
        return false;
    }
    for (const auto& [id, r] : *index) {
        // Entries for both sexes (unknown ids among them) match either.
        if (r->sex != sex && r->sex != 2 && !IsSexless(r->category)) {
            continue;
        }
        if (IsSetCategory(r->category)) {
            continue;
        }
        if (ContainsText(r->name, keyword)) {
            m_search.push_back(r);
        }
    }
    return !m_search.empty();
}
