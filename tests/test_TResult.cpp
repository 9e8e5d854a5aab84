#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DAFFWriter.h"
#include "ProjectFiles.h"
#include "TDirectivity.h"
#include "TRay.h"
#include "TReceiver.h"
#include "TResult.h"
#include "TSource.h"

namespace {

const unsigned kBands = 9;

TDirection Dir(float az, float el) {
    TDirection d;
    d.Set(az, el, 1.0f);
    return d;
}

// A pair whose source and receiver use the given directivities (names of
// analytic patterns or DAFF files).
class Pair {
public:
    TDirectivity srcDir, recDir;
    TSource src;
    TReceiver rec;
    std::unique_ptr<TResult> result;

    Pair(const std::string& sd, const std::string& rd, int order, unsigned maxLength)
        : srcDir(sd.c_str(), kBands),
          recDir(rd.c_str(), kBands),
          src(TPoint3D::Make(1, 1, 1), 0.01f, 0, 10002, 0, 0, kBands, "NONE"),
          rec(TPoint3D::Make(4, 5, 1), 0.5, 0, -1) {
        src.SetDirectivity(&srcDir);
        rec.SetDirectivity(&recDir);
        double air[kBands] = {0};
        float rc[kBands] = {0};
        TResultParam p(kBands, order, 343.0f, 44100.0f, rc, 2047, maxLength, air, false);
        testing::internal::CaptureStdout();
        result.reset(new TResult(&p, &rec, &src));
        testing::internal::GetCapturedStdout();
    }
};

TRay Arrival(unsigned index, int reflections, float energy, float fd = 0.5f) {
    TRay r(kBands);
    std::vector<float> e(kBands);
    for (unsigned b = 0; b < kBands; b++) e[b] = energy * (float)(b + 1);
    r.Set(index, e.data(), Dir(30.0f, 10.0f), (unsigned)reflections, fd, Dir(0.0f, 0.0f));
    return r;
}

// An impulse-response DAFF file of `taps` samples whose every record is h.
std::string WriteIR(const TempFolder& dir, const std::string& name, std::vector<float> h, int channels = 1) {
    DAFFIRFile f = DAFFIRFile::Recipe(channels);
    f.filterLength = (int)h.size();
    f.filter = [h](const DAFFRecordInfo&, int c, std::vector<float>& out) {
        for (size_t n = 0; n < h.size(); n++) out[n] = h[n] * (float)(c + 1);
    };
    std::string path = dir.File(name);
    WriteDAFF(path, BuildDAFF(f));
    return path;
}

}  // namespace

TEST(TResult, BuildsItsArraysFromTheSettingsAndTheDirectivities) {
    TempFolder dir;
    struct Case {
        unsigned srcTaps, recTaps, spectrum;
    } cases[] = {{0, 0, 2}, {256, 0, 512}, {0, 1000, 2048}, {4, 256, 512}};
    for (const Case& c : cases) {
        std::string sd = c.srcTaps ? WriteIR(dir, "s.daff", std::vector<float>(c.srcTaps, 0.1f)) : "OMNI";
        std::string rd = c.recTaps ? WriteIR(dir, "r.daff", std::vector<float>(c.recTaps, 0.1f), 2) : "CARDIOID";
        Pair p(sd, rd, 3, 1000);
        EXPECT_EQ(p.result->GetSpectrumLength(), c.spectrum) << c.srcTaps << " " << c.recTaps;
        EXPECT_EQ(p.result->GetNumChannels(), c.recTaps ? 2u : 1u);
        EXPECT_EQ(p.result->globalIR.size(), p.result->GetNumChannels());
        EXPECT_EQ(p.result->globalIR[0].size(), 1000u);
        EXPECT_EQ(p.result->Param.size(), kBands + 1);
        EXPECT_FLOAT_EQ(p.result->SrcRecDistance, 5.0f);
        EXPECT_EQ(p.result->ClusterOrder, 3u);
        EXPECT_EQ(p.result->GetMinFirstIndex(), 1000u);
        EXPECT_FLOAT_EQ(p.result->GetRecFactor(), 0.5641895835477563f / 0.5f);
        EXPECT_FALSE(p.result->HasEarlyResponses());
    }
}

