/*
 * Keeps textures in a map from name to entry and in a handle table, so that two loads of one name
 * share one texture and one handle. A load looks the name up under the lock, makes the texture
 * without the lock when the name is new, and locks again in Register, which settles a race between
 * two loaders. Size and texture queries go straight from the handle to the object, while counts
 * and names are found by walking the map. Map and table change together under the same lock, so a
 * registered name has a live handle until its release.
 */
#include "system/TextureMgr.h"

#include <cstring>
#include <strings.h>

#include "platform/gfx/D3d9.h"
#include "system/File.h"

CTextureMgr* g_pTextureMgr = nullptr;

namespace {

// A frame list names a few dozen pictures; a larger file is not one.
constexpr uint32_t kMaxListBytes = 1u << 20;

// Only what follows the last dot counts, in either case: "ui\a.b.AN" is a list, while "an" without
// a dot is not.
bool IsAnimList(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot + 1, "an") == 0;
}

} // namespace

CTextureMgr::CTextureMgr(IDirect3DDevice9* device) : m_device(device) {
    m_names.reserve(100);
    g_pTextureMgr = this;
}

CTextureMgr::~CTextureMgr() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& [name, entry] : m_names) {
        // The pointer has to be fetched before Free, which empties the slot; afterwards the handle
        // leads to no object.
        CTextureD3D* texture = m_handles.Get(entry.handle);
        m_handles.Free(entry.handle);
        delete texture;
    }
    m_names.clear();
    // A manager made later may have taken over the global pointer, and that one must stay.
    if (g_pTextureMgr == this) {
        g_pTextureMgr = nullptr;
    }
}

// Takes ownership of texture in every case: it ends up in the table or is deleted here, so the
// caller must go on with the returned handle and not with its pointer.
uint32_t CTextureMgr::Register(const char* name, CTextureD3D* texture, bool counted) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_names.find(name);
    // Two threads can both miss the same name and both decode it. The second to arrive finds the
    // first one's entry, drops its own copy and counts itself on the shared one.
    if (it != m_names.end()) {
        delete texture;
        if (counted) {
            ++it->second.count;
        }
        return it->second.handle;
    }
    // The generation is at least 1, so a real handle is never 0: generation 1 in slot 0 gives
    // 0x10000. A 0 therefore means a full table.
    const uint32_t handle = m_handles.Allocate(texture);
    if (handle == 0) {
        delete texture;
        return 0;
    }
    Entry entry;
    entry.count = counted ? 1 : 0;
    entry.handle = handle;
    entry.name = name;
    // The key is copied from entry.name before the entry is moved, because a pair builds its first
    // member before its second.
    m_names.emplace(entry.name, std::move(entry));
    return handle;
}

uint32_t CTextureMgr::LoadTexture(uint32_t* handle, const char* name, uint32_t levels, bool managed,
                                  bool uncounted) {
    uint32_t result = 0;
    if (name != nullptr) {
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            auto it = m_names.find(name);
            if (it != m_names.end()) {
                // An uncounted load gets the same handle but owes no release. With a count of 2 it
                // leaves 2, and two releases still destroy the texture.
                if (!uncounted) {
                    ++it->second.count;
                }
                result = it->second.handle;
            }
        }
        if (result == 0) {
            // Decoding happens outside the lock: the main thread keeps drawing meanwhile.
            CTextureD3D* texture = NewTexture();
            if (texture->LoadFromFile(name, levels, managed)) {
                result = Register(name, texture, !uncounted);
            } else {
                delete texture;
            }
        }
    }
    if (handle != nullptr) {
        *handle = result;
    }
    return result;
}

// Works in two steps: the whole list is read into memory and the file closed, then each line goes
// through LoadTexture. Each frame loaded holds one reference, so the caller has to release every
// handle, not just the one returned. A name that is no list leaves handles untouched; a list that
// cannot be read leaves it empty.
uint32_t CTextureMgr::LoadTextureAnim(uint32_t* handle, const char* name,
                                      std::vector<uint32_t>* handles, uint32_t levels,
                                      bool managed) {
    uint32_t last = 0;
    if (handle != nullptr) {
        *handle = 0;
    }
    if (name == nullptr || !IsAnimList(name)) {
        return 0;
    }
    if (handles != nullptr) {
        handles->clear();
    }
    CArcEntryFile file;
    if (!file.Open(name)) {
        return 0;
    }
    const uint32_t size = file.GetSize();
    // A size above the limit leaves text empty, which then counts as a failed read, just as an
    // empty file does.
    std::string text(size <= kMaxListBytes ? size : 0, '\0');
    const bool read = !text.empty() && file.Read(text.data(), size) == size;
    file.Close();
    if (!read) {
        return 0;
    }
    const std::string folder = ExtractDirStr(name);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            const std::string frame = folder + text.substr(start, end - start);
            // A failed last frame makes the result 0 even when earlier frames loaded; those are
            // then known only through handles.
            last = LoadTexture(nullptr, frame.c_str(), levels, managed, false);
            if (handles != nullptr) {
                handles->push_back(last);
            }
        }
        // Steps over one line-end character. In "a.dds\r\nb.dds" the first name ends at 5, the
        // search goes on at 6, finds the line feed there as an empty line, and takes the second
        // name from 7 to 12.
        start = end + 1;
    }
    if (handle != nullptr) {
        *handle = last;
    }
    return last;
}

