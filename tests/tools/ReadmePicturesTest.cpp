// The pictures README shows are golden pictures a test draws and compares with the build on
// every run, so they cannot fall behind what the build draws. A test draws a golden when
// its source hands the golden's name, as a string literal, to a golden function: the
// tests' ExpectGolden, any Expect...Golden of theirs, or a function of the same source that
// hands one of its own parameters on to one of those. The name anywhere else (a table of
// states, a comment) draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The end of the string or character literal opening at i (its closing quote); raw strings
// R"delim(...)delim" too.
std::size_t LiteralEnd(const std::string& text, std::size_t i) {
    if (text[i] == '"' && i > 0 && text[i - 1] == 'R') {
        const std::size_t open = text.find('(', i);
        if (open != std::string::npos) {
            const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
            const std::size_t end = text.find(close, open);
            return end == std::string::npos ? text.size() - 1 : end + close.size() - 1;
        }
    }
    const char quote = text[i];
    for (++i; i < text.size() && text[i] != quote; ++i) {
        i += text[i] == '\\' ? 1 : 0;
    }
    return std::min(i, text.size() - 1);
}

// A source as the search reads it: comments blanked out; in shape also every literal's
// inside, so that what a literal holds is never taken for code.
struct TestSource {
    std::string code, shape;
};

TestSource ReadSource(const std::string& text) {
    TestSource s{text, text};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\'') {
            const std::size_t end = LiteralEnd(text, i);
            for (std::size_t j = i + 1; j < end; ++j) {
                s.shape[j] = 'x';
            }
            i = end;
        } else if (text.compare(i, 2, "//") == 0) {
            for (; i < text.size() && text[i] != '\n'; ++i) {
                s.code[i] = s.shape[i] = ' ';
            }
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = std::min(text.find("*/", i + 2), text.size() - 2);
            for (std::size_t j = i; j < end + 2; ++j) {
                s.code[j] = s.shape[j] = text[j] == '\n' ? '\n' : ' ';
            }
            i = end + 1;
        }
    }
    return s;
}

// The arguments of the call whose '(' is at open, each trimmed; none when it never closes.
std::vector<std::string> ArgumentsAt(const std::string& code, std::size_t open) {
    std::vector<std::string> args;
    std::string arg;
    int depth = 0;
    for (std::size_t i = open + 1; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = LiteralEnd(code, i);
            arg += code.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (depth == 0 && (c == ',' || c == ')')) {
            const std::size_t first = arg.find_first_not_of(" \t\r\n");
            const std::size_t last = arg.find_last_not_of(" \t\r\n");
            args.push_back(first == std::string::npos ? "" : arg.substr(first, last - first + 1));
            arg.clear();
            if (c == ')') {
                return args;
            }
            continue;
        }
        depth += c == '(' || c == '[' || c == '{' ? 1 : c == ')' || c == ']' || c == '}' ? -1 : 0;
        arg += c;
    }
    return {};
}

// Every call of the function name between from and to: its arguments.
std::vector<std::vector<std::string>> CallsOf(const TestSource& s, const std::string& name,
                                              std::size_t from = 0,
                                              std::size_t to = std::string::npos) {
    std::vector<std::vector<std::string>> calls;
    const std::regex call("\\b" + name + "\\s*\\(");
    const auto begin = s.shape.begin() + static_cast<long>(from);
    const auto end =
        to == std::string::npos ? s.shape.end() : s.shape.begin() + static_cast<long>(to);
    for (auto it = std::sregex_iterator(begin, end, call); it != std::sregex_iterator(); ++it) {
        calls.push_back(ArgumentsAt(
            s.code, from + static_cast<std::size_t>(it->position() + it->length() - 1)));
    }
    return calls;
}

// The golden functions of one source: ExpectGolden, Expect...Golden, and the functions it
// defines that hand a parameter of theirs on to one of them (as its own argument).
std::set<std::string> GoldenFunctions(const TestSource& s) {
    std::set<std::string> golden;
    const std::regex named(R"(\bExpect\w*Golden\b)");
    for (auto it = std::sregex_iterator(s.shape.begin(), s.shape.end(), named);
         it != std::sregex_iterator(); ++it) {
        golden.insert(it->str());
    }
    // name (parameters) [const] { body }, but a statement's or a test's.
    const std::regex definition(R"(\b([A-Za-z_]\w*)\s*\(([^()]*)\)\s*(?:const\s*)?\{)");
    const std::set<std::string> statements = {"if",    "for",  "while",  "switch",
                                              "catch", "TEST", "TEST_F", "TEST_P"};
    struct Definition {
        std::string name;
        std::size_t from = 0, to = 0; // the body
        std::vector<std::string> parameters;
    };
    std::vector<Definition> definitions;
    for (auto it = std::sregex_iterator(s.shape.begin(), s.shape.end(), definition);
         it != std::sregex_iterator(); ++it) {
        Definition d;
        d.name = (*it)[1];
        if (statements.count(d.name) != 0) {
            continue;
        }
        d.from = static_cast<std::size_t>(it->position() + it->length());
        d.to = d.from;
        for (int depth = 1; d.to < s.shape.size() && depth > 0; ++d.to) {
            depth += s.shape[d.to] == '{' ? 1 : s.shape[d.to] == '}' ? -1 : 0;
        }
        const std::regex last(R"((\w+)\s*(?:=[^,]*)?$)");
        std::stringstream parameters((*it)[2]);
        for (std::string p; std::getline(parameters, p, ',');) {
            std::smatch m;
            if (std::regex_search(p, m, last)) {
                d.parameters.push_back(m[1]);
            }
        }
        definitions.push_back(d);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const Definition& d : definitions) {
            for (const std::string& g : std::set<std::string>(golden)) {
                for (const std::vector<std::string>& args : CallsOf(s, g, d.from, d.to)) {
                    for (const std::string& p : d.parameters) {
                        const bool handsOn = std::find(args.begin(), args.end(), p) != args.end();
                        grew = (handsOn && golden.insert(d.name).second) || grew;
                    }
                }
            }
        }
    }
    return golden;
}

