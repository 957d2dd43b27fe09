// The base of every shared, loadable resource (skeletons, models, motions): a reference
// count, and loading of a whole file through the file layer into the class's parser.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class IResource {
public:
    IResource() = default;
    virtual ~IResource() = default;
    IResource(const IResource&) = delete;
    IResource& operator=(const IResource&) = delete;

    // Builds the resource from a whole file. flag 1: the long-note form of models. Bad
    // data raises CZorException.
    virtual void Parse(const uint8_t* data, uint32_t size, int flag, float extra) = 0;
    virtual void PostLoad() {}
    // What a second user gets: the same object with one more reference (a skeleton gives
    // a copy of itself instead).
    virtual IResource* Share();

    // The last release removes the resource from the cache and deletes it.
    void Release();
    int32_t GetRefCount() const { return m_refCount.load(); }
    void AddRef() { ++m_refCount; }

    // False for a missing file (not logged) and for a file that failed to parse (logged
    // with the exception's text followed by the path).
    bool LoadFromFile(const char* path);
    bool LoadLongNote(const char* path, float extra);

    // Decrements without deleting; true when it was the last reference.
    bool DropRef() { return --m_refCount == 0; }

private:
    bool Load(const char* path, int flag, float extra, const char* function);

    std::atomic<int32_t> m_refCount{1};
};

// The folder of the resource being loaded on this thread ("Avatar\"): models find their
// textures under it. Two loader threads each have their own.
const std::string& CurrentResourceDir();
void SetCurrentResourceDir(const std::string& dir);
