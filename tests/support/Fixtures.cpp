/*
 * Builds the archive and the settings file a client starts from. The text sources under sample/UI
 * are parsed into folders, each folder is packed into its files, and these go to an archive writer
 * beside the layouts and the preview skeletons. WriteEmptyArchive runs the steps in order and
 * writes the archive once everything is added. Packed folders stay in a table for the life of the
 * program, found by a key made of their contents.
 */
#include "tests/support/Fixtures.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "system/ArcFormat.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"
#include "tools/scenekit/HrcWriter.h"

namespace test {

std::vector<makeui::FolderSource> SampleUIFolders(bool withExpressions) {
    std::vector<makeui::FolderSource> folders;
    for (const char* name : {"common.txt", "expressions.txt", "backgrounds.txt", "songs.txt",
                             "entry.txt", "lobby.txt", "room.txt", "bubble2.txt", "play.txt",
                             "web.txt", "matchlobby.txt",
                             "modes.txt", "community.txt", "shop.txt", "house.txt",
                             "playmodes.txt", "replay.txt"}) {
        if (!withExpressions && std::string(name) == "expressions.txt") {
            continue;
        }
        std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/UI/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        // A file that is missing or does not parse fails the test but does not end the loop, so
        // one run names every bad source.
        EXPECT_TRUE(in && makeui::ParseUISource(text.str(), folders, error)) << name << error;
    }
    return folders;
}

namespace {

// Everything a folder's packed files depend on.
std::string FolderKey(const makeui::FolderSource& folder) {
    // The key must hold each field that packing reads: if one were left out, two folders differing
    // only there would share the first one's pictures.
    std::string key = folder.folder;
    for (const makeui::AnimSource& anim : folder.anims) {
        for (const std::string* text : {&anim.kind, &anim.name, &anim.text}) {
            // The zero byte keeps neighbouring fields apart; without it the widths and heights 12,
            // 3 and 1, 23 would give the same key.
            key += '\0';
            key += *text;
        }
        for (uint32_t value : {anim.width, anim.height, anim.frames, anim.colour, anim.seed,
                               anim.firstDigit}) {
            key += '\0';
            key += std::to_string(value);
        }
    }
    return key;
}

// Drawing and encoding every picture of the sample's folders takes seconds under the
// sanitizers, and most archives a program's tests write hold the same folders: each
// folder is packed once a program.
const std::vector<makeui::PackedFile>& PackedFolder(const makeui::FolderSource& folder) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<makeui::PackedFile>> packed;
    // Held through the packing too, so a second thread asking for the same folder waits for the
    // result. The reference returned stays good after the lock ends, since a std::map does not
    // move its entries and none is erased.
    const std::lock_guard<std::mutex> lock(mutex);
    std::string key = FolderKey(folder);
    auto it = packed.find(key);
    if (it == packed.end()) {
        it = packed.emplace(std::move(key), makeui::PackFolder(folder)).first;
    }
    return it->second;
}

} // namespace

void AddUIFolders(CArcWriter& writer, const std::vector<makeui::FolderSource>& folders) {
    for (const makeui::FolderSource& folder : folders) {
        for (const makeui::PackedFile& file : PackedFolder(folder)) {
            writer.AddData("UI\\" + file.path, file.data);
        }
    }
}

void AddSampleLayouts(CArcWriter& writer) {
    std::vector<makeui::PackedFile> files;
    std::string error;
    EXPECT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", files, error))
        << error;
    for (makeui::PackedFile& file : files) {
        // These files are local to the call, so their data can be moved out; those from
        // PackedFolder belong to the shared table and must stay whole.
        writer.AddData("UI\\" + file.path, std::move(file.data));
    }
}

void AddShopBodies(CArcWriter& writer) {
    std::vector<scenekit::HrcBone> bones(1);
    bones[0].name = "Bip01";
    D3DXMatrixIdentity(&bones[0].local);
    const std::vector<uint8_t> hrc = scenekit::BuildHrc(bones);
    for (const char* body : {"mshop0001", "mshop0002", "mshop0003", "wshop0001", "wshop0002"}) {
        writer.AddData(std::string("Avatar\\") + body + ".hrc", std::string(hrc.begin(), hrc.end()));
    }
}

void WriteEmptyArchive() {
    ArcKeys keys;
    std::string error;
    // A failed assertion leaves this function only; the caller runs on without an archive unless
    // it checks for the failure.
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    AddUIFolders(writer, SampleUIFolders(true));
    AddSampleLayouts(writer);
    AddShopBodies(writer);
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
}

void WriteWindowedConfig() {
    std::FILE* file = std::fopen("config.dat", "wb");
    ASSERT_NE(file, nullptr);
    const unsigned char bytes[3] = {0, 0, 1};
    std::fwrite(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
}

} // namespace test
