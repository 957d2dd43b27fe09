// Dance and pet motions. Temporary: loads nothing yet; the full library replaces this file.
#pragma once

class CMotionLibrary {
public:
    CMotionLibrary();
    ~CMotionLibrary();
    CMotionLibrary(const CMotionLibrary&) = delete;
    CMotionLibrary& operator=(const CMotionLibrary&) = delete;

    void Load() {}
    void Unload() {}
};

extern CMotionLibrary* g_pMotionLibrary;
