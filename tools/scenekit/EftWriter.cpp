#include "tools/scenekit/EftWriter.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

constexpr uint32_t kSkipped = 32768;
constexpr uint32_t kTreeSize = 664;
constexpr uint32_t kNameSize = 260;

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
    std::memcpy(out->data() + at, &v, 4);
}

void PutF(std::vector<uint8_t>* out, size_t at, float v) {
    std::memcpy(out->data() + at, &v, 4);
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

} // namespace

EftPatch EftI32(uint32_t offset, std::vector<double> values) {
    return EftPatch{offset, false, std::move(values)};
}

EftPatch EftF32(uint32_t offset, std::vector<double> values) {
    return EftPatch{offset, true, std::move(values)};
}

bool BuildEft(const EftDesc& desc, std::vector<uint8_t>* out, std::string* error) {
    if (desc.emitters.size() > 32 || desc.roots.size() > 32 || desc.links.size() > 32) {
        *error = "more than 32 emitters, roots or links";
        return false;
    }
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
            if (patch.offset + 4 * patch.values.size() > kEftEmitterSize) {
                *error = "a value beyond the emitter record";
                return false;
            }
            for (size_t k = 0; k < patch.values.size(); ++k) {
                const size_t at = emitters + i * kEftEmitterSize + patch.offset + 4 * k;
                if (patch.isFloat) {
                    PutF(out, at, static_cast<float>(patch.values[k]));
                } else {
                    Put32(out, at, static_cast<uint32_t>(static_cast<int64_t>(patch.values[k])));
                }
            }
        }
    }
    Put32(out, tree,
          desc.rootCountOverride != 0xFFFFFFFF ? desc.rootCountOverride
                                               : static_cast<uint32_t>(desc.roots.size()));
    for (size_t i = 0; i < desc.roots.size(); ++i) {
        Put32(out, tree + 4 + 4 * i, static_cast<uint32_t>(desc.roots[i].first));
        Put32(out, tree + 132 + 4 * i, static_cast<uint32_t>(desc.roots[i].second));
    }
    Put32(out, tree + 260, static_cast<uint32_t>(desc.links.size()));
    for (size_t i = 0; i < desc.links.size(); ++i) {
        Put32(out, tree + 264 + 4 * i, static_cast<uint32_t>(desc.links[i].first));
        Put32(out, tree + 392 + 4 * i, static_cast<uint32_t>(desc.links[i].second));
    }
    Put32(out, names, desc.names);
    if (desc.version >= 3) {
        for (int k = 0; k < 9; ++k) {
            PutF(out, size - 36 + 4 * static_cast<size_t>(k), desc.defaults[k]);
        }
    }
    return true;
}

bool ParseEftSource(const std::string& text, EftDesc* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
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
            if (ok && out->emitters.size() <= static_cast<size_t>(current)) {
                out->emitters.resize(static_cast<size_t>(current) + 1);
            }
        } else if (verb == "set") {
            EftPatch patch;
            std::string type;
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
        } else if (verb == "root" || verb == "link") {
            int32_t a = 0;
            int32_t b = 0;
            ok = static_cast<bool>(words >> a >> b);
            (verb == "root" ? out->roots : out->links).emplace_back(a, b);
        } else if (verb == "names") {
            ok = static_cast<bool>(words >> out->names);
        } else if (verb == "default") {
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