// Arrivals are energies summed per sample until the synthesis: rays of one
// path that land in one sample count once each, not as the square of their
// number. The sums then become pulses of the square root of their energy.
TEST(TResult, MagnitudeDirectivitiesSumEnergiesPerSampleAndComposeOnePulse) {
    Pair p("OMNI", "OMNI", 1, 100);
    TResult& r = *p.result;
    TRay late = Arrival(40, 2, 0.25f), twin = Arrival(40, 3, 0.5f);
    r.InsertRay(&late);
    r.InsertRay(&twin);
    for (unsigned b = 0; b < kBands; b++) {
        EXPECT_FLOAT_EQ(r.GetLateIR(0, b)[40], late.spectrum[b] + twin.spectrum[b]) << b;
        EXPECT_EQ(r.GetLateIR(0, b)[39], 0.0f);
        EXPECT_EQ(r.GetLateIR(0, b)[41], 0.0f);
    }
    EXPECT_EQ(r.GetLateRefCount(), 2u);
    EXPECT_EQ(r.GetNumReflections(), 2u);
    EXPECT_EQ(r.GetMinFirstIndex(), 40u);

    // At or past the response's end nothing changes, not even a counter.
    for (unsigned idx : {100u, 101u, 4000000000u}) {
        TRay out = Arrival(idx, 2, 1.0f);
        r.InsertRay(&out);
    }
    EXPECT_EQ(r.GetLateRefCount(), 2u);
    EXPECT_EQ(r.GetNumReflections(), 2u);

    // A direct arrival sets the direct-sound index and spectrum and stays out
    // of the reflections; an early arrival joins them.
    TRay direct = Arrival(60, 0, 0.5f), early = Arrival(70, 1, 0.125f);
    r.CreateEarlyResponses();
    r.InsertRay(&direct);
    r.InsertRay(&early);
    EXPECT_EQ(r.GetDirectSoundIndex(), 60u);
    EXPECT_EQ(r.DirectSoundRay->spectrum[3], direct.spectrum[3]);
    EXPECT_EQ(r.GetLateIR(0, 3)[60], 0.0f);
    EXPECT_FLOAT_EQ(r.GetLateIR(0, 3)[70], early.spectrum[3]);
    EXPECT_EQ(r.GetEarlyRefCount(), 2u);
    EXPECT_EQ(r.GetMaxFirstIndex(), 70u);

    // Each band's energy is spread over a few samples (the 16 kHz band's
    // over none), keeps its total and takes the samples' signs.
    r.ComposePressures();
    const unsigned top = kBands - 1;
    EXPECT_FLOAT_EQ(r.GetLateIR(0, top)[40], r.SampleSign(40) * std::sqrt(late.spectrum[top] + twin.spectrum[top]));
    EXPECT_FLOAT_EQ(r.GetLateIR(0, top)[70], r.SampleSign(70) * std::sqrt(early.spectrum[top]));
    EXPECT_EQ(r.GetLateIR(0, top)[60], 0.0f);
    // The bands from 1 kHz spread over at most 16 samples, within the 100.
    for (unsigned b = 4; b < kBands; b++) {
        double sum = 0.0;
        for (unsigned n = 0; n < 100; n++) {
            const float x = r.GetLateIR(0, b)[n];
            if (x != 0.0f) {
                EXPECT_EQ(x > 0.0f, r.SampleSign(n) > 0.0f) << b << " " << n;
            }
            sum += (double)x * x;
        }
        EXPECT_NEAR(sum, late.spectrum[b] + twin.spectrum[b] + early.spectrum[b], 1e-5 * sum) << b;
    }
}

// The signs of neighbouring samples are unrelated, the same for every call,
// and differ between pairs.
TEST(TResult, SampleSignsAreBalancedRepeatableAndPairOwn) {
    Pair p("OMNI", "OMNI", 1, 100), q("OMNI", "OMNI", 1, 100);
    q.rec.recID = 1;
    int sum = 0, runs = 0, differ = 0;
    for (unsigned n = 0; n < 20000; n++) {
        const float s = p.result->SampleSign(n);
        ASSERT_TRUE(s == 1.0f || s == -1.0f);
        ASSERT_EQ(s, p.result->SampleSign(n));
        sum += (int)s;
        if (n > 0 && s == p.result->SampleSign(n - 1)) runs++;
        if (s != q.result->SampleSign(n)) differ++;
    }
    EXPECT_LT(std::abs(sum), 600);
    EXPECT_NEAR(runs, 10000, 600);
    EXPECT_NEAR(differ, 10000, 600);
}