// Follows the same path as LoadTexture: look up, make outside the lock, then Register. The caller
// always gets a counted reference, to a new texture or a shared one, and owes one release for it.
uint32_t CTextureMgr::CreateTexture(uint32_t* handle, const char* name, uint32_t width,
                                    uint32_t height, int32_t kind, D3DFORMAT format) {
    uint32_t result = 0;
    if (name != nullptr) {
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            auto it = m_names.find(name);
            if (it != m_names.end()) {
                ++it->second.count;
                result = it->second.handle;
            }
        }
        if (result == 0) {
            CTextureD3D* texture = NewTexture();
            if (texture->Create(width, height, kind, format, 1, true)) {
                result = Register(name, texture, true);
            } else {
                delete texture;
            }
        }
    }
    if (handle != nullptr) {
        *handle = result;
    }
    return result;
}

// Walks the whole map, so its cost grows with the number of textures. The caller must hold the
// lock, also while it uses the returned entry.
CTextureMgr::Entry* CTextureMgr::FindByHandle(uint32_t handle) {
    for (auto& [name, entry] : m_names) {
        if (entry.handle == handle) {
            return &entry;
        }
    }
    return nullptr;
}

void CTextureMgr::AddRef(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The table check is a single slot look-up and spares stale handles the walk over the map.
    if (!m_handles.IsValid(handle)) {
        return;
    }
    if (Entry* entry = FindByHandle(handle)) {
        ++entry->count;
    }
}

void CTextureMgr::ReleaseTexture(uint32_t handle) {
    CTextureD3D* gone = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_handles.IsValid(handle)) {
            return;
        }
        Entry* entry = FindByHandle(handle);
        if (entry == nullptr) {
            return;
        }
        // Counts 0 (uncounted) and 1 both fall through to destruction. From 2, the first release
        // leaves 1 and the second destroys.
        if (entry->count > 1) {
            --entry->count;
            return;
        }
        gone = m_handles.Get(handle);
        m_handles.Free(handle);
        m_names.erase(entry->name);
    }
    // By now neither the name nor the handle leads to the texture, so it can be destroyed without
    // making other threads wait for the lock.
    delete gone;
}

bool CTextureMgr::IsValid(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_handles.IsValid(handle);
}

IDirect3DTexture9* CTextureMgr::GetTexture(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CTextureD3D* texture = m_handles.Get(handle);
    return texture != nullptr ? texture->GetD3DTexture() : nullptr;
}

uint32_t CTextureMgr::GetWidth(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CTextureD3D* texture = m_handles.Get(handle);
    return texture != nullptr ? texture->LogicalWidth() : 0;
}

uint32_t CTextureMgr::GetHeight(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CTextureD3D* texture = m_handles.Get(handle);
    return texture != nullptr ? texture->LogicalHeight() : 0;
}

uint32_t CTextureMgr::GetSurfaceWidth(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CTextureD3D* texture = m_handles.Get(handle);
    return texture != nullptr ? texture->GetWidth() : 0;
}

uint32_t CTextureMgr::GetSurfaceHeight(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CTextureD3D* texture = m_handles.Get(handle);
    return texture != nullptr ? texture->GetHeight() : 0;
}

int32_t CTextureMgr::GetRefCount(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_handles.IsValid(handle)) {
        return 0;
    }
    const Entry* entry = FindByHandle(handle);
    return entry != nullptr ? entry->count : 0;
}

std::string CTextureMgr::GetName(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const Entry* entry = m_handles.IsValid(handle) ? FindByHandle(handle) : nullptr;
    return entry != nullptr ? entry->name : std::string();
}

// Direct3D 9 refuses to reset a device while default-pool resources exist, so this belongs before
// the reset and OnResetDevice after it. Entries, counts and handles stay as they are throughout.
void CTextureMgr::OnLostDevice() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& [name, entry] : m_names) {
        if (CTextureD3D* texture = m_handles.Get(entry.handle)) {
            texture->OnLostDevice();
        }
    }
}

void CTextureMgr::OnResetDevice() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& [name, entry] : m_names) {
        if (CTextureD3D* texture = m_handles.Get(entry.handle)) {
            texture->OnResetDevice();
        }
    }
}
