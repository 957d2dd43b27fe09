// Archive read speed against bare positional reads of the data file.
//
// Packs a generated tree (many small entries, some of 1 MiB) with the arcpack program next
// to this one, then, with a warm page cache, reads every entry through the archive layer
// (look-up by name, open, read, close) and the same byte ranges in the same order with
// pread on the .sac file. Prints the median of several passes for small and large entries
// and ends with one line "RESULT ratio=<archive speed / pread speed> ...".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/File.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSmallCount = 16000; // 1..8 KiB each
constexpr int kLargeCount = 48;    // 1 MiB each
constexpr int kPasses = 15;

// What each path starts from: the archive path the name, pread the byte range. Each
// timed chunk is a fresh copy of its items, so both find their inputs alike in the caches.
struct Item {
    std::string name; // under the selection "Datas.bin"
    uint32_t offset = 0;
    uint32_t size = 0;
};

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

fs::path OwnFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

void WriteTree(const fs::path& root, std::vector<Item>& small, std::vector<Item>& large) {
    std::mt19937 rng(12345);
    std::vector<char> bytes(1 << 20);
    for (char& b : bytes) {
        b = static_cast<char>(rng());
    }
    auto write = [&](const std::string& rel, std::size_t size) {
        const fs::path path = root / rel;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(bytes.data() + rng() % 4096, static_cast<std::streamsize>(size));
    };
    for (int i = 0; i < kSmallCount; ++i) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "UI/Part%02d/Item%05d.dat", i % 40, i);
        write(rel, 1024 + rng() % (7 * 1024));
        small.push_back({rel, 0, 0});
    }
    for (int i = 0; i < kLargeCount; ++i) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "Music/Track%03d.bin", i);
        write(rel, (1 << 20) - 4096);
        large.push_back({rel, 0, 0});
    }
}

uint64_t ReadThroughArchive(const std::vector<Item>& items, std::vector<char>& buffer) {
    uint64_t sum = 0;
    for (const Item& item : items) {
        CArcEntryFile file;
        if (!file.Open(item.name.c_str())) {
            throw std::runtime_error(item.name + " did not open");
        }
        sum += file.Read(buffer.data(), file.GetSize());
        file.Close();
    }
    return sum;
}

