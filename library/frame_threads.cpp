// The workers of a transition: each waits for the next job, runs its share of it, and
// says it is done; the caller runs share 0 and waits for the rest.

#include "library/frame_threads.h"

#include <new>
#include <system_error>

namespace segue::library {

FrameThreads::~FrameThreads() { stop(); }

bool FrameThreads::start(uint32_t workers) {
    stop();
    if (workers == 0) return true;
#ifdef __EMSCRIPTEN__
    // The WebAssembly build has no threads.
    return false;
#else
    workers_.reset(new (std::nothrow) std::thread[workers]);
    if (!workers_) return false;
    // No job is posted before this returns: each worker runs the jobs numbered after this.
    const uint64_t lastJobBefore = jobNumber_;
    try {
        for (; workerCount_ < workers; ++workerCount_) {
            const uint32_t shareIndex = workerCount_ + 1;
            workers_[workerCount_] =
                std::thread([this, shareIndex, lastJobBefore] { work(shareIndex, lastJobBefore); });
        }
    } catch (const std::system_error&) {
        stop();
        return false;
    } catch (const std::bad_alloc&) {
        stop();
        return false;
    }
    return true;
#endif
}

void FrameThreads::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobPosted_.notify_all();
    for (uint32_t i = 0; i < workerCount_; ++i) workers_[i].join();
    workers_.reset();
    workerCount_ = 0;
    stopping_ = false;
}

void FrameThreads::run(Job job, void* argument) {
    const FrameShare first{0, shareCount()};
    if (workerCount_ == 0) {
        job(argument, first);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        argument_ = argument;
        jobShares_ = first.count;
        sharesRunning_ = workerCount_;
        ++jobNumber_;
    }
    jobPosted_.notify_all();
    job(argument, first);
    std::unique_lock<std::mutex> lock(mutex_);
    jobDone_.wait(lock, [this] { return sharesRunning_ == 0; });
}

void FrameThreads::work(uint32_t shareIndex, uint64_t lastJobSeen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        jobPosted_.wait(lock, [&] { return stopping_ || jobNumber_ != lastJobSeen; });
        if (stopping_) return;
        lastJobSeen = jobNumber_;
        const Job job = job_;
        void* argument = argument_;
        const FrameShare share{shareIndex, jobShares_};
        lock.unlock();
        job(argument, share);
        lock.lock();
        if (--sharesRunning_ == 0) jobDone_.notify_one();
    }
}

}  // namespace segue::library
