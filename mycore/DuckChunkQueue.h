// Results of DuckDB read while they are converted: the chunks fetched on a
// thread of their own, and the settings a long streamed read runs with.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "mycore/DuckDatabase.h"
#include "mycore/DuckResult.h"

// The chunks of a streamed result fetched on a thread of its own: DuckDB
// does much of a streamed read on the thread that fetches, which then runs
// beside the conversion on the interpreter's thread. A few chunks are kept
// ahead; the fetching stops when the reader stops taking them.
class DuckChunkQueue {
public:
    explicit DuckChunkQueue(DuckResult& result) : result_(result), thread_([this] { run(); }) {}
    ~DuckChunkQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        thread_.join();
    }
    DuckChunkQueue(const DuckChunkQueue&) = delete;
    DuckChunkQueue& operator=(const DuckChunkQueue&) = delete;

    // The next chunk, or null at the end; a failure of the statement is thrown here.
    std::unique_ptr<DuckChunk> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !chunks_.empty() || done_; });
        if (!chunks_.empty()) {
            std::unique_ptr<DuckChunk> chunk = std::move(chunks_.front());
            chunks_.pop_front();
            room_.notify_one();
            return chunk;
        }
        if (error_) std::rethrow_exception(error_);
        return nullptr;
    }

private:
    static constexpr size_t kAhead = 32;

    void run() {
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    room_.wait(lock, [&] { return chunks_.size() < kAhead || stopping_; });
                    if (stopping_) break;
                }
                duckdb_data_chunk c = result_.take();
                if (!c) break;
                auto chunk = std::make_unique<DuckChunk>(c);
                std::lock_guard<std::mutex> lock(mutex_);
                chunks_.push_back(std::move(chunk));
                ready_.notify_one();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }

    DuckResult& result_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::unique_ptr<DuckChunk>> chunks_;
    bool stopping_ = false, done_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: starts once the members above exist
};

// While it lives, streamed results of the run's database are read with a
// read-ahead large enough that DuckDB's threads do not wait on each other
// (with its small default a streamed read runs at one thread's pace), and
// with at most a few threads: the rows are converted more slowly than
// DuckDB reads them, and each further thread only holds more buffers.
class StreamedReading {
public:
    explicit StreamedReading(DuckDatabase& db) : db_(db) {
        db_.execute("SET streaming_buffer_size = '64MB'");
        const DuckValue now = db_.query("SELECT current_setting('threads')").scalar();
        if (const auto* n = std::get_if<int64_t>(&now); n && *n > kThreads) {
            threads_ = *n;
            db_.execute("SET threads = " + std::to_string(kThreads));
        }
    }
    ~StreamedReading() {
        try {
            db_.execute("RESET streaming_buffer_size");
            if (threads_ > 0) db_.execute("SET threads = " + std::to_string(threads_));
        } catch (const DuckError&) {
        }
    }
    StreamedReading(const StreamedReading&) = delete;
    StreamedReading& operator=(const StreamedReading&) = delete;

private:
    static constexpr int64_t kThreads = 4;
    DuckDatabase& db_;
    int64_t threads_ = 0;  // the count to restore
};

// A few threads of our own that convert chunks beside the interpreter's
// thread. Each lane runs its jobs one after the other in the order given, so
// that a column handled by one lane sees its chunks in the file's order.
// Jobs must not throw. The destructor runs the jobs given, then ends.
class LaneWorkers {
public:
    explicit LaneWorkers(size_t lanes) {
        for (size_t i = 0; i < std::max<size_t>(lanes, 1); ++i) {
            auto lane = std::make_unique<Lane>();
            Lane* l = lane.get();
            lane->thread = std::thread([l] { l->run(); });
            lanes_.push_back(std::move(lane));
        }
    }
    ~LaneWorkers() {
        for (auto& lane : lanes_) {
            {
                std::lock_guard<std::mutex> lock(lane->mutex);
                lane->stopping = true;
            }
            lane->wake.notify_one();
        }
        for (auto& lane : lanes_) lane->thread.join();
    }
    LaneWorkers(const LaneWorkers&) = delete;
    LaneWorkers& operator=(const LaneWorkers&) = delete;

    size_t lanes() const { return lanes_.size(); }
    void post(size_t lane, std::function<void()> job) {
        Lane& l = *lanes_.at(lane);
        {
            std::lock_guard<std::mutex> lock(l.mutex);
            l.jobs.push_back(std::move(job));
        }
        l.wake.notify_one();
    }

private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        std::thread thread;
        void run() {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait(lock, [&] { return !jobs.empty() || stopping; });
                    if (jobs.empty()) return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
    };
    std::vector<std::unique_ptr<Lane>> lanes_;
};
