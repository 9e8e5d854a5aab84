/*
 * Checks the statistics TRoom derives from its planes: area, volume, centre and lengths, averaged
 * absorption rows, room constant, critical distance, T60 with air absorption, per-material and
 * per-layer areas, the ShowInfo printout and the saved info file. Rooms come either from
 * BuildShoeBox or from a small project text loaded with LoadFromTxtFile. Calls that print are
 * wrapped in gtest's stdout capture, so the console stays quiet and the text can be compared.
 * Expected values are worked by hand from the box dimensions and the uniform absorption.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ProjectFiles.h"
#include "ShoeBox.h"
#include "TRoom.h"

namespace {

TPoint3D P(double x, double y, double z) { return TPoint3D::Make(x, y, z); }

// A 10 x 5 x 4 m box with a source and a receiver inside, external planes detected.
void BuildStatisticsRoom(TRoom& room, float abs, float dif) {
    // For a 10 x 5 x 4 box the area is 2(50 + 40 + 20) = 220 m2 and the volume is 200 m3; the
    // tests below derive their values from these two numbers.
    BuildShoeBox(room, 10, 5, 4, abs, dif);
    TSource src(P(2, 1, 1.5), 0.01f, 0, 1002, 0.0, 0.0, room.NumBands, "NONE");
    room.AddSource(&src);
    AddTestReceiver(room, P(8, 4, 1.2), 0.5);
    // GetExternalPlanes prints while it works, so its output is captured and dropped.
    testing::internal::CaptureStdout();
    room.GetExternalPlanes();
    testing::internal::GetCapturedStdout();
}

// Each test gets a fresh room; log is queried with Has after a failed save.
class StatisticsTest : public testing::Test {
protected:
    void Build(float abs, float dif) { BuildStatisticsRoom(room, abs, dif); }
    TRoom room;
    ErrorLog log;
};

}  // namespace

TEST_F(StatisticsTest, BoxGeometryMatchesHandValues) {
    Build(0.1f, 0.0f);
    EXPECT_NEAR(room.CalculateArea(), 220.0, 1e-9);
    EXPECT_NEAR(room.Area, 220.0, 1e-9);
    EXPECT_NEAR(room.CalculateVolumeGeometry(), 200.0, 1e-9);
    EXPECT_NEAR(room.Volume, 200.0, 1e-9);
    EXPECT_FLOAT_EQ(room.GetMaxVolume(), 200.0f);
    EXPECT_EQ(room.GetCenter(), P(5, 2.5, 2));
    EXPECT_EQ(room.Center, P(5, 2.5, 2));
    // Space diagonal of the box: sqrt(10² + 5² + 4²) = sqrt(141).
    EXPECT_FLOAT_EQ(room.GetMaxRoomLength(), (float)std::sqrt(141.0));
    // Twelve elements match six faces split into two triangles each.
    EXPECT_EQ(room.GetNumElements(), 12);
    EXPECT_EQ(room.GetMaxTriangles(), 2);

    // Only external planes count: an inner reflector leaves the volume alone.
    TPlane inner = MakePlane({P(3, 1, 2), P(6, 1, 2), P(6, 3, 2), P(3, 3, 2)});
    // The 3 x 2 m reflector adds its 6 m2 to the area (220 to 226) but, being inner, not to the
    // volume.
    room.AddPlane(&inner);
    EXPECT_NEAR(room.CalculateVolumeGeometry(), 200.0, 1e-9);
    EXPECT_NEAR(room.CalculateArea(), 226.0, 1e-9);

    // With ForceVolumeFlag set, CalculateVolumeGeometry returns the stored Volume as it is instead
    // of computing it.
    room.ForceVolumeFlag = 1;
    room.Volume = 123.0;
    EXPECT_EQ(room.CalculateVolumeGeometry(), 123.0);
}

TEST(Statistics, AbsorptionRowsRoomConstantAndCriticalDistance) {
    struct Case {
        float abs, dif;
        double sabine, eyring, millington, weighted, constant, critical;
    };
    // For a uniform coefficient of 0.1, the Eyring and Millington averages both reduce to -ln(1 -
    // 0.1) ≈ 0.10536.
    const double e = -std::log(0.9);
    // The weighted row scales absorption by (1 - diffusion): 0.1 × 0.8 = 0.08 in the second case.
    // The room constant S a / (1 - a) = 22 / 0.9 ≈ 24.444 ignores diffusion. The critical distance
    // 0.25 sqrt(S a_w / pi) uses the weighted row: about 0.662 m for the first case and 0.592 m
    // for the second.
    const Case cases[] = {
        {0.1f, 0.0f, 0.1, e, e, 0.1, 0.1 * 220 / 0.9, 0.25 * std::sqrt(220 * 0.1 / M_PI)},
        {0.1f, 0.2f, 0.1, e, e, 0.08, 0.1 * 220 / 0.9, 0.25 * std::sqrt(220 * 0.08 / M_PI)},
    };
    for (const Case& c : cases) {
        TRoom r;
        BuildStatisticsRoom(r, c.abs, c.dif);
        testing::internal::CaptureStdout();
        r.CalculateAbsorptionArea();
        const std::string out = testing::internal::GetCapturedStdout();
        r.CalcCriticalDist();
        for (unsigned b = 0; b < r.NumBands; b++) {
            EXPECT_NEAR(r.GetAverageAbsorption(0)[b], c.sabine, 1e-6);
            EXPECT_NEAR(r.GetAverageAbsorption(1)[b], c.eyring, 1e-6);
            EXPECT_NEAR(r.GetAverageAbsorption(2)[b], c.millington, 1e-6);
            EXPECT_NEAR(r.GetAverageAbsorption(3)[b], c.weighted, 1e-6);
            EXPECT_NEAR(r.RoomConstant[b], c.constant, 1e-4);
        }
        EXPECT_NEAR(r.CriticalDistance, c.critical, 1e-6);
        // Only the room constant and the Sabine and Eyring rows are printed, and none of them
        // depend on diffusion, so both cases expect the same text.
        EXPECT_EQ(out,
                  "ROOM CONST.: 24.444 24.444 24.444 24.444 24.444 24.444 24.444 24.444 24.444 \n"
                  "Averaged absorption coefficients:\n"
                  "F.(Hz): 00063 00125 00250 00500 01000 02000 04000 08000 16000 \n"
                  "SABINE: 0.100 0.100 0.100 0.100 0.100 0.100 0.100 0.100 0.100 \n"
                  "EYRING: 0.105 0.105 0.105 0.105 0.105 0.105 0.105 0.105 0.105 \n");
    }
}

// Worked example for the 63 Hz band: m = 0.1206e-3 / 4.343 ≈ 2.78e-5 per metre, so 4 m V ≈ 0.022.
// Sabine then gives T = 55.26 × 200 / (343.4 × 22.022) ≈ 1.46 s. Eyring, with A ≈ 23.18, gives
// about 1.39 s.
TEST_F(StatisticsTest, SabineAndEyringWithAirAbsorptionMatchAHandCalculation) {
    Build(0.1f, 0.0f);
    room.Temperature = 20.0;
    room.Humidity = 50.0;
    room.Pressure = 1.0;
    testing::internal::CaptureStdout();
    room.AcousticParameters();
    testing::internal::GetCapturedStdout();

    // By hand: T = 24 ln10 V / (c (A + 4 m V)), c = 343.4 m/s at 20 degC,
    // A = S a (Sabine) or -S ln(1 - a) (Eyring), and m the energy attenuation
    // of air, alpha / (10 lg e) from the ISO 9613-1 attenuation alpha (dB/m;
    // 20 degC, 50 %, 1 atm: 0.12, 0.44, 1.31, 2.73, 4.67, 9.90, 29.7, 105.5
    // and 365.3 dB/km in the nine octaves).
    const double alpha[9] = {0.1206, 0.4398, 1.3100, 2.7290, 4.6683, 9.9012, 29.7215, 105.5068, 365.2947};
    const double V = 200, S = 220, c = 343.4;
    for (int k = 0; k < 2; k++) {
        const double A = k == 0 ? S * 0.1 : -S * std::log(0.9);
        for (unsigned b = 0; b < 9; b++) {
            // 10 lg e ≈ 4.343 turns a decibel attenuation into a natural-log energy attenuation;
            // dividing by 1000 turns per kilometre into per metre.
            const double m = alpha[b] / 1000.0 / (10.0 * std::log10(std::exp(1.0)));
            const double T = 24.0 * std::log(10.0) * V / (c * (A + 4.0 * m * V));
            EXPECT_NEAR(room.T60[k][b], T, 2e-4) << k << " " << b;
        }
    }
    testing::internal::CaptureStdout();
    room.ShowAcousticParameters();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Estimated T60 (WITH AIR ABSORPTION):\n"
              "F.(Hz): 0063 0125 0250 0500 1000 2000 4000 8000 16000 \n"
              "Sabine: 1.46 1.46 1.45 1.43 1.41 1.35 1.17 0.78 0.36 \n"
              "Eyring: 1.39 1.38 1.37 1.36 1.34 1.29 1.12 0.76 0.36 \n");
}

// A 6 x 4 x 3 m box whose normals face the room, except the faces listed
// (1-based), which are drawn the other way round.
std::string BoxProject(const std::vector<int>& reversed) {
    // Each face lists four corners in order, twelve coordinates, wound so that its normal points
    // into the 6 x 4 x 3 box.
    const std::vector<std::vector<double>> faces = {
        {0, 0, 0, 6, 0, 0, 6, 4, 0, 0, 4, 0}, {0, 0, 3, 0, 4, 3, 6, 4, 3, 6, 0, 3}, {0, 0, 0, 0, 0, 3, 6, 0, 3, 6, 0, 0},
        {0, 4, 0, 6, 4, 0, 6, 4, 3, 0, 4, 3}, {0, 0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3}, {6, 0, 0, 6, 0, 3, 6, 4, 3, 6, 4, 0},
    };
    // A project file with one material M, one layer L using it, and the six faces as planes of
    // that layer.
    std::string text =
        "<SIMULATION>\nMAX_TIME = 1\nAURALIZATION = 0\n</SIMULATION>\n"
        "<MATERIALS>\nM 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1\n</MATERIALS>\n"
        "<LAYERS::PLANE>\nL M\n</LAYERS::PLANE>\n<PLANES>\n";
    for (size_t f = 0; f < faces.size(); f++) {
        std::vector<double> c = faces[f];
        // Reversing a face swaps corner 0 with 3 and corner 1 with 2, which turns the winding and
        // so the normal the other way.
        if (std::find(reversed.begin(), reversed.end(), (int)f + 1) != reversed.end())
            for (int k = 0; k < 2; k++)
                for (int a = 0; a < 3; a++) std::swap(c[3 * k + a], c[3 * (3 - k) + a]);
        // Each plane line gives the corner count, the coordinates, then the layer name.
        text += "4";
        for (double v : c) text += " " + std::to_string(v);
        text += " L\n";
    }
    return text + "</PLANES>\n";
}

// Whatever way the faces are wound, the volume must stay 6 × 4 × 3 = 72 m3. When faces are
// reversed, exactly one warning follows the loader's "Done!" line and lists the reversed planes by
// their 1-based numbers.
TEST(Statistics, VolumeDoesNotDependOnHowTheFacesWereDrawn) {
    struct Case {
        std::vector<int> reversed;
        const char* warning;
    };
    const Case cases[] = {
        {{}, nullptr},
        {{2, 6}, "WARNING: the normals of plane(s) 2, 6 face out of the room; the volume is taken with them turned in.\n"},
        {{1, 2, 3, 4, 5, 6},
         "WARNING: the normals of plane(s) 1, 2, 3, 4, 5, 6 face out of the room; the volume is taken with them turned "
         "in.\n"},
    };
    std::vector<float> sabine;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reversed));
        TempFolder dir;
        const std::string file = dir.File("box.txt");
        WriteTextFile(file, BoxProject(c.reversed));
        TRoom room;
        testing::internal::CaptureStdout();
        room.LoadFromTxtFile(file.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(room.NumPlanes, 6u);
        const size_t warning = out.find("WARNING: the normals");
        if (c.warning) {
            EXPECT_NE(out.find(std::string("Done!\n") + c.warning), std::string::npos) << out;
            // The search restarts one character past the first warning, so a second copy of the
            // warning would be found.
            EXPECT_EQ(out.find("WARNING: the normals", warning + 1), std::string::npos);
        } else {
            EXPECT_EQ(warning, std::string::npos) << out;
        }
        // The planes keep their orientation for the tracer.
        const TVector floorNormal = room.plane[0]->normal;
        // The floor is face 1: its stored normal keeps the drawn direction, +z when drawn inward
        // and -z when reversed.
        EXPECT_EQ(floorNormal.z, std::count(c.reversed.begin(), c.reversed.end(), 1) ? -1.0 : 1.0);
        for (unsigned i = 0; i < room.NumPlanes; i++) EXPECT_TRUE(room.plane[i]->IsExternal) << i;

        EXPECT_NEAR(room.CalculateVolumeGeometry(), 72.0, 1e-9);
        testing::internal::CaptureStdout();
        room.AcousticParameters();
        testing::internal::GetCapturedStdout();
        // The reverberation times are those of the box as drawn first.
        if (sabine.empty()) sabine.assign(room.T60[0], room.T60[0] + room.NumBands);
        for (unsigned b = 0; b < room.NumBands; b++) EXPECT_NEAR(room.T60[0][b], sabine[b], 1e-6) << b;

        // Rebuilding the plane array for one more plane, and turning a plane
        // over as the plane browser does, leave the volume.
        TPlane reflector = MakePlane({P(1, 1, 2), P(2, 1, 2), P(2, 2, 2), P(1, 2, 2)});
        // AddPlane rebuilds the plane array. InvertSequence followed by Tecelagem then turns the
        // ceiling over, and the volume must survive both.
        room.AddPlane(&reflector);
        EXPECT_NEAR(room.CalculateVolumeGeometry(), 72.0, 1e-9);
        room.plane[1]->InvertSequence();
        room.plane[1]->Tecelagem();
        EXPECT_NEAR(room.CalculateVolumeGeometry(), 72.0, 1e-9);
    }
}

// With no planes the area is floored at 1e-6 rather than zero, each average absorption row reads 1
// and the room constant 0. The exact value CalculateVolumeGeometry returns is pinned.
TEST(Statistics, ARoomWithoutPlanes) {
    TRoom room;
    testing::internal::CaptureStdout();
    room.CalculateAbsorptionArea();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.Area, 1e-6);
    for (unsigned r = 0; r < 4; r++) EXPECT_EQ(room.GetAverageAbsorption(r)[0], 1.0f);
    EXPECT_EQ(room.RoomConstant[0], 0.0f);
    EXPECT_EQ(room.CalculateVolumeGeometry(), 4.494232837155789e+300);
    EXPECT_EQ(room.GetMaxVolume(), 0.0f);
    EXPECT_EQ(room.GetMaxRoomLength(), 0.0f);
}

TEST_F(StatisticsTest, AreasPerMaterialAndLayer) {
    Build(0.1f, 0.0f);
    room.CalculateArea();
    TMaterial glass("glass", room.NumBands, 0.05f, 0.0f);
    room.AddMaterial(&glass);
    room.AddPlaneLayer(TPlaneLayer("windows"));
    room.AssociateMaterialToLayer(1, 1);
    // Material 1 (glass) is tied to layer 1, and the x = 0 wall, 5 × 4 = 20 m2, moves to that
    // layer. The other 200 m2 stay with wall.
    room.plane[4]->LayerID = 1;  // x = 0 wall, 20 m2
    float areas[2];
    room.MaterialAreas(areas);
    EXPECT_FLOAT_EQ(areas[0], 200.0f);
    EXPECT_FLOAT_EQ(areas[1], 20.0f);
    testing::internal::CaptureStdout();
    room.ShowMaterialAreas();
    room.ShowLayerAreas();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "=======================================\nArea by materials:\n"
              "Material wall - 200.00 m2\nMaterial glass - 20.00 m2\n"
              "=======================================\nArea by layers:\n"
              "Layer walls (wall)- 200.00 m2\nLayer windows (glass)- 20.00 m2\n");
}

// With no mean free path set, ShowInfo estimates one and leaves it within 0.36 (about 10 %) of
// 4V/S = 800/220 ≈ 3.64 m.
TEST_F(StatisticsTest, ShowInfoEstimatesTheMeanFreePathOnlyWhenThereIsNone) {
    Build(0.1f, 0.0f);
    room.CalculateArea();
    testing::internal::CaptureStdout();
    room.ShowInfo();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(room.MeanFreePath, 800.0 / 220.0, 0.36);
    EXPECT_FALSE(room.IsRunning.load());
    EXPECT_NE(out.find("\nGEOMETRY INFO:\n"), std::string::npos);
    EXPECT_NE(out.find("Number of Bands = 9\n"), std::string::npos);
    EXPECT_NE(out.find("Cluster order = 0 (-1 = AUTOMATIC CLUSTERING)\n"), std::string::npos);
    EXPECT_NE(out.find("\nSOURCE(S): 1\n"), std::string::npos);

    // With a mean free path already set, ShowInfo keeps it and estimates a volume from it instead:
    // 4 × 220 / 4 = 220 m3.
    room.MeanFreePath = 4.0f;
    testing::internal::CaptureStdout();
    room.ShowInfo();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(room.MeanFreePath, 4.0f);
    EXPECT_NE(out.find("Estimating volume from Mean Free Path ...\rVolume estimated from Mean Free Path = 220.00 m3\n"),
              std::string::npos);
}

TEST_F(StatisticsTest, InformationFileHasEveryLineInItsFormat) {
    Build(0.1f, 0.0f);
    TempFolder dir;
    room.SetProjectFolder(dir.Path().c_str());
    room.AddPlaneLayer(TPlaneLayer("spare"));
    room.Temperature = 20.0;
    room.Humidity = 50.0;
    room.AirAbsorptionFlag = 1;
    room.ClusterOrderGlobal = -1;
    room.CalculateArea();
    room.CalculateVolumeGeometry();
    room.SaveInfo("SIM-INFO.txt");
    std::string text = ReadTextFile(dir.File("SIM-INFO.txt"));
    // The date line follows the asctime layout; it is matched and then replaced by a fixed marker
    // so the rest of the file can be compared exactly.
    const std::regex date("DATE/TIME: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
    EXPECT_TRUE(std::regex_search(text, date)) << text;
    text = std::regex_replace(text, date, "DATE/TIME: <now>\n");
    EXPECT_EQ(text,
              "SIMULATION INFO:\n"
              "DATE/TIME: <now>\n"
              "\n\n"
              "\nENVIRONMENT SECTION:\n"
              "Sound Speed = 343.00\n"
              "Temperature = 20.00\n"
              "Pressure    = 1.00\n"
              "Humidity    = 50.00\n"
              "\nSIMULATION SECTION:\n"
              "Stop Decay  = -60.00\n"
              "Freq.Sample = 44100.00\n"
              "Max. Time   = 1.00\n"
              "Air Absorption = ON\n"
              "Auralization = OFF\n"
              "Artificial Tail = OFF\n"
              "Max Raytracing Reflections = -1 (Not Limited = -1)\n"
              "Cluster order = -1\n"
              "\nMATERIALS SECTION:\n"
              "Number of Materials = 1\n"
              "[01] - wall\n"
              "\nPLANE-LAYER SECTION:\n"
              "Number of Plane Layers = 2\n"
              "[01] - walls \t<-> wall\n"
              "[02] - spare \t<-> No Material associated\n"
              "\nGEOMETRY INFO:\n"
              "Volume = 200.00 m3\n"
              "Area   = 220.00 m2\n");

    // A folder that does not exist: a message and no file.
    room.SetProjectFolder(dir.File("missing").c_str());
    // Saving into a folder that does not exist only logs a message naming the file and creates
    // nothing.
    room.SaveInfo("SIM-INFO.txt");
    EXPECT_TRUE(log.Has("SIM-INFO.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}
