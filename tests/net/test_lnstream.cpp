/*
 * Checks that TLineStream stores every written byte while passing each completed line, without its
 * ending, to OnLine, including a tail finished by a later write and both UTF-8 and Windows-1252
 * text, and that TMemoryStream writes at its position and reads back.
 */
#include "net/LnStream.h"

#include <gtest/gtest.h>

using namespace bsv;

namespace {

struct Recorder {
    QStringList lines;
    TNotifyMsg handler()
    {
        return [this](QObject *, const QString &l) { lines << l; };
    }
};

} // namespace

TEST(LineStream, ReportsCompleteLinesOnlyAndStoresEveryByte)
{
    TLineStream s;
    Recorder r;
    s.OnLine = r.handler();
    // "ab" ends at CR LF and is reported without it, while "cd" has no ending yet, so it is stored
    // but held back.
    const char bytes[] = {'a', 'b', '\r', '\n', 'c', 'd'};
    EXPECT_EQ(s.Write(bytes, 6), 6);
    EXPECT_EQ(r.lines, QStringList{"ab"});
    EXPECT_EQ(s.Memory(), QByteArray(bytes, 6));
    // The tail "cd" is completed by a later write.
    s.Write("e\n\n", 3);
    EXPECT_EQ(r.lines, (QStringList{"ab", "cde", ""}));
    EXPECT_EQ(s.Size(), 9);
}

TEST(LineStream, WithoutHandlerOnlyStores)
{
    TLineStream s;
    EXPECT_EQ(s.Write("x\ny\n", 4), 4);
    EXPECT_EQ(s.Memory(), QByteArray("x\ny\n"));
}

TEST(LineStream, DecodesUtf8AndWindows1252Lines)
{
    TLineStream s;
    Recorder r;
    s.OnLine = r.handler();
    s.Write("S\xC3\xA3o\n", 5);  // UTF-8
    s.Write("S\xE3o\n", 4);      // Windows-1252
    EXPECT_EQ(r.lines, (QStringList{QString::fromUtf8("São"), QString::fromUtf8("São")}));
}

TEST(MemoryStream, ReadsBackWhatWasWritten)
{
    TMemoryStream m;
    m.Write("hello", 5);
    m.SetPosition(1);
    m.Write("EL", 2); // overwrites at the position
    m.SetPosition(0);
    char buf[8] = {};
    // Read returns only the 5 stored bytes though buf holds 8, and the zeroed rest keeps buf a
    // terminated string.
    EXPECT_EQ(m.Read(buf, 8), 5);
    EXPECT_STREQ(buf, "hELlo");
}
