// batch <manifest> <stage folder>: runs one verb a line of the manifest. In a manifest,
// a word "src:<path>" names a file relative to the manifest's folder and "out:<path>" one
// relative to the stage folder; '#' starts a comment. The sample's folders each keep a
// manifest, so new data needs no change to the build.
#include <filesystem>
#include <sstream>

#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

int RunBatch(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Fail("batch needs <manifest> <stage folder>");
    }
    std::string text;
    if (!ReadText(args[0], text)) {
        return Fail("cannot read " + args[0]);
    }
    const std::filesystem::path source = std::filesystem::path(args[0]).parent_path();
    const std::filesystem::path stage(args[1]);
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        for (std::string& word : w) {
            if (word.rfind("src:", 0) == 0) {
                word = (source / word.substr(4)).string();
            } else if (word.rfind("out:", 0) == 0) {
                word = (stage / word.substr(4)).string();
            }
        }
        const Verb* verb = nullptr;
        for (const Verb& v : AllVerbs()) {
            if (w[0] == v.name && w[0] != "batch") {
                verb = &v;
            }
        }
        if (verb == nullptr) {
            return Fail(args[0] + " line " + std::to_string(lineNo) + ": unknown verb " + w[0]);
        }
        if (const int rc = verb->run(std::vector<std::string>(w.begin() + 1, w.end())); rc != 0) {
            return Fail(args[0] + " line " + std::to_string(lineNo) + " failed");
        }
    }
    return 0;
}

} // namespace

SCENEKIT_VERB("batch", "<manifest> <stage folder>", RunBatch);

} // namespace scenekit
