/*
 * Builds a tree of controls and effects from the XML text of a screen or tooltip layout. The text
 * is parsed into nodes, the document element becomes the root control, and CreateChildren and
 * CreateChild walk the rest, picking a reader function by element name. A reader takes the
 * rectangle, name, tooltip and remaining attributes, creates the control and returns it to be
 * registered with the UI manager. A tooltip named on the way is built by re-entering the same code
 * with its own document and picture folder. When the reader has a checker, a thread-local check
 * collects faults and the walk goes on past them; without one, a failed control ends the walk and
 * a bad reported value raises.
 */
#include "2DControl/XMLInterfacePharse.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlMovie.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/LayoutVocabulary.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

using plat::XmlNode;

constexpr const char* kLayoutSource = ".\\2DControl\\XMLInterfacePharse";
// Layout values enter error texts cut to this many bytes (never splitting a character).
constexpr std::size_t kShownValue = 256;

std::string Shown(const std::string& value) {
    return value.substr(0, plat::GbkPrefixLength(value, kShownValue));
}

// ---- checking ----

// The check under way on this thread; null in the client. The element readers below are
// free functions and find it here.
struct LayoutCheck {
    ILayoutChecker* checker = nullptr;
    // Guarded compares this count before and after building an element to learn whether a failure
    // has already been explained, which is why faults inside tooltips must count as well.
    std::size_t faults = 0; // counted inside tooltips too, though not told
    // Inside a tooltip that the layout names: its faults belong to the tooltip's own file.
    int tipDepth = 0;
    // Filled by CheckUnique. Controls and effects are separate name spaces, so one of each may
    // share a name.
    std::map<std::string, int> controls; // name -> line of the first
    std::map<std::string, int> effects;
};
thread_local LayoutCheck* t_check = nullptr;

// Starts a check for a build when the reader has a checker and none is under way.
class CheckScope {
public:
    // A tooltip built during a screen's check opens a second scope. It finds t_check set and
    // leaves it alone, so its faults and its depth go to the outer check.
    explicit CheckScope(ILayoutChecker* checker) {
        if (checker != nullptr && t_check == nullptr) {
            m_check.checker = checker;
            t_check = &m_check;
        }
    }
    ~CheckScope() {
        // Only the scope that installed its own check removes it; a nested one must not end the
        // check of the layout around it.
        if (t_check == &m_check) {
            t_check = nullptr;
        }
    }
    // t_check points into this object, so a copy would carry a check that nobody reaches.
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

private:
    LayoutCheck m_check;
};

void FaultAt(int line, const std::string& message) {
    // Does nothing outside a check, so the readers may report a fault without asking first whether
    // anyone listens.
    if (t_check == nullptr) {
        return;
    }
    ++t_check->faults;
    if (t_check->tipDepth == 0) {
        t_check->checker->Fault(line, message);
    }
}

std::string Tag(const XmlNode& e) {
    return "<" + e.name + ">";
}

// A fault of the element: "<Button>: message".
void Fault(const XmlNode& e, const std::string& message) {
    FaultAt(e.line, Tag(e) + ": " + message);
}

// Appended in place: g++ 12 at -O3 wrongly warns (-Wrestrict) on a literal plus a temporary.
std::string Quoted(const std::string& value) {
    std::string quoted = "\"";
    quoted += Shown(value);
    quoted += '"';
    return quoted;
}

void CheckPicture(const XmlNode& e, const std::string& attribute, const std::string& value) {
    // Without a picture manager there is nothing to look the picture up in, so no fault is raised.
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    if (value.empty()) {
        Fault(e, attribute + " names no picture");
        return;
    }
    // The name is relative to the current UI folder, so that folder must already be the one of the
    // layout being checked. CreateTipFromText switches it before it parses.
    const std::string name = GetCurrentUIFolder() + value;
    std::vector<uint32_t> frames;
    g_pUIPicMgr->GetPicture(name.c_str(), &frames);
    if (frames.empty()) {
        Fault(e, attribute + ": no loaded folder holds the picture " + Quoted(name));
    }
}

// The element's attributes and, when its control reads them itself, its children against
// the words of the format; pictures against the loaded folders.
void CheckWords(const XmlNode& e, const LayoutElement& words) {
    if (t_check == nullptr) {
        return;
    }
    for (const auto& [name, value] : e.attributes) {
        const LayoutAttribute* attribute = words.Find(name);
        if (attribute == nullptr) {
            Fault(e, "unknown attribute " + Quoted(name));
        } else if (attribute->picture) {
            CheckPicture(e, name, value);
        }
    }
    // CreateChildren and CreateEffects pass each of these children through KnownHere themselves;
    // descending here too would report the same fault twice.
    if (words.readerBuildsChildren) {
        return;
    }
    for (const XmlNode& child : e.children) {
        if (!child.IsElement()) {
            continue; // the controls pass over comments and text
        }
        const LayoutElement* part = FindLayoutElement(child.name);
        const auto& allowed = words.children;
        // A word of the format standing under the wrong parent is the same fault as an unknown
        // word. Its own attributes and children are then left unchecked.
        if (part == nullptr ||
            std::find(allowed.begin(), allowed.end(), child.name) == allowed.end()) {
            FaultAt(child.line, "unknown element " + Tag(child) + " in " + Tag(e));
            continue;
        }
        CheckWords(child, *part);
    }
}

// Whether the element may stand where it is; in a check, its words are held against the
// format, and an element out of place is a fault.
bool KnownHere(const XmlNode& e, LayoutPlace place) {
    // The client does not test the vocabulary. There, unknown names are sorted out by the name
    // comparisons in CreateChild and CreateEffect.
    if (t_check == nullptr) {
        return true;
    }
    const LayoutElement* words = FindLayoutElement(e.name);
    // The place matters as well as the name: a control element inside Effects is refused although
    // the format knows it.
    if (words == nullptr || words->place != place) {
        const char* what = place == LayoutPlace::Effect ? "unknown effect element "
                                                        : "unknown element ";
        FaultAt(e.line, what + Tag(e));
        return false;
    }
    CheckWords(e, *words);
    return true;
}

// Picks the likeliest reason from the attributes alone, for a reader that returned null without
// explaining itself. The comparison is with the exact text "0".
std::string CannotBuild(const XmlNode& e) {
    const std::string* w = e.Attribute("w");
    const std::string* h = e.Attribute("h");
    if (w == nullptr || h == nullptr || *w == "0" || *h == "0") {
        return "cannot be placed: without w and h it takes its size from its picture";
    }
    return "the control cannot be created";
}

// Builds one element. In a check, an error raised or a refusal becomes a fault and the
// element is skipped; in the client both go on as they always did.
template <class Make>
auto Guarded(const XmlNode& e, Make make) -> decltype(make()) {
    if (t_check == nullptr) {
        return make();
    }
    const std::size_t before = t_check->faults;
    // Null beforehand, so an element whose reader raised comes back as null, like one that was
    // refused. Only CZorException is caught; any other exception passes through.
    decltype(make()) made = nullptr;
    try {
        made = make();
    } catch (const CZorException& error) {
        Fault(e, error.what());
    }
    // The general message is added only when the reader told no fault of its own, so every element
    // that fails in a check is reported without being reported twice.
    if (made == nullptr && t_check->faults == before) {
        Fault(e, CannotBuild(e));
    }
    return made;
}

