/*
 * Chooses the process's font system: the pointer last stored by UseFontSystem, or the FreeType one
 * while that pointer is null.
 */
#include "platform/font/Font.h"

#include <atomic>

#include "platform/font/FreeTypeFont.h"

namespace plat::font {
namespace {

std::atomic<IFontSystem*> g_override{nullptr};

} // namespace

IFontSystem& FontSystem() {
    if (IFontSystem* system = g_override.load()) {
        return *system;
    }
    return FreeTypeFontSystem();
}

void UseFontSystem(IFontSystem* system) {
    g_override.store(system);
}

} // namespace plat::font
