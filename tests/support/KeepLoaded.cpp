// Every library a test program opens at run time stays loaded until the process ends.
// The GL driver (found by the GL loader) and SDL's X libraries are opened and closed with
// each display: a block such a library keeps in a global and never frees is unreachable
// once the library is gone, and LeakSanitizer then reports it under no module name that a
// suppression could match. Kept loaded, the block is still referenced and nothing is
// reported; a block our own code drops is reported as before.
//
// Built twice from this one source: into every test program (its dlopen takes the place of
// the C library's), and as a module the app tests preload into the programs they start
// (ZOR_KEEP_LOADED_PRELOAD).
#include <dlfcn.h>

#ifndef ZOR_KEEP_LOADED_PRELOAD
// A sanitizer's runtime intercepts dlopen to learn of each new module (its reports name
// frames by module). Linked into the program, as clang links it, the interceptor is a
// weak dlopen of the program that ours replaces; it is still there under this name.
extern "C" void* __interceptor_dlopen(const char*, int) __attribute__((weak));
#endif

namespace {

using DlopenFn = void* (*)(const char*, int);

DlopenFn NextDlopen() {
    static const DlopenFn next = [] {
#ifndef ZOR_KEEP_LOADED_PRELOAD
        if (__interceptor_dlopen != nullptr) {
            return &__interceptor_dlopen;
        }
#endif
        // A preloaded module comes after a runtime linked into the program, whose
        // interceptor then calls this one; before a runtime loaded as a library, whose
        // interceptor is next.
        return reinterpret_cast<DlopenFn>(dlsym(RTLD_NEXT, "dlopen"));
    }();
    return next;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
    return NextDlopen()(file, mode | RTLD_NODELETE);
}
