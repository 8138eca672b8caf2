// The adapter's text helpers: trimming labels and names, keeping the number of
// a display text, reading it as a float, and the effect's capability query.
#include "TestEffect.h"
#include "VST3WrapTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg::Vst;

namespace {

std::string buffer(const std::string& text, int size)
{
    std::string b(static_cast<size_t>(size) + 8, '#'); // '#' marks bytes past `size`
    std::memcpy(&b[0], text.data(), std::min(text.size() + 1, static_cast<size_t>(size)));
    return b;
}

TEST(Texts, TrimLeft)
{
    struct Case
    {
        std::string in;
        int size;
        bool dash;
        std::string out;
    };
    const Case cases[] = {
        {"  Hz", 65, false, "Hz"},
        {"Hz", 65, false, "Hz"},
        {"   ", 65, false, ""},
        {"   ", 65, true, "-"},
        {"", 65, true, "-"},
        {"", 65, false, ""},
        {"\tdB", 65, false, "\tdB"},  // only blanks count
        {" \t x", 65, false, "\t x"},
        {std::string(64, 'a'), 65, false, std::string(64, 'a')},
        {" " + std::string(63, 'b'), 65, false, std::string(63, 'b')},
        {"     ", 5, true, ""},           // all `size` positions blank: empty, no dash
        {"  knob", 65, true, "knob"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.in + "'");
        std::string b = buffer(c.in, c.size);
        trimleft(&b[0], c.size, c.dash);
        EXPECT_EQ(std::string(b.c_str()), c.out);
        EXPECT_EQ(b.substr(static_cast<size_t>(c.size)), std::string(8, '#')) << "wrote past size";
    }
}

TEST(Texts, ValueOnly)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"-12.5 dB", "-12.5"},
        {"Gain 3.0", "3.0"},
        {"+6", "6"},
        {"50%", "50"},
        {"1,5", "1"},
        {"1e3", "1"},
        {"---", ""},
        {"- 5", ""},
        {"Off", ""},
        {"On", ""},
        {"2.5.1", "2.5.1"},
        {"-6.0 dB", "-6.0"},
        {"+3 dB", "3"},
        {"\xB0" "20", "20"},     // high-bit characters are passed over before the number
        {"20\xB0", "20"},        // and end it after
        {"1169", "1169"},
        {"", ""},
        {"abc-", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.in + "'");
        std::string b = buffer(c.in, 65);
        valueOnly(&b[0], 65);
        EXPECT_EQ(std::string(b.c_str()), c.out);
        EXPECT_EQ(b.substr(65), std::string(8, '#'));
    }
}

TEST(Texts, ValueOnlyStaysInsideItsSize)
{
    // No terminating zero within `size`: the search stops there.
    std::string b = std::string(8, 'x') + "########";
    valueOnly(&b[0], 8);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b.substr(8), std::string(8, '#'));

    // Digits up to the end of `size` stay; nothing beyond is touched.
    std::string digits = std::string(8, '7') + "########";
    valueOnly(&digits[0], 8);
    EXPECT_EQ(digits, std::string(8, '7') + "########");

    // A number that starts late and runs to the end ends inside the buffer.
    std::string late = "ab123456########";
    valueOnly(&late[0], 8);
    EXPECT_STREQ(late.c_str(), "123456");
    EXPECT_EQ(late.substr(8), "########");
}

TEST(Texts, GetAsFloat)
{
    struct Case
    {
        std::string in;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"0", true, 0.f},     {"100", true, 100.f}, {"-12.5", true, -12.5f},
        {"50.5", true, 50.5f}, {"", false, 99.f},   {"2.5.1", false, 2.5f},
        {"-", false, 0.f},     {".", false, 0.f},   {"12abc", false, 12.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("'" + c.in + "'");
        std::string b = c.in;
        float value = 99.f;
        EXPECT_EQ(getAsFloat(&b[0], &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Texts, CanDoIsTrueOnlyAboveZero)
{
    TestEffectConfig config;
    config.canDo = {{"yes", 1}, {"two", 2}, {"zero", 0}, {"no", -1}};
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(config, &effect);
    EXPECT_TRUE(_canDo(effect, "yes"));
    EXPECT_TRUE(_canDo(effect, "two"));
    EXPECT_FALSE(_canDo(effect, "zero"));
    EXPECT_FALSE(_canDo(effect, "no"));
    EXPECT_FALSE(_canDo(effect, "unknown"));
    EXPECT_EQ(effect->canDoQueries.back(), "unknown");
}

} // namespace
