// Error codes to exceptions and messages, and the string-resource reader.
#include "serial/SerExcept.h"
#include "serial/SerStRes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace bsv;

namespace {

// Runs CheckPortResult and reports what it raised.
struct Raised {
    // Text of the caught exception; stays empty when nothing was raised.
    std::string message;
    // The exception's own error code, or 0 for the out-of-memory class, which is recorded without
    // one.
    int code = 0;
    // Name of the handler that caught the exception, or "none" when the call returned normally.
    std::string kind;
};

// The first matching catch clause wins, so the recorded kind is the first listed class the thrown
// object matches; anything else propagates to the test.
Raised Raise(int code)
{
    Raised r;
    try {
        // A false first argument lets the code be raised; the test below shows a true one only
        // returns it.
        CheckPortResult(false, code);
        r.kind = "none";
    } catch (const ENoPortSelected &e) {
        r = {e.what(), e.ErrorCode(), "ENoPortSelected"};
    } catch (const ENullApi &e) {
        r = {e.what(), e.ErrorCode(), "ENullApi"};
    } catch (const EBadId &e) {
        r = {e.what(), e.ErrorCode(), "EBadId"};
    } catch (const EAlreadyOpen &e) {
        r = {e.what(), e.ErrorCode(), "EAlreadyOpen"};
    } catch (const ETapiAllocated &e) {
        r = {e.what(), e.ErrorCode(), "ETapiAllocated"};
    } catch (const EProtocol &e) {
        r = {e.what(), e.ErrorCode(), "EProtocol"};
    } catch (const ESerException &e) {
        r = {e.what(), e.ErrorCode(), "ESerException"};
    } catch (const OutOfMemoryError &e) {
        r = {e.what(), 0, "OutOfMemory"};
    } catch (const InOutError &e) {
        r = {e.what(), e.ErrorCode(), "InOut"};
    }
    return r;
}

} // namespace

// File-error codes come back positive (-2 gives 2, -150 gives 150), while the exception classes
// keep the negative code.
TEST(SerExcept, CodesRaiseTheirClassWithTheTableText)
{
    struct Case {
        int code;
        const char *kind;
        const char *message;
        int errorCode;
    };
    const Case cases[] = {
        {-2011, "ENoPortSelected", "The ComNumber property of the TSerComPort has not been set", -2011},
        {-3001, "ENullApi", "No device layer specified", -3001},
        {-2001, "EBadId", "ie_BadId - Specified comport doesn't exist", -2001},
        {-2008, "EAlreadyOpen", "ie_Open - device already open", -2008},
        {-8, "OutOfMemory", "Insufficient memory", 0},
        {-2, "InOut", "File not found", 2},
        {-150, "InOut", "Disk is write-protected", 150},
        {-6008, "EProtocol", "", -6008},
        {-13801, "ETapiAllocated", "", -13801},
        {-9999, "ESerException", "Vurn exception", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const Raised r = Raise(c.code);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.code, c.errorCode);
    }
    // Zero raises nothing, and a positive code such as 7 is passed back as the return value.
    EXPECT_EQ(Raise(0).kind, "none");
    EXPECT_EQ(CheckPortResult(false, 7), 7);
    EXPECT_EQ(CheckPortResult(true, -2011), -2011); // loading: returned, not raised
}

// Each pair is the message id expected for one error code.
TEST(SerExcept, MessageIdRule)
{
    const std::pair<int, int> cases[] = {{-2011, 11211}, {-3001, 11301}, {-1001, 11101}, {-8, 11008},
                                         {-150, 11950},  {-13801, 13801}, {-13928, 13228}};
    for (auto [code, id] : cases)
        EXPECT_EQ(MessageIdForCode(code), id) << code;
    // When an id has no text in the table, the message is empty rather than an error.
    EXPECT_EQ(ESerException(-2011, true).what(), std::string()); // id 2011 has no text
}

namespace {

// Builds a raw string table: each record is a two-byte id, low byte first, then "text <id>" and a
// zero terminator.
std::vector<std::uint8_t> Table(int first, int count)
{
    std::vector<std::uint8_t> t;
    for (int id = first; id < first + count; ++id) {
        t.push_back(static_cast<std::uint8_t>(id & 0xFF));
        t.push_back(static_cast<std::uint8_t>(id >> 8));
        // Iterating the std::string yields no terminator, so the zero is added after the loop.
        for (char c : "text " + std::to_string(id))
            t.push_back(static_cast<std::uint8_t>(c));
        t.push_back(0);
    }
    return t;
}

} // namespace

// Reading ids 100 to 149 fills the cache with 50 entries; reading 150 evicts the six oldest (100
// to 105) and adds one, leaving 50 - 6 + 1 = 45.
TEST(SerStRes, CacheKeepsFiftyThenDropsTheOldestSix)
{
    static const auto table = Table(100, 60);
    RegisterRawResource("TEST_STRINGS", table);
    TSerStringResource res("TEST_STRINGS");
    for (int id = 100; id < 150; ++id)
        EXPECT_EQ(res.GetString(id), "text " + std::to_string(id));
    EXPECT_EQ(res.CacheCount(), 50u);
    EXPECT_EQ(res.GetString(150), "text 150");
    EXPECT_EQ(res.CacheCount(), 45u);
    EXPECT_FALSE(res.IsCached(105));
    EXPECT_TRUE(res.IsCached(106));
    EXPECT_TRUE(res.IsCached(150));
    UnregisterRawResource("TEST_STRINGS");
}

TEST(SerStRes, MissingTextsAndTables)
{
    // The last record has lost its terminator: its text ends with the table.
    static const std::vector<std::uint8_t> cut = {1, 0, 'o', 'n', 'e', 0, 2, 0, 't', 'w', 'o'};
    RegisterRawResource("CUT_STRINGS", cut);
    TSerStringResource res("CUT_STRINGS");
    // Id 1 ends at its terminator; id 2 has none and runs to the end of the table.
    EXPECT_EQ(res.GetString(1), "one");
    EXPECT_EQ(res.GetString(2), "two");
    // An absent id gives an empty string while ReportMissing is off.
    EXPECT_EQ(res.GetString(3), "");
    // With ReportMissing on, the same lookup throws and names the id.
    res.ReportMissing = true;
    try {
        res.GetString(7);
        ADD_FAILURE() << "no exception";
    } catch (const ESerStringResourceError &e) {
        EXPECT_STREQ(e.what(), "String not found: 7");
    }
    UnregisterRawResource("CUT_STRINGS");
    // The table was unregistered above, so a resource opened under an unknown name fails in its
    // constructor.
    try {
        TSerStringResource none("NO_SUCH_TABLE");
        ADD_FAILURE() << "no exception";
    } catch (const ESerStringResourceError &e) {
        EXPECT_STREQ(e.what(), "String resource not found: NO_SUCH_TABLE");
    }
    // The two built-in tables are reachable without registration.
    EXPECT_EQ(SerStResStrings().GetString(2), "Cannot lock resource");
    EXPECT_EQ(SerSocketErrorStrings().GetString(10061), "Connection refused");
}
