/*
 * Turns a line-based routine source into binary routine files, and serves the dps command.
 * ParsePasSource builds a tree of files, groups and steps, with ParseStep reading the step lines;
 * BuildPasFile then lays out one file's tree with the fields of its version. RunDps parses the
 * whole source before it writes, so a bad line leaves no output behind.
 */
#include "tools/scenekit/PasWriter.h"

#include <sstream>

#include "system/PasFile.h"
#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

// w[0] is the keyword, so the accepted sizes are 5, 6, 9, 12 and 13 words, ending at LENGTH, D,
// the first vector, the second and E. On false the step may be partly filled; the caller drops it.
bool ParseStep(const std::vector<std::string>& w, PasStepSource& step) {
    if (w.size() < 5 || w.size() > 13) {
        return false;
    }
    step.name = w[1];
    bool ok = tools::ParseU32(w[2], step.a) && tools::ParseU32(w[3], step.b) &&
              ParseFloat(w[4], step.length);
    if (w.size() > 5) {
        ok = ok && tools::ParseU32(w[5], step.d);
    }
    // Words 6 to 8 fill first and 9 to 11 fill second. A size of 7 or 8 gets through here and is
    // turned down by the final check.
    for (std::size_t i = 6; i < w.size() && i < 12; ++i) {
        float* field = i < 9 ? &step.first[i - 6] : &step.second[i - 9];
        ok = ok && ParseFloat(w[i], *field);
    }
    if (w.size() == 13) {
        uint32_t e = 0;
        ok = ok && tools::ParseU32(w[12], e, 255);
        step.e = static_cast<uint8_t>(e);
    }
    // Vectors come whole.
    return ok && (w.size() <= 6 || w.size() == 9 || w.size() >= 12);
}

int RunDps(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Fail("usage: dps <source> <out folder>");
    }
    std::string text;
    if (!ReadText(args[0], text)) {
        return Fail("cannot read " + args[0]);
    }
    std::vector<PasSource> files;
    std::string error;
    if (!ParsePasSource(text, files, error)) {
        return Fail(args[0] + ": " + error);
    }
    // Files go out in source order: a later one with the same name replaces the earlier, and a
    // failed write leaves those before it on disk.
    for (const PasSource& file : files) {
        const std::string path = args[1] + "/" + file.name;
        if (!WriteBytes(path, BuildPasFile(file))) {
            return Fail("cannot write " + path);
        }
    }
    return 0;
}

SCENEKIT_VERB("dps", "<source> <out folder>", RunDps);

} // namespace

std::vector<uint8_t> BuildPasFile(const PasSource& source) {
    std::vector<uint8_t> out;
    // Eight characters with no terminator, such as PAS00003, which relies on a version of one
    // digit.
    const std::string magic = "PAS0000" + std::to_string(source.version);
    out.insert(out.end(), magic.begin(), magic.end());
    if (source.version >= 1) {
        tools::PutU32(out, source.header);
    }
    PutName(out, source.name, pas::kNameSize);
    tools::PutU32(out, static_cast<uint32_t>(source.groups.size()));
    for (const PasGroupSource& group : source.groups) {
        tools::PutU32(out, group.first);
        tools::PutU32(out, group.second);
        tools::PutU32(out, static_cast<uint32_t>(group.steps.size()));
        // Versions add to the earlier fields, hence the >= tests. After the name a step takes 12
        // bytes in version 0, 32 in version 1, 44 in version 2 and 45 in version 3. D follows the
        // first vector here, though it comes before it in the source.
        for (const PasStepSource& step : group.steps) {
            PutName(out, step.name, pas::kNameSize);
            tools::PutU32(out, step.a);
            tools::PutU32(out, step.b);
            PutF32(out, step.length);
            if (source.version >= 1) {
                PutFloats(out, step.first, 3);
                tools::PutU32(out, step.d);
                tools::PutU32(out, 0); // unread
            }
            if (source.version >= 2) {
                PutFloats(out, step.second, 3);
            }
            if (source.version >= 3) {
                out.push_back(step.e);
            }
        }
    }
    return out;
}

bool ParsePasSource(const std::string& text, std::vector<PasSource>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    // Blank lines are counted too, so the number in an error matches the source.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        uint32_t version = 0;
        if (w[0] == "file" && (w.size() == 3 || w.size() == 4) &&
            tools::ParseU32(w[2], version, 3)) {
            PasSource file;
            file.name = w[1];
            file.version = static_cast<int>(version);
            if (w.size() == 4 && !tools::ParseU32(w[3], file.header)) {
                error = where + "bad header value";
                return false;
            }
            out.push_back(file);
        } else if (w[0] == "group" && w.size() == 3 && !out.empty()) {
            PasGroupSource group;
            if (!tools::ParseU32(w[1], group.first) || !tools::ParseU32(w[2], group.second)) {
                error = where + "bad group values";
                return false;
            }
            out.back().groups.push_back(group);
        } else if (w[0] == "step" && !out.empty() && !out.back().groups.empty()) {
            PasStepSource step;
            if (!ParseStep(w, step)) {
                error = where + "expected step NAME A B LENGTH [D [X Y Z [X2 Y2 Z2 [E]]]]";
                return false;
            }
            // The step joins the newest group of the newest file, so line order alone sets the
            // nesting.
            out.back().groups.back().steps.push_back(step);
        } else {
            error = where + "expected file, then group, then step";
            return false;
        }
    }
    return true;
}

} // namespace scenekit
