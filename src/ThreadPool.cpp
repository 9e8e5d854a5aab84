/*
 * Picks how many threads a run uses and runs one body on all of them. The count comes from the
 * ORVEX_THREADS setting when it is valid, otherwise from the hardware. TThreadPool treats the
 * caller of Run as worker 0 and keeps size - 1 threads waiting on a generation counter; Run
 * publishes the body, waits until every worker is done and rethrows the first exception.
 * TOrderedTurns lets workers take numbered turns in order until it is aborted.
 */
#include "ThreadPool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

// Returns 0 for any invalid text. A digit must come first, so "-3" and "+3" fail; surrounding
// blanks are allowed, so " 8 " gives 8. Values of 0 or above kMaxThreads also give 0.
unsigned ParseThreadCount(const char* text) {
    if (text == nullptr) return 0;
    while (std::isspace((unsigned char)*text)) text++;
    if (!std::isdigit((unsigned char)*text)) return 0;
    // errno is cleared so that ERANGE reflects only this call.
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    while (std::isspace((unsigned char)*end)) end++;
    if (*end != '\0' || errno == ERANGE || value < 1 || value > kMaxThreads) return 0;
    return (unsigned)value;
}

unsigned RunThreadCount() {
    unsigned hardware = std::thread::hardware_concurrency();
    // A hardware count of 0 is taken as 1.
    if (hardware == 0) hardware = 1;
    const char* setting = std::getenv("ORVEX_THREADS");
    if (setting == nullptr || setting[0] == '\0') return hardware;
    const unsigned asked = ParseThreadCount(setting);
    if (asked != 0) return asked;
    // Told once for each value, not at each phase of every run.
    static std::mutex toldLock;
    static std::string told;
    std::lock_guard<std::mutex> lock(toldLock);
    // A new invalid value warns again, and so does going back to an earlier one after another.
    if (told != setting) {
        told = setting;
        fprintf(stderr, "Warning: ORVEX_THREADS=\"%s\" is not a thread count from 1 to %u: using all %u hardware threads.\n",
                setting, kMaxThreads, hardware);
        fflush(stderr);
    }
    return hardware;
}

// ---------------------------------------------------------------- pool
TThreadPool::TThreadPool(unsigned threads) : size_(threads < 1 ? 1 : threads) {
    // size_ is at least 1. The pool's threads are workers 1 to size_ - 1, since worker 0 is the
    // caller of Run.
    threads_.reserve(size_ - 1);
    for (unsigned w = 1; w < size_; w++) threads_.emplace_back(&TThreadPool::Serve, this, w);
}

// Workers see quit_ only while waiting, so a running body finishes before its thread is joined.
TThreadPool::~TThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

// Only the first exception of a Run is kept; later ones are dropped.
void TThreadPool::Keep(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(m_);
    if (!error_) error_ = e;
}

bool TThreadPool::Failed() const {
    std::lock_guard<std::mutex> lock(m_);
    return error_ != nullptr;
}

// Each worker remembers the last generation it ran, so a wake-up with no new Run does not run the
// body twice.
void TThreadPool::Serve(unsigned worker) {
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(unsigned)>* body = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            // quit_ is checked before the generation, so destruction wins over pending work.
            if (quit_) return;
            seen = generation_;
            body = body_;
        }
        try {
            (*body)(worker);
        } catch (...) {
            Keep(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(m_);
        // The last worker to finish wakes Run.
        if (--busy_ == 0) done_.notify_all();
    }
}

void TThreadPool::Run(const std::function<void(unsigned)>& body) {
    {
        std::lock_guard<std::mutex> lock(m_);
        body_ = &body;
        // busy_ is set before the generation rises, so each worker's decrement counts against this
        // run. With one thread it is 0 and the wait returns at once.
        busy_ = size_ - 1;
        error_ = nullptr;
        generation_++;
    }
    wake_.notify_all();
    try {
        // The caller's thread does worker 0's share alongside the pool.
        body(0);
    } catch (...) {
        Keep(std::current_exception());
    }
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_);
        // The wait happens even if body(0) threw, so the body outlives every worker that still
        // uses it.
        done_.wait(lock, [&] { return busy_ == 0; });
        body_ = nullptr;
        error = error_;
        error_ = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------- turns
bool TOrderedTurns::Wait(unsigned long turn) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return aborted_ || next_ == turn; });
    return !aborted_;
}

void TOrderedTurns::End(unsigned long turn) {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Only the current turn advances the count: with next_ at 3, End(3) makes it 4, and End(5)
        // changes nothing.
        if (next_ == turn) next_ = turn + 1;
    }
    cv_.notify_all();
}

void TOrderedTurns::Abort() {
    {
        std::lock_guard<std::mutex> lock(m_);
        aborted_ = true;
    }
    cv_.notify_all();
}

// Resets the first turn and clears an abort without waking the threads that are waiting.
void TOrderedTurns::Restart(unsigned long first) {
    std::lock_guard<std::mutex> lock(m_);
    next_ = first;
    aborted_ = false;
}
