/*
 * Tests the filter class and the free filtering and FIR design functions against references built
 * in the test. Random data comes from fixed seeds, so every run sees the same samples. DirectConv
 * computes each full convolution in double precision. MaxRelErr scores a result against that
 * reference by its largest magnitude. Further tests cover per-sample processing, sparse taps, how
 * FFTFilt picks its block size and refuses kernels that are too long, octave-band and fir2 designs
 * checked through their frequency response, and the text files the class writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "TFilter.h"
#include "CapturedErrors.h"
#include "TestTempDir.h"

namespace {
// A fixed seed makes each vector reproducible, with values drawn uniformly from -1 to 1.
std::vector<float> Random(unsigned n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& f : v) f = d(gen);
    return v;
}

// The output length is a.size() + b.size() - 1, so 3 and 2 samples give 4. Every caller passes
// non-empty vectors.
std::vector<double> DirectConv(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<double> y(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b.size(); j++) y[i + j] += (double)a[i] * b[j];
    return y;
}

// Largest deviation relative to the scale of the result.
double MaxRelErr(const float* got, const std::vector<double>& ref) {
    // The 1e-30 floor keeps an all-zero reference from dividing by zero. Because the error is
    // taken against the largest reference magnitude, samples near zero cannot inflate it.
    double scale = 1e-30, err = 0;
    for (double r : ref) scale = std::max(scale, std::fabs(r));
    for (size_t i = 0; i < ref.size(); i++) err = std::max(err, std::fabs(got[i] - ref[i]));
    return err / scale;
}

// Coefficient k lands at index k * spars with zeros between, so the length is spars * (n - 1) + 1.
// For example, 3 coefficients 4 apart give 9 taps, as TFilter(3, 4) reports. c must not be empty.
std::vector<float> Expanded(const std::vector<float>& c, unsigned spars) {
    std::vector<float> h(spars * (c.size() - 1) + 1, 0.0f);
    for (size_t k = 0; k < c.size(); k++) h[k * spars] = c[k];
    return h;
}

// Length pairs: single samples, equal lengths, both role orders, long x short.
struct LenCase {
    unsigned a, b;
};
const LenCase kLengths[] = {{1, 1}, {1, 9}, {9, 1}, {16, 16}, {17, 17}, {3, 10},
                            {10, 3}, {5000, 37}, {37, 5000}, {1025, 1023}};
}  // namespace

TEST(TFilter, ExpandedResponseAndSampleBySampleFiltering) {
    // Three coefficients spaced 4 apart give the 9-sample length that Expanded also produces.
    TFilter f(3, 4);
    EXPECT_EQ(f.length, 9u);
    const float c[3] = {1.5f, -2.0f, 0.25f};
    f.FilterSetCoefs(c);
    float ir[9];
    f.ImpulseResp(ir);
    const float expect[9] = {1.5f, 0, 0, 0, -2.0f, 0, 0, 0, 0.25f};
    for (int i = 0; i < 9; i++) EXPECT_EQ(ir[i], expect[i]) << i;
    EXPECT_EQ(f.FilterGetCoef(4), -2.0f);
    EXPECT_EQ(f.FilterGetCoef(5), 0.0f);
    // Norm1 is 1.5 + 2 + 0.25 = 3.75, and MaxAbs is the largest magnitude, 2.
    EXPECT_FLOAT_EQ(f.FilterGetNorm1(), 3.75f);
    EXPECT_FLOAT_EQ(f.FilterGetMaxAbs(), 2.0f);

    // With taps at 0 and 3, y[n] = x[n] + 0.5 x[n-3]. The 1 at n=0 echoes as 0.5 at n=3, and the 2
    // at n=4 echoes only after the six samples.
    TFilter g(2, 3);
    const float gc[2] = {1.0f, 0.5f};
    g.FilterSetCoefs(gc);
    const float in[6] = {1, 0, 0, 0, 2, 0};
    const float out[6] = {1, 0, 0, 0.5f, 2, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(g.FilterProcess(in[i]), out[i]) << i;
    EXPECT_EQ(g.FilterGetCurrentOutput(), 0.0f);  // newest 0, the tap 3 back holds 0
    // After the reset the history is cleared, so a zero input gives zero even though a 2 was fed
    // earlier.
    g.FilterReset();
    EXPECT_EQ(g.FilterProcess(0.0f), 0.0f);

    // More values than taps: only the first ncoef are taken.
    TFilter h(3);
    const float five[5] = {1, 2, 3, 4, 5};
    h.FilterSetCoefs(five, 5);
    EXPECT_EQ(h.coef[2], 3.0f);
    // Only the first three values are added again, so coef[2] becomes 3 + 3 = 6 and coef[0]
    // becomes 2.
    h.FilterAddToCoefs(five, 5);
    EXPECT_EQ(h.coef[2], 6.0f);
    h.FilterAddValueToCoef(1.0f, 7);  // out of range: unchanged
    EXPECT_EQ(h.coef[0], 2.0f);

    // A zero size is taken as one tap.
    TFilter z(0, 0);
    EXPECT_EQ(z.length, 1u);
    EXPECT_EQ(z.ncoef, 1u);
}

TEST(TFilter, EveryConvolutionMatchesDirectConvolution) {
    for (const LenCase& lc : kLengths) {
        // The seeds come from the lengths, so each case and each operand gets its own data.
        const std::vector<float> a = Random(lc.a, lc.a * 31 + lc.b), b = Random(lc.b, lc.b * 17 + 3);
        const std::vector<double> ref = DirectConv(a, b);
        const std::string tag = std::to_string(lc.a) + "x" + std::to_string(lc.b);

        TFilter fa(lc.a), fb(lc.b);
        fa.FilterSetCoefs(a.data());
        fb.FilterSetCoefs(b.data());
        std::vector<float> y(ref.size(), NAN);
        fa.FilterBlockConv(&fb, y.data());
        EXPECT_LT(MaxRelErr(y.data(), ref), 1e-5) << "FilterBlockConv " << tag;
        std::fill(y.begin(), y.end(), NAN);
        fa.FilterConv(&fb, y.data());
        EXPECT_LT(MaxRelErr(y.data(), ref), 1e-5) << "FilterConv " << tag;
        std::fill(y.begin(), y.end(), NAN);
        fa.FilterFasterConv(&fb, y.data());
        EXPECT_LT(MaxRelErr(y.data(), ref), 1e-5) << "FilterFasterConv " << tag;

        // FFTFilt writes exactly the full convolution, whatever the roles.
        std::vector<float> z(ref.size() + 1, 12345.0f);
        ASSERT_EQ(FFTFilt(a.data(), lc.a, b.data(), lc.b, z.data()), 1) << tag;
        EXPECT_LT(MaxRelErr(z.data(), ref), 1e-5) << "FFTFilt " << tag;
        EXPECT_EQ(z.back(), 12345.0f) << "FFTFilt wrote past the end " << tag;

        // Filter keeps the part centred on the kernel's middle sample.
        std::vector<float> x = a;
        Filter(x.data(), lc.a, b.data(), lc.b);
        // The centred slice starts b/2 into the full convolution and has the input's length. For a
        // 9-tap kernel it starts at index 4.
        std::vector<double> centred(ref.begin() + lc.b / 2, ref.begin() + lc.b / 2 + lc.a);
        EXPECT_LT(MaxRelErr(x.data(), centred), 1e-5) << "Filter " << tag;
    }
}

TEST(TFilter, SparseOperandsConvolveTheirExpandedResponses) {
    const struct {
        unsigned na, sa, nb, sb;
    } cases[] = {{3, 4, 5, 1}, {4, 7, 4, 3}, {1, 1, 6, 5}};
    for (const auto& c : cases) {
        const std::vector<float> ca = Random(c.na, 5), cb = Random(c.nb, 6);
        TFilter fa(c.na, c.sa), fb(c.nb, c.sb);
        fa.FilterSetCoefs(ca.data());
        fb.FilterSetCoefs(cb.data());
        const std::vector<double> ref = DirectConv(Expanded(ca, c.sa), Expanded(cb, c.sb));
        std::vector<float> y(ref.size());
        fa.FilterBlockConv(&fb, y.data());
        EXPECT_LT(MaxRelErr(y.data(), ref), 1e-5);
        // Convolution commutes, so swapping the roles must match the same reference.
        fb.FilterFasterConv(&fa, y.data());
        EXPECT_LT(MaxRelErr(y.data(), ref), 1e-5);
    }
}

TEST(TFilter, CentredFilterWithIdentityKernels) {
    const std::vector<float> x0 = Random(50, 1);
    // The single 1 sits at index size/2 (0, 1 and 2), which is exactly the sample Filter centres
    // on, so the output must equal the input.
    const std::vector<std::vector<float>> kernels = {{1}, {0, 1, 0}, {0, 0, 1, 0}};
    for (const auto& h : kernels) {
        std::vector<float> x = x0;
        Filter(x.data(), 50, h.data(), (unsigned)h.size());
        for (int i = 0; i < 50; i++) EXPECT_NEAR(x[i], x0[i], 1e-6) << h.size();
    }
}

TEST(FFTFilt, BlockSizeChoice) {
    const struct {
        unsigned nb, nx, nfft;
    } cases[] = {
        {1, 1, 2},
        {88200, 441000, 262144},       // 2 s response over 10 s at 44.1 kHz
        {88200, 300000000, 1048576},   // a long recording: every cost is above 2^31
        {1u << 20, 2000000, 1u << 20}, // the largest kernel
        {(1u << 20) + 1, 2000000, 0},  // no size fits
        {0, 10, 0},
    };
    for (const auto& c : cases) {
        // FFTFiltSize returns 0 when no transform size fits the kernel.
        const unsigned n = FFTFiltSize(c.nb, c.nx);
        EXPECT_EQ(n, c.nfft) << c.nb << " " << c.nx;
        if (n) {
            // Any chosen size must be at least the kernel length.
            EXPECT_GT(n, c.nb - 1);
        }
    }
}

TEST(FFTFilt, RefusesAKernelLongerThanTheLargestTransform) {
    CapturedErrors capture;
    const unsigned n = (1u << 20) + 1;
    // Both operands are one sample longer than the largest kernel accepted in BlockSizeChoice, and
    // the output is prefilled with 7 to see what a refusal writes.
    std::vector<float> a(n, 1.0f), b(n, 1.0f), y(2 * n - 1, 7.0f);
    EXPECT_EQ(FFTFilt(a.data(), n, b.data(), n, y.data()), 0);
    EXPECT_TRUE(capture.Contains("FFTFilt"));
    EXPECT_EQ(y.front(), 0.0f);
    EXPECT_EQ(y.back(), 0.0f);
}

namespace {
// This is the frequency response at f given as a fraction of Nyquist, so f=1 is the Nyquist
// frequency, using phase -pi f n per tap.
std::complex<double> Response(const std::vector<float>& h, double f) {
    std::complex<double> s = 0;
    for (size_t n = 0; n < h.size(); n++) s += (double)h[n] * std::polar(1.0, -M_PI * f * n);
    return s;
}
}  // namespace

TEST(FIRDesign, OctaveBandsAreLinearPhaseWithUnitCentreGain) {
    const double nyq = 22050.0;
    const struct {
        unsigned N;
        double fcHz;
    } cases[] = {{1000, 0.5 * nyq}, {1001, 1000}, {2048, 250}, {4096, 125}, {1023, 4000}, {513, 16000}};
    for (const auto& c : cases) {
        // The centre frequency is normalised by the 22050 Hz Nyquist frequency, giving the
        // fraction that OctaveBandDesign and Response take.
        const float fc = (float)(c.fcHz / nyq);
        std::vector<float> h(c.N);
        OctaveBandDesign(h.data(), c.N, fc);
        float peak = 0;
        for (float v : h) peak = std::max(peak, std::fabs(v));
        // Linear phase shows as mirrored taps, which are compared within 1e-4 of the peak tap.
        for (unsigned k = 0; k < c.N / 2; k++)
            ASSERT_NEAR(h[k], h[c.N - 1 - k], 1e-4 * peak) << c.N << " " << c.fcHz << " k=" << k;
        EXPECT_NEAR(std::abs(Response(h, fc)), 1.0, 0.02) << c.N << " " << c.fcHz;
        // Far outside the octave the response is small.
        EXPECT_LT(std::abs(Response(h, fc / 4)), 0.05) << c.N << " " << c.fcHz;
    }
    // A band whose upper transition passes Nyquist is squeezed below 0.99.
    std::vector<float> h(513);
    // Here fc is about 0.726 of Nyquist; the response at Nyquist itself, f=1, must stay below
    // 0.01.
    OctaveBandDesign(h.data(), 513, (float)(16000 / nyq));
    EXPECT_LT(std::abs(Response(h, 1.0)), 0.01);
}

TEST(FIRDesign, Fir2GridAndWindow) {
    // An all-pass magnitude of odd length is the window itself times a delayed impulse.
    const float ww[2] = {0.0f, 1.0f}, aa[2] = {1.0f, 1.0f};
    for (int N : {5, 101, 1025}) {
        std::vector<float> h(N);
        // Two grid points, at 0 and at Nyquist, both with magnitude 1, ask for a flat all-pass
        // response.
        fir2(N, 2, ww, aa, h.data());
        double sum = 0;
        for (float v : h) sum += v;
        EXPECT_NEAR(h[(N - 1) / 2], 1.0, 0.02) << N;  // window middle 1.0
        EXPECT_NEAR(sum, 1.0, 0.03) << N;
        EXPECT_NEAR(std::abs(Response(h, 0.3)), 1.0, 0.05) << N;
    }
    // Out-of-range frequencies stay on the grid; fewer than 2 taps are refused.
    CapturedErrors capture;
    // The values -0.5 and 3.0 lie outside 0 to 1; the design must still give finite taps.
    const float wbad[3] = {-0.5f, 0.5f, 3.0f}, abad[3] = {1, 1, 1};
    std::vector<float> h(64);
    fir2(64, 3, wbad, abad, h.data());
    EXPECT_TRUE(std::isfinite(h[10]));
    float one[1] = {5.0f};
    // A single tap is refused, and the prefilled 5 must be zeroed.
    fir2(1, 2, ww, aa, one);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_TRUE(capture.Contains("fir2"));
}

TEST(FIRDesign, OctaveBandFilterIsDesignThenCentredFilter) {
    const std::vector<float> x0 = Random(3000, 4);
    std::vector<float> x1 = x0, x2 = x0, h(255);
    // OctaveBandFilter must match a design followed by Filter to the last bit, not just within a
    // tolerance.
    OctaveBandFilter(x1.data(), 3000, 0.1f, 255);
    OctaveBandDesign(h.data(), 255, 0.1f);
    Filter(x2.data(), 3000, h.data(), 255);
    for (int i = 0; i < 3000; i++) EXPECT_EQ(x1[i], x2[i]);
}

TEST(TFilter, TextWriters) {
    TestTempDir dir;
    TFilter f(2, 3);
    const float c[2] = {0.5f, -1.0f};
    f.FilterSetCoefs(c);
    const std::string coefs = dir.File("coefs.txt"), ir = dir.File("ir.txt"), ints = dir.File("ints.txt");
    f.FilterSave(coefs.c_str());
    // FilterSave writes the 4 expanded taps in %f form with a blank after each, while
    // SaveImpulseResp writes one shortest-form value per line.
    EXPECT_EQ(TestTempDir::Read(coefs), "0.500000 0.000000 0.000000 -1.000000 \n");
    f.SaveImpulseResp(ir.c_str());
    EXPECT_EQ(TestTempDir::Read(ir), "0.5\n0\n0\n-1\n");
    const int v[3] = {3, -1, 0};
    utilSaveInt(ints.c_str(), v, 3);
    EXPECT_EQ(TestTempDir::Read(ints), "3\n-1\n0\n");
    // A folder that does not exist: reported, nothing written, no crash.
    CapturedErrors errors;
    const std::string bad = dir.File("missing/ir.txt");
    f.SaveImpulseResp(bad.c_str());
    // The failure must be reported through the error capture with the word escrita.
    EXPECT_TRUE(errors.Contains("escrita"));
}
