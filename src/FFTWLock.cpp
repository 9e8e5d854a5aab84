/*
 * Serialises FFTW plan creation and destruction through one process-wide mutex, because FFTW's
 * planner is not thread-safe, and wraps fftw_malloc in an owning buffer that throws FFTWAllocError
 * when allocation fails.
 */
#include "FFTWLock.h"

#include <cstdlib>

#include "util.h"

std::mutex& FFTWPlannerMutex() {
    static std::mutex m;
    return m;
}

fftw_plan FFTWPlanDFT1d(int n, fftw_complex* in, fftw_complex* out, int sign, unsigned flags) {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    return fftw_plan_dft_1d(n, in, out, sign, flags);
}

void FFTWDestroyPlan(fftw_plan plan) {
    if (!plan) return;
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    fftw_destroy_plan(plan);
}

FFTWComplexBuffer::FFTWComplexBuffer(size_t n, const char* failMessage) : data_(nullptr), size_(n) {
    // A zero size, or one whose byte count would overflow size_t, leaves data_ null and so throws.
    if (n > 0 && n <= ((size_t)-1) / sizeof(fftw_complex))
        data_ = (fftw_complex*)fftw_malloc(n * sizeof(fftw_complex));
    if (!data_) throw FFTWAllocError(failMessage ? failMessage : "Cannot allocate memory for a transform buffer\n");
}

FFTWComplexBuffer::~FFTWComplexBuffer() { fftw_free(data_); }