// The name a control or effect is registered under, held once per layout.
void CheckUnique(const XmlNode& e, const std::string& name, bool effect) {
    // Names inside a tooltip are left out, as they belong to the tooltip's own file. Unnamed
    // controls and effects cannot clash here either.
    if (t_check == nullptr || t_check->tipDepth > 0 || name.empty()) {
        return;
    }
    auto& seen = effect ? t_check->effects : t_check->controls;
    const auto [first, added] = seen.emplace(name, e.line);
    if (!added) {
        const char* what = effect ? "duplicate effect name " : "duplicate control name ";
        FaultAt(e.line, what + Quoted(name) + " (first at line " +
                            std::to_string(first->second) + ")");
    }
}

// Never returns, so callers may use the value after the test without another branch. spaced only
// selects the wording with blanks around the equals sign.
[[noreturn]] void ConversionError(const char* function, const char* attribute,
                                  const std::string& value, bool spaced = false) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kLayoutSource, 0, fn.c_str(),
               spaced ? "xml error at %s = \"%s\"" : "xml error at %s=\"%s\"", attribute,
               Shown(value).c_str());
}

[[noreturn]] void MissingError(const char* function, const char* attribute) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kLayoutSource, 0, fn.c_str(), "xml error: %s must be specified", attribute);
}

// Strips blanks and tabs only. A line break stays in the text and makes the number readers refuse
// it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A decimal number, finite, nothing after it.
bool ParseNumber(const std::string& text, double& out) {
    const std::string t(Trim(text));
    if (t.empty()) {
        return false;
    }
    // strtod sets errno on overflow but never clears it, so a stale ERANGE from earlier code would
    // spoil a good number.
    errno = 0;
    char* end = nullptr;
    // strtod takes its decimal point from the C locale. This reader counts on '.', so under a
    // locale with a decimal comma "1.5" would be refused.
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) {
        return false;
    }
    // No hexadecimal, infinities or exponents sneaking in through strtod.
    for (char c : t) {
        if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    out = v;
    return true;
}

// Fractions round to the nearest integer, halves to the even neighbour.
bool ToInt(const std::string& text, int32_t& out) {
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding and before the cast, because casting a double that does not fit is undefined; a
    // double holds both limits exactly.
    v = std::nearbyint(v);
    if (v < -2147483648.0 || v > 2147483647.0) {
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool ToUint(const std::string& text, uint32_t& out) {
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    // Rounding comes before the sign test, so "-0.4" becomes negative zero, which is not below 0,
    // and reads as 0. "-1" is refused.
    v = std::nearbyint(v);
    if (v < 0 || v > 4294967295.0) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool ToBool(const std::string& text, bool& out) {
    const std::string_view t = Trim(text);
    // Only the text is lowered, so the words passed in must be in lower case already. Only ASCII
    // letters are folded.
    auto equalsNoCase = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (t.size() != n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            char c = t[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != word[i]) {
                return false;
            }
        }
        return true;
    };
    if (equalsNoCase("true")) {
        out = true;
        return true;
    }
    if (equalsNoCase("false")) {
        out = false;
        return true;
    }
    // Anything else must be a number: "0.0" is false, "2" and "-1" are true, and "yes" fails. out
    // is untouched on failure.
    double v = 0;
    if (!ParseNumber(text, v)) {
        return false;
    }
    out = v != 0;
    return true;
}

bool ToFloat(const std::string& text, float& out) {
    double v = 0;
    // The limit lies just under the largest float, about 3.4028e38, so the cast below stays in
    // range.
    if (!ParseNumber(text, v) || std::fabs(v) > 3.4e38) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// "ff000000" style, optional 0x; anything else keeps the default.
void ReadColour(const XmlNode& e, const char* attribute, uint32_t& colour) {
    const std::string* v = e.Attribute(attribute);
    if (v == nullptr) {
        return;
    }
    const auto bad = [&] {
        Fault(e, std::string(attribute) + "=" + Quoted(*v) + " is not a colour");
    };
    std::string_view t = Trim(*v);
    // A bare "0x" is too short for this branch and fails later on its 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2);
    }
    // Eight hexadecimal digits fill the 32 bits; a ninth would push the first one out.
    if (t.empty() || t.size() > 8) {
        bad();
        return;
    }
    // Collected apart from colour, so a bad digit halfway through leaves the default whole. Short
    // values fill the low end: "ff00" gives 0x0000FF00, whose alpha byte is 0.
    uint32_t c = 0;
    for (char ch : t) {
        uint32_t d = 0;
        if (ch >= '0' && ch <= '9') {
            d = static_cast<uint32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            d = static_cast<uint32_t>(ch - 'a' + 10);
        } else if (ch >= 'A' && ch <= 'F') {
            d = static_cast<uint32_t>(ch - 'A' + 10);
        } else {
            bad();
            return;
        }
        c = c << 4 | d;
    }
    colour = c;
}

// Keywords are compared exactly; any other text keeps the control's default.
template <class T>
void ReadKeyword(const XmlNode& e, const char* attribute,
                 std::initializer_list<std::pair<const char*, T>> words, T& out) {
    const std::string* v = e.Attribute(attribute);
    if (v == nullptr) {
        return;
    }
    // An unknown word is told only in a check; in the client the default stays without a message.
    for (const auto& [word, value] : words) {
        if (*v == word) {
            out = value;
            return;
        }
    }
    Fault(e, std::string(attribute) + "=" + Quoted(*v) + " is none of its keywords");
}

template <class T>
void ReadAlign(const XmlNode& e, T& out) {
    ReadKeyword<T>(e, "align", {{"left", 0}, {"center", 1}, {"right", 2}}, out);
}

// Reported attributes: absent keeps the default, a bad value raises.
template <class T, class F>
void ReadReported(const XmlNode& e, const char* fn, const char* attribute, T& value, F convert,
                  bool spaced = false) {
    // value carries the caller's default in and the result out. The converters write only on
    // success, and the caller's T decides which one fits: ToInt for int32_t, ToUint for uint32_t,
    // ToBool for bool.
    const std::string* v = e.Attribute(attribute);
    if (v != nullptr && !convert(*v, value)) {
        ConversionError(fn, attribute, *v, spaced);
    }
}

const char* TextOrNull(const std::string* v) {
    return v != nullptr ? v->c_str() : nullptr;
}

// False, with the reason in why, when x or y is absent or a value is not an integer or out
// of range.
bool ReadRectFrom(const XmlNode& e, const char* xs, const char* ys, const char* ws, const char* hs,
                  RECT& rect, std::string& why) {
    // An absent w or h stays 0, which leaves the size to the control's picture. x and y have no
    // such fallback and are required.
    int32_t x = 0, y = 0, w = 0, h = 0;
    const auto integer = [&](const char* attribute, int32_t& out) {
        const std::string* v = e.Attribute(attribute);
        if (v != nullptr && !ToInt(*v, out)) {
            why = std::string(attribute) + "=" + Quoted(*v) + " is not an integer";
            return false;
        }
        return true;
    };
    for (const char* required : {xs, ys}) {
        if (e.Attribute(required) == nullptr) {
            why = std::string(required) + " must be specified";
            return false;
        }
    }
    // The values are read in turn and the first bad one ends the reading, so why names a single
    // attribute. rect is not touched until all four have passed.
    if (!integer(xs, x) || !integer(ys, y) || !integer(ws, w) || !integer(hs, h)) {
        return false;
    }
    // Kept in range: right and bottom must not overflow.
    if (w < 0 || h < 0) {
        why = std::string(w < 0 ? ws : hs) + " is negative";
        return false;
    }
    // Written as a subtraction because x + w itself could overflow. w is known not to be negative
    // here, so INT32_MAX - w is in range. With w = 100 the largest x allowed is 2147483547.
    if (x > INT32_MAX - w || y > INT32_MAX - h) {
        why = "the rectangle reaches past the largest integer";
        return false;
    }
    rect = RECT{x, y, x + w, y + h};
    return true;
}

// Used for elements that cannot do without a rectangle: the reason becomes a fault in a check, and
// in the client only false comes back.
bool ReadRect(const XmlNode& e, RECT& rect) {
    std::string why;
    if (!ReadRectFrom(e, "x", "y", "w", "h", rect, why)) {
        Fault(e, why);
        return false;
    }
    return true;
}

// Called once the control exists. Without a UI manager the control still stands in its tree, but
// nothing can look it up by name.
void Register(const XmlNode& e, CCtlBase* control) {
    CheckUnique(e, control->GetName(), false);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RegisterControl(control->GetName(), control);
    }
}

bool ReadFile(const char* path, std::string& bytes) {
    CArcEntryFile file;
    if (!file.Open(path)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    bytes.assign(size, '\0');
    // A short read is accepted: the string is cut to the bytes that arrived. True means only that
    // the entry could be opened, so an empty file gives true and an empty string, and the parser
    // then decides.
    const uint32_t got = size != 0 ? file.Read(bytes.data(), size) : 0;
    file.Close();
    bytes.resize(got);
    return true;
}

} // namespace

CXMLInterfacePharse::CXMLInterfacePharse() {
    plat::InitXml();
}

// A file that cannot be opened gives a plain false even with a checker set, because the check
// begins only in CreateScreenFromText.
bool CXMLInterfacePharse::CreateScreen(CCtlStatic* root, const char* path) {
    if (root == nullptr || path == nullptr) {
        return false;
    }
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        return false;
    }
    return CreateScreenFromText(root, bytes);
}

