#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TGeneral.h"

namespace {

// Pure-tone attenuation of ISO 9613-1 in dB per metre, written out from the
// standard's equations (T in K, pa in atm, hr in %). The standard's oxygen
// coefficient is 0.01275; oxygen lets the test also check the engine's 0.01278.
double Iso9613(double f, double T, double pa, double hr, double oxygen = 0.01275) {
    const double Tr = 293.15, T01 = 273.16;
    double psatOverPr = std::pow(10.0, -6.8346 * std::pow(T01 / T, 1.261) + 4.6151);
    double h = hr * psatOverPr / pa;
    double frO = pa * (24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h));
    double frN = pa * std::pow(T / Tr, -0.5) * (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(T / Tr, -1.0 / 3.0) - 1.0)));
    return 8.686 * f * f *
           (1.84e-11 / pa * std::sqrt(T / Tr) +
            std::pow(T / Tr, -2.5) * (oxygen * std::exp(-2239.1 / T) / (frO + f * f / frO) +
                                      0.1068 * std::exp(-3352.0 / T) / (frN + f * f / frN)));
}

}  // namespace

TEST(AirAbsorption, MatchesIso9613InNepersPerMetre) {
    struct Case {
        float celsius, atm, humidity;
    };
    for (Case c : {Case{20.0f, 1.0f, 50.0f}, Case{25.0f, 1.0f, 40.0f}, Case{10.0f, 0.9f, 80.0f}, Case{35.0f, 1.1f, 15.0f}}) {
        SCOPED_TRACE(c.celsius);
        double coefs[9];
        CalculateAirAbsCoefs(c.celsius + 273.15f, c.atm, c.humidity, 9, coefs);
        double T = (double)(c.celsius + 273.15f);
        for (int b = 0; b < 9; b++) {
            double f = 62.5 * std::pow(2.0, b);
            double iso = Iso9613(f, T, c.atm, c.humidity) / 8.686;
            // Within the 0.24 % that the oxygen constant 0.01278 adds at most ...
            EXPECT_NEAR(coefs[b], iso, 0.0025 * iso) << "band " << b;
            // ... and exactly the standard's formula with that constant.
            double engine = Iso9613(f, T, c.atm, c.humidity, 0.01278) / 8.686;
            EXPECT_NEAR(coefs[b], engine, 1e-9 * engine) << "band " << b;
        }
    }
    // 20 degC, 50 %, 1 atm: 4.66 dB/km at 1 kHz in the standard's table;
    // 1.388e-5 Np/m at 62.5 Hz, 5.374e-4 Np/m at 1 kHz.
    double coefs[5];
    CalculateAirAbsCoefs(293.15f, 1.0f, 50.0f, 5, coefs);
    EXPECT_NEAR(coefs[0], 1.388e-5, 0.001e-5);
    EXPECT_NEAR(coefs[4], 5.374e-4, 0.001e-4);
    EXPECT_NEAR(coefs[4] * 8.686 * 1000.0, 4.66, 0.01);
}

TEST(RayStatistics, ProbabilityAndItsInverses) {
    EXPECT_FLOAT_EQ(RayProbability(0.0f, 0.3f), 0.5f);
    for (float d : {0.5f, 2.0f, 10.0f, 40.0f})
        for (float r : {0.1f, 0.5f, 1.0f}) {
            float p = RayProbability(d, r);
            // Fraction of the full sphere inside the cone that the receiver subtends.
            double cone = (1.0 - std::cos(std::atan2((double)r, (double)d))) / 2.0;
            EXPECT_NEAR(p, cone, 1e-6 * cone + 1e-9);
            if (d / r < 20.0f) {
                EXPECT_NEAR(DistanceForRayProb(p, r), d, 1e-4 * d);
            }
        }
    // Clustering distance for 10002 rays and a 0.5 m receiver.
    EXPECT_NEAR(DistanceForRayProb(1.0f / 10002.0f, 0.5f), 24.9985f, 0.01f);
    for (unsigned N : {12u, 1000u, 20000u}) {
        float d = DistanceForRayProb(1.0f / (float)N, 0.5f);
        EXPECT_NEAR(MaxProbRayDistance(N, 0.5f), d / (1.0 - 2.0 / N), 2e-3 * d) << N;
    }
}

