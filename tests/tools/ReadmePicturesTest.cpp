// The pictures README shows are golden pictures a test draws and compares with the build on
// every run, so they cannot fall behind what the build draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether a test source names the golden (its name as a string literal).
bool DrawnByATest(const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ZOR_SOURCE_DIR) + "/tests")) {
        if (entry.is_regular_file() && entry.path().extension() == ".cpp" &&
            ReadAll(entry.path()).find(quoted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(ReadmePictures, EveryPictureIsAGoldenATestDraws) {
    const std::string readme = ReadAll(std::string(ZOR_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::regex picture(R"(!\[[^\]]*\]\(([^)]+)\))");
    const std::regex golden(R"(tests/golden/([A-Za-z0-9-]+)\.png)");
    int pictures = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), picture);
         it != std::sregex_iterator(); ++it) {
        ++pictures;
        const std::string path = (*it)[1];
        std::smatch m;
        if (!std::regex_match(path, m, golden)) {
            ADD_FAILURE() << path << " is not a golden picture (tests/golden/NAME.png)";
            continue;
        }
        EXPECT_TRUE(std::filesystem::exists(std::string(ZOR_SOURCE_DIR) + "/" + path)) << path;
        EXPECT_TRUE(DrawnByATest(m[1])) << path << ": no test draws the golden " << m[1];
    }
    EXPECT_GT(pictures, 0) << "README shows the road's screens";
}

} // namespace
