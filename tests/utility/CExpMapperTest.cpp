/*
 * Tests a mapper that turns an input in 0..1 into a value on an exponential curve, minimum ×
 * (maximum / minimum)^input, stored as the natural log of the minimum and the log of the ratio.
 * Each test builds a fresh mapper. It checks either the stored range figures or the value after
 * setAndGetValue. The single-precision results are pinned exactly.
 */
#include "CExpMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using Mothwick::Utility::CExpMapper;

namespace {

// The usual start point: with 80 and 10000 it gives 80 × 125^(11/12), about 6687.407.
const float kInitial = 11.f / 12.f;

// The figures are given to seven significant digits.
std::string digits7(float v)
{
    char text[32];
    // %.7g prints seven significant digits, so a result is compared at about the precision a float
    // holds.
    std::snprintf(text, sizeof(text), "%.7g", v);
    return text;
}

TEST(CExpMapper, TheTwoRangesOfTheSystemAfterConstruction)
{
    struct Row
    {
        // logMinimum is ln 80. logRange is ln(maximum / 80), e.g. ln 125 = 4.8283138 for 10000.
        float maximum, logMinimum, logRange;
        const char* value;
    } rows[] = {
        {10000.f, 4.3820267f, 4.8283138f, "6687.407"},
        {5000.f, 4.3820267f, 4.1351662f, "3542.528"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.maximum);
        CExpMapper m(80.f, r.maximum, kInitial);
        EXPECT_EQ(m.getMinimum(), 80.f);
        EXPECT_EQ(m.getMaximum(), r.maximum);
        EXPECT_EQ(m.getLogMinimum(), r.logMinimum);
        EXPECT_EQ(m.getLogRange(), r.logRange);
        EXPECT_EQ(digits7(m.getValue()), r.value);
    }
}

TEST(CExpMapper, MapsAndClampsInSinglePrecision)
{
    struct Row
    {
        // Inputs outside 0..1 are clamped to the ends: 2.2222223 gives 10000 and -3 gives 80.
        float maximum, input, expected;
    } rows[] = {
        {10000.f, 0.f, 80.f},
        {10000.f, 1.f, 10000.f}, // lands a fraction above 10000 and is clamped
        {10000.f, 2.2222223f, 10000.f},
        {10000.f, -3.f, 80.f},
        {5000.f, 0.f, 80.f},
        {5000.f, -1.2222223f, 80.f},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.maximum << " at " << r.input);
        CExpMapper m(80.f, r.maximum, kInitial);
        EXPECT_EQ(m.setAndGetValue(r.input), r.expected);
        EXPECT_EQ(m.getValue(), r.expected);
    }
    CExpMapper high(80.f, 5000.f, kInitial);
    EXPECT_EQ(digits7(high.setAndGetValue(1.f)), "4999.998") << "lands below 5000: no clamping";
    // Half way gives the geometric mean: 80 × √125 ≈ 894.427 and 80 × √62.5 ≈ 632.455.
    EXPECT_NEAR(CExpMapper(80.f, 10000.f, 0.5f).getValue(), 894.427f, 0.001f);
    EXPECT_NEAR(CExpMapper(80.f, 5000.f, 0.5f).getValue(), 632.455f, 0.001f);
}

TEST(CExpMapper, MinimumOfZeroOrLessBecomesOne)
{
    // A NaN minimum is handled like zero: the minimum becomes 1 and its log 0, so 0.5 gives √10000
    // = 100.
    for (float minimum : {0.f, -5.f, NAN})
    {
        SCOPED_TRACE(minimum);
        CExpMapper m(minimum, 10000.f, 0.5f);
        EXPECT_EQ(m.getMinimum(), 1.f);
        EXPECT_EQ(m.getLogMinimum(), 0.f);
        EXPECT_NEAR(m.getValue(), 100.f, 0.001f);
        EXPECT_EQ(m.setAndGetValue(0.f), 1.f);
    }
}

TEST(CExpMapper, NaNInputGivesNaN)
{
    CExpMapper m(80.f, 10000.f, kInitial);
    EXPECT_TRUE(std::isnan(m.setAndGetValue(NAN)));
}

TEST(CExpMapper, SetRangeKeepsTheValueUntilTheNextSetValue)
{
    // Built at input 0, the value is 80. setRange changes only the range, so the value stays 80
    // until setAndGetValue maps onto 100..200.
    CExpMapper m(80.f, 10000.f, 0.f);
    m.setRange(100.f, 200.f);
    EXPECT_EQ(m.getValue(), 80.f);
    EXPECT_NEAR(m.setAndGetValue(0.f), 100.f, 0.0001f);
    EXPECT_NEAR(m.setAndGetValue(1.f), 200.f, 0.0001f);
}

} // namespace
