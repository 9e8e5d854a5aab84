#ifndef ORVEX_THREADPOOL_H
#define ORVEX_THREADPOOL_H

// The engine's worker threads: how many a run uses, a pool that runs one
// body on each of its threads, and the turns that let those threads hand
// their results over in a fixed order.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Largest thread count that ORVEX_THREADS may ask for.
const unsigned kMaxThreads = 1024;

// The value of an ORVEX_THREADS setting: a whole number from 1 to
// kMaxThreads (blanks around it allowed); 0 for anything else.
unsigned ParseThreadCount(const char* text);

// Threads of a run: ORVEX_THREADS when it holds a valid count, else every
// hardware thread of the machine (at least 1). The variable is read on
// every call; an invalid value is told on standard error (once for each
// value met) and the default is used instead.
unsigned RunThreadCount();

// A fixed set of threads. Run(body) calls body(worker) once on each of
// them, worker 0 on the calling thread and 1 .. Size() - 1 on the pool's
// own threads, and returns when every call has returned. The threads wait
// between runs and end with the pool. A pool of size 1 starts no thread.
class TThreadPool {
public:
    explicit TThreadPool(unsigned threads);
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    unsigned Size() const { return size_; }
    // An exception that leaves a body is kept (the first one of a run), the
    // run's other bodies are left to end on their own, and the exception is
    // thrown again here once all have returned. Failed() says, while a run
    // lasts, that one of its bodies has thrown, so that the others can stop.
    void Run(const std::function<void(unsigned worker)>& body);
    bool Failed() const;

private:
    void Serve(unsigned worker);
    void Keep(std::exception_ptr e);

    unsigned size_;
    std::vector<std::thread> threads_;
    mutable std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* body_ = nullptr;
    unsigned long generation_ = 0;
    unsigned busy_ = 0;
    bool quit_ = false;
    std::exception_ptr error_;
};

// Turns 0, 1, 2, ... taken one after the other by whichever threads hold
// them: Wait(t) returns once every turn before t has ended, End(t) ends
// turn t (its holder's work is done). Abort() wakes every waiter for good:
// Wait then returns false, so that a failed holder cannot leave the others
// waiting. Restart(first) sets the next turn for a new series.
class TOrderedTurns {
public:
    bool Wait(unsigned long turn);
    void End(unsigned long turn);
    void Abort();
    void Restart(unsigned long first = 0);

private:
    std::mutex m_;
    std::condition_variable cv_;
    unsigned long next_ = 0;
    bool aborted_ = false;
};

#endif
