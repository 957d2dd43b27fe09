#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/Os.h"

namespace plat {

std::string GetModulePath() {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buf.size()) {
            return std::string(buf.data(), static_cast<std::size_t>(n));
        }
        buf.resize(buf.size() * 2); // possibly cut off: try again with more room
    }
}

} // namespace plat
