// A video backend for tests: its capture objects write nothing and log every call in
// order, so a state's use of the library can be checked without encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/Vidora.h"

namespace plat {

class RecordingVideoBackend : public IVideoBackend {
public:
    struct Call {
        std::string op;     // "CreateObj", "Open", ..., "Save", "Delete"
        int object = 0;     // which object, in creation order from 0
        std::string name;   // Open's, AddSound's and Save's names, as UTF-8
        std::vector<int64_t> values; // the numbers given, in order (AddFrame: its index)
        bool result = false; // AddFrame's and Save's answers
        std::string Text() const; // "AddSound music/a.ogg 2000 5000 0 3000"
    };

    CBaseObj* Create(WindowObj* window) override;

    // Frames from this index on are refused, as by a failed capture (-1: none).
    int64_t refuseFrom = -1;
    bool saveResult = true;
    std::vector<Call> calls;               // every object's calls; only ever grows
    std::unique_ptr<uint8_t[]> lastFrame;  // the last frame taken (not copied)
    int64_t framesTaken = 0;               // over every object
};

} // namespace plat