uint64_t ReadBare(int fd, const std::vector<Item>& items, std::vector<char>& buffer) {
    uint64_t sum = 0;
    for (const Item& item : items) {
        const ssize_t n = ::pread(fd, buffer.data(), item.size, item.offset);
        sum += n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    return sum;
}

enum class Path { kArchive, kBare };

// Both paths are timed through this one call site: on some machines where a loop is
// called from moves its speed by more than the archive layer costs.
__attribute__((noinline)) uint64_t ReadItems(Path path, int fd, const std::vector<Item>& items,
                                             std::vector<char>& buffer) {
    return path == Path::kArchive ? ReadThroughArchive(items, buffer) : ReadBare(fd, items, buffer);
}

template <typename F> double Seconds(F&& f, uint64_t expectedBytes) {
    const auto start = Clock::now();
    const uint64_t bytes = f();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (bytes != expectedBytes) {
        throw std::runtime_error("read " + std::to_string(bytes) + " bytes, expected " +
                                 std::to_string(expectedBytes));
    }
    return s;
}

void Run(const fs::path& work) {
    std::vector<Item> small, large;
    WriteTree(work / "src", small, large);
    const fs::path tool = OwnFolder() / "arcpack";
    const std::string command = "'" + tool.string() + "' '" + (work / "src").string() + "' '" +
                                (work / "Datas").string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error(tool.string() + " failed (build the arcpack target)");
    }
    fs::remove_all(work / "src");

    CArcFile::StartArc((work / "Datas").c_str());
    SetCurrentArc("Datas.bin");
    uint64_t smallBytes = 0, largeBytes = 0;
    for (auto* list : {&small, &large}) {
        for (Item& item : *list) {
            const ArcEntry* e = CArcFile::FindEntry(item.name.c_str());
            if (e == nullptr) {
                throw std::runtime_error(item.name + " is not in the index");
            }
            item.offset = e->offset;
            item.size = e->size;
            (list == &small ? smallBytes : largeBytes) += e->size;
        }
    }
    // One order for both paths, unlike the data file's.
    std::mt19937 rng(777);
    std::shuffle(small.begin(), small.end(), rng);
    std::shuffle(large.begin(), large.end(), rng);

    const std::string dataPath = (work / "Datas.sac").string();
    const int fd = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + dataPath);
    }
    const uint64_t total = fs::file_size(dataPath);
    std::vector<char> buffer(1 << 20);
    // The first whole read warms the page cache; the second is timed.
    auto sequential = [&] {
        uint64_t n = 0;
        ::lseek(fd, 0, SEEK_SET);
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            n += static_cast<uint64_t>(got);
        }
        return n;
    };
    Seconds(sequential, total);
    const double sequentialSeconds = Seconds(sequential, total);

    // Each pass reads the lists in chunks, archive and pread taking turns at going first,
    // so neither always finds the caches as the other left them and slow moments of the
    // machine fall on both alike.
    constexpr std::size_t kChunk = 500;
    auto timePass = [&](const std::vector<Item>& items, int pass, double& arcTime,
                        double& bareTime) {
        arcTime = bareTime = 0;
        for (std::size_t begin = 0; begin < items.size(); begin += kChunk) {
            const std::vector<Item> chunk(items.begin() + begin,
                                          items.begin() + std::min(items.size(), begin + kChunk));
            uint64_t bytes = 0;
            for (const Item& item : chunk) {
                bytes += item.size;
            }
            auto arc = [&] {
                arcTime +=
                    Seconds([&] { return ReadItems(Path::kArchive, fd, chunk, buffer); }, bytes);
            };
            auto bare = [&] {
                bareTime +=
                    Seconds([&] { return ReadItems(Path::kBare, fd, chunk, buffer); }, bytes);
            };
            if ((begin / kChunk + pass) % 2 == 0) {
                arc();
                bare();
            } else {
                bare();
                arc();
            }
        }
    };
    std::vector<double> arcSmall, arcLarge, bareSmall, bareLarge;
    for (int pass = 0; pass < kPasses; ++pass) {
        double a = 0, b = 0;
        timePass(small, pass, a, b);
        arcSmall.push_back(a);
        bareSmall.push_back(b);
        timePass(large, pass, a, b);
        arcLarge.push_back(a);
        bareLarge.push_back(b);
    }
    ::close(fd);
    CArcFile::EndArc();
    ClearCurrentArc();

    const double mib = 1024.0 * 1024.0;
    auto speed = [&](uint64_t bytes, double seconds) { return bytes / mib / seconds; };
    const double as = Median(arcSmall), bs = Median(bareSmall);
    const double al = Median(arcLarge), bl = Median(bareLarge);
    std::printf("archive: %.1f MiB in %d small and %d large entries\n", total / mib, kSmallCount,
                kLargeCount);
    std::printf("small entries  archive %8.1f MiB/s  pread %8.1f MiB/s  (%.2f us/entry vs %.2f)\n",
                speed(smallBytes, as), speed(smallBytes, bs), as / kSmallCount * 1e6,
                bs / kSmallCount * 1e6);
    std::printf("large entries  archive %8.1f MiB/s  pread %8.1f MiB/s\n", speed(largeBytes, al),
                speed(largeBytes, bl));
    std::printf("sequential read of the data file: %.1f MiB/s\n", speed(total, sequentialSeconds));
    const double ratioSmall = bs / as, ratioLarge = bl / al;
    const double ratio = (bs + bl) / (as + al);
    std::printf("RESULT ratio=%.3f ratio_small=%.3f ratio_large=%.3f small_mibps=%.1f "
                "small_pread_mibps=%.1f large_mibps=%.1f large_pread_mibps=%.1f "
                "sequential_mibps=%.1f\n",
                ratio, ratioSmall, ratioLarge, speed(smallBytes, as), speed(smallBytes, bs),
                speed(largeBytes, al), speed(largeBytes, bl), speed(total, sequentialSeconds));
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "bench-archive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("bench-archive: mkdtemp");
        return 1;
    }
    int status = 0;
    try {
        Run(pattern);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-archive: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return status;
}
