#include "companion/DataPack.h"

#include <vector>

#include "system/File.h"

namespace {

CDataPack* g_dataPack = nullptr;

} // namespace

CDataPack::CDataPack() {
    g_dataPack = this;
}

CDataPack::~CDataPack() {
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
