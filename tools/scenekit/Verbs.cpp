/*
 * Keeps the registered verbs in a function-local static, constructed on first use, so
 * registrations during static initialisation find it ready.
 */
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

std::vector<Verb>& Table() {
    static std::vector<Verb> table;
    return table;
}

} // namespace

bool AddVerb(const Verb& verb) {
    Table().push_back(verb);
    return true;
}

const std::vector<Verb>& AllVerbs() {
    return Table();
}

} // namespace scenekit
