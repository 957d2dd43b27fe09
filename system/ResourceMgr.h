// The resource cache: skeletons, models and motions loaded once and shared by path (the
// path exactly as given). Loader threads ask while the main thread releases: the map and
// the counts are locked; loading itself runs outside the lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class IResource;
class CSkeleton;
class CModel;
class CMotion;

class CResourceMgr {
public:
    CResourceMgr();
    ~CResourceMgr();
    CResourceMgr(const CResourceMgr&) = delete;
    CResourceMgr& operator=(const CResourceMgr&) = delete;

    // Null for a missing file or one that does not parse; a later request tries again.
    // A skeleton asked for again is a copy of the cached one.
    CSkeleton* GetSkeleton(const char* path);
    CModel* GetModel(const char* path);
    CMotion* GetMotion(const char* path);
    // Always a new load; replaces what the path had.
    CModel* LoadLongNoteModel(const char* path, float extra);
    // Deletes every cached object whatever its count.
    void ReleaseAll();

    // IResource::Release comes here: one reference fewer, and on the last the entry goes.
    void ReleaseResource(IResource* resource);
    // Tests: how many paths are cached.
    size_t Count();

private:
    template <class T> T* Get(const char* path);
    // Stores a freshly loaded resource, unless another thread stored the path meanwhile:
    // then that one is shared and the new one deleted.
    IResource* Store(const std::string& path, IResource* loaded, bool replace);

    std::mutex m_lock;
    std::map<std::string, IResource*> m_map;
};

extern CResourceMgr* g_pResourceMgr;
