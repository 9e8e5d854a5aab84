#ifndef ORVEX_FFTWLOCK_H
#define ORVEX_FFTWLOCK_H

// FFTW's planner is not thread-safe: every plan of the engine is created and
// destroyed through these helpers, which hold one engine-wide lock for it.
// Executing a plan (fftw_execute) needs no lock.

#include <fftw3.h>

#include <cstddef>
#include <mutex>
#include <new>
#include <string>

// The engine-wide lock around FFTW's planner.
std::mutex& FFTWPlannerMutex();

// Holds the planner lock for its lifetime (for FFTW calls not covered below).
class FFTWLockGuard {
public:
    FFTWLockGuard() : lock_(FFTWPlannerMutex()) {}
    FFTWLockGuard(const FFTWLockGuard&) = delete;
    FFTWLockGuard& operator=(const FFTWLockGuard&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// fftw_plan_dft_1d and fftw_destroy_plan under the planner lock.
fftw_plan FFTWPlanDFT1d(int n, fftw_complex* in, fftw_complex* out, int sign, unsigned flags);
void FFTWDestroyPlan(fftw_plan plan);

// Owns one plan: created under the lock (in place, FFTW_ESTIMATE by default)
// and destroyed under the lock.
class FFTWPlan {
public:
    FFTWPlan() : plan_(nullptr) {}
    FFTWPlan(int n, fftw_complex* buf, int sign, unsigned flags = FFTW_ESTIMATE)
        : plan_(FFTWPlanDFT1d(n, buf, buf, sign, flags)) {}
    ~FFTWPlan() { Reset(); }
    FFTWPlan(const FFTWPlan&) = delete;
    FFTWPlan& operator=(const FFTWPlan&) = delete;
    FFTWPlan(FFTWPlan&& o) noexcept : plan_(o.plan_) { o.plan_ = nullptr; }
    FFTWPlan& operator=(FFTWPlan&& o) noexcept {
        if (this != &o) {
            Reset();
            plan_ = o.plan_;
            o.plan_ = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (plan_) FFTWDestroyPlan(plan_);
        plan_ = nullptr;
    }
    void Execute() const { fftw_execute(plan_); }
    fftw_plan Get() const { return plan_; }
    explicit operator bool() const { return plan_ != nullptr; }

private:
    fftw_plan plan_;
};

// A transform buffer that could not be had; what() tells which.
class FFTWAllocError : public std::bad_alloc {
public:
    explicit FFTWAllocError(const char* text) : text_(text) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Owns an array of n complex points from fftw_malloc. When the memory cannot
// be had it throws FFTWAllocError with failMessage (a generic text when null).
class FFTWComplexBuffer {
public:
    FFTWComplexBuffer(size_t n, const char* failMessage);
    ~FFTWComplexBuffer();
    FFTWComplexBuffer(const FFTWComplexBuffer&) = delete;
    FFTWComplexBuffer& operator=(const FFTWComplexBuffer&) = delete;
    fftw_complex* Get() const { return data_; }
    fftw_complex& operator[](size_t i) const { return data_[i]; }
    size_t Size() const { return size_; }

private:
    fftw_complex* data_;
    size_t size_;
};

#endif
