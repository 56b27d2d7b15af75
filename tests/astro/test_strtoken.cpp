// The field splitter used by chart, desktop, LOP and NMEA lines.
#include "astro/strtoken.h"

#include "base/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bsv;

namespace {
// Collects the fields in index order, 0 to Count()-1, so a whole split can be checked with one
// comparison against a vector of expected strings.
std::vector<std::string> tokens(const TStringTokenizer &t)
{
    std::vector<std::string> v;
    for (int i = 0; i < t.Count(); ++i)
        v.push_back(t.GetToken(i));
    return v;
}

// Returns the message of the bsv Error that the call throws, or "no error" if it returns normally;
// an exception of any other type passes through and fails the test.
template <class F>
std::string errorOf(F f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(StringTokenizer, SplitsAtEverySeparatorKeepingEmptyFields)
{
    using V = std::vector<std::string>;
    // Each separator character splits on its own ("1,2;3" with ";," gives three fields), adjacent
    // or trailing separators yield empty fields, and an empty separator set leaves the text whole.
    struct Case {
        const char *text, *seps;
        V fields;
    } cases[] = {
        {"a;;b;", ";", V{"a", "", "b", ""}},
        {"1,2;3", ";,", V{"1", "2", "3"}},
        {"", ";", V{""}},
        {";", ";", V{"", ""}},
        {"a;b", "", V{"a;b"}},
        {" 12.5 ;x", ";", V{" 12.5 ", "x"}},
        {"$GPGLL,4916.45,N,,", ",", V{"$GPGLL", "4916.45", "N", "", ""}},
        {"Açaí;°", ";", V{"Açaí", "°"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TStringTokenizer t(c.text, c.seps);
        EXPECT_EQ(tokens(t), c.fields);
        EXPECT_EQ(t.Count(), static_cast<int>(c.fields.size()));
    }
    // SetText splits the new text again with the separators given at construction.
    TStringTokenizer t("a;b", ";");
    t.SetText("x;y;z");
    EXPECT_EQ(tokens(t), (V{"x", "y", "z"}));
    EXPECT_EQ(t.Separators(), ";");
}

TEST(StringTokenizer, TypedGettersTrimAndConvert)
{
    // GetToken returns a field with its blanks, tab and CR; the typed getters convert it without
    // them, and " $FF " reads as hexadecimal 255.
    TStringTokenizer t(" 12.5 ;\t-3\r; $FF ;15/03/2001 13:45:10;-1e2;+1.5", ";");
    EXPECT_EQ(t.GetToken(0), " 12.5 ");
    EXPECT_EQ(t.GetFloat(0), 12.5);
    EXPECT_EQ(t.GetInteger(1), -3);
    EXPECT_EQ(t.GetFloat(1), -3.0);
    EXPECT_EQ(t.GetInteger(2), 255);
    FormatSettings fs; // dd/mm/yyyy, hh:mm:ss
    const TDateTime dt = t.GetDateTime(3, fs);
    EXPECT_EQ(DateToStr(dt, fs), "15/03/2001");
    EXPECT_EQ(TimeToStr(dt, fs), "13:45:10");
    EXPECT_EQ(t.GetFloat(4), -100.0);
    EXPECT_EQ(t.GetFloat(5), 1.5);
}

TEST(StringTokenizer, ErrorsNameTheBadField)
{
    // The trailing separator leaves an empty sixth field, whose message ends right after the colon
    // and space.
    TStringTokenizer t("12.5; abc ;31/02/2001;1,5;nan;", ";");
    FormatSettings fs;
    EXPECT_EQ(errorOf([&] { t.GetInteger(0); }), "Invalid integer value:12.5");
    EXPECT_EQ(errorOf([&] { t.GetFloat(1); }), "Invalid number format: abc");
    EXPECT_EQ(errorOf([&] { t.GetDateTime(1, fs); }), "Invalid date/time format: abc");
    EXPECT_EQ(errorOf([&] { t.GetDateTime(2, fs); }), "Invalid date/time format: 31/02/2001");
    EXPECT_EQ(errorOf([&] { t.GetFloat(3); }), "Invalid number format: 1,5");
    EXPECT_EQ(errorOf([&] { t.GetFloat(4); }), "Invalid number format: nan");
    EXPECT_EQ(errorOf([&] { t.GetFloat(5); }), "Invalid number format: ");
    // A bad index is reported before any conversion, by every getter.
    for (int i : {-1, t.Count()}) {
        EXPECT_EQ(errorOf([&] { t.GetToken(i); }), "Invalid index");
        EXPECT_EQ(errorOf([&] { t.GetFloat(i); }), "Invalid index");
        EXPECT_EQ(errorOf([&] { t.GetInteger(i); }), "Invalid index");
        EXPECT_EQ(errorOf([&] { t.GetDateTime(i, fs); }), "Invalid index");
    }
}
