#include "data/WordFilter.h"

#include <algorithm>
#include <string_view>

#include "platform/text/Gbk.h"

CWordFilter g_wordFilter;

namespace {

// A character no text can hold (a lead byte is at most 0xFE): the entries of the table
// kept for names of persons hold it, so they are never empty and never match.
constexpr uint16_t kNoCharacter = 0xFFFF;
constexpr const char* kNobody = nullptr;

// The banned words in order, then the end entries.
constexpr const char* kWords[] = {
    "snatch",   "Orgasmus", "penis", "fuck",   "shit",           "screw",    "妓女",
    "娼妇",     "婊子",     "口交",  "肛交",   "手淫",           "操你妈",   "屎",
    "屌",       "屄",       "尻",    "学潮",   "六四",           kNobody,    "法轮",
    "大法",     "真善忍",   kNobody, kNobody,  "自焚",           "走向圆满", "天安门事件",
    "阴道",     "阴户",     "阴部",  "阴核",   "阴蒂",           "阴唇",     "阴门 ",
    "鸡奸",     "肛门",     "淫水",  "爱液",   "淫液",           "精液",     "精子",
    "射精",     "鸡巴",     "肉棒",  "龟头",   "阳物",           "阴茎",     "乱交",
    "淫乱",     "强奸",     "性交",  "性欲",   "轮奸",           "性虐",     "性高潮",
    "颜射",     "乳峰",     "乳头",  "乳房",   "乳晕",           "共产党",   "sex",
    kNobody,    kNobody,    kNobody, kNobody,  kNobody,          "法轮功",   "三去车仑",
    "水去车仑", kNobody,    "台独",  kNobody,  kNobody,          kNobody,    kNobody,
    kNobody,    kNobody,    kNobody, kNobody,  kNobody,          kNobody,    kNobody,
    kNobody,    "圆满",     "自焚",  "他妈的", "妈的",           "你妈逼",   "TMD",
    "tmd",      "fuck",     "FUCK",  "SHIT",   "干你妈B",        "干你妈b",  "干你妈逼",
    kNobody,    kNobody,    kNobody, kNobody,  kNobody,          kNobody,    kNobody,
    kNobody,    kNobody,    kNobody, kNobody,  kNobody,          kNobody,    kNobody,
    kNobody,    kNobody,    kNobody, kNobody,  "中华人民共和国", "中华民国", "台独分子",
    "升天",     "台湾民国", kNobody, kNobody,  "客服",           kNobody,    "测拿",
    "我日",     "我操",     "侧那",  "册那",   "六四运动",       "over",     "end"};

constexpr char kMasks[8] = {'$', '#', '@', '%', '*', '|', '~', '^'};

bool IsTrailByte(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

CWordFilter::Chars ToChars(std::string_view text) {
    CWordFilter::Chars chars;
    chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (plat::IsGbkLeadByte(b) && i + 1 < text.size() &&
            IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
            chars.push_back(static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(text[++i])));
        } else {
            chars.push_back(b); // a single byte, or a stray byte kept as it is
        }
    }
    return chars;
}

std::string ToText(const CWordFilter::Chars& chars) {
    std::string text;
    text.reserve(chars.size() * 2);
    for (uint16_t c : chars) {
        if (c > 0xFF) {
            text += static_cast<char>(c >> 8);
        }
        text += static_cast<char>(c & 0xFF);
    }
    return text;
}

struct WordTable {
    std::vector<CWordFilter::Chars> words; // the end entries included
    std::size_t count = 0;                 // the words before the end entries
    // Word numbers (ascending) by a hash of their first character, so a text position
    // is compared only with the words that can start there.
    static constexpr std::size_t kBuckets = 256;
    std::vector<uint16_t> byFirst[kBuckets];

    static std::size_t Bucket(uint16_t c) { return (c ^ c >> 8) & (kBuckets - 1); }
    // Whether a word starts with the character: most characters of a text start none, and
    // one bit tells so.
    std::vector<uint64_t> starts = std::vector<uint64_t>(65536 / 64, 0);
    bool Starts(uint16_t c) const { return (starts[c >> 6] >> (c & 63) & 1) != 0; }

    WordTable();
};

