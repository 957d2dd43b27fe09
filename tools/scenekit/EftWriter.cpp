/*
 * Turns effect source text into effect files of a fixed layout, and also writes whole sets of them
 * and plain row lists. ParseEftSource gathers the statements in an EftDesc, where an emitter field
 * is just a patch: a byte offset, a type and values. BuildEft then makes a zeroed file image and
 * copies the patches and tables into it, so what the source leaves out stays zero, apart from the
 * defaults in EftDesc. Patches are applied in source order, so a later statement wins over an
 * earlier one for the same bytes. The verbs parse and build in memory first and write afterwards.
 */
#include "tools/scenekit/EftWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

constexpr uint32_t kSkipped = 32768;
// Root count at 0, root emitters at 4, root delays at 132, link count at 260, link parents at 264
// and link children at 392. The tables hold 32 words each and end at 520; the rest stays zero.
constexpr uint32_t kTreeSize = 664;
constexpr uint32_t kNameSize = 260;

// Overwrites four bytes in place and does not grow the buffer, so at + 4 must not pass its end.
// The copy also works at offsets that are not aligned for a 32-bit word.
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    std::memcpy(out->data() + at, &v, 4);
}

void PutF(std::vector<uint8_t>* out, size_t at, float v) {
    std::memcpy(out->data() + at, &v, 4);
}

// Emitter fields a source may name instead of giving their offsets.
struct NamedField {
    const char* name;
    uint32_t offset;
    bool isFloat;
    // An upper limit only: fewer values are accepted and the rest of the field keeps its zeros or
    // what an earlier patch put there.
    uint32_t maxValues;
};

// Names match exactly, case included. ParseEftSource looks here after version, emitter, set and
// channel but before root, link, names and default, so a field given one of those last four names
// would hide that statement. The limits keep a field off its neighbour: texrows has 16 words from
// 0x11C and ends at 0x15C, where rects begins.
const NamedField kNamedFields[] = {
    {"flags", 0x004, false, 1},
    {"blend", 0x008, false, 1},
    {"model", 0x018, false, 1},
    {"modelframes", 0x01C, false, 4},
    {"spawn", 0x030, false, 1},
    {"life", 0x038, false, 1},
    {"delay", 0x040, false, 1},
    {"spread", 0x044, false, 2},
    {"depth", 0x04C, true, 1},
    {"direction", 0x050, true, 3},
    {"position", 0x05C, true, 3},
    {"rotation", 0x068, true, 3},
    {"size", 0x074, true, 3},
    {"scale", 0x080, true, 3},
    {"trigger", 0x0D8, false, 1},
    {"attach", 0x0DC, false, 1},
    {"atparent", 0x0E0, false, 1},
    {"adddirection", 0x0E4, false, 1},
    {"parentalpha", 0x0E8, false, 1},
    {"param", 0x0EC, true, 1},
    {"turn", 0x0F0, true, 3},
    {"parentrotation", 0x100, false, 1},
    {"atparentworld", 0x104, false, 1},
    {"frameloop", 0x108, false, 1},
    {"framesteps", 0x10C, false, 1},
    {"frames", 0x114, false, 1},
    {"texrows", 0x11C, false, 16},
    {"rects", 0x15C, true, 64},
    {"scroll", 0x25C, true, 2},
    {"lifespread", 0x7B8, false, 1},
    {"cone", 0x7BC, true, 3},
    {"distance", 0x7C8, true, 2},
    {"speedspread", 0x7D0, true, 1},
    {"jitter", 0x7D4, true, 3},
    {"scalespread", 0x7E0, true, 3},
    {"turbulence", 0x7EC, false, 3},
    {"turbmin", 0x7F8, true, 3},
    {"turbmax", 0x804, true, 3},
    {"turblimit", 0x810, true, 3},
    {"homing", 0x83C, false, 3},
    {"homingboost", 0x84C, true, 1},
    {"gravity", 0x86C, true, 2},
    {"ring", 0x87C, false, 1},
    {"ringradius", 0x880, true, 2},
    {"homingstart", 0x888, false, 1},
    {"ringheight", 0x88C, true, 1},
    {"alphathreshold", 0x8B0, false, 1},
};

// Channel k starts at kChannelBase + 76 * k. The 17 channels take 1292 bytes and end at 0x7B8, the
// offset of lifespread.
constexpr uint32_t kChannelBase = 0x2AC;
// A key count of 4 bytes, 8 keys of two floats (64 bytes), then the minimum and maximum (8 bytes).
constexpr uint32_t kChannelSize = 76;
constexpr uint32_t kChannels = 17;
constexpr uint32_t kChannelKeys = 8;

