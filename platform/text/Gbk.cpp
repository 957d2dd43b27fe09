/*
 * Converts text between UTF-8, GBK and wide strings through iconv. Utf8ToGbk, Utf8ToGbkDropping
 * and GbkToUtf8 hold per-thread converters and hand them to Convert, together with a rule for how
 * many bytes to skip when iconv stops. Wide text is first encoded as UTF-8 and then takes the same
 * path, while the opposite direction decodes one character at a time through GbkCodePoint. Gbk
 * adds a process-wide cache behind a mutex, so that fixed texts can be handed out as plain C
 * pointers.
 */
#include "platform/text/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// An iconv descriptor keeps shift state, so every thread gets its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (Ok()) {
            iconv_close(m_cd);
        }
    }
    // iconv_open reports failure as -1, not as null.
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

bool IsUtf8Continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at the start of in, or 0 when malformed.
std::size_t Utf8SequenceLength(std::string_view in) {
    // Reads the first byte unchecked, so the view must not be empty.
    const auto lead = static_cast<unsigned char>(in[0]);
    std::size_t len = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are refused, because they could only start overlong forms of ASCII.
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
    } else {
        return 0;
    }
    if (in.size() < len) {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (!IsUtf8Continuation(static_cast<unsigned char>(in[i]))) {
            return 0;
        }
    }
    return len;
}

// Trail bytes from 0x40 to 0x7E are also ASCII values, so a byte can't be classified alone: scans
// have to walk from the start of the text.
bool IsGbkTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// How many input bytes one '?' stands for when iconv stops at a character it cannot take.
using SkipRule = std::size_t (*)(std::string_view rest);

std::size_t SkipUtf8(std::string_view rest) {
    const std::size_t len = Utf8SequenceLength(rest);
    return len == 0 ? 1 : len; // a whole unmappable character, or one stray byte
}

std::size_t SkipGbk(std::string_view rest) {
    if (rest.size() >= 2 && IsGbkLeadByte(static_cast<unsigned char>(rest[0])) &&
        IsGbkTrailByte(static_cast<unsigned char>(rest[1]))) {
        return 2; // a well-formed pair with no mapping
    }
    return 1;
}

std::string Convert(const Converter& conv, std::string_view in, SkipRule skip,
                    bool drop = false) {
    std::string out;
    if (!conv.Ok()) {
        // No converter at all: keep what is plain ASCII in both encodings.
        out.reserve(in.size());
        for (char c : in) {
            if (static_cast<unsigned char>(c) < 0x80) {
                out.push_back(c);
            } else if (!drop) {
                out.push_back('?');
            }
        }
        return out;
    }
    // The converter is reused by later calls on this thread, so state left by a conversion that
    // stopped midway is reset first.
    iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);
    // Only a first guess, since E2BIG below doubles it. The extra 16 keeps short inputs from
    // starting with almost no room: 3 bytes get 22.
    out.resize(in.size() * 2 + 16);
    std::size_t written = 0;
    std::string_view rest = in;
    while (!rest.empty()) {
        char* src = const_cast<char*>(rest.data());
        std::size_t srcLeft = rest.size();
        // Worked out anew each round, because resize may move the buffer.
        char* dst = out.data() + written;
        std::size_t dstLeft = out.size() - written;
        const std::size_t rc = iconv(conv.Handle(), &src, &srcLeft, &dst, &dstLeft);
        // Saved at once, before another call can overwrite errno.
        const int err = errno;
        // iconv moves its pointers even when it fails, so finished output is kept and only the
        // unread input is tried again. With a 22-byte buffer and 18 bytes left, written becomes 4.
        written = out.size() - dstLeft;
        rest = rest.substr(rest.size() - srcLeft);
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (!drop) {
            // iconv can stop on a bad character just when the buffer is full, which leaves no room
            // for the '?'.
            if (written == out.size()) {
                out.resize(out.size() * 2);
            }
            out[written++] = '?';
        }
        if (err == EILSEQ) {
            // Skipping by character gives one '?' for a four-byte emoji instead of four.
            rest = rest.substr(skip(rest));
            iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);
        } else {
            break; // EINVAL: a character cut off at the end
        }
    }
    out.resize(written);
    return out;
}