TEST(TResult, EarlyArrivalWithoutEarlyResponsesIsNotWrittenAnywhere) {
    ErrorLog log;
    // Order -1: every arrival is early.
    Pair p("OMNI", "OMNI", -1, 100);
    TResult& r = *p.result;
    for (int refl : {0, 5, 1000}) {
        TRay a = Arrival(10, refl, 1.0f);
        r.InsertRay(&a);
    }
    EXPECT_EQ(r.GetLateRefCount(), 0u);
    EXPECT_EQ(r.GetEarlyRefCount(), 3u);
    EXPECT_EQ(log.Messages().size(), 1u);
    for (unsigned b = 0; b < kBands; b++) EXPECT_EQ(r.GetLateIR(0, b)[10], 0.0f);
    r.CreateEarlyResponses();
    TRay a = Arrival(10, 7, 1.0f);
    r.InsertRay(&a);
    EXPECT_FLOAT_EQ(r.GetLateIR(0, 0)[10], 1.0f);
    r.FreeEarlyResponses();
    EXPECT_FALSE(r.HasEarlyResponses());
}

// The kind of pair follows from the two directivities, whichever side holds
// an impulse response; a directivity of neither kind (a phase spectrum)
// makes a pair that adds no arrival to its responses.
TEST(TResult, PairKindFollowsBothDirectivities) {
    TempFolder dir;
    const std::string ir = WriteIR(dir, "ir.daff", std::vector<float>(8, 0.1f));
    DAFFSpectrumFile phase = DAFFSpectrumFile::Recipe();
    phase.contentType = 2;
    const std::string unusable = dir.File("phase.daff");
    ASSERT_TRUE(WriteDAFF(unusable, BuildDAFF(phase)));
    using Kind = TPairPressure::Kind;
    struct Case {
        std::string source, receiver;
        Kind kind;
        bool magnitudesOnly, adds;
    } cases[] = {{"OMNI", "CARDIOID", Kind::Magnitudes, true, true},
                 {ir, "CARDIOID", Kind::SourceResponse, false, true},
                 {"OMNI", ir, Kind::ReceiverResponse, false, true},
                 {ir, ir, Kind::BothResponses, false, true},
                 {"OMNI", unusable, Kind::Unusable, false, false},
                 {unusable, ir, Kind::Unusable, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.receiver);
        Pair p(c.source, c.receiver, 0, 100);
        const std::vector<float> octaves(kBands, 0.1f);
        TPairPressure pressure(&p.src, &p.rec, p.result->GetNumChannels(), kBands, 100, 255, 44100.0f, octaves);
        EXPECT_EQ(pressure.PairKind(), c.kind);
        EXPECT_EQ(pressure.MagnitudesOnly(), c.magnitudesOnly);
        TRay late = Arrival(40, 2, 0.25f);
        p.result->InsertRay(&late);
        p.result->ComposePressures();
        float sum = 0.0f;
        for (unsigned b = 0; b < kBands; b++)
            for (float x : p.result->GetLateIR(0, b)) sum += std::fabs(x);
        EXPECT_EQ(sum > 0.0f, c.adds);
    }
}

// With a directional impulse response, each sample becomes the taps of its
// strongest arrival's directions, with the sample's sign: in the 16 kHz band,
// whose energy is not spread, the taps themselves at the arrivals' samples.
TEST(TResult, ImpulseResponseDirectivitiesComposeTheirTapsUpToTheEnd) {
    TempFolder dir;
    std::vector<float> hs = {1.0f, -0.5f, 0.25f};
    std::vector<float> hr = {0.5f, 0.0f, 0.0f, 2.0f};
    std::string sfile = WriteIR(dir, "s.daff", hs);
    std::string rfile = WriteIR(dir, "r.daff", hr, 2);
    const unsigned len = 20, top = kBands - 1;
    struct Case {
        bool srcIR, recIR;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        Pair p(c.srcIR ? sfile : "OMNI", c.recIR ? rfile : "OMNI", 2, len);
        TResult& r = *p.result;
        std::vector<float> s(c.srcIR ? p.srcDir.GetIRLength() : 1, 1.0f), h[2];
        if (c.srcIR) p.srcDir.GetDirectionalIR(0, 0, 0, s.data());
        for (unsigned ch = 0; ch < r.GetNumChannels(); ch++) {
            h[ch].assign(c.recIR ? p.recDir.GetIRLength() : 1, 1.0f);
            if (c.recIR) p.recDir.GetDirectionalIR(30, 10, ch, h[ch].data());
        }
        // Late at 17 (the response ends at 20), early at 2 with a weaker
        // twin from elsewhere: the stronger one's directions shape the sample.
        TRay late = Arrival(17, 3, 0.5f), early = Arrival(2, 1, 0.5f), twin = Arrival(2, 1, 0.25f, 0.9f);
        twin.dir = Dir(200.0f, -40.0f);
        r.CreateEarlyResponses();
        r.InsertRay(&late);
        r.InsertRay(&early);
        r.InsertRay(&twin);
        r.ComposePressures();
        for (unsigned ch = 0; ch < r.GetNumChannels(); ch++) {
            std::vector<float> conv(s.size() + h[ch].size() - 1, 0.0f);
            for (size_t i = 0; i < s.size(); i++)
                for (size_t j = 0; j < h[ch].size(); j++) conv[i + j] += s[i] * h[ch][j];
            const std::vector<float>& ir = r.GetLateIR(ch, top);
            // The amplitude of each sample from its first tap.
            const float a2 = ir[2] / conv[0], a17 = ir[17] / conv[0];
            EXPECT_EQ(a2 > 0.0f, r.SampleSign(2) > 0.0f);
            EXPECT_EQ(a17 > 0.0f, r.SampleSign(17) > 0.0f);
            for (unsigned k = 0; k < len; k++) {
                float want = k >= 17 && k - 17 < conv.size() ? a17 * conv[k - 17] : 0.0f;
                want += k >= 2 && k - 2 < conv.size() ? a2 * conv[k - 2] : 0.0f;
                EXPECT_NEAR(ir[k], want, 1e-5f) << c.srcIR << c.recIR << " ch" << ch << " k" << k;
            }
        }
    }
}

