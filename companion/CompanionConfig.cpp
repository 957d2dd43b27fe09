/*
 * Assembles a downloaded server configuration and keeps the motion clips for idling and dancing.
 * AddServerConfigChunk collects the chunks in a buffer; after it returns Last, SaveServerConfig
 * writes that buffer to disk and frees it. Neither changes the configuration in memory, which
 * LoadServerConfig fills from the file. The motion library keeps idle clips apart from dance
 * clips, which are found by step index, and releases both in Unload. Each class registers its
 * latest constructed object for GetInstance.
 */
#include "companion/CompanionConfig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/net/Netvio.h"
#include "system/File.h"
#include "system/Motion.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"
#include "system/ZorException.h"

namespace zaz {

namespace {

CClientConfig* g_config = nullptr;
CMotionLibrary* g_motions = nullptr;

constexpr const char* kTempSuffix = ".part";

} // namespace

CClientConfig::CClientConfig() {
    g_config = this;
    char cwd[260] = {};
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        workingFolder = cwd;
    }
}

CClientConfig::~CClientConfig() {
    // Only the registered object clears the pointer, so destroying an older one leaves a newer one
    // registered.
    if (g_config == this) {
        g_config = nullptr;
    }
}

CClientConfig* CClientConfig::GetInstance() {
    return g_config;
}