// In a check, whether the text is a layout of that document element.
bool ParseLayout(std::string_view gbk, const char* element, XmlNode& doc) {
    // The client runs the same tests, but there FaultAt is silent and the caller gets only false.
    // The element's words come last, as they mean something only once the document element is the
    // expected one.
    if (!plat::ParseXml(gbk, doc)) {
        FaultAt(1, "not well-formed XML");
        return false;
    }
    if (doc.name != element) {
        FaultAt(doc.line, "the document element is " + Tag(doc) + ", not <" + element + ">");
        return false;
    }
    return KnownHere(doc, LayoutPlace::Document);
}

bool CXMLInterfacePharse::CreateScreenFromText(CCtlStatic* root, std::string_view gbk) {
    if (root == nullptr) {
        return false;
    }
    // Opened before parsing, so malformed text is reported too, and kept until the last child is
    // built.
    CheckScope check(m_checker);
    XmlNode doc;
    if (!ParseLayout(gbk, "Screen", doc)) {
        return false;
    }
    m_root = root;
    if (const std::string* name = doc.Attribute("name")) {
        root->SetName(name->c_str());
    }
    // The root covers the whole configured client area, or 800 by 600 without a configuration; the
    // layout cannot set its position or size.
    const RECT client{0, 0,
                      g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->width) : 800,
                      g_pClientConfig != nullptr ? static_cast<int32_t>(g_pClientConfig->height) : 600};
    // The root belongs to the caller, so it is not deleted on failure, here or when a child fails.
    if (!root->Create(TextOrNull(doc.Attribute("background")), &client, nullptr, -1)) {
        Fault(doc, "the root window cannot be created");
        return false;
    }
    return CreateChildren(doc, root);
}

bool CXMLInterfacePharse::LoadTip(CCtlBase*& tip, const char* name) {
    // Cleared first, so that the caller may delete tip after any failure, whether or not a control
    // was made.
    tip = nullptr;
    if (name == nullptr) {
        return false;
    }
    // The path is formed in 260 bytes: a longer one is a tooltip that cannot be found.
    const std::string path = std::string("Tips\\") + name;
    // 259 characters and the terminator. "Tips\" takes five of them, which leaves 254 for the
    // name.
    if (path.size() > 259) {
        return false;
    }
    std::string bytes;
    if (!ReadFile(path.c_str(), bytes)) {
        return false;
    }
    // The tooltip's own faults are told when its file is checked, not at every use.
    struct Nested {
        Nested() {
            if (t_check != nullptr) {
                ++t_check->tipDepth;
            }
        }
        ~Nested() {
            if (t_check != nullptr) {
                --t_check->tipDepth;
            }
        }
    } nested;
    return CreateTipFromText(tip, path.c_str(), bytes);
}

// False does not mean that tip is null. When a child fails, tip already holds the partly built
// control and the caller has to delete it, as ReadNameAndTip does.
bool CXMLInterfacePharse::CreateTipFromText(CCtlBase*& tip, const char* path,
                                            std::string_view gbk) {
    tip = nullptr;
    CheckScope check(m_checker);
    // The tooltip's pictures lie beside it; the layout being built keeps its folder.
    const std::string savedFolder = GetCurrentUIFolder();
    SetCurrentUIFolderFromPath(path);
    // Puts the folder back on every return and when a reader raises. It refers to savedFolder,
    // which is declared earlier and so is still alive when this destructor runs.
    struct Restore {
        const std::string& folder;
        ~Restore() { SetCurrentUIFolder(folder); }
    } restore{savedFolder};

    XmlNode doc; // a document of its own: the caller's tree is still being walked
    if (!ParseLayout(gbk, "Tip", doc)) {
        return false;
    }
    RECT rect{};
    if (!ReadRect(doc, rect)) {
        return false;
    }
    auto* built = new CCtlTip;
    tip = built;
    if (const std::string* tipName = doc.Attribute("name")) {
        built->SetName(tipName->c_str());
    }
    RECT labelRect{};
    std::string why;
    // The label's rectangle is optional. With none of its four attributes the tooltip keeps its
    // default label; with only some, or bad ones, it keeps the default too, but a check reports
    // why.
    if (ReadRectFrom(doc, "label_x", "label_y", "label_w", "label_h", labelRect, why)) {
        built->GetLabel()->SetRect(nullptr, &labelRect);
    } else if (doc.Attribute("label_x") != nullptr || doc.Attribute("label_y") != nullptr ||
               doc.Attribute("label_w") != nullptr || doc.Attribute("label_h") != nullptr) {
        Fault(doc, why);
    }
    // Until this succeeds the tooltip has no children, so it is deleted here and tip goes back to
    // null. Failures after this point leave it to the caller.
    if (!built->Create(TextOrNull(doc.Attribute("background")), &rect, nullptr)) {
        Fault(doc, CannotBuild(doc));
        delete built;
        tip = nullptr;
        return false;
    }
    CCtlTip::AttachAlpha(built);
    return CreateChildren(doc, built);
}

