/*
 * Tests TReceiver: the asked radius is clamped to the range 0.2 to 0.9 and sets the reception
 * factor. SetDirectivity clears Headflag for a one-channel pattern and takes its name. The pointer
 * copy keeps position, radius, rotation, layer and directivity, but sets recID to -1.
 */
#include <gtest/gtest.h>

#include "TDirectivity.h"
#include "TReceiver.h"

TEST(TReceiver, RadiusIsClampedAndSetsTheReceptionFactor) {
    struct Case {
        double asked, radius;
    } cases[] = {{0.1, 0.2}, {1.5, 0.9}, {0.5, 0.5}, {0.2, 0.2}, {0.9, 0.9}};
    for (const Case& c : cases) {
        TReceiver r(TPoint3D::Make(1, 2, 3), c.asked, 30.0, 1);
        EXPECT_DOUBLE_EQ(r.Radius, c.radius) << c.asked;
        EXPECT_FLOAT_EQ(r.GetReceiverFactor(), (float)(0.5641895835477563 / c.radius)) << c.asked;
        EXPECT_EQ(r.ElevRotation, 0.0);
        EXPECT_EQ(r.AzimRotation, 30.0);
        EXPECT_EQ(r.LayerID, 1);
        EXPECT_FALSE(r.Headflag);
    }
    TReceiver half(TPoint3D(), 0.5, 0.0, 0);
    // At radius 0.5 the factor is 0.5641895835477563 / 0.5, about 1.1283792.
    EXPECT_NEAR(half.GetReceiverFactor(), 1.1283792f, 1e-6f);
}

TEST(TReceiver, CopyAndDirectivity) {
    char name[16] = "OMNI";
    TDirectivity omni(name, 9);
    TReceiver r(TPoint3D::Make(1.5, 2, 3), 0.3, 45.0, 2);
    r.recID = 4;
    r.Headflag = true;
    r.SetDirectivity(&omni);
    EXPECT_FALSE(r.Headflag) << "a one-channel pattern is no head";
    EXPECT_EQ(r.GetNumChannels(), 1u);
    EXPECT_STREQ(r.GetDaffFile(), "OMNI");
    char small[3];
    // A three-byte buffer holds two characters and the terminator, so "OMNI" becomes "OM".
    r.GetDaffFile(small, sizeof small);
    EXPECT_STREQ(small, "OM");

    TReceiver c(&r);
    EXPECT_EQ(c.Position, r.Position);
    EXPECT_EQ(c.Radius, 0.3);
    EXPECT_EQ(c.AzimRotation, 45.0);
    EXPECT_EQ(c.LayerID, 2);
    EXPECT_EQ(c.directivity, &omni);
    EXPECT_FLOAT_EQ(c.GetReceiverFactor(), r.GetReceiverFactor());
    // The copy's recID is -1 even though the original's is 4.
    EXPECT_EQ(c.recID, -1);
}
