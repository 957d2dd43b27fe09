// scenekit <verb> <arguments>: writes one scene file from its text source (see each
// writer for its verb and source form). Run without arguments for the list of verbs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/scenekit/Verbs.h"

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::vector<std::string> args(argv + 2, argv + argc);
        for (const scenekit::Verb& verb : scenekit::AllVerbs()) {
            if (std::strcmp(verb.name, argv[1]) == 0) {
                return verb.run(args);
            }
        }
        std::fprintf(stderr, "scenekit: unknown verb %s\n", argv[1]);
    }
    std::fprintf(stderr, "usage:\n");
    for (const scenekit::Verb& verb : scenekit::AllVerbs()) {
        std::fprintf(stderr, "  scenekit %s %s\n", verb.name, verb.usage);
    }
    return 2;
}
