/*
 * Turns the line-based text into a ServerConfigSource, then lays that structure out as bytes. The
 * parser dispatches on the first word of each line and stops at the first error; pair lines go to
 * whichever group the latest group line selected. The builder walks the groups by index, so the
 * order in which the text names them does not affect the layout, while values within one list keep
 * their text order.
 */
#include "tools/serverconfig/ServerConfigSource.h"

#include "tools/common/SourceText.h"

namespace {

using tools::ParseU32;
using tools::PutU16;
using tools::PutU32;

void PutList(std::vector<uint8_t>& out, const std::vector<uint32_t>& values) {
    PutU32(out, static_cast<uint32_t>(values.size()));
    for (const uint32_t v : values) {
        PutU32(out, v);
    }
}

void PutPairs(std::vector<uint8_t>& out, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    PutU32(out, static_cast<uint32_t>(pairs.size()));
    for (const auto& [id, value] : pairs) {
        PutU32(out, id);
        PutU32(out, value);
    }
}

} // namespace

bool ParseServerConfigSource(std::istream& in, ServerConfigSource& out, std::string& error) {
    // Resetting first keeps a reused object from carrying old values over. After a failure, out
    // still holds what was read before the error.
    out = ServerConfigSource();
    ServerConfigSource::Group* group = nullptr;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        const auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        const std::string& keyword = w[0];
        if (keyword == "version") {
            if (w.size() != 2 || !ParseU32(w[1], out.version)) {
                return fail("expected: version <number>");
            }
        } else if (keyword == "header1" || keyword == "header2") {
            // Appends, so repeated lines extend the list; the keyword alone adds nothing.
            auto& list = keyword == "header1" ? out.header1 : out.header2;
            for (std::size_t i = 1; i < w.size(); ++i) {
                uint32_t v = 0;
                if (!ParseU32(w[i], v)) {
                    return fail("bad number '" + w[i] + "'");
                }
                list.push_back(v);
            }
        } else if (keyword == "group") {
            uint32_t index = 0;
            // The limit of kGroupCount - 1, here 6, keeps index inside out.groups.
            if (w.size() < 2 || !ParseU32(w[1], index, ServerConfigSource::kGroupCount - 1)) {
                return fail("expected: group <0-6> [flags <a> <b> <c>]");
            }
            group = &out.groups[index];
            // A bare "group 3" only selects the group. Naming a group again keeps its flags and
            // pairs, and later pairs are appended to them.
            if (w.size() == 2) {
                continue;
            }
            if (w.size() != 6 || w[2] != "flags") {
                return fail("expected: group <0-6> [flags <a> <b> <c>]");
            }
            for (int i = 0; i < 3; ++i) {
                uint32_t flag = 0;
                if (!ParseU32(w[3 + i], flag, 0xFFFF)) {
                    return fail("bad flag '" + w[3 + i] + "'");
                }
                group->flags[i] = static_cast<uint16_t>(flag);
            }
        } else if (keyword == "e" || keyword == "f") {
            if (!group) {
                return fail("pair before the first group line");
            }
            uint32_t id = 0, value = 0;
            if (w.size() != 3 || !ParseU32(w[1], id) || !ParseU32(w[2], value)) {
                return fail("expected: " + keyword + " <id> <value>");
            }
            (keyword == "e" ? group->e : group->f).emplace_back(id, value);
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
    }
    return true;
}

std::vector<uint8_t> BuildServerConfigBody(const ServerConfigSource& source) {
    std::vector<uint8_t> body;
    PutU32(body, source.version);
    PutList(body, source.header1);
    PutList(body, source.header2);
    for (const auto& group : source.groups) {
        for (const uint16_t flag : group.flags) {
            PutU16(body, flag);
        }
        PutPairs(body, group.e);
        PutPairs(body, group.f);
    }
    // Rounds up to the whole 8-byte blocks that the cipher step works on. An empty source gives 12
    // bytes of version and list counts plus 7 groups of 14 bytes, 110 in all, padded to 112; a
    // size already divisible by 8 stays as it is.
    body.resize((body.size() + 7) / 8 * 8, 0);
    return body;
}
