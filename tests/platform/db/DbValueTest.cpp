/*
 * Tests the value, decimal, timestamp and parameter types of the database layer. Decimals travel
 * as text and keep every digit, normalised only in sign, leading zeros and a bare point. Integer
 * conversions throw rather than lose part of a value, and a null reads as zero of every kind.
 * Timestamps parse and print with microseconds, turn driver text with an offset into UTC, and map
 * to day numbers counted from 1899-12-30.
 */
#include "platform/db/DbDecimal.h"
#include "platform/db/DbParam.h"
#include "platform/db/DbTimeStamp.h"
#include "platform/db/DbValue.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DbValue, DecimalKeepsEveryDigit)
{
    const QString digits = QStringLiteral("-123456789012345678901234567890.123456");
    const DbValue v = DbValue::decimal(digits);
    EXPECT_EQ(v.toDecimalText(), digits);
    EXPECT_EQ(v.toString(), digits);
    // The plus sign and the leading zeros go, but the trailing fraction zero stays, so the scale
    // of 2 survives: +007.10 becomes 7.10.
    EXPECT_EQ(DbValue::decimal(QStringLiteral("+007.10")).toDecimalText(), QStringLiteral("7.10"));
    // Negative zero loses its sign but keeps its three fraction digits.
    EXPECT_EQ(DbValue::decimal(QStringLiteral("-0.000")).toDecimalText(), QStringLiteral("0.000"));
    EXPECT_EQ(DbValue::decimal(QStringLiteral("-.5")).toDecimalText(), QStringLiteral("-0.5"));
    // Exponents, commas, doubled or stray signs, a bare sign or point, and a second point all
    // throw Exception instead of being read loosely.
    for (const char* bad : {"", "1e5", "1,5", "--1", "abc", "1.2.3", "-", ".", "1.-5"})
        EXPECT_THROW(DbValue::decimal(QString::fromLatin1(bad)), Exception) << bad;
    // Texts already in normal form are kept as given, every other one normalised.
    const struct { const char* text; const char* normal; } cases[] = {
        {"0", "0"}, {"-0", "0"}, {"-0.0", "0.0"}, {"0.50", "0.50"}, {"-0.05", "-0.05"}, {"00", "0"},
        {"010.5", "10.5"}, {"5.", "5"}, {".25", "0.25"}, {" 12 ", "12"}, {"+3", "3"}, {"-12.30", "-12.30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbValue::decimal(QString::fromLatin1(c.text)).toDecimalText(), QString::fromLatin1(c.normal)) << c.text;
}

TEST(DbDecimal, ComparableFormDropsOnlyTrailingFractionZeros)
{
    // Only zeros after the point go, and the point goes with them once none remain, so 2.00
    // becomes 2 while 100 keeps the zeros of its integer part.
    const struct { const char* canonical; const char* comparable; } cases[] = {
        {"1.50", "1.5"}, {"2.00", "2"}, {"0.000", "0"}, {"-0.50", "-0.5"}, {"100", "100"},
        {"-120.0", "-120"}, {"0.05", "0.05"}, {"7", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comparableDecimal(QString::fromLatin1(c.canonical)), QString::fromLatin1(c.comparable)) << c.canonical;
    // Every plain text reaches the same comparable form as its canonical text.
    EXPECT_EQ(comparableDecimal(canonicalDecimal(QStringLiteral("-000.10"))), QStringLiteral("-0.1"));
    // -.000 canonicalises to 0.000, which has no sign, and that compares as 0.
    EXPECT_EQ(comparableDecimal(canonicalDecimal(QStringLiteral("-.000"))), QStringLiteral("0"));
}

TEST(DbValue, IntegerConversionsRefuseWhatDoesNotFit)
{
    EXPECT_EQ(DbValue::decimal(QStringLiteral("12.000")).toInt64(), 12);
    // A fraction that is not all zeros would be lost, so 12.5 throws while 12.000 converts.
    EXPECT_THROW(DbValue::decimal(QStringLiteral("12.5")).toInt64(), Exception);
    // Twenty nines exceed the largest int64, which has nineteen digits.
    EXPECT_THROW(DbValue::decimal(QStringLiteral("99999999999999999999")).toInt64(), Exception);
    EXPECT_THROW(DbValue::integer(int64_t(1) << 40).toInt32(), Exception);
    EXPECT_EQ(DbValue::integer(-5).toInt32(), -5);
    EXPECT_THROW(DbValue::floating(2.5).toInt64(), Exception);
    // A double converts only when it holds a whole number.
    EXPECT_EQ(DbValue::floating(3.0).toInt64(), 3);
    // Text and bytes are never parsed into numbers.
    EXPECT_THROW(DbValue::string(QStringLiteral("x")).toInt64(), Exception);
    EXPECT_THROW(DbValue::bytes("ab").toDouble(), Exception);
}

TEST(DbValue, NullReadsAsZeroOfEveryKind)
{
    const DbValue n;
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.toString(), QString());
    EXPECT_EQ(n.toInt64(), 0);
    EXPECT_EQ(n.toDouble(), 0.0);
    EXPECT_FALSE(n.toBool());
    EXPECT_TRUE(n.toBytes().isEmpty());
    EXPECT_EQ(n.toTimeStamp(), DbTimeStamp());
}

TEST(DbTimeStamp, ParsesAndPrintsWithMicroseconds)
{
    const DbTimeStamp ts = DbTimeStamp::parse(QStringLiteral("1850-02-28 13:45:07.000123"));
    EXPECT_EQ(ts, (DbTimeStamp{1850, 2, 28, 13, 45, 7, 123}));
    EXPECT_EQ(ts.toString(), QStringLiteral("1850-02-28 13:45:07.000123"));
    EXPECT_EQ(DbTimeStamp::parse(QStringLiteral("2024-02-29T00:00:00.5")).microsecond, 500000);
    EXPECT_EQ(DbTimeStamp::parse(QStringLiteral("23:59:59")).hour, 23);
    for (const char* bad : {"2023-02-29", "2024-13-01", "24:00:00", "12:60", "yesterday", ""})
        EXPECT_THROW(DbTimeStamp::parse(QString::fromLatin1(bad)), Exception) << bad;
}

// A driver's text is taken exactly or not at all: what a struct would have
// replaced by a stand-in date is refused here.
TEST(DbTimeStamp, DriverTextIsReadExactlyInUtcOrRefused)
{
    struct Case { const char* text; bool read; DbTimeStamp ts; bool offset; };
    // Offsets are taken off to reach UTC: 23:30 at +05:30 is 18:00, and 23:00 at -02 on 1999-12-31
    // rolls into 2000-01-01 01:00. A bare time takes the date 1899-12-30. Nine fraction digits
    // pass only when the last three are zero, and seven never pass. A shift that would leave the
    // years 1 to 9999 is refused.
    const Case cases[] = {
        {"2024-02-29 12:00:00.000001", true, {2024, 2, 29, 12, 0, 0, 1}, false},
        {"2024-02-29", true, {2024, 2, 29, 0, 0, 0, 0}, false},
        {"23:59:59.5", true, {1899, 12, 30, 23, 59, 59, 500000}, false},
        {"2024-02-29 23:30:00.25+05:30", true, {2024, 2, 29, 18, 0, 0, 250000}, true},
        {"2000-01-01 00:30:00-01", true, {2000, 1, 1, 1, 30, 0, 0}, true},
        {"1999-12-31 23:00:00-02", true, {2000, 1, 1, 1, 0, 0, 0}, true},
        {"1900-01-01 00:00:00+00:53:28", true, {1899, 12, 31, 23, 6, 32, 0}, true},
        {"2024-01-01 00:00:00+00", true, {2024, 1, 1, 0, 0, 0, 0}, true},
        {"2024-01-01 00:00:00.123456000", true, {2024, 1, 1, 0, 0, 0, 123456}, false},
        {"2024-01-01 00:00:00.1234567", false, {}, false},
        {"10000-01-01 00:00:00", false, {}, false},
        {"0044-03-15 00:00:00 BC", false, {}, false},
        {"infinity", false, {}, false},
        {"-infinity", false, {}, false},
        {"0001-01-01 00:30:00+01", false, {}, false},
        {"9999-12-31 23:30:00-01", false, {}, false},
        {"2023-02-29 00:00:00", false, {}, false},
        {"12:00:00+02", false, {}, false},
        {"", false, {}, false},
    };
    for (const Case& c : cases) {
        DbTimeStamp ts;
        bool offset = false;
        // The text goes in as bytes with a length. The offset flag tells whether any offset was
        // present, so +00 sets it even though it moves nothing.
        EXPECT_EQ(DbTimeStamp::readDriverText(c.text, std::strlen(c.text), ts, offset), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(ts, c.ts) << c.text;
            EXPECT_EQ(offset, c.offset) << c.text;
        }
    }
}

TEST(DbTimeStamp, DayNumbersFollowTheDateTimeConvention)
{
    struct Case { DbTimeStamp ts; double days; };
    // Day 0 is midnight of 1899-12-30, and the time is a fraction: noon on 1900-01-01 is two days
    // on plus half a day, 2.5. Before day 0 the fraction still counts forward from that day's
    // midnight, so 1899-12-29 06:00 is -1.25, not the -0.75 a straight count would give.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1800, 1, 1, 0, 0, 0, 0}, -36522.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.ts.toDays(), c.days) << c.ts.toString().toStdString();
        EXPECT_EQ(DbTimeStamp::fromDays(c.days), c.ts) << c.days;
    }
    const DbTimeStamp old{1066, 10, 14, 9, 30, 0, 0};
    // A timestamp in the year 1066 survives toDateTime and back unchanged.
    EXPECT_EQ(DbTimeStamp::fromDateTime(old.toDateTime()), old);
}

// UTF-16LE bytes of a wide large object are its text unit for unit: a leading
// U+FEFF or U+FFFE is data, never a byte order mark to drop or to swap by.
TEST(DbParam, WideLargeObjectKeepsEveryUnit)
{
    for (const char16_t first : {char16_t(0xFEFF), char16_t(0xFFFE)}) {
        const QString text = QChar(first) + QStringLiteral("ab");
        QByteArray bytes;
        // Each unit goes in as two bytes, low byte first.
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        DbParam param;
        param.loadLargeObject(bytes, ftWideMemo);
        EXPECT_EQ(param.value().toString(), text) << int(first);
    }
}