// The clustering distance of N rays stays finite and exact at any ray count:
// about r sqrt(N) / 2 for many rays, the inverse of RayProbability for few.
TEST(RayStatistics, ClusteringDistanceOfAnyRayCount) {
    const double counts[] = {12.0, 10002.0, 20002.0, 6.7e7, 1e8, 1e9, 4294967295.0};
    for (double N : counts) {
        const double d = DistanceForRayCount(N, 0.5);
        ASSERT_TRUE(std::isfinite(d)) << N;
        EXPECT_NEAR(RayProbability((float)d, 0.5f), 1.0 / N, 1e-3 / N) << N;
        if (N > 1e6) {
            EXPECT_NEAR(d, 0.5 * std::sqrt(N) / 2.0, 1e-6 * d) << N;
        } else {
            EXPECT_NEAR(d, DistanceForRayProb((float)(1.0 / N), 0.5f), 1e-3 * d) << N;
        }
    }
}

TEST(LevelAndPower, Conversions) {
    for (float L : {60.0f, 94.0f, 120.0f}) {
        double expected = 4.0 * M_PI * std::pow(10.0, L / 10.0) * 1e-12;  // W = 4 pi r^2 I at 1 m, rho c = 400
        EXPECT_NEAR(SPL2Power(L), expected, 2e-6 * expected) << L;
    }
    EXPECT_NEAR(SPL2Power(94.0f), 0.0316f, 0.0001f);
    EXPECT_NEAR(Power2SPL(SPL2Power(94.0f)), 93.9921f, 0.0005f);
    EXPECT_FLOAT_EQ(Power2SPL(1.0f), 109.0f);
    EXPECT_FLOAT_EQ(Power2SPL(0.01f), 89.0f);
}

TEST(Directions, FixAzimuth) {
    struct Case {
        float in, out;
    };
    for (Case c : {Case{-90, 270}, Case{450, 90}, Case{360, 360}, Case{0, 0}, Case{-360, 0}, Case{359.5f, 359.5f},
                   Case{-400, -40}, Case{800, 440}})
        EXPECT_FLOAT_EQ(FixAzimuth(c.in), c.out) << c.in;
}

