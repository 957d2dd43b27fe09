/*
 * Turns the index files of a UI folder into lists of texture handles, kept by animation name.
 * LoadPics reads the three files from the UI archive, ParseUIPicIndex joins them into names with
 * frames, and each frame is loaded through the texture manager, which must exist by then or the
 * handles are 0. UnloadPics reads the animation index again to learn which entries to release.
 * Look-ups only read the map and load nothing.
 */
#include "system/UIPicMgr.h"

#include <cstring>

#include "system/File.h"
#include "system/Gbk936.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"

CUIPicMgr* g_pUIPicMgr = nullptr;

const char* const CUIPicMgr::kCommonFolders[15] = {
    "expressions\\",
    "PetExpr\\",
    "lobbydlg\\",
    "logindlg\\",
    "maildlg\\",
    "itemdlg\\",
    "tips\\",
    "Item2D_Pack\\",
    "Item2D_PackUse\\",
    "Emblem\\",
    "PlayerInformationDlg\\",
    "OptionDlg\\",
    "MatchItems\\",
    "PetInfoDlg\\",
    "RoomInFormationDlg\\",
};

namespace {

constexpr const char* kUIArchive = "datas\\ui.bin";

// Puts the value together byte by byte, low byte first, so p needs no alignment: 04 01 00 00 gives
// 260.
uint32_t ReadU32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string BoundedName(const uint8_t* record, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(record);
    return std::string(text, strnlen(text, size));
}

// An index file read whole; false when it cannot be opened.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    CArcEntryFile file;
    if (!file.Open(path.c_str())) {
        return false;
    }
    out.resize(file.GetSize());
    // An empty file is a success with no bytes. After a short read the buffer is cut to what
    // arrived, so the parser never sees filler.
    const uint32_t read =
        out.empty() ? 0 : file.Read(out.data(), static_cast<uint32_t>(out.size()));
    out.resize(read);
    file.Close();
    return true;
}

} // namespace

std::vector<UIPicAnim> ParseUIPicIndex(const uint8_t* pid, std::size_t pidSize, const uint8_t* ani,
                                       std::size_t aniSize, const uint8_t* ann,
                                       std::size_t annSize) {
    // Division drops an incomplete record at the end: 600 bytes of pid.dat hold 2 names, and the
    // last 80 bytes are ignored.
    const std::size_t pictures = pid ? pidSize / kUIPicNameRecord : 0;
    const std::size_t anims = ani ? aniSize / kUIAniRecord : 0;
    std::vector<UIPicAnim> out;
    out.reserve(anims);
    for (std::size_t a = 0; a < anims; ++a) {
        const uint8_t* record = ani + a * kUIAniRecord;
        UIPicAnim anim;
        anim.name = BoundedName(record, kUIPicNameRecord);
        // Offset 8 and count 3 in a 16-byte ann.dat give the frames at 8 and 12; the third would
        // need bytes up to 20. The position is 64-bit, so an offset near 4 GB cannot wrap round to
        // the start.
        const uint32_t offset = ReadU32At(record + 260);
        const uint32_t count = ReadU32At(record + 264);
        // Byte offsets need not be aligned: frames are read at offset + 4 k while 4 bytes
        // remain.
        for (uint64_t k = 0, at = offset; k < count && at + 4 <= annSize; ++k, at += 4) {
            const uint32_t index = ReadU32At(ann + at);
            if (index < pictures) {
                anim.frames.push_back(
                    BoundedName(pid + index * kUIPicNameRecord, kUIPicNameRecord));
            }
        }
        // An animation left without frames is still listed, and so gets an entry with an empty
        // list.
        out.push_back(std::move(anim));
    }
    return out;
}

std::string UIPicKey(const char* name) {
    std::string key = name ? name : "";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(key[i]);
        // The second byte of a GBK character may lie in the range of A to Z, so it is skipped
        // together with its lead byte: 81 41 41 becomes 81 41 61. A lead byte at the very end has
        // no partner and stays as it is.
        if (MbsIsLead(b) && i + 1 < key.size()) {
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            key[i] = static_cast<char>(b - 'A' + 'a');
        }
    }
    return key;
}