namespace {

// Name and tooltip: the steps every control element shares after its rectangle.
void ReadNameAndTip(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* control) {
    // The name is set before Create and before Register, which reads it back through GetName.
    if (const std::string* name = e.Attribute("name")) {
        control->SetName(name->c_str());
    }
    if (const std::string* tipName = e.Attribute("tip_xml")) {
        CCtlBase* tip = nullptr;
        // A tooltip that fails does not fail its control, which is simply left without one.
        if (reader.LoadTip(tip, tipName->c_str())) {
            control->SetTip(tip);
        } else {
            // LoadTip may hand back a half-built tooltip together with false. Deleting null is
            // harmless when it made none.
            delete tip;
            if (t_check != nullptr) {
                const std::string path = "Tips\\" + *tipName;
                CArcEntryFile file;
                // The file is opened again only to choose between the two messages. The length
                // test repeats LoadTip's limit, so a name that is too long counts as not there.
                const bool there = path.size() <= 259 && file.Open(path.c_str());
                Fault(e, "tip_xml: the tooltip layout " + Quoted(path) +
                             (there ? " does not build" : " is not there"));
            }
        }
    }
}

// Shows the order most readers below keep: rectangle first, so a bad one costs nothing; then name
// and tooltip, the other attributes, and Create last. The unique_ptr frees the control when an
// attribute raises or Create refuses, and release gives it up only after success.
CCtlStatic* CreateStatic(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto control = std::make_unique<CCtlStatic>();
    ReadNameAndTip(reader, e, control.get());
    bool passWheel = false;
    ReadReported(e, "CreateStatic", "needscrollwhell", passWheel, ToBool);
    control->SetPassWheel(passWheel);
    if (!control->Create(TextOrNull(e.Attribute("background")), &rect, parent, -1)) {
        return nullptr;
    }
    return control.release();
}

CCtlEdit* CreateEdit(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto edit = std::make_unique<CCtlEdit>();
    ReadNameAndTip(reader, e, edit.get());
    const std::string* background = e.Attribute("background");
    bool bold = false;
    ReadReported(e, "CreateEdit", "bold", bold, ToBool);
    if (bold) {
        edit->SetFontWeight(700);
    }
    // Starts from the edit box's own flags and only adds bits, so an attribute set to false does
    // not clear a flag that is already on.
    uint32_t flags = edit->GetFlags();
    const std::pair<const char*, uint32_t> kFlags[] = {
        {"ispassword", EditPassword}, {"noneime", EditNoIme},  {"alwaysfocus", EditKeepFocus},
        {"lowercase", EditLower},     {"uppercase", EditUpper}, {"digitcase", EditDigits},
    };
    for (const auto& [attribute, bit] : kFlags) {
        // Declared inside the loop so that it starts as false for each attribute; otherwise one
        // true would carry over to the absent attributes after it.
        bool on = false;
        ReadReported(e, "CreateEdit", attribute, on, ToBool);
        if (on) {
            flags |= bit;
        }
    }
    edit->SetFlags(flags);
    int32_t limit = 0;
    ReadReported(e, "CreateEdit", "limittext", limit, ToInt);
    edit->SetLimitText(limit);
    // Opaque black text on opaque white unless the layout says otherwise. Both colours are set in
    // any case, replacing what the control had.
    uint32_t colour = 0xFF000000u;
    ReadColour(e, "color", colour);
    edit->SetTextColor(colour);
    uint32_t back = 0xFFFFFFFFu;
    ReadColour(e, "backcolor", back);
    edit->SetBackColor(back);
    if (!edit->Create(TextOrNull(background), &rect, parent)) {
        return nullptr;
    }
    return edit.release();
}

CCtlLabel* CreateLabel(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto label = std::make_unique<CCtlLabel>();
    ReadNameAndTip(reader, e, label.get());
    const std::string* background = e.Attribute("background");
    const std::string* text = e.Attribute("labeltext");
    ReadAlign(e, label->m_hAlign);
    ReadKeyword(e, "valign", {{"top", 0}, {"center", 4}, {"bottom", 8}}, label->m_vAlign);
    // Read straight into the member, so an absent or unreadable colour keeps the value the label
    // was constructed with.
    ReadColour(e, "color", label->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        label->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, "CreateLabel", "fontheight", height, ToUint);
    // The default of 12 passes, so a height above 1024 can only come from the attribute. Such a
    // value is reported like one that is no number.
    if (height > 1024) {
        ConversionError("CreateLabel", "fontheight", e.Attribute("fontheight") ? *e.Attribute("fontheight") : std::string());
    }
    label->m_fontHeight = static_cast<int32_t>(height);
    bool bold = false, italic = false, singleLine = true;
    ReadReported(e, "CreateLabel", "bold", bold, ToBool);
    ReadReported(e, "CreateLabel", "italic", italic, ToBool);
    ReadReported(e, "CreateLabel", "singleline", singleLine, ToBool);
    // Only true has an effect: bold="false" or italic="false" leaves the label's own setting, it
    // does not reset it.
    if (bold) {
        label->m_weight = 700;
    }
    if (italic) {
        label->m_italic = true;
    }
    label->m_lineMode = singleLine ? 32 : 0;
    uint32_t elapse = 0;
    ReadReported(e, "CreateLabel", "anielapse", elapse, ToUint, true);
    // The interval is passed on as a signed number, so anything above INT32_MAX would turn
    // negative. The default is 0, hence the attribute must exist when this raises.
    if (elapse > INT32_MAX) {
        ConversionError("CreateLabel", "anielapse", *e.Attribute("anielapse"), true);
    }
    // 0, or no attribute, leaves the label's own frame interval in force.
    if (elapse != 0) {
        label->SetFrameInterval(static_cast<int32_t>(elapse));
    }
    // All bits set becomes -1 in the cast to int32_t below, so an absent attribute and
    // "4294967295" give Create the same value.
    uint32_t repeat = 0xFFFFFFFFu;
    ReadReported(e, "CreateLabel", "anirepeattimes", repeat, ToUint, true);
    if (!label->Create(TextOrNull(background), &rect, parent, static_cast<int32_t>(repeat))) {
        return nullptr;
    }
    if (text != nullptr) {
        label->SetText(text->c_str());
    }
    return label.release();
}

// The pictures and caption every button kind reads; combo: the combo button's extras.
template <class Button>
Button* CreateButtonKind(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent,
                         const char* fn, bool combo, bool checkBox) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto button = std::make_unique<Button>();
    ReadNameAndTip(reader, e, button.get());
    // Only the combo button has these members, so the block must be dropped at compile time for
    // the other kinds. An ordinary if would not compile for them.
    if constexpr (std::is_same_v<Button, CCtlComboButton>) {
        const std::string* count = e.Attribute("combonum");
        uint32_t n = 0;
        if (count == nullptr) {
            // Does not return, which is why count can be dereferenced below without another test.
            MissingError(fn, "combonum");
        }
        // The members are built one by one: a count beyond any screen is a bad value.
        if (!ToUint(*count, n) || n > 1024) {
            ConversionError(fn, "combonum", *count);
        }
        button->SetButtonCount(static_cast<int32_t>(n));
        uint32_t interval = 0;
        ReadReported(e, fn, "interval", interval, ToUint);
        if (interval > 4096) {
            ConversionError(fn, "interval", *e.Attribute("interval"));
        }
        button->m_spacing = static_cast<int32_t>(interval);
    }
    (void)combo;
    const std::string* normal = e.Attribute("bgnormal");
    if (normal == nullptr) {
        MissingError(fn, "bgnormal");
    }
    // Every state starts as the normal picture. bghover also replaces the focus picture, and
    // bgfocus, read last, wins over both. With only bgnormal = a and bghover = b, hover and focus
    // show b while pushed and gray show a.
    std::string hover = *normal, pushed = *normal, gray = *normal, focus = *normal;
    if (const std::string* v = e.Attribute("bghover")) {
        hover = *v;
        focus = *v;
    }
    if (const std::string* v = e.Attribute("bgpushed")) {
        pushed = *v;
    }
    if (const std::string* v = e.Attribute("bggray")) {
        gray = *v;
    }
    if (const std::string* v = e.Attribute("bgfocus")) {
        focus = *v;
    }
    const std::string* mask = e.Attribute("bgabnormal");
    // -1 stands for no tab stop, so a layout that writes tabid="-1" gets none either.
    int32_t tabId = -1;
    // Unlike the reported attributes, a bad tabid does not raise: the button is refused and its
    // reader returns null. It is a lambda because check boxes read it later than the other kinds.
    auto readTab = [&] {
        if (const std::string* v = e.Attribute("tabid"); v != nullptr && !ToInt(*v, tabId)) {
            Fault(e, "tabid=" + Quoted(*v) + " is not an integer");
            return false;
        }
        return true;
    };
    if (!checkBox && !readTab()) {
        return nullptr;
    }
    if (const std::string* text = e.Attribute("labeltext")) {
        button->SetText(text->c_str());
    }
    ReadAlign(e, button->m_hAlign);
    ReadColour(e, "color", button->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        button->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, fn, "fontheight", height, ToUint);
    if (height > 1024) {
        ConversionError(fn, "fontheight", *e.Attribute("fontheight"));
    }
    button->m_fontHeight = static_cast<int32_t>(height);
    // For a check box the text, colour and font attributes come first, so a bad font height is
    // raised before a bad tabid is noticed.
    if (checkBox && !readTab()) {
        return nullptr;
    }
    bool bold = false, italic = false, isDefault = false;
    ReadReported(e, fn, "bold", bold, ToBool);
    ReadReported(e, fn, "italic", italic, ToBool);
    if (!checkBox) {
        ReadReported(e, fn, "defaultbutton", isDefault, ToBool);
    }
    if (bold) {
        button->m_weight = 700;
    }
    if (italic) {
        button->m_italic = true;
    }
    bool created = false;
    // Only the plain button's Create takes a further argument, so the two calls cannot be merged
    // in the template.
    if constexpr (std::is_same_v<Button, CCtlButton>) {
        created = button->Create(normal->c_str(), hover.c_str(), pushed.c_str(), gray.c_str(),
                                 focus.c_str(), &rect, TextOrNull(mask), parent, -1);
    } else {
        created = button->Create(normal->c_str(), hover.c_str(), pushed.c_str(), gray.c_str(),
                                 focus.c_str(), &rect, TextOrNull(mask), parent);
    }
    if (!created) {
        return nullptr;
    }
    // Read and checked only: the default-button flag is the dialogs' own to set.
    (void)isDefault;
    // Left until nothing can fail any more. The manager receives a raw pointer, and an earlier
    // registration would leave it dangling if the unique_ptr then freed the button.
    if (tabId != -1 && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RegisterTabStop(tabId, button.get());
    }
    return button.release();
}

