// Number text must not depend on the user's locale, and must round and
// reject exactly as the data files expect.
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bsv;

// FormatFixed rounds to dec places, then left-pads with spaces up to width, which is only a
// minimum: 12.5 with 5 decimals and width 10 gives two spaces before "12.50000". Rounding ties go
// to even, so 2.5 shows as 2 and 3.5 as 4.
TEST(NumText, FormatFixedWidthsAndTies)
{
    struct Case {
        double v;
        int dec, width;
        const char *text;
    } cases[] = {
        {12.5, 5, 10, "  12.50000"}, {-74.123456, 5, 12, "   -74.12346"}, {3.14159, 2, 8, "    3.14"},
        {0.125, 2, 0, "0.12"},       // exact binary tie goes to even
        {2.5, 0, 3, "  2"},          {3.5, 0, 3, "  4"},
        {123456.0, 1, 4, "123456.0"}, // never cut
        // A zero has no sign, however it was reached; a shown non-zero keeps it.
        {-0.0, 1, 4, " 0.0"},        {-0.04, 1, 4, " 0.0"},       {-0.004, 2, 6, "  0.00"},
        {-0.4, 0, 2, " 0"},          {-0.06, 1, 4, "-0.1"},       {-0.6, 0, 2, "-1"},
    };
    // SCOPED_TRACE tags any failure with the expected text, so the failing case can be told apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFixed(c.v, c.dec, c.width), c.text);
    }
}

// With the zero flag, the sign stands outside the padded digits: -7 at width 3 gives "-007", four
// characters. Without the flag, spaces pad the whole text: 42 at width 3 gives " 42".
TEST(NumText, FormatIntPadding)
{
    EXPECT_EQ(FormatInt(7, 2, true), "07");
    EXPECT_EQ(FormatInt(7, 3, true), "007");
    EXPECT_EQ(FormatInt(-7, 3, true), "-007");
    EXPECT_EQ(FormatInt(-5, 2, true), "-05");
    EXPECT_EQ(FormatInt(42, 3), " 42");
    EXPECT_EQ(FormatInt(12345, 3), "12345");
}

// 0.1 + 0.2 is not the double nearest 0.3, yet it prints "0.3". Whole values drop the ".0", 1e20
// uses a capital "E", and a 15-digit whole number stays plain.
TEST(NumText, FloatToStrShortest)
{
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(12.5), "12.5");
    EXPECT_EQ(FloatToStr(-3.0), "-3");
    EXPECT_EQ(FloatToStr(0), "0");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(0.0001), "0.0001");
    EXPECT_EQ(FloatToStr(123456789012345.0), "123456789012345");
}

// Surrounding whitespace, a plus sign, a bare leading or trailing dot and an exponent are
// accepted. Commas, inf, nan, hex floats, empty text, a lone sign or "e", overflow such as 1e400,
// and trailing or inner junk are refused.
TEST(NumText, ParseAcceptsOnlyPlainNumbers)
{
    struct Case {
        const char *text;
        bool ok;
        double v;
    } cases[] = {
        {"12.5", true, 12.5},  {" +1.5 ", true, 1.5}, {"-0.25", true, -0.25}, {"1e3", true, 1000},
        {"\t7\r\n", true, 7},  {".5", true, 0.5},     {"5.", true, 5},        {"1,5", false, 0},
        {"1.2.3", false, 0},   {"inf", false, 0},     {"nan", false, 0},      {"0x1p3", false, 0},
        {"", false, 0},        {"-", false, 0},       {"1e", false, 0},       {"1e400", false, 0},
        {"12abc", false, 0},   {"1 000", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto v = TryStrToFloat(c.text);
        // ASSERT ends the case before an empty optional could be dereferenced.
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.v);
        }
    }
    // StrToFloat throws ConvertError, quoting the bad text in its message.
    try {
        StrToFloat("12x");
        FAIL();
    } catch (const ConvertError &e) {
        EXPECT_STREQ(e.what(), "'12x' is not a valid floating point value");
    }
}

// Every decimal text reads as the double nearest to it: the compiler's own
// reading of the same literal is the reference.
TEST(NumText, ParsedDecimalsAreTheNearestDouble)
{
    const struct {
        const char *text;
        double v;
    } cases[] = {
        {"48.52341", 48.52341},
        {"-179.99999", -179.99999},
        {"0.1", 0.1},
        {"2.675", 2.675},
        {"0.3", 0.3},
        {"123456789012345", 123456789012345.0},
        {"1234567890.12345", 1234567890.12345},
        {"9.99999999999999", 9.99999999999999},
        {"0.000000000000001", 0.000000000000001},
        {"9007199254740993", 9007199254740993.0},
        {"1.0000000000000002", 1.0000000000000002},
        {"0017.50", 17.5},
        {"-0.0", -0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = TryStrToFloat(c.text);
        ASSERT_TRUE(v.has_value());
        // Exact equality is required here, not EXPECT_DOUBLE_EQ's tolerance. 9007199254740993 is
        // 2^53+1, which no double holds, so it must round to the same neighbour the compiler
        // picks.
        EXPECT_EQ(*v, c.v);
        // The sign is checked on its own because -0.0 == 0.0 compares equal.
        EXPECT_EQ(std::signbit(*v), std::signbit(c.v));
    }
}

// "$" reads hex as a 32-bit pattern, so "$FFFFFFFF" is -1. A bare "$", nine hex digits, 2147483648
// and fractions are refused.
TEST(NumText, IntegersDecimalAndHex)
{
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToInt("$80000005"), static_cast<std::int32_t>(0x80000005u));
    EXPECT_EQ(StrToInt("$008080"), 0x008080);
    EXPECT_EQ(StrToInt(" -42 "), -42);
    EXPECT_FALSE(TryStrToInt("$").has_value());
    EXPECT_FALSE(TryStrToInt("$123456789").has_value());
    EXPECT_FALSE(TryStrToInt("2147483648").has_value());
    EXPECT_FALSE(TryStrToInt("1.0").has_value());
    EXPECT_THROW(StrToInt("x"), ConvertError);
}

TEST(NumText, UserLocaleDoesNotLeakIn)
{
    // A decimal-comma locale, when the machine has one, must change nothing.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before
    // switching.
    std::string saved = old ? old : "C";
    // If neither locale is installed, the checks are skipped and the test passes.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(FormatFixed(12.5, 5, 10), "  12.50000");
        EXPECT_DOUBLE_EQ(StrToFloat("12.5"), 12.5);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Ties go to even on both sides of zero, so -2.5 gives -2, while Trunc cuts toward zero. NaN, and
// a value too large to round such as 1e300, throw MathError.
TEST(MathUtil, RoundHalfToEvenAndChecks)
{
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(2.4999), 2);
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_THROW(Round(std::nan("")), MathError);
    EXPECT_THROW(Round(1e300), MathError);
    EXPECT_THROW(CheckFinite(std::numeric_limits<double>::infinity()), MathError);
    EXPECT_EQ(CheckFinite(1.5), 1.5);
}
