// Settings: values that act as keys or addresses. Each has a name and a default; an
// optional "settings.ini" in the working folder overrides it ("name = value" lines,
// '#' starts a comment). Read once; key values are never logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Loads the overrides from path (default: "settings.ini" in the working folder).
// A missing file leaves the defaults. Called once at start; later calls reload.
void LoadSettings(const std::string& path = "settings.ini");

// The value of a setting: the override when one was read, else the default.
// An unknown name is a programming error and returns an empty string.
std::string GetSetting(std::string_view name);

// Known names.
inline constexpr std::string_view kExitPageUrl = "exit_page_url";
inline constexpr std::string_view kServerPublicKey = "server_public_key";
// The scheme and host of the outside web pages ("https://host[:port]"); empty: no page.
inline constexpr std::string_view kWebSite = "web_site";
// The scheme and host of the login screen's and the server list's pages (the game's home
// site); the same form as web_site.
inline constexpr std::string_view kHomeSite = "home_site";
// Scrambling of the archive index and charts: 32-bit values, decimal or 0x-hex.
inline constexpr std::string_view kArchiveSeed = "archive_seed";
inline constexpr std::string_view kScrambleMultiplier = "scramble_multiplier"; // odd
// The serverconfig.dat DES key: 16 hex digits (8 bytes).
inline constexpr std::string_view kServerConfigKey = "serverconfig_key";
// Enciphered songs: the DES key of short songs (16 hex digits, 8 bytes) and the byte
// constant of the transform after the enciphered head (0-255, decimal or 0x-hex).
inline constexpr std::string_view kSongShortKey = "song_short_key";
inline constexpr std::string_view kSongByteConstant = "song_byte_constant";
// The byte constant of the shop caches' per-byte transform (0-255).
inline constexpr std::string_view kShopCacheConstant = "shop_cache_constant";

// The companion's server when its command line names none, and the port for a host alone.
inline constexpr std::string_view kCompanionHost = "companion_host";
inline constexpr std::string_view kCompanionPort = "companion_port";

// A setting read as a 32-bit number (decimal or 0x-hex); fallback when it does not parse.
uint32_t GetSettingU32(std::string_view name, uint32_t fallback);
// A setting read as hex bytes; empty when it does not parse.
std::vector<uint8_t> GetSettingBytes(std::string_view name);

} // namespace zor