// For controls with nothing to read beyond rectangle, name, tooltip and background. The avatar
// control's Create lacks the last argument, hence the compile-time branch.
template <class Control>
Control* CreatePlain(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto control = std::make_unique<Control>();
    ReadNameAndTip(reader, e, control.get());
    bool created = false;
    if constexpr (std::is_same_v<Control, CCtlAvtShow>) {
        created = control->Create(TextOrNull(e.Attribute("background")), &rect, parent);
    } else {
        created = control->Create(TextOrNull(e.Attribute("background")), &rect, parent, -1);
    }
    return created ? control.release() : nullptr;
}

// ---- lists, bars, tab, number label ----

[[noreturn]] void ElementError(const char* function, const char* text) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kLayoutSource, 0, fn.c_str(), "%s", text);
}

// The item rectangle of a list: the control less the scroll bar's width on the right and
// two pixels at the top and the bottom.
RECT ListItemRect(const RECT& rect, uint32_t scrollWidth) {
    // Widened to 64 bits because the scroll width is unsigned: in 32 bits, 10 - 20 would wrap to
    // 4294967286. A control of 200 by 100 with a bar of 20 gives {0, 2, 180, 98}, measured from
    // the control's own corner.
    const int64_t w = int64_t{rect.right} - rect.left;
    const int64_t h = int64_t{rect.bottom} - rect.top;
    // A scroll width beyond the control leaves an empty item rectangle, not a far-off one.
    return RECT{0, 2, static_cast<int32_t>(std::max<int64_t>(w - scrollWidth, 0)),
                static_cast<int32_t>(h - 2)};
}

