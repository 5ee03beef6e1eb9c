#pragma once

// A transition's own threads for drawing a frame in shares: share 0 on the caller's
// thread, shares 1 .. n - 1 on n - 1 workers that live as long as the pool. A job is a
// plain function and its argument, so handing one out allocates nothing.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "common/frame_share.h"

namespace segue::library {

class FrameThreads {
public:
    using Job = void (*)(void* argument, FrameShare share);

    FrameThreads() = default;
    FrameThreads(const FrameThreads&) = delete;
    FrameThreads& operator=(const FrameThreads&) = delete;
    // Stops and joins the workers.
    ~FrameThreads();

    // Starts `workers` threads; false when they cannot all be had (or the platform has no
    // threads), and then none is left running.
    bool start(uint32_t workers);

    // Shares a job is split into: the workers and the caller.
    uint32_t shareCount() const { return workerCount_ + 1; }

    // Runs job(argument, share) for every share, share 0 on this thread, and returns once
    // all have run. One caller at a time.
    void run(Job job, void* argument);

    // draw(share) for every share, as run does: the common/frame.h way of drawing in shares.
    template <class Draw>
    void operator()(Draw&& draw) {
        using DrawType = std::remove_reference_t<Draw>;
        run([](void* argument, FrameShare share) { (*static_cast<DrawType*>(argument))(share); },
            const_cast<void*>(static_cast<const void*>(&draw)));
    }

private:
    // A worker's life: the jobs numbered after lastJobSeen, until the pool stops.
    void work(uint32_t shareIndex, uint64_t lastJobSeen);
    void stop();

    std::mutex mutex_;
    std::condition_variable jobPosted_;
    std::condition_variable jobDone_;
    // Counts the jobs posted: a worker runs each number once.
    uint64_t jobNumber_ = 0;
    Job job_ = nullptr;
    void* argument_ = nullptr;
    uint32_t jobShares_ = 1;
    uint32_t sharesRunning_ = 0;
    bool stopping_ = false;
    std::unique_ptr<std::thread[]> workers_;
    uint32_t workerCount_ = 0;
};

}  // namespace segue::library
