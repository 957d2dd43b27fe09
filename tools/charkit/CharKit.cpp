/*
 * Turns small text sources into character data: dress tables, plain textures and walk masks.
 * RunManifest reads one statement a line, checks its words, lets a builder make the bytes in
 * memory and passes them to WriteFile. The builders and parsers touch no files, so they can also
 * be called alone. Errors travel up as false plus a text, and the first one ends the run; files
 * written by earlier lines stay on disk.
 */
#include "tools/charkit/CharKit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tools/common/DdsWriter.h"
#include "tools/common/SourceText.h"

namespace charkit {

namespace {

// Returns false so that a caller can report and leave in one statement. A null error means the
// caller does not want the reason.
bool Fail(std::string* error, int line, const std::string& why) {
    if (error) {
        *error = "line " + std::to_string(line) + ": " + why;
    }
    return false;
}

// Takes a whole decimal number in the signed 32-bit range and leaves out untouched on failure.
// "12x" fails because the conversion stops before the end of the text.
bool ParseInt(const std::string& text, int64_t* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *out = v;
    return true;
}

// Only tests the form: the caller writes the source text itself into the table, so no digits are
// lost to rounding. The empty text needs its own test, as its end pointer also stands on a zero
// byte.
bool ParseNumber(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

bool ReadText(const std::string& path, std::string* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) {
            *error = "cannot read " + path;
        }
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// "key:value" words.
bool Field(const std::string& word, const char* key, std::string* value) {
    // The colon is part of the comparison, so "output:a" does not match the key "out", while
    // "out:tex/a.dds" gives "tex/a.dds".
    const std::string prefix = std::string(key) + ":";
    if (word.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    *value = word.substr(prefix.size());
    return true;
}

} // namespace

// Checks each statement and appends its row to one of the three tables. The output is cleared
// first; after a failure it holds the rows read so far and should not be used.
bool BuildDressFiles(const std::string& source, DressFiles* out, std::string* error) {
    std::istringstream in(source);
    std::string text;
    int line = 0;
    *out = DressFiles{};
    while (std::getline(in, text)) {
        // Counted before blank lines are skipped, so that messages give the line as an editor
        // shows it.
        ++line;
        const std::vector<std::string> w = tools::SourceWords(text);
        if (w.empty()) {
            continue;
        }
        if (w[0] == "dress" || w[0] == "pet") {
            int64_t id = 0;
            // Exactly three words: a model name with a blank in it makes a fourth and is refused
            // here.
            if (w.size() != 3 || !ParseInt(w[1], &id)) {
                return Fail(error, line, "expected: " + w[0] + " <item id> <model name>");
            }
            if (w[2].size() > 99) {
                return Fail(error, line, "a model name holds at most 99 characters");
            }
            (w[0] == "dress" ? out->dress : out->petDress) += w[1] + " " + w[2] + "\r\n";
        } else if (w[0] == "headear") {
            // The statement word plus twelve numbers.
            if (w.size() != 13) {
                return Fail(error, line, "headear takes twelve numbers");
            }
            std::string row;
            for (size_t i = 1; i < w.size(); ++i) {
                int64_t v = 0;
                // The first three numbers must be whole, the other nine may have a fraction.
                if (i <= 3 ? !ParseInt(w[i], &v) : !ParseNumber(w[i])) {
                    return Fail(error, line, "not a number: " + w[i]);
                }
                row += (i > 1 ? " " : "") + w[i];
            }
            out->headEar += row + "\r\n";
        } else {
            return Fail(error, line, "unknown statement " + w[0]);
        }
    }
    return true;
}

// The area is widened to size_t before multiplying, so it cannot wrap at 32 bits on a 64-bit
// build.
std::vector<uint8_t> FlatDds(uint32_t width, uint32_t height, uint32_t argb) {
    return dds::BuildDds(width, height,
                         std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

// Without a colon the whole text is one colour. Otherwise it is split at the colon and the next
// comma: "stripes:0xFF0000FF,0xFFFFFFFF" has them at 7 and 18, so the first colour is the 10
// characters from 8. In this form out changes only on success.
bool ParseLook(const std::string& text, Look* out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        *out = Look{};
        return tools::ParseU32(text, out->first);
    }
    static const std::pair<const char*, Look::Pattern> kPatterns[] = {{"stripes", Look::kStripes},
                                                                      {"columns", Look::kColumns},
                                                                      {"checks", Look::kChecks},
                                                                      {"trim", Look::kTrim}};
    const std::string name = text.substr(0, colon);
    const size_t comma = text.find(',', colon);
    Look look;
    bool known = false;
    for (const auto& [word, pattern] : kPatterns) {
        if (name == word) {
            look.pattern = pattern;
            known = true;
        }
    }
    // The missing comma is tested before the substr calls, which would otherwise compute with
    // npos.
    if (!known || comma == std::string::npos ||
        !tools::ParseU32(text.substr(colon + 1, comma - colon - 1), look.first) ||
        !tools::ParseU32(text.substr(comma + 1), look.second)) {
        return false;
    }
    *out = look;
    return true;
}

// Starts with all 64 texels in the first colour and overwrites those the pattern gives to the
// second.
std::vector<uint32_t> LookTexels(const Look& look) {
    constexpr int kSide = 8;
    std::vector<uint32_t> texels(kSide * kSide, look.first);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            bool second = false;
            switch (look.pattern) {
            case Look::kFlat:
                break;
            case Look::kStripes:
                // Rows 2, 3, 6 and 7 take the second colour; columns do the same with x.
                second = (y / 2) % 2 == 1;
                break;
            case Look::kColumns:
                second = (x / 2) % 2 == 1;
                break;
            case Look::kChecks:
                second = (x / 2 + y / 2) % 2 == 1;
                // The sum of the block numbers decides: block (1, 0) is odd and takes the second
                // colour, block (1, 1) is even and keeps the first.
                break;
            case Look::kTrim:
                second = y == 0 || y == kSide - 1;
                break;
            }
            if (second) {
                texels[static_cast<size_t>(y * kSide + x)] = look.second;
            }
        }
    }
    return texels;
}

// Tests each cell's centre against the rectangles and sets its bit if one contains it. Floor point
// (0, 0) lies in column 444, row 262, which is bit 196420: word 6138, bit 4. With no rectangles no
// bit is set.
std::vector<uint8_t> BuildMask(const std::vector<FloorRect>& rects) {
    const uint32_t bits = kMaskColumns * kMaskRows;
    // Rounded up: 392700 bits need 12272 words, and the last 4 bits of the final word stay 0.
    const uint32_t wordCount = (bits + 31) / 32;
    std::vector<uint32_t> words(wordCount, 0);
    for (uint32_t row = 0; row < kMaskRows; ++row) {
        for (uint32_t col = 0; col < kMaskColumns; ++col) {
            // Half a cell is added to reach the centre. z falls as the row grows: row 0 has its
            // centre at 261.8, row 1 at 260.8.
            const float x = static_cast<float>(col) + 0.5f - 444.4f;
            const float z = 262.3f - (static_cast<float>(row) + 0.5f);
            for (const FloorRect& r : rects) {
                // Corners may come in any order, and a centre exactly on an edge counts as inside.
                if (x >= std::min(r.x0, r.x1) && x <= std::max(r.x0, r.x1) &&
                    z >= std::min(r.z0, r.z1) && z <= std::max(r.z0, r.z1)) {
                    const uint32_t bit = row * kMaskColumns + col;
                    words[bit / 32] |= 1u << (bit % 32);
                    break;
                }
            }
        }
    }
    std::vector<uint8_t> out;
    // Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    const auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put(bits);
    put(wordCount);
    put(0);
    for (uint32_t w : words) {
        put(w);
    }
    return out;
}

bool ParseFloorRect(const std::string& text, FloorRect* out) {
    float v[4];
    char tail = 0;
    // The extra %c catches trailing text: "1,2,3,4" converts 4 items, "1,2,3,4x" converts 5 and
    // "1,2,3" only 3.
    if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) {
        return false;
    }
    *out = FloorRect{v[0], v[1], v[2], v[3]};
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) {
        // The folder error is not looked at: if the folder is missing, opening the file fails and
        // is reported below.
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

bool RunManifest(const std::string& manifest, const std::string& outDir, std::string* error) {
    std::string text;
    if (!ReadText(manifest, &text, error)) {
        return false;
    }
    // A relative source is joined to the manifest's own folder, not the working one; an absolute
    // source replaces it.
    const std::filesystem::path base = std::filesystem::path(manifest).parent_path();
    std::istringstream in(text);
    int line = 0;
    for (std::string row; std::getline(in, row);) {
        ++line;
        const std::vector<std::string> w = tools::SourceWords(row);
        if (w.empty()) {
            continue;
        }
        std::string src, out;
        if (w[0] == "dress" && w.size() == 3 && Field(w[1], "src", &src) &&
            Field(w[2], "out", &out)) {
            std::string source;
            DressFiles files;
            if (!ReadText((base / src).string(), &source, error)) {
                return false;
            }
            if (!BuildDressFiles(source, &files, error)) {
                // The line number in the text belongs to the dress source, so its name goes in
                // front to keep it from being read as a manifest line.
                if (error) {
                    *error = src + " " + *error;
                }
                return false;
            }
            const std::string dir = outDir + "/" + out + "/";
            if (!WriteFile(dir + "dress.txt", files.dress, error) ||
                !WriteFile(dir + "petdress.txt", files.petDress, error) ||
                !WriteFile(dir + "petheadear.txt", files.headEar, error)) {
                return false;
            }
        } else if (w[0] == "dds" && w.size() == 5 && Field(w[1], "out", &out)) {
            uint32_t width = 0, height = 0, argb = 0;
            // Both sides must lie in 1 to 4096.
            if (!tools::ParseU32(w[2], width, 4096) || !tools::ParseU32(w[3], height, 4096) ||
                !tools::ParseU32(w[4], argb) || width == 0 || height == 0) {
                return Fail(error, line, "dds out:<file> <width> <height> <argb>");
            }
            const std::vector<uint8_t> bytes = FlatDds(width, height, argb);
            if (!WriteFile(outDir + "/" + out, std::string(bytes.begin(), bytes.end()), error)) {
                return false;
            }
        } else if (w[0] == "ddsset" && w.size() >= 4 && Field(w[1], "out", &out)) {
            Look look;
            if (!ParseLook(w[2], &look)) {
                return Fail(error, line,
                            "ddsset out:<folder> <argb or pattern:argb,argb> <name>... (patterns: "
                            "stripes, columns, checks, trim)");
            }
            // Built once and written under each name. The names are used as given, so they must
            // carry their own extension.
            const std::vector<uint8_t> bytes = dds::BuildDds(8, 8, LookTexels(look));
            for (size_t i = 3; i < w.size(); ++i) {
                if (!WriteFile(outDir + "/" + out + "/" + w[i],
                               std::string(bytes.begin(), bytes.end()), error)) {
                    return false;
                }
            }
        } else if (w[0] == "mask" && w.size() >= 3 && Field(w[1], "out", &out)) {
            std::vector<FloorRect> rects;
            for (size_t i = 2; i < w.size(); ++i) {
                FloorRect r;
                if (!ParseFloorRect(w[i], &r)) {
                    return Fail(error, line, "mask out:<file> <x0,z0,x1,z1>...");
                }
                rects.push_back(r);
            }
            const std::vector<uint8_t> bytes = BuildMask(rects);
            if (!WriteFile(outDir + "/" + out, std::string(bytes.begin(), bytes.end()), error)) {
                return false;
            }
        } else {
            // A known statement with a wrong word count or key also ends up here, since each
            // branch tests its whole form.
            return Fail(error, line, "unknown or malformed statement " + w[0]);
        }
    }
    return true;
}

} // namespace charkit