CUIPicMgr::CUIPicMgr() {
    m_pictures.reserve(100);
    g_pUIPicMgr = this;
}

CUIPicMgr::~CUIPicMgr() {
    if (g_pUIPicMgr == this) {
        g_pUIPicMgr = nullptr;
    }
}

void CUIPicMgr::LoadPics(const char* folder) {
    const std::string base = folder ? folder : "";
    // The archive stays current for the texture loads too, and is cleared both before the raise
    // and at the normal end.
    SetCurrentArc(kUIArchive);
    std::vector<uint8_t> ann, ani, pid;
    if (!ReadWhole(base + "ann.dat", ann) || !ReadWhole(base + "ani.dat", ani) ||
        !ReadWhole(base + "pid.dat", pid)) {
        ClearCurrentArc();
        RaiseError("UIPicMngr", 148, "CUIPicMgr::LoadPics", "Fail to Load CUIPics %s!",
                   base.c_str());
    }
    const std::vector<UIPicAnim> anims =
        ParseUIPicIndex(pid.data(), pid.size(), ani.data(), ani.size(), ann.data(), ann.size());
    for (const UIPicAnim& anim : anims) {
        // Reached only after all three files were read, so a missing index file leaves the map
        // unchanged.
        std::vector<uint32_t>& frames = m_pictures[anim.name];
        for (const std::string& picture : anim.frames) {
            // A failed frame is stored as 0 to keep the later frames at their positions. Every
            // other handle holds one reference, also when a picture occurs twice.
            frames.push_back(g_pTextureMgr ? g_pTextureMgr->LoadTexture(nullptr, picture.c_str())
                                           : 0);
        }
    }
    ClearCurrentArc();
}

void CUIPicMgr::UnloadPics(const char* folder) {
    const std::string base = folder ? folder : "";
    SetCurrentArc(kUIArchive);
    std::vector<uint8_t> ani;
    if (!ReadWhole(base + "ani.dat", ani)) {
        ClearCurrentArc();
        RaiseError("UIPicMngr", 184, "CUIPicMgr::UnloadPics", "Fail to Unload CUIPics %s!",
                   base.c_str());
    }
    for (std::size_t a = 0; a + kUIAniRecord <= ani.size(); a += kUIAniRecord) {
        auto it = m_pictures.find(BoundedName(ani.data() + a, kUIPicNameRecord));
        if (it == m_pictures.end()) {
            // The folder was not loaded, or an earlier record of the same name has already removed
            // the entry.
            continue;
        }
        for (uint32_t handle : it->second) {
            if (g_pTextureMgr && handle != 0) {
                g_pTextureMgr->ReleaseTexture(handle);
            }
        }
        // With the entry gone, a second unload finds nothing and cannot release the same
        // references twice.
        m_pictures.erase(it);
    }
    ClearCurrentArc();
}

void CUIPicMgr::PreloadCommon() {
    // An error raised for one folder ends the loop, with the folders before it still loaded.
    for (const char* folder : kCommonFolders) {
        LoadPics(folder);
    }
}

// The caller gets no reference of its own: this class holds them and gives them back in
// UnloadPics.
uint32_t CUIPicMgr::GetPicture(const char* name, std::vector<uint32_t>* frames) const {
    auto it = m_pictures.find(UIPicKey(name));
    if (it == m_pictures.end()) {
        if (frames) {
            frames->clear();
        }
        return 0;
    }
    if (frames) {
        *frames = it->second;
    }
    return it->second.empty() ? 0 : it->second.front();
}

void CUIPicMgr::GetPictureSize(const char* name, uint32_t* width, uint32_t* height) const {
    const uint32_t first = GetPicture(name);
    const uint32_t w = first && g_pTextureMgr ? g_pTextureMgr->GetWidth(first) : 0;
    const uint32_t h = first && g_pTextureMgr ? g_pTextureMgr->GetHeight(first) : 0;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
}
