// The note board's lists: ".dgn" skins and ".dge" effect lists read from memory into
// names, and the same bytes as a ".an" frame list loaded through the texture manager.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "note/NoteEffectFile.h"
#include "system/File.h"
#include "system/TextureMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static CTextureMgr* textures = new CTextureMgr(nullptr);
    std::vector<std::string> lines;
    if (ParseNoteList(reinterpret_cast<const char*>(data), size, &lines)) {
        std::size_t total = 0;
        for (const std::string& line : lines) {
            total += line.size();
        }
        volatile std::size_t sink = total;
        (void)sink;
    }
    // As a frame list: every frame it names is looked up (none exists), none is kept.
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-notelists-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        return std::string(name) + ".an";
    }();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::vector<uint32_t> frames;
        textures->LoadTextureAnim(nullptr, path.c_str(), &frames);
        for (uint32_t handle : frames) {
            if (handle != 0) {
                textures->ReleaseTexture(handle);
            }
        }
        std::remove(path.c_str());
    }
    return 0;
}
