// Settings: values that act as keys or addresses. Each has a name and a default; an
// optional "settings.ini" in the working folder overrides it ("name = value" lines,
// '#' starts a comment). Read once; key values are never logged.
#pragma once

#include <string>
#include <string_view>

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

} // namespace zor