// Two arrivals from opposite sides reach each ear with their own side's
// energy, whether they share a sample or not: the taps of a shared sample are
// its strongest arrival's, their level is what both bring.
TEST(TResult, EachArrivalBringsItsOwnDirectionsEnergyToEachEar) {
    TempFolder dir;
    DAFFIRFile head = DAFFIRFile::Recipe(2);
    head.filterLength = 4;
    head.filter = [](const DAFFRecordInfo& r, int ch, std::vector<float>& h) {
        const bool left = r.alpha > 0.0f && r.alpha < 180.0f;
        h[0] = (left == (ch == 0)) ? 1.0f : 0.1f;
    };
    const std::string file = dir.File("head.daff");
    ASSERT_TRUE(WriteDAFF(file, BuildDAFF(head)));
    auto energies = [&](unsigned second) {
        Pair p("OMNI", file, 0, 200);
        TRay a = Arrival(40, 2, 1.0f), b = Arrival(second, 2, 0.5f);
        a.dir = Dir(90.0f, 0.0f);
        b.dir = Dir(270.0f, 0.0f);
        p.result->InsertRay(&a);
        p.result->InsertRay(&b);
        p.result->ComposePressures();
        std::vector<double> e(2, 0.0);
        for (unsigned c = 0; c < 2; c++)
            for (float x : p.result->GetLateIR(c, kBands - 1)) e[c] += (double)x * x;
        return e;
    };
    const std::vector<double> shared = energies(40), apart = energies(90);
    for (unsigned c = 0; c < 2; c++) EXPECT_NEAR(shared[c], apart[c], 1e-4 * apart[c]) << "ear " << c;
    // Left ear: all of the left arrival and a hundredth of the right one's
    // energy; the right ear the other way round.
    EXPECT_NEAR(shared[0] / shared[1], (1.0 + 0.5 * 0.01) / (0.01 + 0.5), 1e-3);
}

namespace {

const double kRad = 3.14159265358979323846 / 180.0;

// The axes of a body turned by az about z and then raised by el: its front,
// its left (level) and its top, in the room's axes.
struct BodyAxes {
    TVector front, left, top;
    BodyAxes(double az, double el)
        : front(std::cos(el * kRad) * std::cos(az * kRad), std::cos(el * kRad) * std::sin(az * kRad),
                std::sin(el * kRad)),
          left(-std::sin(az * kRad), std::cos(az * kRad), 0.0),
          top(-std::sin(el * kRad) * std::cos(az * kRad), -std::sin(el * kRad) * std::sin(az * kRad),
              std::cos(el * kRad)) {}
    // The room's direction of the body's own (az, el).
    TDirection Room(double az, double el) const {
        const TVector v = front * (std::cos(el * kRad) * std::cos(az * kRad)) +
                          left * (std::cos(el * kRad) * std::sin(az * kRad)) + top * std::sin(el * kRad);
        return Dir((float)(std::atan2(v.y, v.x) / kRad), (float)(std::asin(std::max(-1.0, std::min(1.0, v.z))) / kRad));
    }
};

// What a late arrival from the source along startDir brings to a receiver
// along dir, per band, against what it carried: the patterns' share.
std::vector<float> PatternShare(Pair& p, unsigned index, TDirection startDir, TDirection dir) {
    TRay r(kBands);
    std::vector<float> e(kBands, 1.0f);
    r.Set(index, e.data(), dir, 2, 0.5f, startDir);
    p.result->InsertRay(&r);
    std::vector<float> share(kBands);
    for (unsigned b = 0; b < kBands; b++) share[b] = p.result->GetLateIR(0, b)[index];
    return share;
}

}  // namespace

