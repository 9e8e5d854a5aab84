/*
 * Tests ParseThreadCount, RunThreadCount, TThreadPool and TOrderedTurns against the behaviour the
 * rest of the program relies on. ThreadsVariable sets ORVEX_THREADS for one scope and puts the old
 * value back afterwards, so the cases do not affect each other. Hardware gives the count these
 * tests expect when the variable is missing or invalid. The pool tests check three things: each
 * worker index runs the body exactly once, an exception reaches the caller only after all bodies
 * return, and turns are handed out strictly in number order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ThreadPool.h"

namespace {

// Sets ORVEX_THREADS for the lifetime of the object (nullptr: unset).
class ThreadsVariable {
public:
    explicit ThreadsVariable(const char* value) {
        // The old value is copied into a std::string because a later setenv may invalidate the
        // pointer that getenv returned.
        const char* old = std::getenv("ORVEX_THREADS");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("ORVEX_THREADS", value, 1);
        else
            unsetenv("ORVEX_THREADS");
    }
    ~ThreadsVariable() {
        if (had_)
            setenv("ORVEX_THREADS", old_.c_str(), 1);
        else
            unsetenv("ORVEX_THREADS");
    }

private:
    bool had_ = false;
    std::string old_;
};

// hardware_concurrency returns 0 when the count is unknown, and it is raised to 1 here. The tests
// expect RunThreadCount to fall back to this same value.
unsigned Hardware() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace

TEST(ThreadCount, ParsesWholeCountsInRangeOnly) {
    struct Case {
        const char* text;
        unsigned count;
    };
    // Only whole counts from 1 to 1024 are accepted, with surrounding spaces allowed. Zero marks a
    // rejection: signs, fractions, trailing text, blanks, overflow and null all give 0.
    const Case cases[] = {
        {"1", 1},     {"4", 4},      {" 8 ", 8},  {"1024", 1024}, {"0", 0},   {"1025", 0},
        {"-2", 0},    {"+3", 0},     {"3x", 0},   {"2.5", 0},     {"", 0},    {"  ", 0},
        {"four", 0},  {"99999999999999999999", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseThreadCount(c.text), c.count) << (c.text ? c.text : "(null)");
}

TEST(ThreadCount, VariableLimitsTheRunOrFallsBackToTheHardware) {
    {
        ThreadsVariable v(nullptr);
        EXPECT_EQ(RunThreadCount(), Hardware());
    }
    {
        ThreadsVariable v("3");
        EXPECT_EQ(RunThreadCount(), 3u);
    }
    // Both values are invalid. The warning must quote the value, and the second bad value is still
    // reported after the first one was.
    for (const char* bad : {"0", "many"}) {
        ThreadsVariable v(bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunThreadCount(), Hardware());
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("ORVEX_THREADS=\"" + std::string(bad) + "\""), std::string::npos) << told;
        // A run asks at each of its phases: the value is told once.
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunThreadCount(), Hardware());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(ThreadPool, RunsTheBodyOnceOnEveryThreadAndCanBeReused) {
    // Each size is run three times on one pool to show that a pool can be reused.
    for (unsigned size : {1u, 4u}) {
        TThreadPool pool(size);
        EXPECT_EQ(pool.Size(), size);
        for (int run = 0; run < 3; run++) {
            std::mutex m;
            std::vector<unsigned> workers;
            std::vector<std::thread::id> ids;
            pool.Run([&](unsigned w) {
                std::lock_guard<std::mutex> lock(m);
                workers.push_back(w);
                ids.push_back(std::this_thread::get_id());
            });
            ASSERT_EQ(workers.size(), size);
            // Counts how often each worker index appears; each index must appear exactly once.
            std::vector<unsigned> seen(size, 0);
            for (unsigned i = 0; i < size; i++) {
                ASSERT_LT(workers[i], size);
                seen[workers[i]]++;
                // Worker 0 is the calling thread, the others are not.
                EXPECT_EQ(ids[i] == std::this_thread::get_id(), workers[i] == 0);
            }
            EXPECT_EQ(seen, std::vector<unsigned>(size, 1u));
        }
    }
}

TEST(ThreadPool, AnExceptionReachesTheCallerAfterEveryBodyHasReturned) {
    TThreadPool pool(4);
    std::atomic<unsigned> returned{0};
    std::atomic<bool> sawFailure{false};
    try {
        // Worker 2 throws while the other three spin until Failed reports the failure. If Failed
        // never became true, those three would never return.
        pool.Run([&](unsigned w) {
            if (w == 2) throw std::runtime_error("worker 2 failed");
            // The others look for the failure and end early.
            while (!pool.Failed()) std::this_thread::yield();
            sawFailure = true;
            returned++;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "worker 2 failed");
    }
    // All three non-throwing bodies have returned before the catch block runs, so Run waits for
    // every worker even after one throws.
    EXPECT_EQ(returned, 3u);
    EXPECT_TRUE(sawFailure);
    // After the failed run, Failed is false again.
    EXPECT_FALSE(pool.Failed());
    // The pool goes on working after a failed run.
    std::atomic<unsigned> calls{0};
    pool.Run([&](unsigned) { calls++; });
    EXPECT_EQ(calls, 4u);
}

TEST(ThreadPool, TurnsAreTakenInOrderWhateverOrderTheThreadsArriveIn) {
    TThreadPool pool(4);
    TOrderedTurns turns;
    std::atomic<unsigned> next{0};
    std::vector<unsigned> order;  // written only by the holder of the turn
    pool.Run([&](unsigned) {
        // next++ hands out turn numbers 0 to 199 across the threads. order needs no lock because
        // Wait and End let only one thread append at a time.
        for (unsigned t; (t = next++) < 200;) {
            // Later turns are often ready first.
            if (t % 3 == 0) std::this_thread::yield();
            ASSERT_TRUE(turns.Wait(t));
            order.push_back(t);
            turns.End(t);
        }
    });
    ASSERT_EQ(order.size(), 200u);
    for (unsigned t = 0; t < 200; t++) EXPECT_EQ(order[t], t);

    // A new series starts where Restart says.
    turns.Restart(5);
    EXPECT_TRUE(turns.Wait(5));
    turns.End(5);
    EXPECT_TRUE(turns.Wait(6));
}

TEST(ThreadPool, AbortedTurnsReleaseEveryWaiter) {
    TThreadPool pool(4);
    TOrderedTurns turns;
    std::atomic<unsigned> released{0};
    pool.Run([&](unsigned w) {
        // Worker 0 aborts instead of taking turn 0. Without the abort, workers 1 to 3 would block
        // forever waiting for their turns.
        if (w == 0) {
            // Turn 0 is never ended: its holder fails and aborts.
            turns.Abort();
            return;
        }
        if (!turns.Wait(w)) released++;
    });
    EXPECT_EQ(released, 3u);
    // After Abort, Wait returns false even for turn 0.
    EXPECT_FALSE(turns.Wait(0));
}
