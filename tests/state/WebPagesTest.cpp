// Page addresses: the page table by code, the query's value percent-encoded byte by byte,
// and only an http or https site with a host giving an address at all; the login screen's
// and the server list's pages on the home site.
#include <gtest/gtest.h>

#include <fstream>

#include "state/lobby/WebPages.h"
#include "system/Settings.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kTableSite = "https://pages.example";

TEST(WebPages, CodesGiveTheirPathsAndOnlyTheQueryPagesTakeTheRawQueryEncoded) {
    struct Row {
        uint8_t code;
        const char* query;
        uint32_t area;
        const char* address; // after the site; null: the empty address
    };
    const Row rows[] = {
        {0, "", 3, "/client/index.php?areaid=3"},
        {0, "id=x", 255, "/client/index.php?areaid=255"},
        {1, "", 0, "/gameweb/star/"},
        {2, "", 0, "/client/"},
        {3, "", 0, nullptr},
        {4, "", 0, "/bbs/vkt.html"},
        {5, "id=x", 0, "/gameweb/client/"},
        {6, "id=a b", 0, "/vkt/info.html?id=a%20b"},
        // One pair only: "&", "=", " " and "#" in the name stay inside its value.
        {7, "id=a&b=c d#e", 0, "/client/mobile.html?id=a%26b%3Dc%20d%23e"},
        // GBK bytes (an account name in Chinese) byte by byte; the safe four pass.
        {7, "id=\xC0\xEE\xB0\xA2-._~", 0, "/client/mobile.html?id=%C0%EE%B0%A2-._~"},
        {7, "id=", 0, "/client/mobile.html?id="},
        {8, "contentid=0042", 0, "/vkt/MMSSend.aspx?contentid=0042"},
        {9, "", 0, "/gameweb/star1/"},
        {10, "id=x", 0, "/gameweb/client/paiming/index_1.html"},
        {11, "USERNAME=../../etc/passwd?x", 0, "/blog.do?USERNAME=..%2F..%2Fetc%2Fpasswd%3Fx"},
        {12, "", 0, nullptr},
        {255, "", 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.query);
        const std::string want = row.address ? std::string(kTableSite) + row.address : std::string();
        EXPECT_EQ(web::PageAddress(kTableSite, row.code, row.query, row.area), want);
    }
}

TEST(WebPages, OnlyAnHttpOrHttpsSiteWithAHostGivesAnAddress) {
    struct Row {
        const char* site;
        const char* address; // of page 5; null: the empty address
    };
    const Row rows[] = {
        {"", nullptr},
        {"file:///etc", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://pages.example", nullptr},
        {"http://", nullptr},
        {"https:///client", nullptr},
        {"http://pages example", nullptr},
        {"http://user@pages.example", nullptr},
        {"http://pages.example/path", nullptr},
        {"http://pages.example#x", nullptr},
        {"http://pages.example:123456", nullptr},
        {"http://pages.example:", nullptr},
        {" http://pages.example", nullptr},
        {"http://pages.example", "http://pages.example/gameweb/client/"},
        {"HTTPS://Pages.Example:8080/", "HTTPS://Pages.Example:8080/gameweb/client/"},
        {"https://127.0.0.1:80", "https://127.0.0.1:80/gameweb/client/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        EXPECT_EQ(web::PageAddress(row.site, 5, "", 0), row.address ? row.address : "");
    }
}

TEST(WebPages, TheHomePagesAreTheGamesOwnUnlessTheSettingsNameAnotherSite) {
    test::ScopedTempDir dir;
    struct Row {
        const char* settings;
        const char* address; // of the login page; null: the empty address
    };
    const Row rows[] = {
        {"", "http://www.korvalin.example/gameweb/login_ad.html"},
        {"home_site = http://127.0.0.1:15080\n", "http://127.0.0.1:15080/gameweb/login_ad.html"},
        {"home_site = https://pages.example/\n", "https://pages.example/gameweb/login_ad.html"},
        {"home_site = file:///etc\n", nullptr},
        {"home_site =\n", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        std::ofstream("settings.ini") << row.settings;
        zor::LoadSettings("settings.ini");
        EXPECT_EQ(web::HomePage("/gameweb/login_ad.html"), row.address ? row.address : "");
    }
    zor::LoadSettings("no-such-settings.ini");
}

} // namespace
