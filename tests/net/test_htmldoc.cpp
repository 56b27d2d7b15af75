/*
 * Checks how a parsed reply header answers questions: the status from the first line's second
 * word, header values looked up by name, and the directory part of the request path.
 */
#include "net/Htmldoc.h"

#include <gtest/gtest.h>

using bsv::THtmlDoc;

TEST(HtmlDoc, StatusCodeIsTheSecondWordOfTheFirstLine)
{
    const struct {
        const char *first;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/1.1\t304,Not Modified", 304},
        {"HTTP/1.1   302", 302},
        {"HTTP/1.1", 0},
        {"HTTP/1.1 abc", 0},
        {"HTTP/1.1 99999999999999999999", 0},
        {"", 0},
        // Words are cut to 20 characters: the number is read from the cut word.
        {"HTTP/1.1 123456789012345678901234", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // The trailing empty string is the blank line that ends the header.
        THtmlDoc d("h", {c.first, "Server: x", ""}, "/");
        EXPECT_EQ(d.StatusCode(), c.status);
    }
    EXPECT_EQ(THtmlDoc("h", {}, "/").StatusCode(), 0);
}

TEST(HtmlDoc, HeaderValueFirstMatchUpToTheEmptyLine)
{
    const THtmlDoc d("h",
                     {"HTTP/1.0 200 OK", "Content-Length:   1234", "CONTENT-TYPE: text/plain",
                      "Content-Length: 99", "X-Odd line without colon", "Empty:", "", "Location: /after"},
                     "/");
    // The first Content-Length wins over the later one, names match whatever their case, and
    // blanks before the value are dropped.
    EXPECT_EQ(d.HeaderValue("content-length"), "1234");
    EXPECT_EQ(d.HeaderValue("content-type"), "text/plain");
    EXPECT_EQ(d.HeaderValue("empty"), "");
    EXPECT_EQ(d.HeaderValue("location"), ""); // after the end of the header
    EXPECT_EQ(d.HeaderValue("server"), "");
    QString v = "old";
    // The two-argument form clears its output when the name is absent instead of leaving the old
    // value.
    d.HeaderValue("missing", v);
    EXPECT_EQ(v, "");
}

TEST(HtmlDoc, ValueKeepsColonsAndNamesAreCutTo50)
{
    const QString longName = QString(60, 'n');
    const THtmlDoc d("h", {"HTTP/1.0 200 OK", "Location: http://x:81/a", longName + ": v"}, "/");
    EXPECT_EQ(d.HeaderValue("location"), "http://x:81/a");
    // The 60-letter name is kept cut to 50 letters, so asking for 50 letters finds it.
    EXPECT_EQ(d.HeaderValue(QString(50, 'n')), "v");
}

TEST(HtmlDoc, BaseDirectoryOfTheUri)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/dir/file.cht", "/dir/"}, {"/file", "/"}, {"file", "/"}, {"dir/x", "/dir/"}, {"", "/"}};
    for (auto [uri, dir] : cases)
        EXPECT_EQ(THtmlDoc("h", {}, uri).BaseDir(), dir) << uri;
}
