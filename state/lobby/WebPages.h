// The outside web pages by page code (0 to 11): the web_site setting's scheme and host, the
// page's path and, for the pages that take one, the caller's query. A query is one
// "key=value" pair stored raw (never pre-encoded); its value is percent-encoded here, byte
// by byte, so an account name cannot add parameters, a fragment or a path. Only an http
// or https site with a host gives an address; anything else gives the empty address,
// which the web control accepts and navigates nowhere.
#pragma once

#include <cstdint>
#include <string>

namespace web {

constexpr uint8_t kRegisterPage = 0;
constexpr uint8_t kGameSitePage = 5;
constexpr uint8_t kMobilePage = 7;
constexpr uint8_t kMmsPage = 8;
constexpr uint8_t kMatchPage = 10;
constexpr uint8_t kBlogPage = 11;

// The address of page code; empty for a code without a page or an unusable site.
std::string PageAddress(const std::string& site, uint8_t code, const std::string& query,
                        uint32_t area);
// The same with the web_site setting and the area number of the client configuration.
std::string PageAddress(uint8_t code, const std::string& query);
// A page of the home_site setting's site (the login screen's and the server list's), by
// its path; empty for an unusable site.
std::string HomePage(const char* path);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(const std::string& text);
// "scheme://host[:port]" with scheme http or https, a host of letters, digits, '.' and
// '-', and a port of up to five digits; one trailing '/' is allowed.
bool IsWebSite(const std::string& site);

} // namespace web
