#include "system/TextObjectMap.h"

CTextObjectMap* g_pTextObjectMap = nullptr;

CTextObjectMap::CTextObjectMap() {
    g_pTextObjectMap = this;
}

CTextObjectMap::~CTextObjectMap() {
    if (g_pTextObjectMap == this) {
        g_pTextObjectMap = nullptr;
    }
}
