/*
 * Shares loaded objects by path through one map, guarded by m_lock. A look-up that misses loads
 * with the lock free and passes the result to Store, which settles what happens if the path was
 * filled meanwhile. Releases come back through ReleaseResource, which deletes on the last
 * reference. Constructing a manager makes it the global one.
 */
#include "system/ResourceMgr.h"

#include "system/Model.h"
#include "system/Motion.h"
#include "system/Skeleton.h"

CResourceMgr* g_pResourceMgr = nullptr;

CResourceMgr::CResourceMgr() {
    g_pResourceMgr = this;
}

CResourceMgr::~CResourceMgr() {
    ReleaseAll();
    if (g_pResourceMgr == this) {
        g_pResourceMgr = nullptr;
    }
}

template <class T> T* CResourceMgr::Get(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(path);
        if (it != m_map.end()) {
            // The map keeps no type, so a path must be asked for as the type it was stored as.
            return static_cast<T*>(it->second->Share());
        }
    }
    T* loaded = new T;
    if (!loaded->LoadFromFile(path)) {
        delete loaded;
        return nullptr;
    }
    return static_cast<T*>(Store(path, loaded, false));
}

IResource* CResourceMgr::Store(const std::string& path, IResource* loaded, bool replace) {
    IResource* dropped = nullptr;
    IResource* result = loaded;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(path);
        if (it == m_map.end()) {
            m_map.emplace(path, loaded);
        } else if (replace) {
            it->second = loaded; // the old object stays with its holders
        } else {
            result = it->second->Share();
            dropped = loaded;
        }
    }
    // Deleted after the lock is let go: a destructor that releases another resource would take the
    // same non-recursive mutex again.
    delete dropped;
    return result;
}

CSkeleton* CResourceMgr::GetSkeleton(const char* path) {
    return Get<CSkeleton>(path);
}

CModel* CResourceMgr::GetModel(const char* path) {
    return Get<CModel>(path);
}

CMotion* CResourceMgr::GetMotion(const char* path) {
    return Get<CMotion>(path);
}

CModel* CResourceMgr::LoadLongNoteModel(const char* path, float extra) {
    if (path == nullptr) {
        return nullptr;
    }
    auto* model = new CModel;
    if (!model->LoadLongNote(path, extra)) {
        delete model;
        return nullptr;
    }
    return static_cast<CModel*>(Store(path, model, true));
}

void CResourceMgr::ReleaseResource(IResource* resource) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!resource->DropRef()) {
            return;
        }
        // The search is by pointer. An object whose entry LoadLongNoteModel replaced is not found,
        // and is still deleted below.
        for (auto it = m_map.begin(); it != m_map.end(); ++it) {
            if (it->second == resource) {
                m_map.erase(it);
                break;
            }
        }
    }
    delete resource;
}

void CResourceMgr::ReleaseAll() {
    std::map<std::string, IResource*> all;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Emptying the map first lets the destructors run unlocked. Pointers still held to cached
        // objects are dead afterwards.
        all.swap(m_map);
    }
    for (auto& entry : all) {
        delete entry.second;
    }
}

size_t CResourceMgr::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.size();
}