// A source's pattern turns with the source as a body: turned by its azimuth
// about z, then raised by its elevation. The directions are given in the
// room; the values are those of the cardioid at the angle to the aim.
TEST(TResult, ASourcesPatternTurnsAsABody) {
    const float side = 0.5f, off = (1.0f + (float)std::cos(std::atan(0.1))) / 2.0f;
    struct Case {
        float aimAz, aimEl;
        TVector from;  // in the room
        float cardioid;
    } cases[] = {
        {0, 0, {1, 0, 0}, 1.0f},      {0, 0, {-1, 0, 0}, 0.0f},    {0, 0, {0, 0, 1}, side},
        {180, 0, {-1, 0, 0}, 1.0f},   {90, 0, {1, 0, 0}, side},    {-90, 0, {0, -1, 0}, 1.0f},
        // Straight up, whatever the azimuth: the top is the front; 5.7
        // degrees off it on four sides reads alike.
        {0, 90, {0, 0, 1}, 1.0f},     {0, 90, {0, 0, -1}, 0.0f},   {0, 90, {1, 0, 0}, side},
        {0, 90, {-1, 0, 0}, side},    {0, 90, {0, 1, 0}, side},    {0, 90, {0, -1, 0}, side},
        {0, 90, {0.1, 0, 1}, off},    {0, 90, {-0.1, 0, 1}, off},  {0, 90, {0, 0.1, 1}, off},
        {0, 90, {0, -0.1, 1}, off},   {135, 90, {-0.1, 0, 1}, off}, {135, 90, {0, 0, -1}, 0.0f},
        // Straight down.
        {0, -90, {0, 0, -1}, 1.0f},   {0, -90, {0, 0, 1}, 0.0f},   {-60, -90, {1, 0, 0}, side},
        {0, -90, {0.1, 0, -1}, off},  {0, -90, {0, -0.1, -1}, off},
        // Raised 45 degrees: the rear lies below, behind.
        {0, 45, {1, 0, 1}, 1.0f},     {0, 45, {-1, 0, -1}, 0.0f},  {0, 45, {-1, 0, 1}, side},
        {0, 45, {1, 0, -1}, side},    {0, 45, {0, 1, 0}, side},    {90, 45, {0, 1, 1}, 1.0f},
        {90, 45, {0, -1, -1}, 0.0f},  {90, 45, {1, 0, 0}, side},   {90, 45, {0, -1, 1}, side},
        {-135, 45, {-1, -1, 1.4142135}, 1.0f},
    };
    Pair p("CARDIOID", "OMNI", 1, 100);
    unsigned index = 0;
    for (const Case& c : cases) {
        const TVector& v = c.from;
        const double h = std::sqrt(v.x * v.x + v.y * v.y);
        const TDirection start = Dir((float)(std::atan2(v.y, v.x) / kRad), (float)(std::atan2(v.z, h) / kRad));
        p.src.AzimRotation = c.aimAz;
        p.src.ElevRotation = c.aimEl;
        const std::vector<float> share = PatternShare(p, index++, start, Dir(0, 0));
        for (unsigned b = 0; b < kBands; b++)
            EXPECT_NEAR(share[b], c.cardioid, 1e-5f)
                << "aim (" << c.aimAz << ", " << c.aimEl << "), from (" << v.x << ", " << v.y << ", " << v.z << ")";
    }
}

// Every pattern, and the records of a DAFF file, are read in the source's
// own frame: an aimed source reads in the room's direction of its own
// (az, el) what a source that faces +x reads at (az, el). The file's records
// differ all round, so a roll of the frame would show.
TEST(TResult, EveryPatternIsReadInTheAimedSourcesFrame) {
    TempFolder dir;
    const std::string daff = dir.File("magnitudes.daff");
    ASSERT_TRUE(WriteDAFF(daff, BuildDAFF(DAFFSpectrumFile::Recipe())));
    const float aims[][2] = {{0, 0}, {30, 0}, {0, 45}, {-120, 45}, {0, 90}, {75, 90}, {0, -90}, {200, -90}, {60, -45}};
    // On the file's 30-degree grid: each falls on one record.
    const float own[][2] = {{0, 0},    {90, 0},   {180, 0},  {-90, 0},   {30, 30}, {-60, -30},
                            {150, 60}, {120, -60}, {0, 90},  {0, -90},  {-150, 30}};
    for (const std::string& pattern :
         {std::string("CARDIOID"), std::string("HYPERCARD"), std::string("SUPERCARD"), std::string("EIGHTFIG"),
          std::string("OMNI2CARD"), daff}) {
        SCOPED_TRACE(pattern);
        Pair p(pattern, "OMNI", 1, 2000);
        unsigned index = 0;
        for (const auto& aim : aims) {
            const BodyAxes axes(aim[0], aim[1]);
            for (const auto& d : own) {
                p.src.AzimRotation = aim[0];
                p.src.ElevRotation = aim[1];
                const std::vector<float> share = PatternShare(p, index++, axes.Room(d[0], d[1]), Dir(0, 0));
                std::vector<float> expected(kBands);
                p.srcDir.GetMagnitudes(d[0], d[1], 0, expected.data());
                for (unsigned b = 0; b < kBands; b++)
                    EXPECT_NEAR(share[b], expected[b], 1e-5f)
                        << "aim (" << aim[0] << ", " << aim[1] << "), own (" << d[0] << ", " << d[1] << "), band " << b;
            }
        }
    }
}

