// What the companion's tests share: a working folder whose "Datas" holds the skins drawn
// by makeui's bare pictures, the data pack over it, the null window backend, and pumping.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <memory>
#include <string>
#include <vector>

#include "companion/DataPack.h"
#include "platform/window/Window.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"
#include "tools/makeui/BarePictures.h"

namespace comptest {

// The sample's own skin source, as the sample archive gets it.
inline std::string SkinSource() {
    return std::string(ZOR_SOURCE_DIR) + "/sample/UI_Mini/pictures.txt";
}

// The sample's skins as pictures under FOLDER/Datas.
inline void WriteSkins(const std::string& folder) {
    std::vector<makeui::BarePicture> pictures;
    std::string error;
    std::ifstream in(SkinSource(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(makeui::ParseBarePictures(text.str(), pictures, error)) << error;
    ASSERT_TRUE(makeui::WriteBarePictures(pictures, folder + "/Datas", error)) << error;
}

inline int64_t At(int x, int y) {
    return x | (static_cast<int64_t>(y) << 16);
}

inline void Pump() {
    plat::MSG m;
    while (plat::PeekMessage(m)) {
        plat::DispatchMessage(m);
    }
}

class CompanionTest : public testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        WriteSkins(m_dir.Path());
    }
    // Writes raw bytes as a pack entry.
    void WriteEntry(const std::string& path, const std::string& bytes) {
        const std::filesystem::path p = std::filesystem::path(m_dir.Path()) / "Datas" / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void RemoveEntry(const std::string& path) {
        std::filesystem::remove(std::filesystem::path(m_dir.Path()) / "Datas" / path);
    }

    test::ScopedTempDir m_dir;
    CDataPack m_pack;
};

} // namespace comptest
