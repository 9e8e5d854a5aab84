#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "TFilter.h"

// Convolution of a 10 s recording with a 2 s impulse response at 44.1 kHz, as
// the auralization does it.
static void BM_FFTFilt_10s_Signal_2s_Response(benchmark::State& state) {
    const unsigned fs = 44100, nSignal = 10 * fs, nResponse = 2 * fs;
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> signal(nSignal), response(nResponse), y(nSignal + nResponse - 1);
    for (float& v : signal) v = d(gen);
    for (unsigned i = 0; i < nResponse; i++) response[i] = d(gen) * std::exp(-6.9f * i / nResponse);
    for (auto _ : state) {
        FFTFilt(response.data(), nResponse, signal.data(), nSignal, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)nSignal);
}
BENCHMARK(BM_FFTFilt_10s_Signal_2s_Response)->Unit(benchmark::kMillisecond);

// The same through the centred block convolution that the response synthesis uses
// for band filtering (a short kernel over a long response).
static void BM_Filter_2s_Response_1000Taps(benchmark::State& state) {
    const unsigned n = 2 * 44100, taps = 1000;
    std::vector<float> h(taps);
    OctaveBandDesign(h.data(), taps, 1000.0f / 22050.0f);
    std::vector<float> x0(n), x(n);
    std::mt19937 gen(2);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (float& v : x0) v = d(gen);
    for (auto _ : state) {
        x = x0;
        Filter(x.data(), n, h.data(), taps);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_Filter_2s_Response_1000Taps)->Unit(benchmark::kMillisecond);
