/*
 * Reads named entries out of the archive and hands them on either as a decoded picture or as a
 * temporary file on disk. Both routes select the archive, open the entry and read it whole into
 * memory. The free picture function goes through the last object constructed and yields null when
 * none is registered. A file made here belongs to the caller, who removes it with the delete call.
 */
#include "companion/DataPack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/TempFolder.h"
#include "system/File.h"

namespace {

CDataPack* g_dataPack = nullptr;

// A new file "VKTXXXXXX" in folder ("" the working folder), written whole; its path.
bool WriteNewTempFile(const std::vector<uint8_t>& bytes, const std::string& folder,
                      std::string& path) {
    std::string name = (folder.empty() ? std::string() : folder + "/") + "VKTXXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    // write may take fewer bytes than asked: of 100, a first call taking 60 leaves done at 60 and
    // the next asks for 40. An interrupted call is repeated; zero or another error ends the loop.
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // close stands first in the expression so that the descriptor is released even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(name.c_str());
        return false;
    }
    path = name;
    return true;
}

} // namespace

CDataPack::CDataPack() {
    g_dataPack = this;
}

CDataPack::~CDataPack() {
    // A newer object may have taken the pointer over, and it must then stay registered.
    if (g_dataPack == this) {
        g_dataPack = nullptr;
    }
}

CDataPack* CDataPack::GetInstance() {
    return g_dataPack;
}

std::unique_ptr<plat::canvas::Image> CDataPack::LoadImage(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    SetCurrentArc("Datas.bin");
    CArcEntryFile file;
    if (!file.Open(name)) {
        return nullptr;
    }
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    const uint32_t read = size > 0 ? file.Read(bytes.data(), size) : 0;
    file.Close();
    // The picture keeps its own decoded copy; the bytes go with this function.
    return plat::canvas::DecodeImage(bytes.data(), read);
}

std::unique_ptr<plat::canvas::Image> LoadPackImage(const char* name) {
    CDataPack* pack = CDataPack::GetInstance();
    return pack != nullptr ? pack->LoadImage(name) : nullptr;
}

bool CDataPack::ExtractToTempFile(const char* name, char* out, std::size_t size) {
    if (name == nullptr || name[0] == '\0' || out == nullptr || size == 0) {
        return false;
    }
    // Emptied early so that, after a failure below, passing out to DeleteTempFile does nothing.
    out[0] = '\0';
    SetCurrentArc("Datas.bin");
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    std::vector<uint8_t> bytes(file.GetSize());
    const uint32_t read =
        bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
    bytes.resize(read);
    return WriteTempFile(bytes, PrivateTempFolder(), out, size);
}

bool CDataPack::WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& folder,
                              char* out, std::size_t size) {
    std::string path;
    const bool made = (!folder.empty() && WriteNewTempFile(bytes, folder, path)) ||
                      WriteNewTempFile(bytes, "", path);
    // The terminator counts too: a 9-character path needs a size of 10. When it does not fit, the
    // file is removed, since the caller would never learn its name.
    if (!made || path.size() + 1 > size) {
        if (made) {
            unlink(path.c_str());
        }
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void CDataPack::DeleteTempFile(const char* path) {
    if (path != nullptr && path[0] != '\0') {
        unlink(path);
    }
}
