// Song lists: every installed song's record, per song number and input device, the MoveUp
// and drum chart catalogues, and the per-list indexes that the song selection shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "note/SongRecord.h"

class CSongMgr {
public:
    enum List { LIST_A = 0, LIST_B = 1, LIST_C = 2, kListCount = 3 };
    static constexpr uint32_t kDeviceKeyboard = SongRecord::kDeviceKeyboard;
    static constexpr const char* kSongListPath = "music\\Songlist.dat";

    CSongMgr();
    ~CSongMgr();
    CSongMgr(const CSongMgr&) = delete;
    CSongMgr& operator=(const CSongMgr&) = delete;

    // Start-up: Load.
    void Init();
    // Reads music\Songlist.dat (or the songs' own records when it is missing) and the
    // MoveUp and drum charts, then lets the server configuration set the list flags.
    void Load();
    // The companion's list: the same, without the MoveUp and drum scans (and their boxes).
    void LoadWithoutCharts();
    // Sets the highest song number from the song list (or the song files' names) and
    // allocates the presence table. False when no song is found.
    bool CountSongs();
    // Load on a song list held in memory (the image of music\Songlist.dat); the chart
    // folders are not scanned. For tests and fuzzing.
    void LoadSongListFromMemory(const uint8_t* data, std::size_t size);

    // Empties every index list, then lists each record by its three list flags: the
    // all-records vector by device (1 keyboard, else dance mat), the MoveUp and drum
    // records without a device split. Entries are song indexes (song number - 1).
    void RebuildLists();

    uint32_t GetCountA(uint32_t device) const { return Count(LIST_A, device); }
    uint32_t GetCountB(uint32_t device) const { return Count(LIST_B, device); }
    uint32_t GetCountC(uint32_t device) const { return Count(LIST_C, device); }

    // which 1: keyboard records, 0: dance-mat records, else the all-records vector. An
    // index outside the vector gives a zero record.
    void CopySong(int32_t index, SongRecord* out, int which) const;
    // Entry position of the device's list, then CopySong; returns the index (-1 and a zero
    // record for a position outside the list).
    int32_t CopySongA(uint32_t position, SongRecord* out, uint32_t device) const;
    int32_t CopySongB(uint32_t position, SongRecord* out, uint32_t device) const;
    int32_t CopySongC(uint32_t position, SongRecord* out, uint32_t device) const;
    void CopyMoveUpSong(int32_t index, SongRecord* out) const;
    void CopyDrumSong(int32_t index, SongRecord* out) const;
    int32_t CopyMoveUpSongA(uint32_t position, SongRecord* out) const;
    int32_t CopyDrumSongA(uint32_t position, SongRecord* out) const;
    int32_t CopyDrumSongB(uint32_t position, SongRecord* out) const;
    int32_t CopyDrumSongC(uint32_t position, SongRecord* out) const;
    // Presence of song index + 1: which 0 its keyboard record, 1 its dance-mat record; any
    // other value reads the table as 2 N values in a row. 0 outside the table.
    int32_t GetSongValue(int32_t songIndex, int which) const;

    uint16_t GetHighestSongNumber() const { return m_highestSong; }

    // The record vectors. The server configuration writes the list flags of all but the
    // drum records.
    std::vector<SongRecord>& AllRecords() { return m_allRecords; }
    std::vector<SongRecord>& KeyboardRecords() { return m_keyboardRecords; }
    std::vector<SongRecord>& MatRecords() { return m_matRecords; }
    std::vector<SongRecord>& MoveUpRecords() { return m_moveUpRecords; }
    std::vector<SongRecord>& DrumRecords() { return m_drumRecords; }

    // Device 1 the keyboard list, any other value the dance-mat list.
    const std::vector<int32_t>& GetList(List list, uint32_t device) const {
        return device == kDeviceKeyboard ? m_keyboardLists[list] : m_matLists[list];
    }
    const std::vector<int32_t>& GetMoveUpList(List list) const { return m_moveUpLists[list]; }
    const std::vector<int32_t>& GetDrumList(List list) const { return m_drumLists[list]; }

    // Song file names: 12 characters, "vktm" at the start or ".vkm" at 8, digits at 4-7.
    // The song number, or 0 when the name does not parse.
    static uint32_t ParseSongFileName(const std::string& name);
    // MoveUp and drum chart names: 15 characters, "vktm" and digits at 4-7. 0 when not.
    static uint32_t ParseChartFileName(const std::string& name);

private:
    uint32_t Count(List list, uint32_t device) const {
        return static_cast<uint32_t>(GetList(list, device).size());
    }
    void Clear();
    void AllocateRecords();
    void StoreListedRecord(const SongRecord& record);
    void LoadList(bool scanCharts);
    void ScanCharts(const char* folder, std::vector<SongRecord>& records);
    void LoadFromSongFiles();
    void RunServerConfig();
    int32_t CopyFromList(const std::vector<int32_t>& list, uint32_t position, SongRecord* out,
                         int which) const;

    std::vector<SongRecord> m_allRecords; // 2n - 2 keyboard, 2n - 1 dance mat
    std::vector<SongRecord> m_keyboardRecords;
    std::vector<SongRecord> m_matRecords;
    std::vector<int32_t> m_keyboardLists[kListCount];
    std::vector<int32_t> m_matLists[kListCount];
    std::vector<std::pair<int32_t, int32_t>> m_presence; // keyboard, dance mat found
    uint16_t m_highestSong = 0;
    std::vector<SongRecord> m_moveUpRecords;
    std::vector<SongRecord> m_drumRecords;
    std::vector<int32_t> m_moveUpLists[kListCount];
    std::vector<int32_t> m_drumLists[kListCount];
};

extern CSongMgr* g_pSongMgr;