struct GbkCache {
    std::mutex lock;
    // Node-based: a stored string never moves, so its c_str() stays valid.
    std::unordered_map<std::string, std::string> entries;
};

} // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    thread_local const Converter conv("GBK", "UTF-8");
    return Convert(conv, utf8, SkipUtf8);
}

std::string Utf8ToGbkDropping(std::string_view utf8) {
    thread_local const Converter conv("GBK", "UTF-8");
    return Convert(conv, utf8, SkipUtf8, true);
}

std::string GbkToUtf8(std::string_view gbk) {
    thread_local const Converter conv("UTF-8", "GBK");
    return Convert(conv, gbk, SkipGbk);
}

char32_t GbkCodePoint(unsigned char lead, unsigned char trail) {
    if (lead < 0x80) {
        return lead;
    }
    if (!IsGbkLeadByte(lead) || !IsGbkTrailByte(trail)) {
        return 0;
    }
    // Little-endian is named explicitly so that iconv writes no byte order mark, which would take
    // up the four bytes of out.
    thread_local const Converter conv("UTF-32LE", "GBK");
    if (!conv.Ok()) {
        return 0;
    }
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[4] = {};
    char* src = in;
    std::size_t srcLeft = 2;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dstLeft = sizeof(out);
    iconv(conv.Handle(), nullptr, nullptr, nullptr, nullptr);
    // dstLeft must reach 0: exactly one four-byte code point is accepted, and anything shorter
    // counts as no mapping.
    if (iconv(conv.Handle(), &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        dstLeft != 0) {
        return 0;
    }
    // The lowest byte comes first: 2D 4E 00 00 gives 0x4E2D. The last byte is widened to unsigned
    // because shifting it by 24 could overflow an int.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                 (static_cast<uint32_t>(out[3]) << 24));
}

std::wstring GbkToWide(std::string_view gbk) {
    std::wstring out;
    out.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // A lead byte at the very end gets trail 0, which is no valid trail byte, so it becomes
        // '?' and the index moves by one.
        const auto trail = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        const char32_t code = GbkCodePoint(lead, trail);
        out.push_back(code != 0 ? static_cast<wchar_t>(code) : L'?');
        // A well-formed pair without mapping is one '?'; a stray lead byte loses only itself,
        // as in GbkToUtf8.
        i += code != 0 || (IsGbkLeadByte(lead) && IsGbkTrailByte(trail)) ? 2 : 1;
    }
    return out;
}

std::string WideToGbk(std::wstring_view wide) {
    // Through UTF-8, so that iconv's GBK table is the only one.
    std::string utf8;
    utf8.reserve(wide.size() * 3);
    for (const wchar_t w : wide) {
        auto c = static_cast<char32_t>(w);
        // Surrogates and values above 0x10FFFF have no UTF-8 form, so each becomes '?' before
        // encoding.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = U'?';
        }
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+4E2D, for example, becomes E4 B8 AD.
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return Utf8ToGbk(utf8);
}

const char* Gbk(const char* utf8) {
    if (utf8 == nullptr) {
        return "";
    }
    // Never destroyed: texts are used by exit handlers and static destructors too.
    static auto* cache = new GbkCache;
    // Held during the conversion too, so two threads asking for the same new text convert it once.
    // Entries are never removed, so each distinct text adds memory for good.
    std::lock_guard<std::mutex> guard(cache->lock);
    auto it = cache->entries.find(utf8);
    if (it == cache->entries.end()) {
        it = cache->entries.emplace(utf8, Utf8ToGbk(utf8)).first;
    }
    return it->second.c_str();
}

std::size_t GbkPrefixLength(std::string_view text, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A lead byte that ends the text counts as one byte. For 'A' followed by a pair and
        // maxBytes 2, the pair would end at 3, so the result is 1.
        const bool pair =
            IsGbkLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size();
        const std::size_t step = pair ? 2 : 1;
        if (pos + step > maxBytes) {
            break;
        }
        pos += step;
    }
    return pos;
}

} // namespace plat
