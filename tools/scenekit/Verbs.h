// The program's verbs: each writer registers the verbs it serves, so a new writer needs
// no change elsewhere.
#pragma once

#include <string>
#include <vector>

namespace scenekit {

// args: the words after the verb. 0 on success; failures print to stderr themselves.
using VerbFn = int (*)(const std::vector<std::string>& args);

struct Verb {
    const char* name;
    const char* usage; // the arguments, for the usage text
    VerbFn run;
};

bool AddVerb(const Verb& verb);
const std::vector<Verb>& AllVerbs();

} // namespace scenekit

#define SCENEKIT_CAT2(a, b) a##b
#define SCENEKIT_CAT(a, b) SCENEKIT_CAT2(a, b)
// At namespace scope in a writer's source.
#define SCENEKIT_VERB(name, usage, fn)                                                             \
    static const bool SCENEKIT_CAT(kVerbAdded, __LINE__) = scenekit::AddVerb({name, usage, fn})
