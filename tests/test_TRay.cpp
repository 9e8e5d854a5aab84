/*
 * Unit tests for the two ray records: Raio_st, whose Set copies only its band count of energies
 * and zeroes the absorption sum, and TRay, whose copies keep their own spectrum array.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TRay.h"

TEST(RaioSt, SetCopiesTheUsedBandsAndClearsTheAccumulatedAbsorption) {
    Raio_st ray(3);
    EXPECT_EQ(ray.GetId(), -1);
    EXPECT_EQ(ray.GetEnergy(), 0.0);
    ray.alfa_acc[0] = 0.7f;
    const float spectrum[4] = {1.0f, 2.0f, 4.0f, 100.0f};
    ray.Set(TPoint3D::Make(1, 2, 3), TVector(0, 0, 1), 2, 5.5f, spectrum);
    EXPECT_EQ(ray.p, TPoint3D::Make(1, 2, 3));
    EXPECT_EQ(ray.reflections, 2u);
    EXPECT_EQ(ray.dist, 5.5);
    EXPECT_EQ(ray.alfa_acc[0], 0.0f);
    EXPECT_EQ(ray.e[3], 0.0f);  // past the band count: untouched
    // The energy is the sum of the three used bands, 1 + 2 + 4 = 7, so the fourth value, 100, does
    // not count.
    EXPECT_DOUBLE_EQ(ray.GetEnergy(), 7.0);
    ray.MultiplyEnergyBy(0.5);
    EXPECT_DOUBLE_EQ(ray.GetEnergy(), 3.5);
    // Time divides the travelled distance by the given speed, here 5.5 / 343 seconds.
    EXPECT_DOUBLE_EQ(ray.Time(343.0f), 5.5 / 343.0);
}

TEST(RaioSt, MoreThanThirtyBandsAreThrownToTheCaller) {
    EXPECT_THROW({ Raio_st ray(31); }, std::invalid_argument);
    Raio_st ok(30);
    EXPECT_EQ(ok.NumBands, 30u);
}

TEST(TRay, CopiesOwnTheirSpectrum) {
    TRay a(3);
    a.SetSpectrum(1, 2.0f);
    a.SetSpectrum(3, 9.0f);  // past the band count: ignored
    a.index = 17;
    TRay b(a);
    TRay c(1);
    c = a;
    // Changing a after both copies shows that b and c hold their own arrays, which still read 2.
    a.SetSpectrum(1, 5.0f);
    for (const TRay* r : {&b, &c}) {
        EXPECT_EQ(r->GetNumBands(), 3u);
        EXPECT_EQ(r->index, 17u);
        EXPECT_EQ(r->spectrum[1], 2.0f);
        EXPECT_FLOAT_EQ(r->GetEnergy(), 2.0f);
    }
}
