// The shop catalogue: every sale entry the server offers (single items and sets of six),
// the description texts of items, the two cache files that keep the catalogue between
// visits, the exchange that brings the caches up to date, and the ready-made lists the
// shop screens show by tab, sex, currency and style.
//
// The shop state creates one when it is entered, calls LoadItemInfoCache once, passes
// 5013, 5015 and 5011 to OnNetMessage and learns through its listener that the lists are
// built. Every message is read whole and checked first: a broken one changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "data/ShopRecords.h"

class CMsg;

class CShopData {
public:
    static constexpr const char* kItemCacheName = "iteminfo.dat";
    static constexpr const char* kSetCacheName = "setinfo.dat";
    static constexpr int kStyleCount = 10;
    static constexpr uint32_t kStyleStep = 11111;
    static constexpr uint32_t kCurrencyStep = 255;

    using ItemList = std::vector<ShopItemRecord*>;
    using SetList = std::vector<ShopSetRecord*>;

    CShopData();
    ~CShopData();
    CShopData(const CShopData&) = delete;
    CShopData& operator=(const CShopData&) = delete;

    // The folder of the cache files, with its separator ("" is the working folder).
    void SetCacheFolder(std::string folder) { m_folder = std::move(folder); }

    // Reads both caches, asks for the set pages when only setinfo.dat is damaged, then
    // sends the version request.
    void LoadItemInfoCache();
    // Rewrite a cache whole (a crash midway leaves the old file).
    void SaveItemInfoCache();
    void SaveSetInfoCache();
    // Reads setinfo.dat into the sets in hand; false when it is missing or damaged.
    bool LoadSetInfoCache();
    // The description texts of Datas.bin ("proifo.idx", "proifo.dat").
    void LoadProductInfo();

    // 5013, 5015 and 5011; false for any other id or a message that was dropped.
    bool OnNetMessage(CMsg& msg);
    bool OnItemInfoVersionAck(CMsg& msg);
    bool OnItemInfoAck(CMsg& msg);
    bool OnSetInfoAck(CMsg& msg);

    void BuildLists();
    void BuildSetLists();
    bool SearchByKeyword(const char* keyword, uint8_t sex, uint8_t currencyByte);

    // The category of an item id, and the sex a category gives.
    static uint32_t GetCategory(const ShopItemRecord& record);
    static uint32_t GetCategory(uint32_t itemId);
    static uint8_t SexOf(uint32_t category);
    static bool IsSetCategory(uint32_t category);
    // Takes the prefixes off a name text into the record's tag text, flags, style words
    // and display name, each cut into its field.
    static void ParseNameText(const std::string& text, ShopItemRecord* record);
    // Whether needle occurs in text starting at a character start (GBK).
    static bool ContainsText(const char* text, const char* needle);

    // The file readers over bytes in memory (also the fuzz target's entry): false when the
    // file is not to be used.
    static bool ParseItemCache(const std::vector<uint8_t>& file, uint32_t* version,
                               std::vector<std::unique_ptr<ShopItemRecord>>* items,
                               std::vector<std::unique_ptr<ShopSetRecord>>* sets);
    static bool ParseSetCache(const std::vector<uint8_t>& file,
                              std::vector<ShopSetRecord>* entries);
    static bool ParseProductInfo(const std::vector<uint8_t>& index,
                                 const std::vector<uint8_t>& data,
                                 std::map<uint32_t, std::string>* texts);
    // The files as SaveItemInfoCache and SaveSetInfoCache write them.
    std::vector<uint8_t> ItemCacheBytes() const;
    std::vector<uint8_t> SetCacheBytes() const;

    // The list of a key; null when the key names no list.
    const ItemList* GetItemList(uint32_t key) const;
    const SetList* GetSetList(uint32_t key) const;
    // The same list to change (the shop's recent lists); null when the key names none.
    ItemList* MutableItemList(uint32_t key);
    SetList* MutableSetList(uint32_t key);
    const ItemList& SearchResults() const { return m_search; }
    // The list base of a tab key (tab x 1000, + 1 for male); 0 when unknown.
    uint32_t TabBase(uint32_t tabKey) const;
    // The family of a category; 0 when it has none.
    uint32_t FamilyOf(uint32_t category) const;
    // The style names of a family ("全部" first, GBK); empty when it has none.
    const std::vector<std::string>& StyleNames(uint32_t family) const;

    const std::vector<std::unique_ptr<ShopItemRecord>>& Items() const { return m_items; }
    const std::vector<std::unique_ptr<ShopSetRecord>>& Sets() const { return m_sets; }
    uint32_t Version() const { return m_version; }
    uint32_t CacheFormat() const { return m_cacheFormat; }
    uint32_t SetInfoPage() const { return m_setInfoPage; }
    const std::map<uint32_t, std::string>& ProductTexts() const { return m_productTexts; }

    // Invoked without arguments after each build of the lists.
    CDelegateList listeners;
    // Set by the shop screen; while set the version answer is not handled.
    bool ready = false;

private:
    void Send(uint16_t id, uint32_t value);
    std::string CachePath(const char* name) const;
    bool WriteCache(const char* name, const std::vector<uint8_t>& bytes);
    void AddToList(uint32_t key, ShopItemRecord* record);
    void AddToStyleLists(ShopItemRecord* record, uint32_t key, uint32_t family,
                         const char* styleWords);
    void AddSetToList(uint32_t key, ShopSetRecord* set);
    void CreateLists();
    // Empties the built lists and the look-ups by id (not the search results).
    void ClearLists();

    std::string m_folder;
    std::vector<std::unique_ptr<ShopItemRecord>> m_items;
    std::vector<std::unique_ptr<ShopSetRecord>> m_sets;
    uint32_t m_version = 0;
    uint32_t m_cacheFormat = 0;
    uint32_t m_setInfoPage = 0;
    std::map<uint32_t, std::string> m_productTexts;

    ItemList m_search;
    std::map<uint32_t, std::shared_ptr<ItemList>> m_itemLists;
    std::map<uint32_t, std::shared_ptr<SetList>> m_setLists;
    std::map<uint32_t, uint32_t> m_tabs;
    std::map<uint32_t, uint32_t> m_families;
    std::map<uint32_t, ShopItemRecord*> m_itemsById[2];
    std::map<uint32_t, ShopSetRecord*> m_setsById[2];
    std::map<uint32_t, std::vector<std::string>> m_styleNames;
};
