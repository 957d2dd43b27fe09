// The catalogue exchange with the server: version (5012/5013), sale-entry pages
// (5014/5015) and set pages (5010/5011). Each answer is read whole and checked before the
// catalogue changes; a broken one is logged and dropped.
#include <cstring>
#include <string>

#include "data/MsgReader.h"
#include "data/ShopData.h"
#include "platform/text/Gbk.h"
#include "system/Kernel.h"

namespace {

constexpr const char* kShopExchangeWho = "CShopData";
// Smallest entry of 5015 (key, present) and whole set of 5011 (id, six rows of id, count).
constexpr std::size_t kMinItemEntry = 5;
// A row is a 4-byte item id and a 2-byte count, so a set of six rows takes 4 + 36 = 40 bytes.
constexpr std::size_t kSetEntryBytes = 4 + ShopSetRecord::kRows * 6;

// The key stands beside the record because a withdrawn entry has no record, yet its key is still
// needed to erase the old one and to ask for the next page.
struct ItemPageEntry {
    uint32_t key = 0;
    std::unique_ptr<ShopItemRecord> record; // null: withdrawn
};

} // namespace

// Without a kernel or net handler nothing is sent, and the caller is not told.
void CShopData::Send(uint16_t id, uint32_t value) {
    INetHandler* net = g_pKernel != nullptr ? g_pKernel->GetNetHandler() : nullptr;
    if (net == nullptr) {
        return;
    }
    CMsg msg;
    msg.ID(id);
    msg << value;
    net->SendMsg(msg, 1, 0);
}

bool CShopData::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 5013:
        return OnItemInfoVersionAck(msg);
    case 5015:
        return OnItemInfoAck(msg);
    case 5011:
        return OnSetInfoAck(msg);
    default:
        return false;
    }
}

bool CShopData::OnItemInfoVersionAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t version = r.Get<uint32_t>();
    // The value is not used, but reading it moves the reader on to the next field.
    r.Get<uint32_t>();
    const uint32_t changed = r.Get<uint32_t>();
    r.Get<uint32_t>();
    if (!r.Ok()) {
        return r.Drop(kShopExchangeWho);
    }
    LoadProductInfo();
    if (ready) {
        return true;
    }
    const uint32_t old = m_version;
    m_version = version;
    // The same version builds the lists from the catalogue in hand. A new version without changes
    // is saved first. Otherwise pages are requested from key 0, and building waits for the last
    // set page.
    if (version == old) {
        BuildLists();
    } else if (changed == 0) {
        SaveItemInfoCache();
        BuildLists();
    } else {
        Send(5014, 0);
    }
    return true;
}

bool CShopData::OnItemInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t more = r.Get<uint8_t>();
    // The count is checked against the smallest entry size before it sizes the page vector.
    if (!r.Ok() || !r.Count(count, kMinItemEntry)) {
        return r.Drop(kShopExchangeWho);
    }
    std::vector<ItemPageEntry> page(count);
    for (ItemPageEntry& e : page) {
        e.key = r.Get<uint32_t>();
        if (r.Get<uint8_t>() == 0) {
            // The record stays null, which marks the key as withdrawn in the loop that applies the
            // page.
            continue;
        }
        auto rec = std::make_unique<ShopItemRecord>();
        rec->key = e.key;
        rec->itemId = r.Get<uint32_t>();
        rec->currency = r.Get<uint8_t>();
        rec->price = r.Get<uint32_t>();
        const std::string nameText = r.String();
        rec->count = r.Get<uint16_t>();
        rec->days = r.Get<uint16_t>();
        rec->levelLimit = r.Get<uint16_t>();
        rec->extra = r.Get<uint8_t>();
        if (!r.Ok()) {
            // The check after the loop then drops the whole page, before the catalogue has been
            // touched.
            break;
        }
        // The order matters: parsing fills the style words, the category is chosen from them or
        // from the record, and the sex follows from the category.
        ParseNameText(nameText, rec.get());
        rec->category = std::strcmp(rec->style, plat::Gbk("药丸")) == 0 ? 22000 : GetCategory(*rec);
        rec->sex = SexOf(rec->category);
        e.record = std::move(rec);
    }
    if (!r.Ok()) {
        return r.Drop(kShopExchangeWho);
    }

    // The lists built earlier in this visit point at records this page may free: the shop
    // shows empty pages until the exchange ends and builds them again.
    if (!page.empty()) {
        ClearLists();
        m_search.clear();
    }
    for (ItemPageEntry& e : page) {
        // The key is erased from both vectors, since its new entry may be a set where the old one
        // was an item. If a page repeats a key, the later entry wins.
        std::erase_if(m_items, [&](const auto& item) { return item->key == e.key; });
        std::erase_if(m_sets, [&](const auto& set) { return set->key == e.key; });
        if (!e.record) {
            continue;
        }
        if (IsSetCategory(e.record->category)) {
            auto set = std::make_unique<ShopSetRecord>();
            // Copies just the sale fields; the six rows are filled by the set pages.
            static_cast<ShopItemRecord&>(*set) = *e.record;
            m_sets.push_back(std::move(set));
        } else {
            m_items.push_back(std::move(e.record));
        }
    }
    if (more != 0 && !page.empty()) {
        // The last key marks where to go on: a page ending with key 12 asks for the next one with
        // 12, even if that entry was withdrawn.
        Send(5014, page.back().key);
        return true;
    }
    if (more != 0) {
        r.Warn(kShopExchangeWho, "more pages announced after an empty page; taken as the last");
    }
    SaveItemInfoCache();
    // Set pages come after the items because their rows take names from m_items. The lists stay
    // empty until OnSetInfoAck builds them.
    Send(5010, 0);
    return true;
}

bool CShopData::OnSetInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t page = r.Get<uint32_t>();
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t more = r.Get<uint8_t>();
    if (!r.Ok() || !r.Count(count, kSetEntryBytes)) {
        return r.Drop(kShopExchangeWho);
    }
    std::vector<ShopSetRecord> sets(count);
    for (ShopSetRecord& s : sets) {
        s.itemId = r.Get<uint32_t>();
        for (ShopSetMember& row : s.rows) {
            row.itemId = r.Get<uint32_t>();
            row.count = r.Get<uint16_t>();
        }
    }
    if (!r.Ok()) {
        return r.Drop(kShopExchangeWho);
    }

    m_setInfoPage = page;
    for (ShopSetRecord& s : sets) {
        for (ShopSetMember& row : s.rows) {
            // The last item of that id names the row.
            for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
                if ((*it)->itemId == row.itemId) {
                    std::memcpy(row.name, (*it)->name, sizeof row.name);
                    break;
                }
            }
        }
        // No break here: one set id may be held under several keys, and each gets the rows. A set
        // not held is ignored.
        for (auto& held : m_sets) {
            if (held->itemId == s.itemId) {
                held->CopyRows(s);
            }
        }
    }
    if (more != 0) {
        // Pages are asked for by number: page 0 with more to come requests page 1.
        m_setInfoPage = page + 1;
        Send(5010, m_setInfoPage);
        return true;
    }
    SaveSetInfoCache();
    // Ends the exchange: the lists are refilled and the listeners told.
    BuildLists();
    return true;
}
