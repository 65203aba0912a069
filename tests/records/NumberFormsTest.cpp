// The 80-bit extended float, the BCD record and date-time numbers, converted
// bit by bit.

#include "RecordsTestSupport.h"

#include "platform/db/DbTimeStamp.h"
#include "records/BcdValue.h"
#include "records/DateTimeValue.h"
#include "records/ExtendedFloat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Checks the conversions between doubles and the 80-bit TExtended, between text, doubles, integers
// and the TBcd record, and between day-number date-times, DbTimeStamp, QDateTime and text. Each
// test pins exact bytes or exact text, so a change in rounding, sign handling or range limits
// shows up as a mismatch. Byte expectations go through hexText so that a failure prints readable
// hex. No test shares state with another.
TEST(ExtendedFloat, KnownBitPatterns)
{
    struct { double value; const char* bytes; } cases[] = {
        {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
        {-2.5, "00 00 00 00 00 00 00 A0 00 C0"},
        {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
        {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
    };
    for (const auto& c : cases) {
        // Each case runs both ways: the double must encode to exactly these ten bytes, and the ten
        // bytes must decode to the same double. The value is printed when a case fails.
        EXPECT_EQ(hexText(TExtended::fromDouble(c.value).toByteArray()), hexText(hexBytes(c.bytes))) << c.value;
        EXPECT_EQ(TExtended::fromBytes(hexBytes(c.bytes).constData()).toDouble(), c.value);
    }
    // NaN is checked with isnan because NaN never compares equal, so it cannot sit in the table
    // above.
    EXPECT_TRUE(std::isnan(TExtended::fromDouble(std::nan("")).toDouble()));
}

TEST(ExtendedFloat, RoundTripsAndExactIntegers)
{
    for (double v : {0.1, -123456.789, 1e300, -1e-300, 3.141592653589793})
        EXPECT_EQ(TExtended::fromDouble(v).toDouble(), v);
    // (1 << 53) | 1 is 9007199254740993, one past the last integer a double holds exactly, so the
    // round trip must not pass through a double; INT64_MIN and INT64_MAX test both ends.
    for (int64_t v : {int64_t(0), int64_t(-1), INT64_MAX, INT64_MIN, int64_t(1) << 53 | 1}) {
        int64_t back = 0;
        ASSERT_TRUE(TExtended::fromInt64(v).toInt64Exact(&back)) << v;
        EXPECT_EQ(back, v);
    }
    int64_t out = 0;
    // toInt64Exact refuses a value with a fraction (0.5) and a value outside the int64 range (1e19
    // is above INT64_MAX, about 9.22e18).
    EXPECT_FALSE(TExtended::fromDouble(0.5).toInt64Exact(&out));
    EXPECT_FALSE(TExtended::fromDouble(1e19).toInt64Exact(&out));
    // A mantissa beyond 53 bits rounds to the nearest double, ties to even.
    EXPECT_EQ(TExtended::fromInt64((int64_t(1) << 62) + 1).toDouble(), std::ldexp(1.0, 62));
    // Doubles near 2^54 are 4 apart, so 2^54+3 is 1 below 2^54+4 and 3 above 2^54, and it rounds
    // up. Near 2^62 they are 1024 apart, so 2^62+1 falls back to 2^62.
    EXPECT_EQ(TExtended::fromInt64((int64_t(1) << 54) + 3).toDouble(), double((int64_t(1) << 54) + 4));
}

TEST(BcdValue, LayoutAndText)
{
    TBcd bcd;
    // The decimal separator is a parameter: '.' is used for parsing here, while toPlainText below
    // writes with ','.
    ASSERT_TRUE(TBcd::fromPlainText(QStringLiteral("-123.45"), u'.', &bcd));
    // The record is compared at its full 34 bytes, so every byte past the digits must be zero.
    QByteArray expected(34, '\0');
    expected[0] = 5;
    expected[1] = char(0x82);
    expected[2] = 0x12, expected[3] = 0x34, expected[4] = 0x50;
    EXPECT_EQ(hexText(bcd.toByteArray()), hexText(expected));
    EXPECT_EQ(bcd.toPlainText(u','), QStringLiteral("-123,45"));
    // EXPECT_DOUBLE_EQ allows a few units of rounding, because -123.45 has no exact double.
    EXPECT_DOUBLE_EQ(bcd.toDouble(), -123.45);

    // Leading zeros shrink to one digit before the point, and a leading '+' is dropped. Trailing
    // zeros after the point are kept as places ("0.50"). A negative zero loses its sign ("-0.0"
    // and "-.0" give "0.0").
    const struct { const char* text; const char* plain; } cases[] = {
        {"0", "0"}, {"007", "7"}, {"-0.0", "0.0"}, {".5", "0.5"}, {"+10", "10"}, {"-000.010", "-0.010"},
        {"000", "0"}, {"5.", "5"}, {"-.0", "0.0"}, {"0.50", "0.50"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TBcd::fromPlainText(QString::fromLatin1(c.text), u'.', &bcd)) << c.text;
        EXPECT_EQ(bcd.toPlainText(u'.'), QString::fromLatin1(c.plain));
    }
    const QByteArray tooManyDigits(65, '9');
    // Parsing is refused for an empty string, a sign with no digits, a second point, the wrong
    // separator, an exponent, a leading space, and a string of 65 digits.
    for (const char* bad : {"", "-", "1.2.3", "1,5", "1e3", " 1", tooManyDigits.constData()})
        EXPECT_FALSE(TBcd::fromPlainText(QString::fromLatin1(bad), u'.', &bcd)) << bad;
}

TEST(BcdValue, FromNumbersAndDamage)
{
    TBcd bcd;
    ASSERT_TRUE(TBcd::fromDouble(1234.5, &bcd));
    EXPECT_EQ(bcd.toPlainText(u'.'), QStringLiteral("1234.5"));
    ASSERT_TRUE(TBcd::fromDouble(1e20, &bcd));
    // Large and small values are written out in full with no exponent: 1e20 gives 21 digits, and
    // -0.000125 keeps the zeros after the point.
    EXPECT_EQ(bcd.toPlainText(u'.'), QStringLiteral("100000000000000000000"));
    ASSERT_TRUE(TBcd::fromDouble(-0.000125, &bcd));
    EXPECT_EQ(bcd.toPlainText(u'.'), QStringLiteral("-0.000125"));
    // Infinity has no decimal form, so fromDouble reports failure.
    EXPECT_FALSE(TBcd::fromDouble(std::numeric_limits<double>::infinity(), &bcd));
    // INT64_MIN has no positive int64 counterpart, so this checks that the full magnitude
    // 9223372036854775808 comes out.
    EXPECT_EQ(TBcd::fromInt64(INT64_MIN).toPlainText(u'.'), QStringLiteral("-9223372036854775808"));

    QByteArray damaged = TBcd::fromInt64(5).toByteArray();
    // 0xA0 puts 10 into a nibble, which is not a decimal digit; fromBytes accepts the bytes, and
    // isValid must reject them.
    damaged[2] = char(0xA0);
    EXPECT_FALSE(TBcd::fromBytes(damaged.constData()).isValid());
    damaged = TBcd::fromInt64(5).toByteArray();
    damaged[1] = 3; // more places than digits
    EXPECT_FALSE(TBcd::fromBytes(damaged.constData()).isValid());
}

TEST(DateTimeValue, NumbersTimestampsAndTexts)
{
    DbTimeStamp s;
    ASSERT_TRUE(dateTimeToDbTimeStamp(-1.25, &s)); // before the epoch the fraction still counts forward
    // -1.25 counts one whole day back from 1899-12-30 to the 29th, then a quarter day forward to
    // 06:00.
    EXPECT_EQ(s.year, 1899);
    EXPECT_EQ(s.day, 29);
    EXPECT_EQ(s.hour, 6);
    double back = 0;
    ASSERT_TRUE(timeStampToDateTime(TStoredTimeStamp::fromDbTimeStamp(s), &back));
    EXPECT_DOUBLE_EQ(back, -1.25);
    // A default-constructed TStoredTimeStamp converts successfully and gives 0.0.
    EXPECT_TRUE(timeStampToDateTime(TStoredTimeStamp(), &back));
    EXPECT_EQ(back, 0.0);
    // 1e9 days lies far past any calendar year, so the conversion fails.
    EXPECT_FALSE(dateTimeToDbTimeStamp(1e9, &s));

    QString text;
    ASSERT_TRUE(formatDateTimeText(0.5, &text));
    // Day 0.5 is noon of 1899-12-30, written day/month/year with seconds.
    EXPECT_EQ(text, QStringLiteral("30/12/1899 12:00:00"));
    ASSERT_TRUE(parseDateTimeText(QStringLiteral("31/12/1999 23:59:59"), &back));
    ASSERT_TRUE(dateTimeToDbTimeStamp(back, &s));
    EXPECT_EQ(s.year, 1999);
    EXPECT_EQ(s.second, 59);
    // The ISO form with a 'T' is accepted as well. The next line shows that 31 February is
    // rejected rather than rolled into March.
    ASSERT_TRUE(parseDateTimeText(QStringLiteral("2001-02-03T04:05:06"), &back));
    EXPECT_FALSE(parseDateTimeText(QStringLiteral("31/02/1999"), &back));
}

TEST(DateTimeValue, DayNumbersToStampsAsTheCalendarReadsThem)
{
    // Millisecond rounding at midnight, days before the epoch, both ends of the range, and outside it.
    const double values[] = {0.0, 0.5, -1.25, 45000.99999999999, -0.9999999999, 36525.123456789, -693593.0,
                             2958465.99999, 2958465.999999999, 2958466.0, -693593.5, 1e9,
                             std::numeric_limits<double>::quiet_NaN()};
    for (double value : values) {
        QDateTime expected;
        // QDateTime is the reference here: the DbTimeStamp conversion must accept and reject
        // exactly the same values, NaN included.
        const bool valid = dateTimeToQDateTime(value, &expected);
        DbTimeStamp stamp;
        ASSERT_EQ(dateTimeToDbTimeStamp(value, &stamp), valid) << value;
        if (!valid)
            continue;
        const int ms = expected.time().msec();
        // The expected text gets a fraction only when milliseconds are non-zero, written as six
        // microsecond digits. For example, 5 ms becomes ".005000".
        EXPECT_EQ(stamp.toString(), expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        + (ms ? QStringLiteral(".%1").arg(ms * 1000, 6, 10, QChar(u'0')) : QString()))
            << value;
    }
}
