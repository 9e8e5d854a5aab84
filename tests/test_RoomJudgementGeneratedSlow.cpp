// The generated rooms of test_RoomJudgementGenerated for nine more seeds
// (one under the sanitizers), their fine mesh an ellipsoid of about 40 000
// triangles; and the survey of how the judgement fares on them (a disabled
// test that prints a table).
// These tests carry the label "slow": "ctest -LE slow" leaves them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "RoomGenerator.h"
#include "Sanitized.h"

namespace {

const unsigned kTriangles = 40000;
// Under the sanitizers, one of them (a judgement of the mesh takes half a
// minute there).
const std::vector<unsigned> kSeeds =
    kSanitized ? std::vector<unsigned>{2} : std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8, 9, 10};

// The cases the judgement gets wrong today (see ExpectGeneratedRoomsJudged).
const std::vector<std::string> kFailingToday =
    CaseList(std::string(ORVEX_TEST_DATA) + "/judgement/generated_rooms_failing_today.txt");

using Case = std::tuple<size_t, size_t>;  // class, transform
class GeneratedRoomSlow : public testing::TestWithParam<Case> {};

std::string Identifier(const std::string& text) {
    std::string out;
    for (char c : text) out += std::isalnum((unsigned char)c) ? c : '_';
    return out;
}

std::string CaseTestName(const testing::TestParamInfo<Case>& info) {
    return TestNameOf(std::get<0>(info.param), std::get<1>(info.param));
}

}  // namespace

TEST_P(GeneratedRoomSlow, IsJudgedAsItIsBuilt) {
    const auto [roomClass, transform] = GetParam();
    ExpectGeneratedRoomsJudged(roomClass, RoomTransforms()[transform], kSeeds, kTriangles, kFailingToday);
}

INSTANTIATE_TEST_SUITE_P(RoomJudgement, GeneratedRoomSlow,
                         testing::Combine(testing::Range<size_t>(0, RoomClasses().size()),
                                          testing::Range<size_t>(0, RoomTransforms().size())),
                         CaseTestName);

namespace {

class RoomJudgementSurvey : public testing::TestWithParam<size_t> {};

std::string ClassTestName(const testing::TestParamInfo<size_t>& info) {
    return Identifier(RoomClasses()[info.param].name);
}

// A number from the environment, or `otherwise`.
unsigned FromEnvironment(const char* name, unsigned otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? (unsigned)std::strtoul(text, nullptr, 10) : otherwise;
}

}  // namespace

// The survey of one class: per transform and number of decimals, of how
// many seeds the judgement is right, and how it fails (the most frequent
// kind, with counts, and the first of that kind); then every misjudged case
// by name, as the list of cases that fail today names them. Seeds
// ORVEX_SURVEY_FIRST_SEED (1) to ORVEX_SURVEY_LAST_SEED (10), meshes of
// ORVEX_SURVEY_TRIANGLES (40 000). Run with --gtest_also_run_disabled_tests.
TEST_P(RoomJudgementSurvey, DISABLED_PrintsTheTable) {
    const RoomClass& c = RoomClasses()[GetParam()];
    const unsigned first = FromEnvironment("ORVEX_SURVEY_FIRST_SEED", 1),
                   last = FromEnvironment("ORVEX_SURVEY_LAST_SEED", 10),
                   triangles = FromEnvironment("ORVEX_SURVEY_TRIANGLES", kTriangles);
    std::vector<JudgedRoom> rooms;
    for (unsigned seed = first; seed <= last; seed++) rooms.push_back(c.make(seed, triangles));
    std::ostringstream table, cases;
    for (const RoomVariant& v : RoomVariants()) {
        unsigned right = 0;
        std::map<std::string, unsigned> kinds;
        std::map<std::string, std::string> example;
        for (unsigned seed = first; seed <= last; seed++) {
            const JudgedRoom written = Written(rooms[seed - first], v, seed);
            const Misjudgement m = Compare(written, JudgeRoom(written));
            if (m.kind.empty()) {
                right++;
                continue;
            }
            if (!kinds[m.kind]++) example[m.kind] = m.detail;
            cases << "SURVEY-CASE " << CaseName(c, v, seed) << "\n";
        }
        std::string failures;
        std::vector<std::pair<unsigned, std::string>> byCount;
        for (const auto& [kind, n] : kinds) byCount.push_back({n, kind});
        std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [n, kind] : byCount) failures += (failures.empty() ? "" : ", ") + kind + " " + std::to_string(n);
        if (!byCount.empty()) failures += " (e.g. " + example[byCount[0].second] + ")";
        table << "SURVEY-ROW | " << c.name << " | " << v.Transform() << " | " << v.Decimals() << " | " << right << "/"
              << (last - first + 1) << " | " << failures << "\n";
    }
    std::cout << table.str() << cases.str();
}

INSTANTIATE_TEST_SUITE_P(RoomJudgement, RoomJudgementSurvey, testing::Range<size_t>(0, RoomClasses().size()),
                         ClassTestName);
