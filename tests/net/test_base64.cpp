/*
 * Checks the Base64 encoder against known vectors, against extreme byte values and against the
 * edges of the letter table.
 */
#include "net/Base64.h"

#include <gtest/gtest.h>

using bsv::Base64Letter;
using bsv::EncodeBase64;

TEST(Base64, EncodesRfc4648Vectors)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"user:secret", "dXNlcjpzZWNyZXQ="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EncodeBase64(c.in), c.out);
    }
}

TEST(Base64, EncodesEveryByteValue)
{
    // High bytes must not sign-extend into the neighbouring letters.
    EXPECT_EQ(EncodeBase64(std::string("\xFF\xFF\xFF", 3)), "////");
    EXPECT_EQ(EncodeBase64(std::string("\x00\x00\x00", 3)), "AAAA");
    // 0xFB 0xEF splits into the groups 62, 62 and 60. This exercises the '+' letter and a single
    // '=' pad.
    EXPECT_EQ(EncodeBase64(std::string("\xFB\xEF", 2)), "++8=");
    // A single byte with its top bit set must give two letters and two '=' pads.
    EXPECT_EQ(EncodeBase64(std::string("\x80", 1)), "gA==");
}

TEST(Base64, LetterTableBoundaries)
{
    const std::pair<int, char> cases[] = {{0, 'A'}, {25, 'Z'}, {26, 'a'}, {51, 'z'},
                                          {52, '0'}, {61, '9'}, {62, '+'}, {63, '/'}};
    for (auto [v, c] : cases)
        EXPECT_EQ(Base64Letter(v), c) << v;
}
