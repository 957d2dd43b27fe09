/*
 * Reads a whole file into a temporary buffer and runs Parse, then PostLoad, on the object, turning
 * exceptions into a false result. Release hands the count to the cache while one exists, and
 * otherwise drops the reference and deletes the object itself.
 */
#include "system/Resource.h"

#include <memory>

#include "system/File.h"
#include "system/LogMgr.h"
#include "system/ResourceMgr.h"
#include "system/ZorException.h"

namespace {

thread_local std::string t_resourceDir;

} // namespace

const std::string& CurrentResourceDir() {
    return t_resourceDir;
}

void SetCurrentResourceDir(const std::string& dir) {
    t_resourceDir = dir;
}

IResource* IResource::Share() {
    AddRef();
    return this;
}

void IResource::Release() {
    if (g_pResourceMgr != nullptr) {
        // The cache decides under its lock, so a concurrent look-up never shares an object
        // that is about to go.
        g_pResourceMgr->ReleaseResource(this);
        return;
    }
    if (DropRef()) {
        delete this;
    }
}

bool IResource::LoadFromFile(const char* path) {
    return Load(path, 0, 0.0f, "IResource::LoadFromFile");
}

bool IResource::LoadLongNote(const char* path, float extra) {
    return Load(path, 1, extra, "IResource::LoadLongNote");
}

bool IResource::Load(const char* path, int flag, float extra, const char* function) {
    // Set before parsing and left set afterwards, also on failure; a load nested inside Parse
    // changes it.
    SetCurrentResourceDir(ExtractDirStr(path));
    CArcEntryFile file;
    try {
        if (!file.Open(path)) {
            return false;
        }
        const uint32_t size = file.GetSize();
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size == 0 ? 1 : size]);
        const uint32_t got = file.Read(buffer.get(), size);
        file.Close();
        Parse(buffer.get(), got, flag, extra);
        PostLoad();
        return true;
    } catch (const CZorException& e) {
        ZOR_LOG(LOG_ERROR, function, "%s%s", e.what(), path);
    } catch (...) {
    }
    // Reached only through an exception. One from Read leaves the file to be closed here; Parse
    // and PostLoad run after the first Close.
    file.Close();
    return false;
}