// The goldens a source draws: the string literals its calls of golden functions hand on.
std::set<std::string> GoldensDrawnBy(const std::string& text) {
    const TestSource s = ReadSource(text);
    std::set<std::string> drawn;
    const std::regex literal(R"re(^"([^"\\]*)"$)re");
    for (const std::string& g : GoldenFunctions(s)) {
        for (const std::vector<std::string>& args : CallsOf(s, g)) {
            for (const std::string& a : args) {
                std::smatch m;
                if (std::regex_match(a, m, literal)) {
                    drawn.insert(m[1]);
                }
            }
        }
    }
    return drawn;
}

// What is wrong with README's pictures in the tree at root: each a line.
std::vector<std::string> PictureFaults(const fs::path& root) {
    const std::string readme = ReadAll(root / "README.md");
    std::vector<std::string> faults;
    std::vector<std::string> goldens; // README's, in order
    const std::regex picture(R"(!\[[^\]]*\]\(([^)]+)\))");
    const std::regex golden(R"(tests/golden/([A-Za-z0-9-]+)\.png)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), picture);
         it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1];
        std::smatch m;
        if (!std::regex_match(path, m, golden)) {
            faults.push_back(path + " is not a golden picture (tests/golden/NAME.png)");
        } else if (!fs::exists(root / path)) {
            faults.push_back(path + " does not exist");
        } else {
            goldens.push_back(m[1]);
        }
    }
    if (goldens.empty() && faults.empty()) {
        faults.push_back("README shows no picture");
    }
    // Only a source that quotes a name can draw it: the others are not read further.
    std::set<std::string> drawn;
    for (const auto& entry : fs::recursive_directory_iterator(root / "tests")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") {
            continue;
        }
        const std::string text = ReadAll(entry.path());
        if (std::any_of(goldens.begin(), goldens.end(), [&](const std::string& name) {
                return text.find("\"" + name + "\"") != std::string::npos;
            })) {
            for (const std::string& name : GoldensDrawnBy(text)) {
                drawn.insert(name);
            }
        }
    }
    for (const std::string& name : goldens) {
        if (drawn.count(name) == 0) {
            faults.push_back("tests/golden/" + name + ".png: no test draws the golden " + name);
        }
    }
    return faults;
}

TEST(ReadmePictures, EveryPictureIsAGoldenATestDraws) {
    const std::vector<std::string> faults = PictureFaults(ZOR_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// A tree of its own: README's pictures "lobby" and "room", drawn or only named by the
// sources given.
TEST(ReadmePictures, OnlyAGoldenFunctionsLiteralDrawsAPicture) {
    const struct {
        const char* what;
        std::map<std::string, std::string> sources; // under tests/
        std::vector<std::string> faults;
    } cases[] = {
        {"drawn directly and through a function of the source",
         {{"state/LobbyTest.cpp", "TEST(L, A) { test::ExpectGolden(\"lobby\", Draw()); }"},
          {"state/RoomTest.cpp",
           "void Shot(int n, const char* golden) { Prepare(n);\n"
           "    test::ExpectGolden(golden, Draw(), test::GoldenMode::Exact); }\n"
           "TEST(R, A) { Shot(3, \"room\"); }"}},
         {}},
        {"a wrapper of the tests' naming",
         {{"state/LobbyTest.cpp", "TEST(L, A) { ExpectLobbyGolden(models, \"lobby\"); }"},
          {"state/RoomTest.cpp", "TEST(R, A) { test::ExpectRoomGolden(\"room\"); }"}},
         {}},
        {"a common word as a state's name, in a comment, in a call of no golden function",
         {{"state/FailedStartTest.cpp",
           "const Row rows[] = {Row{3, \"lobby\"}, Row{4, \"room\"}};\n"
           "// test::ExpectGolden(\"lobby\", Draw());\n"
           "/* ExpectGolden(\"room\") */ TEST(F, A) { Enter(\"lobby\"); Leave(\"room\", 1); }"}},
         {"tests/golden/lobby.png: no test draws the golden lobby",
          "tests/golden/room.png: no test draws the golden room"}},
        {"a golden of another name, a parameter not handed on",
         {{"state/LobbyTest.cpp", "TEST(L, A) { test::ExpectGolden(\"lobby-all\", Draw()); }"},
          {"state/RoomTest.cpp",
           "void Shot(const char* golden) { Log(golden); test::ExpectGolden(\"x\", Draw()); }\n"
           "TEST(R, A) { Shot(\"room\"); }"}},
         {"tests/golden/lobby.png: no test draws the golden lobby",
          "tests/golden/room.png: no test draws the golden room"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedTempDir dir;
        fs::create_directories("tree/tests/golden");
        std::ofstream("tree/README.md") << "# A\n\n![The lobby](tests/golden/lobby.png)\n"
                                        << "![The room](tests/golden/room.png)\n";
        for (const char* golden : {"lobby", "room"}) {
            std::ofstream(std::string("tree/tests/golden/") + golden + ".png") << "png";
        }
        for (const auto& [path, text] : c.sources) {
            fs::create_directories(fs::path("tree/tests") / fs::path(path).parent_path());
            std::ofstream(fs::path("tree/tests") / path) << text;
        }
        EXPECT_EQ(PictureFaults("tree"), c.faults);
    }
}

} // namespace
