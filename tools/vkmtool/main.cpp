// vkmtool SONG OUT.vkm KEY HEAD_OUT [--record FILE]: enciphers a plain song with the
// server key KEY (16 hex digits) and the keys of settings.ini (or the defaults); writes the
// .vkm and the 512-byte head block the server would send with KEY.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "system/Settings.h"
#include "tools/vkmtool/Vkm.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vkmtool SONG OUT.vkm KEY HEAD_OUT [--record FILE]\n"
                         "  KEY: the server's 8-byte key block as 16 hex digits\n");
    return 2;
}

// Replaces the contents of out. An empty file counts as success and gives an empty vector, so
// callers must check the size themselves.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Writes to key only after the whole text has passed, so a rejected text leaves it unchanged.
bool ParseKey(const char* text, vkm::Key* key) {
    if (std::strlen(text) != 2 * vkm::kKeySize) {
        return false;
    }
    // Needed because strtoul would also take signs and leading blanks, reading "+1" as 1. The cast
    // keeps negative char values out of isxdigit, where they are undefined.
    for (std::size_t i = 0; i < 2 * vkm::kKeySize; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    // Two digits make one byte, the high half first: text starting "0A1B" gives 0x0A, then 0x1B.
    for (std::size_t i = 0; i < vkm::kKeySize; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        (*key)[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string recordPath;
    // The option may stand anywhere among the positional arguments; if it is repeated, the last
    // one counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--record") == 0) {
            if (i + 1 >= argc) {
                return Usage();
            }
            recordPath = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }
    vkm::Key serverKey{};
    // The count is tested first, so args[2] exists when ParseKey reads it.
    if (args.size() != 4 || !ParseKey(args[2].c_str(), &serverKey)) {
        return Usage();
    }
    // Has to come before SongKeysFromSettings, which reads its keys from the loaded settings.
    zor::LoadSettings();
    vkm::SongKeys keys;
    std::string error;
    if (!vkm::SongKeysFromSettings(&keys, &error)) {
        std::fprintf(stderr, "vkmtool: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> song;
    if (!ReadFile(args[0], &song)) {
        std::fprintf(stderr, "vkmtool: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::vector<uint8_t> record;
    // An empty record file fails the size test, so from here on an empty vector means that no
    // record was asked for, and Encipher gets null and writes zeros.
    if (!recordPath.empty() &&
        (!ReadFile(recordPath, &record) || record.size() != vkm::kRecordSize)) {
        std::fprintf(stderr, "vkmtool: %s is not a %zu-byte song record\n", recordPath.c_str(),
                     vkm::kRecordSize);
        return 1;
    }
    vkm::EncipheredSong out;
    // Encipher fails only for a song that is too short, which is why this one message is enough.
    if (!vkm::Encipher(song, serverKey, keys, &out, record.empty() ? nullptr : record.data())) {
        std::fprintf(stderr, "vkmtool: a song needs at least %zu bytes\n", vkm::kMinSongSize);
        return 1;
    }
    // The two outputs belong together, as the .vkm lacks the first 512 enciphered bytes. The head
    // is not attempted if the .vkm fails, and a failed head leaves the new .vkm behind.
    if (!WriteFile(args[1], out.file.data(), out.file.size()) ||
        !WriteFile(args[3], out.head.data(), out.head.size())) {
        std::fprintf(stderr, "vkmtool: cannot write the output\n");
        return 1;
    }
    return 0;
}