TEST(Directions, RemoveRepeatedRays) {
    std::vector<TVector> rays = {TVector(1, 0, 0), TVector(2, 0, 0), TVector(0, 1, 0)};
    EXPECT_EQ(RemoveRepeatedRays(rays.data(), 3), 2u);
    EXPECT_EQ(rays[0], TVector(1, 0, 0));
    EXPECT_EQ(rays[1], TVector(0, 1, 0));

    // Repeats anywhere in the table, the first of each kept, in order.
    std::vector<TVector> many = {TVector(0, 2, 0), TVector(3, 0, 0), TVector(0, 5, 0), TVector(0, 0, -4),
                                 TVector(7, 0, 0), TVector(0, 0.5, 0), TVector(1, 1, 0)};
    ASSERT_EQ(RemoveRepeatedRays(many.data(), (unsigned)many.size()), 4u);
    EXPECT_EQ(many[0], TVector(0, 1, 0));
    EXPECT_EQ(many[1], TVector(1, 0, 0));
    EXPECT_EQ(many[2], TVector(0, 0, -1));
    EXPECT_NEAR(many[3].x, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(RemoveRepeatedRays(many.data(), 0), 0u);
}

TEST(Noise, VelvetNoiseHasOnePulsePerBlockButTheLast) {
    struct Case {
        unsigned length;
        int td;
    };
    for (Case c : {Case{1000, 200}, Case{1050, 200}, Case{44100, 10}, Case{199, 200}}) {
        SCOPED_TRACE(c.length);
        std::vector<float> x(c.length, 5.0f);
        VelvetNoise(x.data(), c.length, c.td);
        unsigned blocks = (c.length + c.td - 1) / c.td;
        for (unsigned k = 0; k < blocks; k++) {
            int pulses = 0;
            for (unsigned n = k * c.td; n < std::min(c.length, (k + 1) * (unsigned)c.td); n++) {
                if (x[n] != 0.0f) {
                    EXPECT_EQ(std::fabs(x[n]), 1.0f);
                    pulses++;
                }
            }
            EXPECT_EQ(pulses, k + 1 < blocks ? 1 : 0) << "block " << k;
        }
    }
    // A block length below 1 gives silence.
    std::vector<float> none(100, 3.0f);
    VelvetNoise(none.data(), 100, 0);
    EXPECT_EQ(none, std::vector<float>(100, 0.0f));
}

// Two tails made one after the other (as for two ears or two bands in the
// same second) must not repeat each other.
TEST(Noise, SuccessiveCallsDiffer) {
    std::vector<float> a(44100), b(44100);
    VelvetNoise(a.data(), 44100, 10);
    VelvetNoise(b.data(), 44100, 10);
    EXPECT_NE(a, b);
    ThickNoise(a.data(), 0.2f, 1000);
    ThickNoise(b.data(), 0.2f, 1000);
    EXPECT_NE(a, b);
}

TEST(Noise, OwnSequenceRepeatsTheCLibraryGenerator) {
    for (unsigned seed : {0u, 1u, 2u, 12345u, 2147483647u, 2147483648u, 4294967295u}) {
        srand(seed);
        TRandomSequence own(seed);
        for (int i = 0; i < 1000; i++) ASSERT_EQ(own.Next(), rand()) << "seed " << seed << ", draw " << i;
    }
    // Seeding again starts the sequence over.
    TRandomSequence own(99);
    const int first = own.Next();
    own.Next();
    own.Seed(99);
    EXPECT_EQ(own.Next(), first);
}

TEST(Noise, VelvetNoiseFromOwnSequenceEqualsTheOneFromRand) {
    std::vector<float> fromRand(2000), fromOwn(2000);
    VelvetNoise(nullptr, 0, 1);  // the clock seeds rand() at the first use: let that happen first
    srand(7);
    VelvetNoise(fromRand.data(), 2000, 30);
    TRandomSequence own(7);
    VelvetNoise(fromOwn.data(), 2000, 30, own);
    EXPECT_EQ(fromOwn, fromRand);
}

TEST(Noise, GeneratorRanges) {
    const unsigned N = 100000;
    std::vector<float> y(N);

    ThickNoise(y.data(), 0.2f, N);
    for (float v : y) ASSERT_TRUE(std::fabs(v) >= 0.2f && std::fabs(v) <= 1.0f) << v;

    float rms = WhiteNoise(y.data(), N);
    float sum2 = 0;
    for (float v : y) {
        ASSERT_TRUE(v >= -1.0f && v < 1.0f) << v;
        sum2 += v * v;
    }
    EXPECT_FLOAT_EQ(rms, std::sqrt(sum2) / N);

    WhiteNoise(y.data(), N, 10.0f);  // level 10 added
    for (float v : y) ASSERT_TRUE(v >= 9.0f && v < 11.0f) << v;

    EXPECT_FLOAT_EQ(SignNoise(y.data(), N), std::sqrt((float)N) / N);
    int plus = 0;
    for (float v : y) {
        ASSERT_EQ(std::fabs(v), 1.0f);
        plus += v > 0;
    }
    EXPECT_NEAR(plus, N / 2, N / 50);

    GaussianNoise(y.data(), N, 2.0f, 3.0f);
    double mean = 0, var = 0;
    for (float v : y) mean += v;
    mean /= N;
    for (float v : y) var += (v - mean) * (v - mean);
    EXPECT_NEAR(mean, 3.0, 0.05);
    EXPECT_NEAR(std::sqrt(var / N), 2.0, 0.05);

    NoiseDecay(y.data(), 2.0f, 44100.0f, 343.0f, N);
    for (unsigned n = 0; n < N; n += 97)
        ASSERT_LE(std::fabs(y[n]), 0.5 * std::exp(-n * 2.0 * (343.0 / 44100.0) / (2 * M_PI)) + 1e-7) << n;
}

TEST(Text, RemoveSpaces) {
    struct Case {
        const char* in;
        const char* out;
        int count;
    };
    for (Case c : {Case{"Layer one  x", "Layer_one__x", 3}, Case{"plain", "plain", 0}, Case{"", "", 0},
                   Case{" a\tb ", "_a\tb_", 2}}) {
        std::string s = c.in;
        EXPECT_EQ(RemoveSpaces(&s[0]), c.count);
        EXPECT_EQ(s, c.out);
    }
}

TEST(SignalUtilities, ShiftFloatAndRms) {
    struct Case {
        int delay;
        std::vector<float> out;
    };
    for (Case c : {Case{2, {0, 0, 1, 2, 3}}, Case{-2, {3, 4, 5, 0, 0}}, Case{0, {1, 2, 3, 4, 5}},
                   Case{5, {0, 0, 0, 0, 0}}, Case{-7, {0, 0, 0, 0, 0}}}) {
        std::vector<float> x = {1, 2, 3, 4, 5};
        ShiftFloat(x.data(), 5, c.delay);
        EXPECT_EQ(x, c.out) << c.delay;
    }
    std::vector<float> x = {3, -4, 0, 0};
    EXPECT_FLOAT_EQ(RootMeanSquare(x.data(), 4), 2.5f);

    int bits[4];
    decimal_to_binary(5, bits, 3);
    EXPECT_EQ(std::vector<int>(bits, bits + 4), (std::vector<int>{0, 1, 0, 1}));
}

TEST(SignalUtilities, ExtendRayMagSpectrumInterpolatesAndMirrors) {
    namespace fs = std::filesystem;
    fs::remove("output.txt");
    float freqs[] = {0, 100, 200};
    float mags[] = {0, 1, 0};
    std::vector<float> out(8, -1.0f);
    ExtendRayMagSpectrum(freqs, mags, 3, 8, out.data());
    EXPECT_EQ(out, (std::vector<float>{0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f}));
    // It writes no file of its own into the working directory.
    EXPECT_FALSE(fs::exists("output.txt"));
}

TEST(SignalUtilities, OverLapAddEqualsDirectConvolution) {
    struct Case {
        unsigned a, b;
    };
    for (Case c : {Case{100, 7}, Case{7, 100}, Case{5, 5}, Case{3, 1000}, Case{10, 12}, Case{1, 50}, Case{64, 257}}) {
        SCOPED_TRACE(std::to_string(c.a) + " x " + std::to_string(c.b));
        std::vector<float> A(c.a), B(c.b);
        for (unsigned n = 0; n < c.a; n++) A[n] = std::sin(0.37f * n + 1.0f);
        for (unsigned n = 0; n < c.b; n++) B[n] = std::cos(0.11f * n * n) * (1.0f + n % 3);
        unsigned N = std::max(c.a, c.b);
        std::vector<float> out(N, 99.0f);
        OverLapAdd(A.data(), c.a, B.data(), c.b, out.data());
        for (unsigned n = 0; n < N; n++) {
            double direct = 0;
            for (unsigned k = 0; k <= n && k < c.a; k++)
                if (n - k < c.b) direct += (double)A[k] * B[n - k];
            ASSERT_NEAR(out[n], direct, 1e-4) << n;
        }
    }
}

TEST(SignalUtilities, SolidAngle) {
    TPoint3D o = TPoint3D::Make(1, 2, 3);
    // One octant of the sphere: 4 pi / 8.
    EXPECT_NEAR(SolidAngle(o, o + TPoint3D::Make(5, 0, 0), o + TPoint3D::Make(0, 2, 0), o + TPoint3D::Make(0, 0, 1)),
                M_PI / 2, 1e-5);
    // A small triangle far away: its area over the squared distance.
    TPoint3D a = TPoint3D::Make(0, 0, 100), b = TPoint3D::Make(1, 0, 100), c = TPoint3D::Make(0, 1, 100);
    EXPECT_NEAR(SolidAngle(TPoint3D(), a, b, c), 0.5 / 10000.0, 1e-7);
    TTriangle t(a, b, c);
    EXPECT_FLOAT_EQ(SolidAngle(TPoint3D(), t), SolidAngle(TPoint3D(), a, b, c));
    // Degenerate: all points in a line.
    EXPECT_NEAR(SolidAngle(TPoint3D(), TPoint3D::Make(1, 1, 1), TPoint3D::Make(2, 2, 2), TPoint3D::Make(3, 3, 3)), 0, 1e-4);
}

// A filter designed through band magnitudes: linear phase (symmetric taps),
// the given magnitude at each band centre, nothing at DC.
TEST(SignalUtilities, SinthesysFilterFollowsTheBandMagnitudes) {
    const unsigned bands = 9, taps = 2047;
    std::vector<float> freqs(bands), mags = {0.2f, 0.4f, 1.0f, 0.8f, 0.5f, 1.0f, 0.7f, 0.3f, 0.6f};
    for (unsigned b = 0; b < bands; b++) freqs[b] = 62.5f * std::pow(2.0f, (float)b) / 22050.0f;
    std::vector<float> h(taps);
    SinthesysFilter(freqs.data(), mags.data(), bands, taps, h.data());
    for (unsigned n = 0; n < taps / 2; n++) ASSERT_NEAR(h[n], h[taps - 1 - n], 1e-5) << n;
    auto magnitude = [&](double f) {  // f as a fraction of the Nyquist frequency
        double re = 0, im = 0;
        for (unsigned n = 0; n < taps; n++) {
            re += h[n] * std::cos(M_PI * f * n);
            im -= h[n] * std::sin(M_PI * f * n);
        }
        return std::sqrt(re * re + im * im);
    };
    EXPECT_NEAR(magnitude(0.0), 0.0, 0.06);  // the window smears the 0.2 of 62.5 Hz a little into DC
    for (unsigned b = 2; b < bands; b++) EXPECT_NEAR(magnitude(freqs[b]), mags[b], 0.03) << "band " << b;
}