// A source heard through the impulse responses of a DAFF file: an aimed
// source's arrival from the room's direction of its own (az, el) composes
// the response that a source facing +x composes from (az, el).
TEST(TResult, ImpulseResponsesOfAnAimedSourceAreTakenInItsFrame) {
    TempFolder dir;
    const std::string daff = dir.File("responses.daff");
    ASSERT_TRUE(WriteDAFF(daff, BuildDAFF(DAFFIRFile::Recipe())));
    const float aims[][2] = {{0, 45}, {-120, 45}, {0, 90}, {75, 90}, {200, -90}, {60, -45}};
    const float own[][2] = {{0, 0}, {90, 0}, {180, 0}, {30, 30}, {-60, -30}, {150, 60}, {0, 90}, {0, -90}};
    for (const auto& aim : aims) {
        SCOPED_TRACE("aim (" + std::to_string(aim[0]) + ", " + std::to_string(aim[1]) + ")");
        Pair aimed(daff, "OMNI", 1, 400), facing(daff, "OMNI", 1, 400);
        aimed.src.AzimRotation = aim[0];
        aimed.src.ElevRotation = aim[1];
        const BodyAxes axes(aim[0], aim[1]);
        unsigned index = 10;
        for (const auto& d : own) {
            PatternShare(aimed, index, axes.Room(d[0], d[1]), Dir(0, 0));
            PatternShare(facing, index, Dir(d[0], d[1]), Dir(0, 0));
            index += 40;
        }
        aimed.result->ComposePressures();
        facing.result->ComposePressures();
        for (unsigned b = 0; b < kBands; b++) {
            const std::vector<float>& x = aimed.result->GetLateIR(0, b);
            const std::vector<float>& y = facing.result->GetLateIR(0, b);
            ASSERT_EQ(x.size(), y.size());
            float peak = 0.0f;
            for (float v : y) peak = std::max(peak, std::fabs(v));
            ASSERT_GT(peak, 0.0f) << "band " << b;
            for (size_t n = 0; n < x.size(); n++) EXPECT_NEAR(x[n], y[n], 1e-5f * peak) << "band " << b << ", sample " << n;
        }
    }
}

// A receiver turns by its azimuth only: a cardioid ear reads the arrival's
// direction less its azimuth (as an energy: the square of the magnitude).
TEST(TResult, AReceiversPatternTurnsByItsAzimuth) {
    struct Case {
        double aimAz;
        float az, el;  // arrival, in the room
        float cardioid;
    } cases[] = {
        {0, 0, 0, 1.0f},      {0, 180, 0, 0.0f},   {90, 90, 0, 1.0f},   {90, 0, 0, 0.5f},  {90, -90, 0, 0.0f},
        {-135, 225, 0, 1.0f}, {-135, 45, 0, 0.0f}, {45, 45, 60, 0.75f}, {45, 0, 90, 0.5f}, {270, -90, -60, 0.75f},
    };
    Pair p("OMNI", "CARDIOID", 1, 100);
    unsigned index = 0;
    for (const Case& c : cases) {
        p.rec.AzimRotation = c.aimAz;
        const std::vector<float> share = PatternShare(p, index++, Dir(0, 0), Dir(c.az, c.el));
        for (unsigned b = 0; b < kBands; b++)
            EXPECT_NEAR(share[b], c.cardioid * c.cardioid, 1e-5f) << "aim " << c.aimAz << ", from (" << c.az << ", "
                                                                  << c.el << ")";
    }
}

