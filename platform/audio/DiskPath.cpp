#include "platform/audio/Decoder.h"
#include "platform/fs/Path.h"

namespace plat::audio::detail {

// Every file the audio system opens passes here: the client's names are GBK, with '\' or
// '/', in any letter case.
std::string DiskPath(const char* path) {
    return plat::ResolvePath(path);
}

} // namespace plat::audio::detail
