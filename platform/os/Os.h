// Process services: module path, the single-instance lock, the write-only registry
// values, the exit web page and the crash record.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Full path of the running executable.
std::string GetModulePath();

// A named lock shared by every copy of the program (a lock file).
class CInstanceMutex {
public:
    CInstanceMutex() = default;
    CInstanceMutex(const CInstanceMutex&) = delete;
    CInstanceMutex& operator=(const CInstanceMutex&) = delete;
    ~CInstanceMutex();
    // Creates or opens the lock; returns false only on failure. alreadyExisted tells
    // whether another copy holds it.
    bool Create(const char* name, bool& alreadyExisted);
    void Release();

private:
    int m_fd = -1;
    std::string m_path;
};

// The registry values are written and never read: they go to a small file under the
// user's configuration folder. root is "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
bool RegWriteString(const char* root, const char* subkey, const char* name,
                    const std::string& value);
bool RegWriteDword(const char* root, const char* subkey, const char* name, uint32_t value);

// Opens url in the desktop's browser (xdg-open, the address as its own argument, no
// shell). An empty url opens nothing.
void OpenUrl(const std::string& url);

// Fatal signals append the two crash lines to logPath, then the process dies.
void InstallCrashHandler(const char* logPath);

} // namespace plat
