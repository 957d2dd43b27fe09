// Every texture of the client, shared by name with a reference count and addressed by
// handle. Loader threads load while the main thread draws and releases: the name map and
// the handle table are locked.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/D3d9Defs.h"
#include "system/TextureD3D.h"
#include "system/TextureHandleTable.h"

class IDirect3DDevice9;
class IDirect3DTexture9;

class CTextureMgr {
public:
    explicit CTextureMgr(IDirect3DDevice9* device);
    // Deletes every texture.
    virtual ~CTextureMgr();
    CTextureMgr(const CTextureMgr&) = delete;
    CTextureMgr& operator=(const CTextureMgr&) = delete;

    virtual CTextureD3D* NewTexture() { return new CTextureD3D; }

    // Loads the file through the file layer, or shares the texture already loaded under
    // that name (exact, case-sensitive). An uncounted load does not raise the count of a
    // shared texture, and a new uncounted texture goes with its first release. Returns the
    // handle (also through handle), 0 when the file cannot be opened or decoded.
    uint32_t LoadTexture(uint32_t* handle, const char* name, uint32_t levels = 1,
                         bool managed = true, bool uncounted = false);
    // A ".an" frame list: one texture per non-empty line, named relative to the list's
    // folder. handles (when given) gets every frame (0 for one that failed). Returns the
    // last frame's handle; 0 for another extension, a missing or empty list.
    uint32_t LoadTextureAnim(uint32_t* handle, const char* name, std::vector<uint32_t>* handles,
                             uint32_t levels = 1, bool managed = true);
    // An empty texture of a kind (TextureKind), or the existing one of that name (its size,
    // kind and format are not compared).
    uint32_t CreateTexture(uint32_t* handle, const char* name, uint32_t width, uint32_t height,
                           int32_t kind, D3DFORMAT format);
    void AddRef(uint32_t handle);
    // The last release destroys the texture; its handle then stays invalid for good.
    void ReleaseTexture(uint32_t handle);

    bool IsValid(uint32_t handle);
    // Null for an invalid handle or a texture without a device texture.
    IDirect3DTexture9* GetTexture(uint32_t handle);
    // Logical size (the picture), 0 for an invalid handle.
    uint32_t GetWidth(uint32_t handle);
    uint32_t GetHeight(uint32_t handle);
    // Size of level 0, 0 for an invalid handle.
    uint32_t GetSurfaceWidth(uint32_t handle);
    uint32_t GetSurfaceHeight(uint32_t handle);
    // The reference count of a handle's texture, 0 for an invalid one (tests, tools).
    int32_t GetRefCount(uint32_t handle);
    // The name a handle's texture was loaded under, "" for an invalid one (tests, tools).
    std::string GetName(uint32_t handle);

    IDirect3DDevice9* GetDevice() const { return m_device; }
    void OnLostDevice();
    void OnResetDevice();

private:
    struct Entry {
        int32_t count = 0;
        uint32_t handle = 0;
        std::string name;
    };

    // Registers a texture made outside the lock, unless another thread registered the name
    // meanwhile: then that one is shared and texture deleted.
    uint32_t Register(const char* name, CTextureD3D* texture, bool counted);
    Entry* FindByHandle(uint32_t handle);

    std::recursive_mutex m_lock;
    CHandleTable<CTextureD3D> m_handles;
    std::unordered_map<std::string, Entry> m_names;
    IDirect3DDevice9* m_device;
};

extern CTextureMgr* g_pTextureMgr;