void CClientConfig::LoadServerConfig() {
    // Once either header list is filled, this object keeps its image, even after SaveServerConfig
    // has put a new file on disk.
    if (!m_image.header1.empty() || !m_image.header2.empty()) {
        return;
    }
    std::FILE* file = std::fopen(kServerConfigFileName, "rb");
    if (file == nullptr) {
        return;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
    ServerConfigImage image;
    if (ReadServerConfigImage(bytes.data(), bytes.size(), image)) {
        m_image = std::move(image);
    } else {
        m_image = ServerConfigImage(); // damaged: as if there were none, version -1
    }
}

void CClientConfig::DropAssembly() {
    m_assembling = false;
    m_received = 0;
    m_total = 0;
    m_buffer.clear();
    // clear alone would keep the capacity, which can be as much as kMaxServerConfig.
    m_buffer.shrink_to_fit();
}

CClientConfig::Chunk CClientConfig::AddServerConfigChunk(CMsg& msg, uint32_t* flagOut) {
    msg.Clear();
    uint32_t flag = 0;
    msg >> flag;
    // A message too short for its flag counts as a last chunk, so the drop below does not wait for
    // another one.
    if (msg.IsShort()) {
        flag = 1;
    }
    *flagOut = flag;
    if (flag == 0) {
        return Chunk::Nothing;
    }
    // Unless the bad chunk was itself the last, m_dropping stays set. Otherwise the next chunk
    // would be taken for the start of a new file and its size field read as a total.
    const auto drop = [this, flag] {
        DropAssembly();
        m_dropping = flag != 1;
        return Chunk::Dropped;
    };
    if (msg.IsShort()) {
        return drop();
    }
    if (m_dropping) {
        m_dropping = flag != 1;
        return Chunk::Dropped;
    }
    // Only the first chunk carries the total, ahead of its own size field.
    if (!m_assembling) {
        uint32_t total = 0;
        msg >> total;
        // No bytes is no configuration: the file on disk stays.
        if (msg.IsShort() || total == 0 || total > kMaxServerConfig) {
            return drop();
        }
        m_assembling = true;
        m_total = total;
        m_received = 0;
        m_buffer.assign(total, 0);
    }
    uint32_t size = 0;
    msg >> size;
    // The min keeps the unsigned subtraction from wrapping when the read position lies beyond the
    // body.
    const std::size_t left = msg.Body().size() - std::min(msg.Body().size(), msg.ReadPos());
    // Checked before copying, so m_received never exceeds m_total and the difference cannot wrap.
    // With 900 of 1000 bytes received, a chunk of 101 is refused.
    if (msg.IsShort() || size > left || size > m_total - m_received) {
        return drop();
    }
    msg.ReadData(m_buffer.data() + m_received, size);
    m_received += size;
    if (flag != 1) {
        return Chunk::More;
    }
    if (m_received != m_total) {
        return drop();
    }
    // The assembly stays open here. SaveServerConfig must run before the next download, whose
    // first chunk would otherwise be read as a continuation.
    return Chunk::Last;
}

bool CClientConfig::SaveServerConfig() {
    const std::string temp = std::string(kServerConfigFileName) + kTempSuffix;
    bool ok = false;
    if (std::FILE* file = std::fopen(temp.c_str(), "wb")) {
        ok = m_buffer.empty() || std::fwrite(m_buffer.data(), 1, m_received, file) == m_received;
        // fclose stands first so that the file is closed even after a failed write, and so that an
        // error while flushing also prevents the rename.
        ok = std::fclose(file) == 0 && ok;
        ok = ok && std::rename(temp.c_str(), kServerConfigFileName) == 0;
        if (!ok) {
            std::remove(temp.c_str());
        }
    }
    DropAssembly();
    return ok;
}

CMotionLibrary::CMotionLibrary() {
    g_motions = this;
}

CMotionLibrary::~CMotionLibrary() {
    Unload();
    if (g_motions == this) {
        g_motions = nullptr;
    }
}

CMotionLibrary* CMotionLibrary::GetInstance() {
    return g_motions;
}

const std::vector<const char*>& CMotionLibrary::DesktopNames(bool male) {
    // Later lists of the tables are never loaded.
    static const std::vector<const char*> kMale = {"mrest0067.mot", "~", "mrest0036.mot",
                                                   "dance0001_fox.mot", "~"};
    static const std::vector<const char*> kFemale = {"wrest0056.mot", "~", "wrest0036.mot",
                                                     "dance0001_fox.mot", "~"};
    return male ? kMale : kFemale;
}

// Appends to the idle lists, so calling it again without Unload in between would list the clips
// twice.
void CMotionLibrary::LoadDesktopMotionSets() {
    if (g_pResourceMgr == nullptr) {
        return;
    }
    const std::string previous = GetCurrentArc();
    SetCurrentArc("Datas\\Motion.bin");
    for (bool male : {true, false}) {
        std::vector<CMotion*>& list = male ? m_maleIdle : m_femaleIdle;
        for (const char* name : DesktopNames(male)) {
            // The first "~" ends the loading, so with these tables each sex gets at most one idle
            // clip.
            if (std::strcmp(name, "~") == 0) {
                break;
            }
            try {
                if (CMotion* motion = g_pResourceMgr->GetMotion(name)) {
                    list.push_back(motion);
                }
            } catch (const CZorException&) {
                // A broken clip is left out: the dancer then has no idle motion.
            }
        }
    }
    SetCurrentArc(previous.c_str());
}

CMotion* CMotionLibrary::GetRandomMotion(uint32_t category, bool male, uint32_t* outIndex) {
    const std::vector<CMotion*>& list = male ? m_maleIdle : m_femaleIdle;
    // The empty check also keeps the modulo below from dividing by zero.
    if (category != 0 || list.empty()) {
        return nullptr;
    }
    const uint32_t index = static_cast<uint32_t>(std::rand()) % list.size();
    if (outIndex != nullptr) {
        *outIndex = index;
    }
    return list[index];
}

CMotion* CMotionLibrary::GetMotion(uint32_t index, bool male) const {
    const std::vector<CMotion*>& list = male ? m_male : m_female;
    return index < list.size() ? list[index] : nullptr;
}

// The library takes over the clip and releases it in Unload or BindDanceMotions. A clip already at
// this index is overwritten without a release. Gaps opened by the resize are null, which GetMotion
// returns as no clip.
void CMotionLibrary::SetMotion(uint32_t index, bool male, CMotion* motion) {
    std::vector<CMotion*>& list = male ? m_male : m_female;
    if (index >= list.size()) {
        list.resize(index + 1, nullptr);
    }
    list[index] = motion;
}

void CMotionLibrary::BindDanceMotions(CPasFile& dance) {
    for (auto* list : {&m_male, &m_female}) {
        for (CMotion* motion : *list) {
            if (motion != nullptr) {
                motion->Release();
            }
        }
        list->clear();
    }
    uint32_t index = 0;
    for (uint32_t g = 0; g < dance.GetGroupCount(); ++g) {
        for (PasStep& step : dance.GetGroup(g)->steps) {
            // The index runs on across groups: after a first group of 4 steps, the second group
            // starts at 4.
            step.motionIndex = index;
            for (bool male : {true, false}) {
                CMotion* motion = nullptr;
                if (!step.name.empty() && g_pResourceMgr != nullptr) {
                    std::string name = step.name;
                    // Only the first letter differs between the sexes: "x01.mot" is looked up as
                    // "m01.mot" and "w01.mot".
                    name[0] = male ? 'm' : 'w';
                    try {
                        motion = g_pResourceMgr->GetMotion(name.c_str());
                    } catch (const CZorException&) {
                        motion = nullptr; // a broken clip: the step shows no motion
                    }
                }
                // Stored even when null, so both lists keep one entry per step and stay in line
                // with motionIndex.
                SetMotion(index, male, motion);
            }
            ++index;
        }
    }
}

void CMotionLibrary::Unload() {
    for (auto* list : {&m_maleIdle, &m_femaleIdle, &m_male, &m_female}) {
        for (CMotion* motion : *list) {
            if (motion != nullptr) {
                motion->Release();
            }
        }
        list->clear();
    }
}

} // namespace zaz
