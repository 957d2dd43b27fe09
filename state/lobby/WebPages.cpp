/*
 * Builds page addresses from a configured site, a fixed path table and an optional query.
 * IsWebSite checks the site before anything is appended, and a refused site or code yields an
 * empty string. The short PageAddress fills in the setting and area number and passes them to the
 * full one.
 */
#include "state/lobby/WebPages.h"

#include <cctype>

#include "system/ClientConfig.h"
#include "system/Settings.h"

namespace web {

namespace {

struct WebPage {
    const char* path;
    bool takesQuery;
};

// Indexed by page code; code 3 has no page.
constexpr WebPage kWebPages[] = {
    {"/client/index.php?areaid=", false},
    {"/gameweb/star/", false},
    {"/client/", false},
    {nullptr, false},
    {"/bbs/vkt.html", false},
    {"/gameweb/client/", false},
    {"/vkt/info.html?", true},
    {"/client/mobile.html?", true},
    {"/vkt/MMSSend.aspx?", true},
    {"/gameweb/star1/", false},
    {"/gameweb/client/paiming/index_1.html", false},
    {"/blog.do?", true},
};

// Takes an unsigned char because isalnum is undefined for negative values, which bytes from 0x80
// up can be as plain char.
bool Unreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Only the text is lowered, so the prefix must be lower case. On success length is the index just
// after the prefix.
bool StartsWithNoCase(const std::string& text, const char* prefix, std::size_t& length) {
    length = 0;
    for (; prefix[length] != '\0'; ++length) {
        if (length >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[length])) != prefix[length]) {
            return false;
        }
    }
    return true;
}

// The key as it is (keys are the callers' constants), the value encoded.
std::string EncodeQuery(const std::string& query) {
    // Splits at the first '=' only, so a later one belongs to the value and is encoded: "k=a=b"
    // becomes "k=a%3Db".
    const std::size_t eq = query.find('=');
    if (eq == std::string::npos) {
        return PercentEncode(query);
    }
    return PercentEncode(query.substr(0, eq)) + "=" + PercentEncode(query.substr(eq + 1));
}

} // namespace

std::string PercentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High half first: byte 0xB1 gives digits 11 and 1, so "%B1".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsWebSite(const std::string& site) {
    std::size_t at = 0;
    if (!StartsWithNoCase(site, "https://", at) && !StartsWithNoCase(site, "http://", at)) {
        return false;
    }
    std::size_t end = site.size();
    if (end > at && site[end - 1] == '/') {
        --end;
    }
    const std::size_t hostStart = at;
    while (at < end && (std::isalnum(static_cast<unsigned char>(site[at])) != 0 ||
                        site[at] == '.' || site[at] == '-')) {
        ++at;
    }
    if (at == hostStart) {
        return false;
    }
    if (at < end && site[at] == ':') {
        const std::size_t portStart = ++at;
        while (at < end && std::isdigit(static_cast<unsigned char>(site[at])) != 0) {
            ++at;
        }
        // A colon needs one to five digits after it: ":80" passes, ":" and ":123456" do not.
        if (at == portStart || at - portStart > 5) {
            return false;
        }
    }
    // Whatever is left over, such as a path, a query or user data before '@', makes the site
    // unusable.
    return at == end;
}

std::string PageAddress(const std::string& site, uint8_t code, const std::string& query,
                        uint32_t area) {
    if (code >= std::size(kWebPages) || kWebPages[code].path == nullptr || !IsWebSite(site)) {
        return {};
    }
    // IsWebSite has ruled out an empty site, so back() is valid. The trailing slash goes because
    // each path starts with its own.
    std::string address = site;
    if (address.back() == '/') {
        address.pop_back();
    }
    address += kWebPages[code].path;
    if (code == kRegisterPage) {
        address += std::to_string(area);
    } else if (kWebPages[code].takesQuery) {
        address += EncodeQuery(query);
    }
    return address;
}

// The path is appended as it stands, so the caller must begin it with '/' and encode it where
// needed.
std::string HomePage(const char* path) {
    std::string site = zor::GetSetting(zor::kHomeSite);
    if (!IsWebSite(site)) {
        return {};
    }
    if (site.back() == '/') {
        site.pop_back();
    }
    return site + path;
}

std::string PageAddress(uint8_t code, const std::string& query) {
    const uint32_t area = g_pClientConfig ? g_pClientConfig->areaNumber : 0;
    return PageAddress(zor::GetSetting(zor::kWebSite), code, query, area);
}

} // namespace web
