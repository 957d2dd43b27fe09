// The whole client as the screen benchmarks run it: its window, singletons and OpenGL
// device, a fake network, and one clock that moves the frame time and the program's tick
// count on by 16.667 ms each time the frame's Update runs. The benchmark's own client
// derives from FrameClient and adds its frame.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/gfx/DeviceHooks.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"

namespace clientbench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

inline double Mean(const std::vector<double>& v) {
    return v.empty() ? 0.0
                     : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The software rasteriser allocates and frees some 64 to 128 KB for each draw. By default
// the C library gives the top of its heap back to the system whenever a free leaves more
// than 128 KB there, and the next allocation faults the pages in again, each time with a
// system call and, with the rasteriser's threads on the other core, a TLB shootdown. Whether
// a frame pays that depends on where earlier allocations happen to lie, not on what it
// draws: the same frame cost 10 or 40 ms of the main thread's time from one run to the
// next. Kept by the process, the freed memory is reused and every arm pays the same.
inline void KeepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// Where one frame's time went: the wall clock, the processor time of the whole process
// (the rasteriser's threads too) and of the calling thread, and the pages faulted in.
struct FrameCost {
    std::vector<double> wallMs, processMs, threadMs, faults;

    template <class F> void Measure(F&& frame) {
        const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const long faulted = MinorFaults();
        const auto t = Clock::now();
        frame();
        wallMs.push_back(Since(t));
        processMs.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process);
        threadMs.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread);
        faults.push_back(static_cast<double>(MinorFaults() - faulted));
    }
    void Print(const char* arm) const {
        std::printf("%-9s median %.3f ms over %zu frames; processor: whole process %.3f ms, main "
                    "thread %.3f ms; %.1f pages faulted in a frame\n",
                    arm, Median(wallMs), wallMs.size(), Median(processMs), Median(threadMs),
                    Mean(faults));
    }

private:
    static double CpuMs(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    static long MinorFaults() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
};

// The frame clock and the program's tick count together (whole milliseconds, the
// remainder kept by the counter).
class FrameClock : public ILocalTime {
public:
    static constexpr uint64_t kFrameCounts = test::ExactClock::kCountsPerSecond / 60;

    explicit FrameClock(test::ExactClock& exact) : m_exact(exact), m_time(exact.TickCount()) {}
    uint32_t GetTime() override { return m_time; }
    uint32_t GetElapsed() override { return m_elapsed; }
    bool IsTimeUp(uint32_t* stamp, uint32_t period, int renew) override {
        if (m_time - *stamp < period) {
            return false;
        }
        if (renew) {
            *stamp = m_time;
        }
        return true;
    }
    void Update() override {
        m_exact.counter += kFrameCounts;
        const uint32_t now = m_exact.TickCount();
        m_elapsed = now - m_time;
        m_time = now;
    }
    void SetTime(uint32_t t) override { m_time = t; }
    void SetElapsed(uint32_t e) override { m_elapsed = e; }

private:
    test::ExactClock& m_exact;
    uint32_t m_time;
    uint32_t m_elapsed = 0;
};

struct FrameClient {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::ExactClock exact;
    FrameClock* clock = nullptr;
    test::FakeNetHandler* net = nullptr;

    static void Pump() {
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
    }
};

// Starts client C (a FrameClient) in the working folder, with freed memory kept: the SDL
// window, the singletons, then a kernel with the fake network and the frame clock, heard
// by the state manager. Null, with a line naming program, without an OpenGL device.
template <class C> std::unique_ptr<C> StartFrameClient(const char* program) {
    KeepFreedMemory();
    plat::UseSdlWindowBackend();
    auto client = std::make_unique<C>();
    plat::SetClockSource(&client->exact);
    client->config = std::make_unique<CClientConfig>();
    client->root.CreateSingletons();
    client->root.Startup1();
    client->root.Startup2();
    if (gfx::RecordOf(g_pRenderSysD3D->GetDevice()) != nullptr) {
        std::fprintf(stderr, "%s: no OpenGL device (is there a display?)\n", program);
        return nullptr;
    }
    delete g_pKernel;
    client->net = new test::FakeNetHandler;
    client->net->connected = true;
    client->clock = new FrameClock(client->exact);
    new CKernel(new test::FakeNormalTimer, client->clock, client->net);
    // The state manager heard the kernel it started with.
    client->net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
    return client;
}

inline void StopFrameClient(FrameClient& client) {
    client.root.ShutdownSystems();
    client.root.DestroySingletons();
    plat::SetClockSource(nullptr);
}

} // namespace clientbench