CCtlReportList* CreateReportList(CXMLInterfacePharse& reader, const XmlNode& e,
                                 CCtlBase* parent) {
    const char* fn = "CreateReportList";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto list = std::make_unique<CCtlReportList>();
    ReadNameAndTip(reader, e, list.get());
    const std::string* background = e.Attribute("background");
    if (const std::string* hover = e.Attribute("hoverpic")) {
        list->SetHighlightPicture(hover->c_str());
    }
    // Alignment and hover setting go straight into the members, so their constructed values serve
    // as the defaults.
    ReadAlign(e, list->m_textFormat);
    ReadReported(e, fn, "hoverlight", list->m_hoverSelect, ToBool);
    uint32_t height = 20, scrollWidth = 20;
    ReadReported(e, fn, "height", height, ToUint);
    ReadReported(e, fn, "scrollwidth", scrollWidth, ToUint);
    list->SetRowHeight(height); // 0 reads as 1
    list->SetItemRect(ListItemRect(rect, scrollWidth));
    // The element itself is handed on, because the list reads its child elements in Create.
    // CreateChild does not walk them afterwards.
    if (!list->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    return list.release();
}

CCtlTextList* CreateTextList(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateTextList";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto list = std::make_unique<CCtlTextList>();
    ReadNameAndTip(reader, e, list.get());
    const std::string* background = e.Attribute("background");
    uint32_t height = 20, scrollWidth = 20;
    ReadReported(e, fn, "height", height, ToUint);
    ReadReported(e, fn, "scrollwidth", scrollWidth, ToUint);
    // A line height of 0 would divide by zero: it reads as 1.
    list->m_lineHeight = static_cast<int32_t>(std::clamp<uint32_t>(height, 1, 0x7FFF));
    list->m_barWidth = static_cast<int32_t>(std::min<uint32_t>(scrollWidth, 0x7FFF));
    list->m_itemRect = ListItemRect(rect, scrollWidth);
    // The same two pixels at top and bottom as in ListItemRect: a control 100 high shows 96, from
    // 2 to 98.
    list->m_visibleHeight = rect.bottom - rect.top - 4;
    if (!list->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    // Column 0's width is where lines wrap: without one every character is a line.
    if (list->m_columns.empty() || list->m_columns[0].width <= 0) {
        Fault(e, "no Columns with a width: every character would wrap to a line of its own");
    }
    return list.release();
}

CCtlComboBox* CreateComboBox(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateComboBox";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto combo = std::make_unique<CCtlComboBox>();
    ReadNameAndTip(reader, e, combo.get());
    const std::string* background = e.Attribute("background");
    if (const std::string* text = e.Attribute("labeltext")) {
        combo->SetText(text->c_str());
    }
    ReadColour(e, "color", combo->m_textColour);
    if (const std::string* font = e.Attribute("font")) {
        combo->m_face = *font;
    }
    uint32_t height = 12;
    ReadReported(e, fn, "fontheight", height, ToUint);
    if (height > 1024) {
        ConversionError(fn, "fontheight", *e.Attribute("fontheight"));
    }
    combo->m_fontHeight = static_cast<int32_t>(height);
    bool bold = false, italic = false, hover = true;
    ReadReported(e, fn, "bold", bold, ToBool);
    ReadReported(e, fn, "italic", italic, ToBool);
    ReadReported(e, fn, "hoverlight", hover, ToBool);
    // As with the label, only true acts; false keeps the combo box's own weight and slant.
    if (bold) {
        combo->SetBold();
    }
    if (italic) {
        combo->m_italic = true;
    }
    if (hover) {
        combo->m_hoverLight = true; // false leaves the combo box's own setting
    }
    if (!combo->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    // Placeholder rows; the screens that fill a combo box replace them.
    for (int i = 0; i < 10; ++i) {
        combo->AddString(("Test_" + std::to_string(i)).c_str());
    }
    return combo.release();
}

// The range is set in any case, so a bar without these attributes gets 0 to 0 and a page of 1. A
// page below 1 is raised to 1.
void ReadRange(const XmlNode& e, const char* fn, CCtlScrollBar& bar) {
    int32_t min = 0, max = 0, page = 1;
    ReadReported(e, fn, "maxrange", max, ToInt);
    ReadReported(e, fn, "minrange", min, ToInt);
    ReadReported(e, fn, "pagesize", page, ToInt);
    bar.SetRange(min, max);
    bar.m_page = std::max(page, 1);
}

template <class Bar>
Bar* CreateBar(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent, const char* fn) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto bar = std::make_unique<Bar>();
    ReadNameAndTip(reader, e, bar.get());
    const std::string* background = e.Attribute("background");
    ReadRange(e, fn, *bar);
    bool created = false;
    // The vertical bar's Create takes one argument more than the horizontal one's, so the choice
    // has to be made at compile time.
    if constexpr (std::is_same_v<Bar, CCtlScrollBarV>) {
        // Read and checked only: the free-standing bar always keeps its arrows out of the
        // track, as the screens' layouts expect.
        bool need2bt = false;
        ReadReported(e, fn, "need2bt", need2bt, ToBool);
        created = bar->Create(TextOrNull(background), &rect, parent, &e, true);
    } else {
        created = bar->Create(TextOrNull(background), &rect, parent, &e);
    }
    return created ? bar.release() : nullptr;
}

CCtlSlider* CreateSlider(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateSlider";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto slider = std::make_unique<CCtlSlider>();
    ReadNameAndTip(reader, e, slider.get());
    const std::string* background = e.Attribute("background");
    // The attribute is looked for first so that, without it, the slider keeps its own page size; a
    // step of 0 or less counts as 1.
    if (e.Attribute("step") != nullptr) {
        int32_t step = 1;
        ReadReported(e, fn, "step", step, ToInt);
        slider->m_page = std::max(step, 1);
    }
    // maxrange decides for both ends: minrange alone is not even read and the slider keeps its own
    // range. With maxrange alone the range starts at 0.
    if (e.Attribute("maxrange") != nullptr) {
        int32_t min = 0, max = 0;
        ReadReported(e, fn, "maxrange", max, ToInt);
        ReadReported(e, fn, "minrange", min, ToInt);
        slider->SetRange(min, max);
    }
    if (!slider->Create(TextOrNull(background), &rect, parent, &e)) {
        return nullptr;
    }
    return slider.release();
}

CCtlProgressBar* CreateProgressBar(CXMLInterfacePharse& reader, const XmlNode& e,
                                   CCtlBase* parent) {
    const char* fn = "CreateProgressBar";
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto bar = std::make_unique<CCtlProgressBar>();
    ReadNameAndTip(reader, e, bar.get());
    // Both pictures are required, and the front one is asked for first, so a layout with neither
    // gets the error about forename.
    const std::string* front = e.Attribute("forename");
    if (front == nullptr) {
        MissingError(fn, "forename");
    }
    const std::string* back = e.Attribute("backname");
    if (back == nullptr) {
        MissingError(fn, "backname");
    }
    if (const std::string* text = e.Attribute("statictext")) {
        bar->m_fixedText = *text;
    }
    // Read and checked only: a self-running bar is set up by its state.
    int32_t step = 0;
    ReadReported(e, fn, "step", step, ToInt);
    ReadReported(e, fn, "minrange", bar->m_min, ToInt);
    ReadReported(e, fn, "maxrange", bar->m_max, ToInt);
    // Follows the two range reads because it takes the lower end just read: with minrange="10" the
    // bar starts at 10. Without the attribute it starts at the bar's own minimum.
    bar->m_pos = bar->m_min;
    if (!bar->Create(front->c_str(), back->c_str(), &rect, parent)) {
        return nullptr;
    }
    return bar.release();
}

CCtlNumLabel* CreateNumLabel(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    const char* fn = "CreateNumLabel";
    RECT rect{};
    // The rectangle is widened by one pixel on the right and at the bottom further down; an edge
    // at the largest integer would overflow there.
    if (!ReadRect(e, rect) || rect.right == INT32_MAX || rect.bottom == INT32_MAX) {
        return nullptr;
    }
    auto label = std::make_unique<CCtlNumLabel>();
    ReadNameAndTip(reader, e, label.get());
    ReadReported(e, fn, "hidezero", label->m_hideZeros, ToBool);
    const std::string* number = e.Attribute("number");
    if (number == nullptr) {
        ElementError(fn, "xml error at number must exist");
    }
    uint32_t value = 0;
    if (!ToUint(*number, value)) {
        ElementError(fn, "type error");
    }
    // Reported in a check only, and the label is still built. The cast to uint16_t below keeps the
    // low 16 bits, so 70000 shows as 70000 - 65536 = 4464.
    if (value > 0xFFFF) {
        Fault(e, "number=" + Quoted(*number) + " is above 65535: only its low 16 bits are shown");
    }
    int32_t spacing = 0;
    // Optional, with 0 as default, but a value that is present must be an integer. These older
    // messages name no value, only "type error".
    if (const std::string* alt = e.Attribute("alt"); alt != nullptr && !ToInt(*alt, spacing)) {
        ElementError(fn, "type error");
    }
    const std::string* places = e.Attribute("labelnum");
    int32_t count = 0;
    if (places == nullptr || !ToInt(*places, count)) {
        // Raises for an absent count as well, shown as an empty value, so places is known to exist
        // from here on.
        ConversionError(fn, "labelnum", places != nullptr ? *places : std::string());
    }
    if (count < 0 || count > 0xFFFF) {
        Fault(e, "labelnum=" + Quoted(*places) + " is outside 0 to 65535");
    }
    const std::string* digits = e.Attribute("diginame");
    if (digits == nullptr) {
        ElementError(fn, "xml error at diginame must exist");
    }
    label->SetSpacing(spacing);
    // One pixel more on the right and at the bottom than the layout states, so w="10" reaches
    // Create as a width of 11.
    const RECT widened{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    if (!label->Create(&widened, static_cast<uint16_t>(value), digits->c_str(),
                       static_cast<uint16_t>(count), parent)) {
        return nullptr;
    }
    return label.release();
}

// The attributes shared by the effects. period is null for the picture sequence, whose parameters
// take none; defaults are what the caller left in params.
void ReadCommonEffect(const XmlNode& e, const char* fn, EffectParams& params, uint32_t* period) {
    ReadReported(e, fn, "start_time", params.startTime, ToUint);
    ReadReported(e, fn, "elapse", params.elapse, ToUint);
    if (period != nullptr) {
        ReadReported(e, fn, "period", *period, ToUint);
    }
}

// Read as signed so that a layout can write -1, then stored unsigned: -1 becomes 4294967295, the
// largest possible limit.
void ReadRepeat(const XmlNode& e, const char* fn, uint32_t& limit, int32_t defaultRepeat) {
    int32_t repeat = defaultRepeat;
    ReadReported(e, fn, "repeat_times", repeat, ToInt);
    limit = static_cast<uint32_t>(repeat);
}

bool ReadStartDirectly(const XmlNode& e, const char* fn) {
    bool start = false;
    ReadReported(e, fn, "startdirectly", start, ToBool);
    return start;
}

// Whole numbers only, by way of ToInt: "2.5" is stored as 2. An absent attribute sends the default
// through the same conversion, which would cut off a fraction in it.
void FloatFromInt(const XmlNode& e, const char* fn, const char* attribute, float& out) {
    int32_t v = static_cast<int32_t>(out);
    ReadReported(e, fn, attribute, v, ToInt);
    out = static_cast<float>(v);
}

// Picks the effect by element name and returns null for any other name. Each branch fills a
// parameter block with target and defaults, overwrites it from the attributes and allocates the
// effect only then, so a value that raises leaves nothing to free.
IEffect* CreateEffect(const XmlNode& e, CCtlBase* target) {
    if (e.name == "TransForm") {
        const char* fn = "CreateEftTransform";
        TransformParams p;
        p.node = target;
        p.period = 1000;
        p.limit = 1;
        // Both targets are required; an absent one is raised as a bad empty value. The seventh
        // character, 'x' or 'y', tells which field takes the number, so the names in this list
        // must keep that shape.
        for (const char* a : {"targetx", "targety"}) {
            const std::string* v = e.Attribute(a);
            int32_t value = 0;
            if (v == nullptr || !ToInt(*v, value)) {
                ConversionError(fn, a, v != nullptr ? *v : std::string());
            }
            (a[6] == 'x' ? p.targetX : p.targetY) = static_cast<float>(value);
        }
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftTransform(p);
    }
    if (e.name == "Scale") {
        const char* fn = "CreateEftScale";
        ScaleParams p;
        p.node = target;
        p.period = 1000;
        ReadReported(e, fn, "start_ratex", p.startX, ToFloat);
        ReadReported(e, fn, "start_ratey", p.startY, ToFloat);
        ReadReported(e, fn, "end_ratex", p.endX, ToFloat);
        ReadReported(e, fn, "end_ratey", p.endY, ToFloat);
        ReadCommonEffect(e, fn, p, &p.period);
        // The centre is read as whole numbers although the rates above may be fractions.
        FloatFromInt(e, fn, "centerx", p.centreX);
        FloatFromInt(e, fn, "centery", p.centreY);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftScale(p);
    }
    if (e.name == "AlphaBlend") {
        const char* fn = "CreateEftAlphaBlend";
        AlphaBlendParams p;
        p.node = target;
        p.period = 1000;
        ReadReported(e, fn, "start_alpha_rate", p.startAlpha, ToFloat);
        ReadReported(e, fn, "end_alpha_rate", p.endAlpha, ToFloat);
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        p.running = ReadStartDirectly(e, fn);
        return new CEftAlphaBlend(p);
    }
    if (e.name == "Circumgyrate") {
        const char* fn = "CreateEftCircumgyrate";
        CircumgyrateParams p;
        p.node = target;
        p.period = 1000;
        FloatFromInt(e, fn, "start_angle", p.startDegrees);
        FloatFromInt(e, fn, "end_angle", p.endDegrees);
        FloatFromInt(e, fn, "centerx", p.centreX);
        FloatFromInt(e, fn, "centery", p.centreY);
        FloatFromInt(e, fn, "axisx", p.axis.x);
        FloatFromInt(e, fn, "axisy", p.axis.y);
        FloatFromInt(e, fn, "axisz", p.axis.z);
        ReadCommonEffect(e, fn, p, &p.period);
        ReadRepeat(e, fn, p.limit, 1);
        ReadReported(e, fn, "enable_backward", p.backward, ToBool);
        // Read before the effect exists, so that a bad value cannot leak it. This kind is set
        // going by a call to Start, not by the running field the other kinds use.
        const bool start = ReadStartDirectly(e, fn);
        auto* effect = new CEftCircumgyrate(p);
        if (start) {
            effect->Start();
        }
        return effect;
    }
    if (e.name == "Animation") {
        const char* fn = "CreateEftAnimation";
        AnimationParams p;
        p.node = target;
        ReadCommonEffect(e, fn, p, nullptr);
        // Here an absent repeat_times gives -1, the largest limit, where the other effects default
        // to one run.
        ReadRepeat(e, fn, p.limit, -1);
        const std::string* picture = e.Attribute("ani_name");
        if (picture == nullptr) {
            MissingError(fn, "ani_name");
        }
        // A picture sequence has no start attribute: it plays from its creation.
        p.running = true;
        auto* effect = new CEftAnimation(p);
        effect->SetAnimation(picture->c_str());
        return effect;
    }
    return nullptr;
}

} // namespace

namespace {

// In a check, a node that is not an element where the reader builds children.
void NotAnElement(const XmlNode& container, const XmlNode& node) {
    // The message speaks of the building stopping because that is what the client does at such a
    // node; the check itself goes on.
    const char* what = node.kind == plat::XmlKind::Comment ? "a comment"
                       : node.kind == plat::XmlKind::Text  ? "text"
                       : node.kind == plat::XmlKind::CData ? "a CDATA section"
                                                           : "a node that is not an element";
    FaultAt(node.line, Tag(container) + " holds " + what + ": the building stops there");
}

} // namespace

// Builds the children of an Effects element for target. In the client a node that is not an
// element, even a comment, ends the loop with false, and the effects made before it remain. A
// check passes over it and returns false at the end.
bool CXMLInterfacePharse::CreateEffects(const XmlNode& element, CCtlBase* target) {
    bool built = true;
    for (const XmlNode& child : element.children) {
        if (!child.IsElement()) {
            if (t_check == nullptr) {
                return false;
            }
            NotAnElement(element, child);
            built = false;
            continue;
        }
        // The fault is already told, and the result stays as it was: an unknown word is skipped
        // and does not count as a failed build.
        if (!KnownHere(child, LayoutPlace::Effect)) {
            continue;
        }
        IEffect* effect = Guarded(child, [&] { return CreateEffect(child, target); });
        if (effect == nullptr) {
            // Null has two meanings. In a check the name has passed KnownHere, so the effect
            // failed and the result becomes false. In the client it is an unknown name, passed
            // over with the result unchanged.
            built = built && t_check == nullptr; // in the client: not an effect element
            continue;
        }
        if (const std::string* name = child.Attribute("name")) {
            effect->SetName(name->c_str());
        }
        // Asks the effect for its name rather than the element, so the check and the registration
        // below use the same one.
        CheckUnique(child, effect->GetName(), true);
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->RegisterEffect(effect->GetName(), effect);
        }
    }
    return built;
}

namespace {

// A third wording of the missing-attribute error, used by the movie and web page readers.
[[noreturn]] void MustExistError(const char* function, const char* attribute) {
    const std::string fn = std::string("Ctl2D::CXMLInterfacePharse::") + function;
    RaiseError(kLayoutSource, 0, fn.c_str(), "xml error at %s must exist", attribute);
}

// "Movie": no tooltip; "moviename" is required and read after the picture.
CCtlMovie* CreateMovie(const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto movie = std::make_unique<CCtlMovie>();
    if (const std::string* name = e.Attribute("name")) {
        movie->SetName(name->c_str());
    }
    const char* picture = TextOrNull(e.Attribute("background"));
    const std::string* file = e.Attribute("moviename");
    // The raise comes while the unique_ptr still owns the movie, so nothing is left behind. The
    // background, by contrast, may be missing and is passed on as null.
    if (file == nullptr) {
        MustExistError("CreateMovie", "moviename");
    }
    if (!movie->Create(picture, file->c_str(), &rect, parent)) {
        return nullptr;
    }
    return movie.release();
}

// "WebBrowse": no tooltip and no picture; "url" is required and read right after the name.
CCtlWebBrowse* CreateWebBrowse(const XmlNode& e, CCtlBase* parent) {
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto web = std::make_unique<CCtlWebBrowse>();
    if (const std::string* name = e.Attribute("name")) {
        web->SetName(name->c_str());
    }
    const std::string* url = e.Attribute("url");
    if (url == nullptr) {
        MustExistError("CreateWebBrowse", "url");
    }
    if (!web->Create(url->c_str(), &rect, parent)) {
        return nullptr;
    }
    return web.release();
}

} // namespace

// Builds the children in document order. In the client the first failure ends the walk, and the
// siblings built before it stay under parent; nothing is undone here. In a check all siblings are
// visited and false is returned if one of them failed.
bool CXMLInterfacePharse::CreateChildren(const XmlNode& element, CCtlBase* parent) {
    bool built = true;
    for (const XmlNode& child : element.children) {
        if (!child.IsElement()) {
            if (t_check == nullptr) {
                return false;
            }
            NotAnElement(element, child);
            built = false;
            continue;
        }
        if (!CreateChild(child, parent)) {
            if (t_check == nullptr) {
                return false;
            }
            built = false; // a check goes on with the next sibling
        }
    }
    return built;
}

namespace {

// A tab has no picture to take its size from: it needs "w" and "h".
CCtlTab* CreateTab(CXMLInterfacePharse& reader, const XmlNode& e, CCtlBase* parent) {
    // Presence is tested before ReadRect, which would accept an absent w or h as 0.
    if (e.Attribute("w") == nullptr || e.Attribute("h") == nullptr) {
        Fault(e, "w and h must be specified: a tab has no picture to take its size from");
        return nullptr;
    }
    RECT rect{};
    if (!ReadRect(e, rect)) {
        return nullptr;
    }
    auto tab = std::make_unique<CCtlTab>();
    ReadNameAndTip(reader, e, tab.get());
    if (!tab->Create(&rect, parent)) {
        return nullptr;
    }
    return tab.release();
}

} // namespace

// True means that the walk may go on, not that a control was made: elements no reader knows also
// give true. Containers descend into their children here, while the other controls either read
// theirs in Create or, like the progress bar, have them handled at the end.
bool CXMLInterfacePharse::CreateChild(const XmlNode& child, CCtlBase* parent) {
    if (!KnownHere(child, LayoutPlace::Control)) {
        return true; // skipped whole
    }
    // A container that cannot be built still has its children checked, under its parent.
    const auto failedContainer = [&] {
        // Only in a check, where the faults of the children should come out in the same run. They
        // are built under the failed container's own parent, the nearest control that exists.
        if (t_check != nullptr) {
            CreateChildren(child, parent);
        }
        return false;
    };
    const std::string& name = child.name;
    if (name == "WinMainEffect" || name == "Window") {
        CCtlStatic* window = Guarded(child, [&] { return CreateStatic(*this, child, parent); });
        if (window == nullptr) {
            return failedContainer();
        }
        // Windows and menus are registered before their children are built, so they stay
        // registered even when a child then fails.
        Register(child, window);
        if (!CreateChildren(child, window)) {
            return false;
        }
        // Must follow CreateChildren, since the collection walks the finished subtree. Only Window
        // elements collect; a WinMainEffect with the same attribute does not.
        if (name == "Window" && window->GetPassWheel()) {
            CollectScrollControls(window, window);
        }
    } else if (name == "PopMenu") {
        CCtlPopMenu* menu =
            Guarded(child, [&] { return CreatePlain<CCtlPopMenu>(*this, child, parent); });
        if (menu == nullptr) {
            return failedContainer();
        }
        Register(child, menu);
        if (!CreateChildren(child, menu)) {
            return false;
        }
    } else if (name == "Tab") {
        CCtlTab* tab = Guarded(child, [&] { return CreateTab(*this, child, parent); });
        if (tab == nullptr) {
            return failedContainer();
        }
        // The tab's children are built before the tab is registered.
        if (!CreateChildren(child, tab)) {
            return false;
        }
        Register(child, tab);
    } else if (name == "Effects") {
        // Creates no control: the effects act on the control that contains this element.
        return CreateEffects(child, parent);
    } else {
        // Tells the two reasons for null apart: a reader that refused its element, or a name no
        // branch knows.
        bool known = true;
        CCtlBase* control = Guarded(child, [&]() -> CCtlBase* {
            if (name == "Label") {
                return CreateLabel(*this, child, parent);
            } else if (name == "Button") {
                return CreateButtonKind<CCtlButton>(*this, child, parent, "CreateButton", false,
                                                    false);
            } else if (name == "ComboButton") {
                return CreateButtonKind<CCtlComboButton>(*this, child, parent,
                                                         "CreateComboButton", true, false);
            } else if (name == "CheckBox") {
                return CreateButtonKind<CCtl3StateButton>(*this, child, parent,
                                                          "Create3StateButton", false, true);
            } else if (name == "EditBox") {
                return CreateEdit(*this, child, parent);
            } else if (name == "AvtShow") {
                return CreatePlain<CCtlAvtShow>(*this, child, parent);
            } else if (name == "ReportList") {
                return CreateReportList(*this, child, parent);
            } else if (name == "TextList") {
                return CreateTextList(*this, child, parent);
            } else if (name == "ComboBox") {
                return CreateComboBox(*this, child, parent);
            } else if (name == "ScrollBarV") {
                return CreateBar<CCtlScrollBarV>(*this, child, parent, "CreateScrollBarV");
            } else if (name == "ScrollBarH") {
                return CreateBar<CCtlScrollBarH>(*this, child, parent, "CreateScrollBarH");
            } else if (name == "Slider") {
                return CreateSlider(*this, child, parent);
            } else if (name == "ProgressBar") {
                return CreateProgressBar(*this, child, parent);
            } else if (name == "NumLabel") {
                return CreateNumLabel(*this, child, parent);
            } else if (name == "Movie") {
                return CreateMovie(child, parent);
            } else if (name == "WebBrowse") {
                return CreateWebBrowse(child, parent);
            }
            known = false;
            return nullptr;
        });
        if (control == nullptr) {
            // In the client an unknown name gives true and the walk continues, while a known
            // control that could not be built gives false and stops it.
            return !known; // an element of no control is skipped whole
        }
        Register(child, control);
        // The effects of a progress bar go to its foreground, so the back picture stays still.
        // This has to follow the bar's creation, and children other than Effects are passed over
        // here.
        if (auto* bar = dynamic_cast<CCtlProgressBar*>(control)) {
            for (const XmlNode& part : child.children) {
                if (part.IsElement() && part.name == "Effects" &&
                    !CreateEffects(part, bar->m_foreground)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Adds every scroll control in the subtree to the window's list, parents before children. It also
// enters nested windows, so a control can be listed by an inner and an outer window that both pass
// the wheel on. The list is not emptied first, so one call per window is enough.
void CXMLInterfacePharse::CollectScrollControls(CCtlBase* control, CCtlStatic* window) {
    if (control->GetType() == CTL_SCROLL) {
        window->ScrollControls().push_back(control);
    }
    for (CCtlBase* c = control->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        CollectScrollControls(c, window);
    }
}

} // namespace Ctl2D