const WordTable& Table() {
    static const WordTable table;
    return table;
}

bool IsEndEntry(const CWordFilter::Chars& word) {
    static const CWordFilter::Chars over = ToChars("over");
    static const CWordFilter::Chars end = ToChars("end");
    return word == over || word == end;
}

WordTable::WordTable() {
    for (const char* w : kWords) {
        words.push_back(w ? ToChars(plat::Utf8ToGbk(w)) : CWordFilter::Chars{kNoCharacter});
    }
    count = static_cast<std::size_t>(std::find_if(words.begin(), words.end(), IsEndEntry) -
                                     words.begin());
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t first = words[i][0];
        byFirst[Bucket(first)].push_back(static_cast<uint16_t>(i));
        starts[first >> 6] |= uint64_t{1} << (first & 63);
    }
}

// Appends the characters of text to chars.
void AppendChars(CWordFilter::Chars& chars, const char* text) {
    for (const char* p = text; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (plat::IsGbkLeadByte(b) && IsTrailByte(static_cast<unsigned char>(p[1]))) {
            chars.push_back(static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(*++p)));
        } else {
            chars.push_back(b); // a single byte, or a stray byte kept as it is
        }
    }
}

} // namespace

int CWordFilter::CountWords() {
    return static_cast<int>(Table().count);
}

void CWordFilter::Mask(uint16_t* at, std::size_t n) {
    m_cursor = m_cursor >= 7 ? 0 : m_cursor + 1;
    for (std::size_t i = 0; i < n; ++i) {
        at[i] = static_cast<uint8_t>(kMasks[(static_cast<std::size_t>(m_cursor) + i) % 8]);
    }
}

// Masking a hit and starting over at the first word finds the same hits as taking the
// words in order and masking each word's occurrences from the left: a mask character is in
// no word, so a mask never makes a hit, and the words before the current one are gone. The
// output and the cursor are the same, in one pass per word. For the same reason a word hits
// the masked text only where it hit the text as given, so the words that hit nowhere in the
// given text are skipped without a pass.
bool CWordFilter::ReplaceWords(Chars& text) {
    const WordTable& table = Table();
    m_hits.assign(table.count, 0);
    bool any = false;
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (!table.Starts(text[p])) {
            continue;
        }
        for (uint16_t i : table.byFirst[WordTable::Bucket(text[p])]) {
            const Chars& word = table.words[i];
            if (!m_hits[i] && word.size() <= text.size() - p &&
                std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(p))) {
                m_hits[i] = 1;
                any = true;
            }
        }
    }
    if (!any) {
        return false;
    }
    for (std::size_t i = 0; i < table.count; ++i) {
        if (!m_hits[i]) {
            continue;
        }
        const Chars& word = table.words[i];
        auto from = text.begin();
        for (;;) {
            const auto at = std::search(from, text.end(), word.begin(), word.end());
            if (at == text.end()) {
                break;
            }
            Mask(&*at, word.size());
            from = at + static_cast<std::ptrdiff_t>(word.size());
        }
    }
    return true;
}

void CWordFilter::Filter(std::string& out, const char* text) {
    out.clear();
    if (!text) {
        return;
    }
    m_chars.clear();
    AppendChars(m_chars, text);
    if (!ReplaceWords(m_chars)) {
        out.assign(text); // the characters give back the very bytes they came from
        return;
    }
    out.reserve(m_chars.size() * 2);
    for (uint16_t c : m_chars) {
        if (c > 0xFF) {
            out += static_cast<char>(c >> 8);
        }
        out += static_cast<char>(c & 0xFF);
    }
}

void CWordFilter::StripLineBreaks(std::string& out, const char* text) {
    out.clear();
    if (!text) {
        return;
    }
    Chars chars = ToChars(text);
    std::erase_if(chars, [](uint16_t c) { return c == '\n' || c == '\r'; });
    out = ToText(chars);
}

bool CWordFilter::HasMaskCharacter(std::string_view text) {
    const Chars chars = ToChars(text);
    return std::any_of(chars.begin(), chars.end(), [](uint16_t c) {
        return c < 0x80 &&
               std::find(std::begin(kMasks), std::end(kMasks), static_cast<char>(c)) !=
                   std::end(kMasks);
    });
}
