#include "tests/support/ClientScreenNumbers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "tests/support/ClientScreen.h"
#include "tests/support/Fixtures.h"

namespace test::screen {
namespace {

// A digit animation of the sample's UI folders, or one with words written on its frames,
// and what each of its frames shows ("" nothing to read).
struct DigitStrip {
    std::string key;  // its source's folder and name: "itemdlg\Digits.an"
    std::string name; // in the record: "digits itemdlg\Digits.an", "words Statis\Level.an"
    std::vector<std::string> glyphs;
};

// What frame f of a digit animation shows, as its source draws it: the digit from + f, the
// eleventh a minus sign, the crown frame a crown; a count's digit led by its slash.
std::string FrameGlyph(const makeui::AnimSource& anim, uint32_t frame) {
    if (anim.kind == "digits" && static_cast<int32_t>(frame) == anim.crownFrame) {
        return "crown";
    }
    const uint32_t digit = (anim.firstDigit + frame) % 11;
    const std::string shown = digit == 10 ? "-" : std::string(1, static_cast<char>('0' + digit));
    return anim.kind == "count" ? "/" + shown : shown;
}

const std::vector<DigitStrip>& SampleStrips() {
    static const std::vector<DigitStrip> strips = [] {
        std::vector<DigitStrip> out;
        for (const makeui::FolderSource& folder : SampleUIFolders(false)) {
            for (const makeui::AnimSource& anim : folder.anims) {
                const bool digits = anim.kind == "digits" || anim.kind == "count";
                if (!digits && anim.text.empty()) {
                    continue;
                }
                DigitStrip strip;
                strip.key = folder.folder + "\\" + anim.name;
                strip.name = (digits ? "digits " : "words ") + strip.key;
                for (uint32_t f = 0; f < anim.frames; ++f) {
                    std::string words = makeui::FrameText(anim, f);
                    std::replace(words.begin(), words.end(), '\n', ' ');
                    strip.glyphs.push_back(digits ? FrameGlyph(anim, f) : words);
                }
                out.push_back(std::move(strip));
            }
        }
        return out;
    }();
    return strips;
}

// Digit pictures a drawer loads by name, not as an animation of the UI folders: the note
// board's combo (frame d of its effect list's digits, "<folder>eft_list11_<d>.png") and
// the pet dialog's time ("PetInfoDlg\num\<d>.png"). The stem before the digit, lower case,
// and the name the record gives them.
constexpr struct {
    const char* stem;
    const char* name;
} kNamedDigits[] = {{"eft_list11_", "digits eft_list11.an"},
                    {"petinfodlg\\num\\", "digits PetInfoDlg\\num"}};

struct Named {
    std::string strip;
    std::string glyph;
};

// The digit a texture loaded under that name shows, by the rules above; false for another.
bool NamedDigit(std::string name, Named& out) {
    for (char& c : name) {
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string end = ".png";
    if (name.size() < end.size() + 1 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    const char digit = name[name.size() - end.size() - 1];
    const std::string before = name.substr(0, name.size() - end.size() - 1);
    for (const auto& named : kNamedDigits) {
        const std::string s = named.stem;
        if (std::isdigit(static_cast<unsigned char>(digit)) != 0 && before.size() >= s.size() &&
            before.compare(before.size() - s.size(), s.size(), s) == 0 &&
            (before.size() == s.size() || before[before.size() - s.size() - 1] == '\\')) {
            out = Named{named.name, std::string(1, digit)};
            return true;
        }
    }
    return false;
}

struct Glyph {
    std::string text;
    const std::string* strip = nullptr;
    ScreenRect rect;
    uint32_t alpha = 0;
};

// Two glyphs of one number stand side by side on one middle line (a digit pulsing about its
// middle grows both ways), either drawn first (the combo is drawn from its last digit): at
// most a tenth of a digit apart (the combo's digits stand 2 of 48 pixels apart, the card
// machine's reels 10 of 86), or overlapping by less than half (pulsing digits).
bool SideBySide(const Glyph& a, const Glyph& b) {
    if (a.strip != b.strip || a.strip->rfind("digits ", 0) != 0 || a.alpha != b.alpha ||
        std::abs((a.rect.top + a.rect.bottom) - (b.rect.top + b.rect.bottom)) > 2) {
        return false;
    }
    const int w = std::min(a.rect.Width(), b.rect.Width());
    const int reach = std::max(2, w / 10);
    const auto near = [&](int gap) { return gap <= reach && gap >= -w / 2; };
    return near(b.rect.left - a.rect.right) || near(a.rect.left - b.rect.right);
}

ShownText Joined(std::vector<Glyph> glyphs) {
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.rect.left < b.rect.left; });
    ShownText number;
    number.font = *glyphs.front().strip;
    number.colour = glyphs.front().alpha << 24;
    number.rect = glyphs.front().rect;
    for (const Glyph& g : glyphs) {
        number.text += g.text;
        number.rect.left = std::min(number.rect.left, g.rect.left);
        number.rect.top = std::min(number.rect.top, g.rect.top);
        number.rect.right = std::max(number.rect.right, g.rect.right);
        number.rect.bottom = std::max(number.rect.bottom, g.rect.bottom);
    }
    return number;
}

} // namespace

void ReadNumbers(const Watched& watched, ScreenAccount& account) {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    // The frames of the digit animations loaded now, by their textures.
    std::unordered_map<uint32_t, std::pair<const std::string*, const std::string*>> frames;
    if (g_pUIPicMgr != nullptr) {
        std::vector<uint32_t> handles;
        for (const DigitStrip& strip : SampleStrips()) {
            g_pUIPicMgr->GetPicture(strip.key.c_str(), &handles);
            for (size_t f = 0; f < handles.size() && f < strip.glyphs.size(); ++f) {
                if (handles[f] != 0 && !strip.glyphs[f].empty()) {
                    frames.emplace(handles[f], std::pair{&strip.name, &strip.glyphs[f]});
                }
            }
        }
    }
    std::unordered_map<uint32_t, Named> named; // looked up once a texture
    std::set<std::string> namedStrips;         // the glyphs point into it
    const int w = static_cast<int>(account.width), h = static_cast<int>(account.height);
    std::vector<Glyph> run;
    for (const DrawnQuad& q : watched.quads) {
        if (q.texture == 0 || q.alpha == 0 || q.rect.right <= 0 || q.rect.bottom <= 0 ||
            q.rect.left >= w || q.rect.top >= h) {
            continue;
        }
        Glyph g;
        g.rect = q.rect;
        g.alpha = q.alpha;
        if (auto it = frames.find(q.texture); it != frames.end()) {
            g.strip = it->second.first;
            g.text = *it->second.second;
        } else {
            auto n = named.find(q.texture);
            if (n == named.end()) {
                Named found;
                if (!NamedDigit(g_pTextureMgr->GetName(q.texture), found)) {
                    found = Named{};
                }
                n = named.emplace(q.texture, std::move(found)).first;
            }
            if (n->second.glyph.empty()) {
                continue;
            }
            g.strip = &*namedStrips.insert(n->second.strip).first;
            g.text = n->second.glyph;
        }
        if (!run.empty() && !SideBySide(run.back(), g)) {
            account.numbers.push_back(Joined(std::move(run)));
            run.clear();
        }
        run.push_back(std::move(g));
    }
    if (!run.empty()) {
        account.numbers.push_back(Joined(std::move(run)));
    }
}

} // namespace test::screen