// A decimal number, or a hexadecimal one after "0x" (flags).
bool ParseNumber(const std::string& word, double* out) {
    char* end = nullptr;
    // Only a word with something after the "0x" takes the hexadecimal way, so "0x80" gives 128. A
    // bare "0x" goes to strtod, which stops at the x, and the test below rejects it.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        *out = static_cast<double>(std::strtoull(word.c_str() + 2, &end, 16));
    } else {
        *out = std::strtod(word.c_str(), &end);
    }
    // The number must use up the whole word, so "12abc" fails, and so does an empty word, where
    // the end never leaves the start.
    return end != nullptr && *end == '\0' && end != word.c_str();
}

// The pointer leads into the constant table, so it stays valid and nobody has to free it.
const NamedField* FindField(const std::string& name) {
    for (const NamedField& f : kNamedFields) {
        if (name == f.name) {
            return &f;
        }
    }
    return nullptr;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        // With an error code this call does not throw; if the folder cannot be made, opening the
        // file fails and the result below is false.
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ReadSource(const std::filesystem::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // An empty file counts as read and gives empty text; only a file that cannot be opened returns
    // false.
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// eftset <template list> <out folder>: one effect file per line of the list, "<source> <file
// name>" where the file name runs to the end of the line (names may hold blanks) and the
// source "-" gives an empty template; other sources are effect sources beside the list.
int RunEftSet(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::cerr << "scenekit eftset: <template list> <out folder>\n";
        return 1;
    }
    std::string list;
    if (!ReadSource(args[0], &list)) {
        std::cerr << "scenekit eftset: cannot open " << args[0] << "\n";
        return 1;
    }
    // Sources are looked up beside the list, so the result does not depend on the working
    // directory.
    const std::filesystem::path folder = std::filesystem::path(args[0]).parent_path();
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        // The file name runs to the end of the line, so a trailing blank or the CR of a CR LF line
        // end would otherwise become part of it.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string source;
        if (!(words >> source)) {
            continue;
        }
        std::string name;
        // Skips the blanks after the source and takes all the rest: "fire.txt big fire.eft" gives
        // the name "big fire.eft". With nothing after the source the name stays empty.
        std::getline(words >> std::ws, name);
        if (name.empty()) {
            std::cerr << "scenekit eftset: no file name for " << source << "\n";
            return 1;
        }
        // A fresh description for each line, because ParseEftSource adds to what it is given.
        EftDesc desc;
        std::string error;
        std::string text;
        // For "-" the text stays empty, which parses as no statements, so the file comes from the
        // defaults of EftDesc: version 2, no emitters, no names.
        if (source != "-" && !ReadSource(folder / source, &text)) {
            std::cerr << "scenekit eftset: cannot open " << (folder / source).string() << "\n";
            return 1;
        }
        std::vector<uint8_t> bytes;
        if (!ParseEftSource(text, &desc, &error) || !BuildEft(desc, &bytes, &error)) {
            std::cerr << "scenekit eftset: " << source << ": " << error << "\n";
            return 1;
        }
        // Each file is written before the next line is read, so files from earlier lines remain
        // when a later one fails.
        if (!WriteFile(std::filesystem::path(args[1]) / name, bytes)) {
            std::cerr << "scenekit eftset: cannot write " << name << "\n";
            return 1;
        }
    }
    return 0;
}

// eftlist <source> <out list>: a model or texture list ("<row> <name>" a line), checked
// against the 256 rows the client keeps and written with CR LF line ends.
int RunEftList(const std::vector<std::string>& args) {
    std::string text;
    if (args.size() != 2 || !ReadSource(args[0], &text)) {
        std::cerr << "scenekit eftlist: <source> <out list>\n";
        return 1;
    }
    std::istringstream lines(text);
    std::string out;
    uint32_t rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string row, name;
        if (!(words >> row)) {
            continue;
        }
        words >> name;
        // A row without a name is kept as a line of its own. The row word is copied as text, and
        // the limit below applies to the number of lines kept.
        out += row + (name.empty() ? "" : " " + name) + "\r\n";
        ++rows;
    }
    if (rows > 256) {
        std::cerr << "scenekit eftlist: more than 256 rows in " << args[0] << "\n";
        return 1;
    }
    if (!WriteFile(args[1], std::vector<uint8_t>(out.begin(), out.end()))) {
        std::cerr << "scenekit eftlist: cannot write " << args[1] << "\n";
        return 1;
    }
    return 0;
}

