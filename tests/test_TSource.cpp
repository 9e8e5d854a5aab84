/*
 * Checks how a source settles its ray count, adopts or refuses a recording, and copies itself.
 * MakeSource fixes position and power, so cases differ only in rays and recording name. Messages
 * are caught through ErrorLog and captured standard output.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ProjectFiles.h"
#include "TGeneral.h"
#include "TSource.h"

namespace {

TSource MakeSource(unsigned int rays, const char* sound) {
    return TSource(TPoint3D::Make(1, 2, 3), SPL2Power(94.0f), 0, rays, 0.0, 0.0, 9, sound);
}

}  // namespace

TEST(TSource, RayCountsTakeTheGeodesicFormWithAtLeastTwelveRays) {
    // Each expected count is ten times a square plus two, the nearest such value to the request:
    // 65 lies between 42 and 92 and goes to 42, and 1000 goes to 1002. Anything below twelve
    // becomes twelve, and the largest request gets the biggest such value an unsigned int holds.
    struct Case {
        unsigned int asked, expected;
    } cases[] = {{65, 42},   {20000, 20252}, {12, 12}, {100, 92}, {1000, 1002},
                 {0, 12},    {1, 12},        {2, 12},  {11, 12},  {4294967295u, 4294841762u}};
    for (const Case& c : cases) {
        TSource s;
        EXPECT_EQ(s.SetNumRays(c.asked), c.expected) << c.asked;
        EXPECT_EQ(s.GetNumRays(), c.expected) << c.asked;
    }
}

TEST(TSource, ConstructorRaisesSmallRayCountsWithANotice) {
    testing::internal::CaptureStdout();
    // Unlike SetNumRays, the constructor tells on standard output when it raises a count to the
    // minimum; 65 is only rounded, with no notice.
    TSource few = MakeSource(5, "NONE");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(few.NumberOfRays, 12u);
    EXPECT_NE(out.find("Adjusting number of rays to minimum value: 12.\n"), std::string::npos);

    testing::internal::CaptureStdout();
    TSource many = MakeSource(65, "NONE");
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(many.NumberOfRays, 42u);
    EXPECT_EQ(out.find("Adjusting"), std::string::npos);
}

TEST(TSource, SoundFileRuleKeepsOnlyExistingCompatibleFiles) {
    TempFolder dir;
    std::string good = dir.File("voice.wav"), bad = dir.File("fast.wav");
    WriteTestWav(good, 44100);
    WriteTestWav(bad, 48000);
    struct Case {
        std::string name;
        bool kept;
        const char* message;  // nullptr: no message
    } cases[] = {{"NONE", false, nullptr},
                 {"NON", false, nullptr},
                 {"", false, nullptr},
                 {dir.File("missing.wav"), false, "NOT FOUND!\nNo auralization will be performed"},
                 {bad, false, "Soundfile not compatible. No signal output!"},
                 {good, true, nullptr}};
    for (const Case& c : cases) {
        ErrorLog log;
        // A writable buffer of the caller's is passed in, and the last check shows the constructor
        // leaves its text unchanged.
        char caller[600];
        snprintf(caller, sizeof caller, "%s", c.name.c_str());
        TSource s = MakeSource(1000, caller);
        // Only the existing file written with 44100 is kept. The one written with 48000 and the
        // missing one are refused with a message, the none-like names are refused without one, and
        // every refusal leaves SoundFile as NONE.
        EXPECT_EQ(s.SoundFileFlag, c.kept) << c.name;
        EXPECT_EQ(s.SoundFile, c.kept ? c.name : std::string("NONE")) << c.name;
        // A recording that cannot be used is still the project's.
        EXPECT_EQ(s.NamedSoundFile, SoundFileIsNone(caller) ? std::string("NONE") : c.name) << c.name;
        EXPECT_STREQ(caller, c.name.c_str()) << "the caller's text is left alone";
        if (c.message) {
            EXPECT_TRUE(log.Has(c.message)) << c.name;
        } else {
            EXPECT_TRUE(log.Messages().empty()) << c.name;
        }
    }
}

TEST(TSource, SetSoundFileRefusesAndKeepsThePreviousRecording) {
    TempFolder dir;
    std::string good = dir.File("voice.wav");
    WriteTestWav(good, 44100);
    ErrorLog log;
    TSource s = MakeSource(1000, "NONE");
    EXPECT_TRUE(s.SetSoundFile(good.c_str()));
    EXPECT_TRUE(s.SoundFileFlag);
    // A refused name keeps the earlier recording, while an empty one turns the recording off and
    // still returns true.
    EXPECT_FALSE(s.SetSoundFile(dir.File("missing.wav").c_str()));
    EXPECT_TRUE(log.Has("NOT FOUND!\n"));
    EXPECT_EQ(s.SoundFile, good);
    EXPECT_TRUE(s.SoundFileFlag);
    EXPECT_TRUE(s.SetSoundFile(""));
    EXPECT_FALSE(s.SoundFileFlag);
    EXPECT_EQ(s.SoundFile, "NONE");
}

TEST(TSource, CopyKeepsTheSceneValuesButNotTheRoomNumbering) {
    TSource s = MakeSource(1000, "NONE");
    s.AzimRotation = 90.0f;
    s.ElevRotation = -10.0f;
    s.LayerID = 3;
    s.srcID = 7;
    snprintf(s.Name, sizeof s.Name, "src 08");
    // The copy carries over position, rays, layer, rotations, power and recording, but its Name
    // starts empty.
    TSource c(&s);
    EXPECT_EQ(c.Position, s.Position);
    EXPECT_EQ(c.NumberOfRays, 1002u);
    EXPECT_EQ(c.LayerID, 3);
    EXPECT_EQ(c.AzimRotation, 90.0f);
    EXPECT_EQ(c.ElevRotation, -10.0f);
    EXPECT_EQ(c.GetPower(), s.GetPower());
    EXPECT_EQ(c.SoundFile, "NONE");
    EXPECT_STREQ(c.Name, "");
    EXPECT_NEAR(c.GetSPL(), 93.99f, 0.01f);
}