TEST(TResult, DirectSoundKeepsTheFirstStrongestRayAndSumsAllEnergies) {
    TempFolder dir;
    Pair p("OMNI", "OMNI", 3, 1000);
    TResult& r = *p.result;
    r.CreateRayFile(0, 1, dir.File("RAYS").c_str());
    testing::internal::CaptureStdout();
    r.ProcessDirectSound(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No Direct Sound!\n");
    EXPECT_EQ(r.GetEarlyRefCount(), 0u);

    TRay a = Arrival(441, 0, 0.001f, 0.25f), b = Arrival(450, 0, 0.002f, 0.9f), c = Arrival(430, 0, 0.004f, 0.9f);
    a.SetId(3);
    b.SetId(4);
    c.SetId(5);
    for (TRay* x : {&a, &b, &c}) r.AcumulateDirectSound(x);
    EXPECT_EQ(r.DirectSoundRay->reflections, 3);
    EXPECT_EQ(r.DirectSoundRay->index, 450u);
    EXPECT_EQ(r.DirectSoundRay->GetId(), 4);
    EXPECT_FLOAT_EQ(r.DirectSoundRay->spectrum[0], 0.007f);
    testing::internal::CaptureStdout();
    r.ProcessDirectSound(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Index: 450 (3.50 m) - Rays: 3\n"), std::string::npos) << out;
    EXPECT_EQ(r.GetEarlyRefCount(), 1u);
    EXPECT_EQ(r.DirectSoundRay->reflections, 3);
    r.CloseRayFile();
    std::string early = ReadTextFile(dir.File("RAYS-S001-R002-EARLY.txt"));
    EXPECT_EQ(early.rfind("450 0.900000 30.000 10.000 0 ", 0), 0u) << early;
    EXPECT_EQ(ReadTextFile(dir.File("RAYS-S001-R002.txt")), "");
}

// With the launched rays known, the direct sound carries their share that
// the receiver's sphere subtends, however many of them met it: one (the ray
// aimed at a far receiver) or many.
TEST(TResult, DirectSoundCarriesTheShareOfTheLaunchedRaysThatMeetsTheReceiver) {
    // Receiver of radius 0.5 at 5 m: a cap of (1 - sqrt(1 - 0.01)) / 2 of the sphere.
    const double share = (1.0 - std::sqrt(1.0 - 0.01)) / 2.0;
    for (unsigned met : {1u, 7u}) {
        SCOPED_TRACE(met);
        TempFolder dir;
        Pair p("OMNI", "OMNI", 3, 1000);
        TResult& r = *p.result;
        r.CreateRayFile(0, 0, dir.File("RAYS").c_str());
        r.SetLaunchedRays(40002);
        const float perRay = 1.0f / 40002.0f;
        for (unsigned k = 0; k < met; k++) {
            TRay a = Arrival(643, 0, perRay);
            r.AcumulateDirectSound(&a);
        }
        testing::internal::CaptureStdout();
        r.ProcessDirectSound(1);
        testing::internal::GetCapturedStdout();
        for (unsigned b = 0; b < kBands; b++)
            EXPECT_NEAR(r.DirectSoundRay->spectrum[b], share * (b + 1), 1e-4 * share * (b + 1)) << b;
        EXPECT_EQ(r.DirectSoundRay->reflections, (int)met);
        r.CloseRayFile();
    }
}

TEST(TResult, RayAndHitFilesTakeTheirLinesAndRefuseClosedOnes) {
    TempFolder dir;
    WriteTextFile(dir.File("RAYS-S003-R001.txt"), "old contents\n");
    Pair p("OMNI", "OMNI", 3, 1000);
    TResult& r = *p.result;

    testing::internal::CaptureStdout();
    TRay a = Arrival(100, 2, 1.0f);
    r.SaveRay(&a, 0);
    unsigned hits[3] = {1, 0, 2};
    r.InsertHit(&a, hits, 3, 1, 0.5f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("arquivo para gravar raios nao"), std::string::npos);

    r.CreateRayFile(2, 0, dir.File("RAYS").c_str());
    r.CreateHitFile(2, 0, dir.File("HITS").c_str());
    EXPECT_EQ(r.RayFileOpen, 1);
    EXPECT_EQ(r.HitFileCreated, 1);
    EXPECT_EQ(ReadTextFile(dir.File("RAYS-S003-R001.txt")), "");
    TRay b = Arrival(200, 5, 2.0f);
    r.SaveRay(&a, 0);
    r.SaveRay(&b, 1);
    testing::internal::CaptureStdout();
    r.SaveRay(&b, 2);
    r.InsertHit(&b, hits, 3, 7, 0.5f);
    std::string msgs = testing::internal::GetCapturedStdout();
    EXPECT_NE(msgs.find("raios"), std::string::npos);
    EXPECT_NE(msgs.find("HITS"), std::string::npos);
    r.InsertHit(&a, hits, 3, 0, 0.25f);
    r.InsertHit(&b, hits, 3, 0, 0.125f);
    r.CloseRayFile();
    r.CloseHitFile();
    EXPECT_EQ(r.RayFileOpen, 0);

    std::string early = ReadTextFile(dir.File("RAYS-S003-R001-EARLY.txt"));
    std::string late = ReadTextFile(dir.File("RAYS-S003-R001.txt"));
    EXPECT_EQ(early.rfind("100 0.500000 30.000 10.000 2 0.000 0.000 1 2 3 4 5 6 7 8 9 -1\n", 0), 0u) << early;
    EXPECT_EQ(late.rfind("200 ", 0), 0u);
    EXPECT_EQ(ReadTextFile(dir.File("HITS-S003-R001-EARLY.txt")),
              "100 30.000000 10.000000 1 0.250000 1 0 2 \n200 30.000000 10.000000 1 0.125000 1 0 2 \n");

    // The clustering copies early hit line k with its cluster size.
    Pair q("OMNI", "OMNI", 3, 1000);
    q.result->CreateHitFile(0, 0, dir.File("H").c_str());
    q.result->InsertHit(&a, hits, 3, 0, 0.25f);
    unsigned many[40];
    for (unsigned i = 0; i < 40; i++) many[i] = 1000000 + i;  // a line of more than 300 characters
    q.result->InsertHit(&b, many, 40, 0, 0.125f);
    ASSERT_TRUE(q.result->ReopenEarlyHitFileForReading());
    q.result->CopyHit(1, 4);
    q.result->CopyHit(0, 2);
    testing::internal::CaptureStdout();
    q.result->InsertHit(&b, hits, 3, 1, 0.5f);  // between copies: the late file keeps its order
    testing::internal::GetCapturedStdout();
    {
        ErrorLog log;
        q.result->CopyHit(5, 1);  // no such line
        EXPECT_TRUE(log.Has("Hit line 5"));
    }
    q.result->CloseHitFile();
    std::string copied = ReadTextFile(dir.File("H-S001-R001.txt"));
    std::string manyText;
    for (unsigned i = 0; i < 40; i++) manyText += std::to_string(1000000 + i) + " ";
    EXPECT_EQ(copied, "200 30.000000 10.000000 4 0.125000 " + manyText + "\n" +
                          "100 30.000000 10.000000 2 0.250000 1 0 2 \n" +
                          "200 30.000000 10.000000 1 0.500000 1 0 2 \n");

    // Scan of a ray file for its earliest arrival.
    EXPECT_EQ(r.GetInfoFromRaysFile(dir.File("RAYS-S003-R001-EARLY.txt").c_str()), 1u);
    EXPECT_EQ(r.GetDirectSoundIndex(), 100u);
}

TEST(TResult, IndexedHitLinesCopyAsReadFromTheStart) {
    // Lines of varying length, one empty, the last without a line end; each
    // copied once by reading from the start and once through the index.
    TempFolder dir;
    const std::string early = "10 1.000000 2.000000 1 0.500000 1 2 \n"
                              "11 3.000000 4.000000 1 0.250000 " + std::string(400, '7') + " \n"
                              "\n"
                              "12 5.000000 6.000000 1 0.125000 3 4 \n"
                              "13 7.000000 8.000000 1 0.062500 5 6";
    const unsigned order[] = {4, 0, 3, 1, 4, 2, 9};
    std::string copied[2];
    for (int indexed = 0; indexed < 2; indexed++) {
        Pair p("OMNI", "OMNI", 3, 1000);
        const std::string prefix = dir.File(indexed ? "I" : "S");
        p.result->CreateHitFile(0, 0, prefix.c_str());
        WriteTextFile(prefix + "-S001-R001-EARLY.txt", early);
        ASSERT_TRUE(p.result->ReopenEarlyHitFileForReading());
        if (indexed) p.result->IndexEarlyHitLines();
        ErrorLog log;
        for (unsigned line : order) p.result->CopyHit(line, 5);
        EXPECT_EQ(log.Messages().size(), 2u) << "the empty line and the missing one";
        p.result->CloseHitFile();
        copied[indexed] = ReadTextFile(prefix + "-S001-R001.txt");
    }
    EXPECT_EQ(copied[1], copied[0]);
    EXPECT_EQ(copied[0].substr(0, 34), "13 7.000000 8.000000 5 0.062500 5 ");
}
