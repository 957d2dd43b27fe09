// Files: one interface for plain disk files, archive entries and memory buffers. Every
// loader reads its data by relative path under the current archive selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum SeekOrigin : int {
    SEEK_ORIGIN_BEGIN = 0,
    SEEK_ORIGIN_CURRENT = 1,
    SEEK_ORIGIN_END = 2,
};

class IFile {
public:
    virtual ~IFile() = default;
    virtual void Close() = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual uint8_t ReadU8() = 0;
    virtual uint16_t ReadU16() = 0;
    virtual uint32_t ReadU32() = 0;
    virtual uint32_t Write(const void* buffer, uint32_t length) = 0;
    virtual uint32_t WriteU8(uint8_t value) = 0;
    virtual uint32_t WriteU16(uint16_t value) = 0;
    virtual uint32_t WriteU32(uint32_t value) = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t Seek(int32_t offset, int origin) = 0;
    uint32_t SeekToBegin() { return Seek(0, SEEK_ORIGIN_BEGIN); }
    uint32_t SeekToEnd() { return Seek(0, SEEK_ORIGIN_END); }
    virtual bool IsOpen() = 0;
};

// A file on disk. Paths are GBK with '\' or '/' and match the disk case-insensitively.
class CDiskFile : public IFile {
public:
    enum WriteMode : int { WRITE_OPEN_OR_CREATE = 0, WRITE_TRUNCATE = 1, WRITE_APPEND = 2 };

    CDiskFile() = default;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;
    ~CDiskFile() override;

    bool OpenRead(const char* path);
    bool OpenWrite(const char* path, int mode);

    void Close() override;
    uint32_t GetSize() override;
    uint32_t Read(void* buffer, uint32_t length) override;
    uint8_t ReadU8() override;
    uint16_t ReadU16() override;
    uint32_t ReadU32() override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint32_t WriteU8(uint8_t value) override;
    uint32_t WriteU16(uint16_t value) override;
    uint32_t WriteU32(uint32_t value) override;
    uint32_t Tell() override;
    uint32_t Seek(int32_t offset, int origin) override;
    bool IsOpen() override;

    // Reads at an absolute position without moving the file position (thread-safe).
    uint32_t ReadAt(uint64_t position, void* buffer, uint32_t length);

protected:
    int m_fd = -1;
};

struct ArcKey;

struct ArcEntry {
    uint32_t hash;
    uint32_t size;
    uint32_t offset;
    uint32_t nameOffset;
};

// A data file by relative path: an archive entry under the current selection, or a loose
// file on disk when the index lacks the name.
class CArcEntryFile : public CDiskFile {
public:
    bool Open(const char* path);

    // Inline below: loaders open many small entries, and each call saved counts.
    inline void Close() override;
    inline uint32_t GetSize() override;
    inline uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint32_t Tell() override;
    uint32_t Seek(int32_t offset, int origin) override;
    bool IsOpen() override;

    const ArcEntry* GetEntry() const { return m_entry; }

private:
    uint32_t m_position = 0;
    const ArcEntry* m_entry = nullptr;
};

// Reads from a buffer it does not own.
class CMemFile : public IFile {
public:
    static constexpr int kLineSize = 260;

    void Attach(const void* buffer, uint32_t size);
    // The next non-empty line (at most 259 characters; a longer one is cut and consumed
    // whole) into out[kLineSize]. 1, or 0 at the end.
    int ReadLine(char* out);

    void Close() override {}
    uint32_t GetSize() override { return 0; }
    uint32_t Read(void* buffer, uint32_t length) override;
    uint8_t ReadU8() override { return 0; }
    uint16_t ReadU16() override { return 0; }
    uint32_t ReadU32() override { return 0; }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t WriteU8(uint8_t) override { return 0; }
    uint32_t WriteU16(uint16_t) override { return 0; }
    uint32_t WriteU32(uint32_t) override { return 0; }
    uint32_t Tell() override { return 0; }
    uint32_t Seek(int32_t offset, int origin) override;
    bool IsOpen() override { return false; }

    uint32_t Position() const { return m_position; }

private:
    const uint8_t* m_buffer = nullptr;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};

// The small file wrapper of the song lists and the house dialogs.
class CWinFile {
public:
    CWinFile() = default;
    CWinFile(const CWinFile&) = delete;
    CWinFile& operator=(const CWinFile&) = delete;
    ~CWinFile() { Close(); }

    bool OpenRead(const char* path);
    uint32_t ReadBytes(void* buffer, uint32_t length);
    int Read(void* buffer, uint32_t length); // 1 only when all bytes were read
    int ReadU8(uint8_t* out);
    int ReadU16(uint16_t* out);
    bool Seek(int32_t offset, int origin);
    void CloseFile() { Close(); }
    void Close();
    const char* GetName() const { return m_name; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    char m_name[260] = {};
    int m_fd = -1;
};

// The archive: Datas.sai (index) and Datas.sac (data), one at a time.
class CArcFile {
public:
    // Opens <name>.sai and <name>.sac; raises "Can't open arc index file [%s]" or
    // "Can't open arc file [%s]", or a clear text for a corrupt index.
    static void StartArc(const char* name);
    static void EndArc();
    static const ArcEntry* FindEntry(const char* path);
    // FindEntry for a path already in stored form (upper case, '\' only), with or
    // without the leading DATAS\.
    static const ArcEntry* FindStoredName(const char* storedPath);
    // The look-up itself, for a key without the leading DATAS\.
    static const ArcEntry* FindKey(const ArcKey& key);
    static uint32_t HashName(const char* text);
    // The entry's stored name (upper case, '\' separators).
    static const char* EntryName(const ArcEntry* entry);
    // Reads an entry's bytes at a position inside it (positional: safe across threads).
    static uint32_t ReadEntry(const ArcEntry* entry, uint32_t position, void* buffer,
                              uint32_t length);
    // Parses an index held in memory (the fuzz target's entry point); raises on corruption.
    static void LoadIndexFromMemory(const uint8_t* data, std::size_t size, const char* fileName);
};

inline void CArcEntryFile::Close() {
    if (m_entry != nullptr) {
        m_entry = nullptr;
        m_position = 0;
        return;
    }
    CDiskFile::Close();
}

inline uint32_t CArcEntryFile::GetSize() {
    return m_entry ? m_entry->size : CDiskFile::GetSize();
}

inline uint32_t CArcEntryFile::Read(void* buffer, uint32_t length) {
    if (m_entry == nullptr) {
        return CDiskFile::Read(buffer, length);
    }
    const uint32_t n = CArcFile::ReadEntry(m_entry, m_position, buffer, length);
    m_position += n;
    return n;
}

// The current archive selection, per thread ("Datas\UI.bin", "Datas.bin", ...); a loader
// thread starts with the selection of the thread that started it.
void SetCurrentArc(const char* path);
void ClearCurrentArc();
std::string GetCurrentArc();

// The folder part of path, up to and including its last '\' or '/'.
void ExtractDir(const char* path, char* out);
std::string ExtractDirStr(const std::string& path);
void PushCurrentDir(const char* path);
void PopCurrentDir();
