// The companion's own engine data objects, older and smaller than the game's: its client
// configuration (only the server configuration's version and lists, and the download of a
// new copy; no config.dat) and its motion library (the two desktop idle lists and the
// dance motions bound by index).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/ClientConfig.h"

class CMotion;
class CMsg;

class CPasFile;

namespace zaz {

class CClientConfig {
public:
    static constexpr const char* kServerConfigFileName = "serverconfig.dat";
    // The lobby's cap on a downloaded configuration.
    static constexpr uint32_t kMaxServerConfig = 1024 * 1024;

    CClientConfig();
    ~CClientConfig();
    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;
    static CClientConfig* GetInstance();

    // Reads serverconfig.dat through the game's reader, only while both header lists are
    // empty. A missing or damaged file leaves the version -1 and the lists empty.
    void LoadServerConfig();
    int32_t GetServerConfigVersion() const { return m_image.version; }
    const ServerConfigImage& GetServerConfig() const { return m_image; }

    enum class Chunk { Nothing, More, Last, Dropped };
    // One 2072 message: nothing new (flag 0), a chunk appended, the last chunk appended
    // (the whole file is ready), or the assembly dropped (a chunk past the total, a total
    // of 0 or over the cap, a last chunk short of the total or a cut message); the rest
    // of a dropped assembly is dropped up to its last chunk. flag gets the chunk flag (1
    // when the message is cut).
    Chunk AddServerConfigChunk(CMsg& msg, uint32_t* flag);
    // Writes the assembled file under a temporary name and renames it over the old one;
    // false (the old file stays) when it cannot. The buffer is freed either way.
    bool SaveServerConfig();
    bool IsAssembling() const { return m_assembling; }

    std::string workingFolder;
    uint32_t width = 800;
    uint32_t height = 600;

private:
    void DropAssembly();

    ServerConfigImage m_image;
    bool m_assembling = false;
    bool m_dropping = false;
    uint32_t m_received = 0;
    uint32_t m_total = 0;
    std::vector<uint8_t> m_buffer;
};

class CMotionLibrary {
public:
    CMotionLibrary();
    ~CMotionLibrary();
    CMotionLibrary(const CMotionLibrary&) = delete;
    CMotionLibrary& operator=(const CMotionLibrary&) = delete;
    static CMotionLibrary* GetInstance();

    // Selects "Datas\Motion.bin", loads the first list of each sex's desktop table and
    // restores the selection. Clips that do not load are left out.
    void LoadDesktopMotionSets();
    // Category 0 only: a random idle clip (rand() mod count); null for an empty list.
    CMotion* GetRandomMotion(uint32_t category, bool male, uint32_t* outIndex = nullptr);
    // The dance motions bound by index (the song part fills them).
    CMotion* GetMotion(uint32_t index, bool male) const;
    void SetMotion(uint32_t index, bool male, CMotion* motion);
    // The dance file's steps as male ("m...") and female ("w...") clips of the current
    // archive, by index (the previous song's clips are let go); each step keeps its index.
    void BindDanceMotions(CPasFile& dance);
    std::size_t IdleCount(bool male) const { return (male ? m_maleIdle : m_femaleIdle).size(); }
    void Unload();

    // The desktop tables: lists that end with "~"; only the first list is loaded.
    static const std::vector<const char*>& DesktopNames(bool male);

private:
    std::vector<CMotion*> m_maleIdle;
    std::vector<CMotion*> m_femaleIdle;
    std::vector<CMotion*> m_male;
    std::vector<CMotion*> m_female;
};

} // namespace zaz