int RunEft(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::cerr << "scenekit eft: <source> <out file>\n";
        return 1;
    }
    std::ifstream in(args[0]);
    if (!in) {
        std::cerr << "scenekit eft: cannot open " << args[0] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    EftDesc desc;
    std::string error;
    std::vector<uint8_t> bytes;
    // The output is opened only after both steps succeed, so a bad source leaves an existing file
    // as it was.
    if (!ParseEftSource(text.str(), &desc, &error) || !BuildEft(desc, &bytes, &error)) {
        std::cerr << "scenekit eft: " << args[0] << ": " << error << "\n";
        return 1;
    }
    std::ofstream(args[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return 0;
}

SCENEKIT_VERB("eft", "<source> <out file>", RunEft);
SCENEKIT_VERB("eftset", "<template list> <out folder>", RunEftSet);
SCENEKIT_VERB("eftlist", "<source> <out list>", RunEftList);

} // namespace

// A double holds any 32-bit integer exactly, so integer and float patches can share one value type
// until BuildEft converts them.
EftPatch EftI32(uint32_t offset, std::vector<double> values) {
    return EftPatch{offset, false, std::move(values)};
}

EftPatch EftF32(uint32_t offset, std::vector<double> values) {
    return EftPatch{offset, true, std::move(values)};
}

// The size depends only on the version and the name count: 105376 bytes for version 2 without
// names, 260 more for each name and 36 more from version 3. On a failed patch, out already holds a
// partly filled image, so use it only after true.
bool BuildEft(const EftDesc& desc, std::vector<uint8_t>* out, std::string* error) {
    if (desc.emitters.size() > 32 || desc.roots.size() > 32 || desc.links.size() > 32) {
        *error = "more than 32 emitters, roots or links";
        return false;
    }
    // Start of each section, in file order. The emitter section has room for 32 records however
    // many are described, so the tree stays at the same place.
    const size_t emitters = 4 + kSkipped;
    const size_t tree = emitters + 32 * kEftEmitterSize;
    const size_t names = tree + kTreeSize;
    size_t size = names + 4 + static_cast<size_t>(desc.names) * kNameSize;
    if (desc.version >= 3) {
        size += 36;
    }
    out->assign(size, 0);
    Put32(out, 0, static_cast<uint32_t>(desc.version));
    for (size_t i = 0; i < desc.emitters.size(); ++i) {
        for (const EftPatch& patch : desc.emitters[i].patches) {
            // A set statement can name any offset, so this keeps a patch from running into the
            // next record. Two values at 2240 end at 2248 and fit; three do not.
            if (patch.offset + 4 * patch.values.size() > kEftEmitterSize) {
                *error = "a value beyond the emitter record";
                return false;
            }
            for (size_t k = 0; k < patch.values.size(); ++k) {
                const size_t at = emitters + i * kEftEmitterSize + patch.offset + 4 * k;
                if (patch.isFloat) {
                    PutF(out, at, static_cast<float>(patch.values[k]));
                } else {
                    // The step through a signed 64-bit integer lets both -1 and 4294967295 become
                    // 0xFFFFFFFF; converting a negative double straight to an unsigned type is
                    // undefined.
                    Put32(out, at, static_cast<uint32_t>(static_cast<int64_t>(patch.values[k])));
                }
            }
        }
    }
    // The override changes the stored count only; the entries written below still follow
    // desc.roots.
    Put32(out, tree,
          desc.rootCountOverride != 0xFFFFFFFF ? desc.rootCountOverride
                                               : static_cast<uint32_t>(desc.roots.size()));
    for (size_t i = 0; i < desc.roots.size(); ++i) {
        // Stored as two columns, not as pairs: root 1 has its emitter at tree + 8 and its delay at
        // tree + 136. Links are laid out the same way.
        Put32(out, tree + 4 + 4 * i, static_cast<uint32_t>(desc.roots[i].first));
        Put32(out, tree + 132 + 4 * i, static_cast<uint32_t>(desc.roots[i].second));
    }
    Put32(out, tree + 260, static_cast<uint32_t>(desc.links.size()));
    for (size_t i = 0; i < desc.links.size(); ++i) {
        Put32(out, tree + 264 + 4 * i, static_cast<uint32_t>(desc.links[i].first));
        Put32(out, tree + 392 + 4 * i, static_cast<uint32_t>(desc.links[i].second));
    }
    // Only the count is written; the name blocks after it keep their zeros.
    Put32(out, names, desc.names);
    // The nine floats are placed from the end of the file because the names before them vary in
    // length. The version test must agree with the one that added the 36 bytes.
    if (desc.version >= 3) {
        for (int k = 0; k < 9; ++k) {
            PutF(out, size - 36 + 4 * static_cast<size_t>(k), desc.defaults[k]);
        }
    }
    return true;
}

// Adds to out without clearing it, so pass a fresh EftDesc. After a failure it holds what was read
// up to the bad line.
bool ParseEftSource(const std::string& text, EftDesc* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // No emitter chosen yet: a set, channel or field statement before the first emitter line fails
    // on this value. An index is kept rather than a pointer, since resizing the emitters can move
    // them.
    int current = -1;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb)) {
            continue;
        }
        bool ok = true;
        if (verb == "version") {
            ok = static_cast<bool>(words >> out->version);
        } else if (verb == "emitter") {
            ok = static_cast<bool>(words >> current) && current >= 0 && current < 32;
            // Starting with "emitter 5" creates 0 to 5, and the untouched ones come out as zero
            // records. Returning to an earlier emitter keeps its patches and adds to them.
            if (ok && out->emitters.size() <= static_cast<size_t>(current)) {
                out->emitters.resize(static_cast<size_t>(current) + 1);
            }
        } else if (verb == "set") {
            EftPatch patch;
            std::string type;
            // The offset is hexadecimal, the values decimal: "set 80 f32 1 1 1" fills the same
            // bytes as "scale 1 1 1".
            ok = current >= 0 &&
                 static_cast<bool>(words >> std::hex >> patch.offset >> std::dec >> type) &&
                 (type == "i32" || type == "f32");
            patch.isFloat = type == "f32";
            double v = 0;
            while (ok && words >> v) {
                patch.values.push_back(v);
            }
            if (ok) {
                out->emitters[static_cast<size_t>(current)].patches.push_back(patch);
            }
        } else if (verb == "channel") {
            // channel K MIN MAX then up to 8 keys as x y pairs.
            uint32_t k = 0;
            double min = 0, max = 0;
            std::vector<double> keys;
            ok = current >= 0 && static_cast<bool>(words >> k >> min >> max) && k < kChannels;
            for (double v = 0; ok && words >> v;) {
                keys.push_back(v);
            }
            // Keys are x y pairs, so the count must be even and at most 16 numbers.
            ok = ok && keys.size() % 2 == 0 && keys.size() <= 2 * kChannelKeys;
            if (ok) {
                const uint32_t base = kChannelBase + kChannelSize * k;
                // The source gives the range first, but the record holds it after the 8 key slots,
                // at entries 16 and 17. Slots without a key are written as zeros.
                std::vector<double> v(2 * kChannelKeys + 2, 0);
                std::copy(keys.begin(), keys.end(), v.begin());
                v[2 * kChannelKeys] = min;
                v[2 * kChannelKeys + 1] = max;
                auto& patches = out->emitters[static_cast<size_t>(current)].patches;
                // The count is in keys, not numbers, and needs an integer patch of its own:
                // "channel 2 0 1 0 0 1 1" stores 2 at 0x344 and its floats from 0x348.
                patches.push_back(EftI32(base, {static_cast<double>(keys.size() / 2)}));
                patches.push_back(EftF32(base + 4, v));
            }
        } else if (const NamedField* field = FindField(verb); field != nullptr) {
            EftPatch patch{field->offset, field->isFloat, {}};
            for (std::string word; ok && words >> word;) {
                double v = 0;
                ok = ParseNumber(word, &v);
                patch.values.push_back(v);
            }
            // A field needs at least one value, and no more than its limit, or it would overwrite
            // the field after it.
            ok = ok && current >= 0 && !patch.values.empty() &&
                 patch.values.size() <= field->maxValues;
            if (ok) {
                out->emitters[static_cast<size_t>(current)].patches.push_back(patch);
            }
        } else if (verb == "root" || verb == "link") {
            int32_t a = 0;
            int32_t b = 0;
            ok = static_cast<bool>(words >> a >> b);
            (verb == "root" ? out->roots : out->links).emplace_back(a, b);
        } else if (verb == "names") {
            ok = static_cast<bool>(words >> out->names);
        } else if (verb == "default") {
            // All nine numbers must be there; with fewer, the line fails.
            for (float& f : out->defaults) {
                ok = ok && static_cast<bool>(words >> f);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

} // namespace scenekit
