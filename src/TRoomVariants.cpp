// Periphery of the room engine: the receiver image list and the statistical
// decay that fills the responses without tracing.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "TGeneral.h"
#include "TRoom.h"
#include "util.h"

namespace {
// The count of images is an int: 2^30 is the largest power it holds.
const unsigned int kMaxImagePlanes = 30;
}  // namespace

int TRoom::CreateImageList(unsigned int RecIndex, TPoint3D*& ImageList) {
    ImageList = nullptr;
    if (RecIndex >= NumReceivers || !receiver || !receiver[RecIndex]) {
        ErrorMessage("Receiver %u does not exist: no image list.\n", RecIndex);
        return 0;
    }
    if (NumPlanes > kMaxImagePlanes) {
        ErrorMessage("Too many planes for an image list (%u, at most %u).\n", NumPlanes, kMaxImagePlanes);
        return 0;
    }
    const int NumImages = (int)std::pow(2.0, (double)NumPlanes);
    std::vector<unsigned int> flags(NumPlanes + 1u, 0u);
    TPoint3D* list = new (std::nothrow) TPoint3D[(size_t)NumImages];
    if (!list) {
        ErrorMessage("Erro de Alocação para ImageList\n");
        return 0;
    }
    const TPoint3D origin = receiver[RecIndex]->Position;
    for (int k = 0; k < NumImages; k++) {
        utilInt2Binary((unsigned int)k, NumPlanes, flags.data());
        TPoint3D image = origin;
        for (unsigned int i = 0; i < NumPlanes; i++)
            if (flags[i]) image = plane[i]->CalcImage(image);
        list[k] = image;
    }
    ImageList = list;
    return NumImages;
}

void TRoom::SimulateDecay() {
    printf("\n=======================\n");
    printf("STARTING DECAY SIMULATION\n");
    printf("=======================\n");
    if (!RequirePairs() || !RequireMatrix()) return;
    printf("Start Processing ...\n");
    CalcCriticalDist();
    printf("Critical Distance: %1.2f m\n", CriticalDistance);
    IsRunning = true;
    std::vector<float> velvet(MaxLength > 0 ? MaxLength : 1u);

    // Per band: the room constant term and the decay rate of the energy.
    // A band without absorption (or without a finite reverberation time) has
    // no statistical decay: it is left silent and reported once.
    const double fourPi = 12.566370614359172;
    const double log10e = std::log10(std::exp(1.0));
    std::vector<float> rc2(NumBands, 0.0f), beta(NumBands, 0.0f);
    std::vector<char> usable(NumBands, 0);
    const float* absorption = AverageAbsorption[0];
    for (unsigned b = 0; b < NumBands; b++) {
        rc2[b] = (float)(Area * (absorption ? absorption[b] : 0.0f) / fourPi);
        const float t60 = T60[0] ? T60[0][b] : 0.0f;
        // The arrival carries an energy: it falls by 60 dB over T60 so that
        // the response's amplitude falls by a factor of 1000.
        beta[b] = (float)(-std::fabs(3.0 / (log10e * t60 * FSample))) * 2.0f;
        usable[b] = std::isfinite(rc2[b]) && rc2[b] > 0.0f && std::isfinite(t60) && t60 > 0.0f && std::isfinite(beta[b]);
        if (!usable[b]) ErrorMessage("Band %u has no absorption or no reverberation time: it gets no statistical decay.\n", b);
    }

    TRay arrival(NumBands);
    std::vector<float> e(NumBands + 1u, 0.0f);
    const TDirection ahead = cart2sph(TVector(1.0, 0.0, 0.0));
    for (unsigned int S = 0; S < NumSources; S++) {
        MeanFreePath = Area > 0.0 ? (float)(4.0 * Volume / Area) : 0.0f;
        const double Ns = source[S]->NumberOfRays > 0 ? (double)source[S]->NumberOfRays : 1.0;
        const float MaxProbDist = (float)DistanceForRayCount(Ns, receiver[0]->Radius);
        printf("Max. Effective Raytracing Distance: %1.2f m (%1.2f sec, %d samples)\n", MaxProbDist,
               MaxProbDist / VSound, (int)(FSample * MaxProbDist / VSound));
        printf("Estimated Mean Free Path = %1.2f m\n", MeanFreePath);
        const float power = source[S]->GetPower();
        for (unsigned int R = 0; R < NumReceivers; R++) {
            const float d = (float)Module(source[S]->Position - receiver[R]->Position);
            const float delay = FSample * (d / VSound);
            if (!(delay < (float)MaxLength)) continue;
            const unsigned D = (unsigned)delay;
            ThickNoise(velvet.data(), 0.2f, MaxLength);
            TResult* res = spcresult[R][S];
            // The decay is reverberation: it goes to the late responses
            // whatever the pair's clustering order (the early ones do not
            // exist outside the synthesis).
            const unsigned order = res->ClusterOrder;
            res->ClusterOrder = 0;
            for (unsigned n = D; n < MaxLength; n++) {
                for (unsigned b = 0; b < NumBands; b++)
                    e[b] = usable[b] ? 2e-05f * std::exp((float)n * beta[b]) * (4.0f * power * Rho / rc2[b]) *
                                           std::fabs(velvet[n])
                                     : 0.0f;
                arrival.Set(n, e.data(), ahead, 1, 1.0f, ahead);
                arrival.SetId(0);
                res->InsertRay(&arrival);
            }
            res->ClusterOrder = order;
        }
    }
}
