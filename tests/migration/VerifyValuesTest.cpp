// Canonical forms of verification: representation is never taken for change,
// a real change always is, and key order is the same whatever the server.

#include "migration/VerifyValues.h"
#include "platform/db/DbFieldDef.h"
#include "platform/db/DbValue.h"

#include <gtest/gtest.h>

namespace {

// Latin-1 conversion is enough for the ASCII date strings used below.
DbTimeStamp stamp(const char* text) { return DbTimeStamp::parse(QString::fromLatin1(text)); }

// One case: the two field types choose the value class, and `equal` says whether the canonical
// forms of the two values must match.
struct TPairCase {
    const char* name;
    TFieldType source;
    TFieldType dest;
    DbValue sourceValue;
    DbValue destValue;
    bool equal;
};

TEST(VerifyValues, RepresentationIsEqualAndChangeIsNot)
{
    // Form-only differences, expected equal, stand beside real changes of the same kind, expected
    // unequal. Examples: "50" against thirty zero decimals is equal, 10.01 against 10.02 is not;
    // 10:00:00.5 as text is equal to 10:00:00.500000, 10:00:00 against 10:00:01 is not.
    const TPairCase cases[] = {
        {"NUMBER as DECIMAL(65,30)", ftFMTBcd, ftFMTBcd, DbValue::decimal(QStringLiteral("50")),
         DbValue::decimal(QStringLiteral("50.000000000000000000000000000000")), true},
        {"negative zero fraction", ftBCD, ftFMTBcd, DbValue::decimal(QStringLiteral("-0.00")), DbValue::integer(0), true},
        {"integer read as decimal", ftLargeint, ftFMTBcd, DbValue::integer(12), DbValue::decimal(QStringLiteral("012.0")), true},
        {"changed decimal", ftFMTBcd, ftFMTBcd, DbValue::decimal(QStringLiteral("10.01")),
         DbValue::decimal(QStringLiteral("10.02")), false},
        {"DATE as DATETIME", ftDate, ftDateTime, DbValue::date(stamp("2020-02-29")),
         DbValue::dateTime(stamp("2020-02-29 00:00:00")), true},
        {"DATETIME(6)", ftTimeStamp, ftDateTime, DbValue::dateTime(stamp("2024-01-01 00:00:00.000001")),
         DbValue::dateTime(stamp("2024-01-01 00:00:00.000001")), true},
        {"date-time read as text", ftTimeStamp, ftDateTime, DbValue::string(QStringLiteral("2024-01-01 10:00:00.5")),
         DbValue::dateTime(stamp("2024-01-01 10:00:00.500000")), true},
        {"shifted timestamp", ftTimeStamp, ftDateTime, DbValue::dateTime(stamp("2024-01-01 10:00:00")),
         DbValue::dateTime(stamp("2024-01-01 10:00:01")), false},
        {"CHAR padding", ftFixedChar, ftFixedChar, DbValue::string(QStringLiteral("AB   ")),
         DbValue::string(QStringLiteral("AB")), true},
        {"VARCHAR keeps trailing blanks", ftString, ftString, DbValue::string(QStringLiteral("AB ")),
         DbValue::string(QStringLiteral("AB")), false},
        {"double exactly", ftFloat, ftFloat, DbValue::floating(0.1), DbValue::floating(0.1), true},
        {"double one bit off", ftFloat, ftFloat, DbValue::floating(0.1), DbValue::floating(std::nextafter(0.1, 1.0)), false},
        {"large object by content", ftOraClob, ftMemo, DbValue::string(QStringLiteral("简历 text")),
         DbValue::string(QStringLiteral("简历 text")), true},
        {"changed blob byte", ftOraBlob, ftBlob, DbValue::bytes(QByteArray("\x01\x02\x03", 3)),
         DbValue::bytes(QByteArray("\x01\x02\x04", 3)), false},
        {"NULL is not empty", ftString, ftString, DbValue::null(), DbValue::string(QString()), false},
    };
    for (const TPairCase& c : cases) {
        // Both types decide the class. That is why a CHAR pair ignores padding while a VARCHAR
        // pair keeps "AB " apart from "AB".
        const TValueClass valueClass = valueClassOf(c.source, c.dest);
        EXPECT_EQ(canonicalValue(valueClass, c.sourceValue) == canonicalValue(valueClass, c.destValue), c.equal)
            << c.name;
    }
}

TEST(VerifyValues, KeysSortByValueAndTextByCodePoints)
{
    const auto number = [](const char* text) { return canonicalValue(TValueClass::Number, DbValue::decimal(QString::fromLatin1(text))); };
    // Comparison is numeric, not textual: "9" sorts before "10", and "1.50" compares equal to
    // "1.5".
    EXPECT_LT(compareCanonical(TValueClass::Number, number("9"), number("10")), 0);
    EXPECT_LT(compareCanonical(TValueClass::Number, number("-10"), number("-9")), 0);
    EXPECT_LT(compareCanonical(TValueClass::Number, number("-0.5"), number("0")), 0);
    EXPECT_EQ(compareCanonical(TValueClass::Number, number("1.50"), number("1.5")), 0);
    const auto real = [](double d) { return canonicalValue(TValueClass::Float, DbValue::floating(d)); };
    EXPECT_LT(compareCanonical(TValueClass::Float, real(-2.5), real(-1)), 0);
    EXPECT_LT(compareCanonical(TValueClass::Float, real(-1), real(0.25)), 0);
    // Negative and positive zero compare equal.
    EXPECT_EQ(compareCanonical(TValueClass::Float, real(-0.0), real(0.0)), 0);
    // U+FFFD sorts before U+1F600 by code point, after it by UTF-16 unit.
    const auto text = [](const QString& s) { return canonicalValue(TValueClass::Text, DbValue::string(s)); };
    EXPECT_LT(compareCanonical(TValueClass::Text, text(QStringLiteral("\uFFFD")), text(QStringLiteral("😀"))), 0);
    // Code points are compared without case folding, so 'B' (66) sorts before 'a' (97).
    EXPECT_LT(compareCanonical(TValueClass::Text, text(QStringLiteral("B")), text(QStringLiteral("a"))), 0);
}

TEST(VerifyValues, NarrowerTypesAreToldFromChanges)
{
    // decimal2 has scale 2 and varchar5 has size 5; `any` is a default definition for cases whose
    // check does not use one.
    DbFieldDef decimal2;
    decimal2.precision = 10;
    decimal2.scale = 2;
    DbFieldDef varchar5;
    varchar5.size = 5;
    const DbFieldDef any;
    struct TCase {
        const char* name;
        TValueClass valueClass;
        DbValue source;
        DbValue dest;
        // Held by reference; the definitions it refers to outlive the loop.
        const DbFieldDef& def;
        bool narrow;
    } cases[] = {
        {"decimal rounded to the scale", TValueClass::Number, DbValue::decimal(QStringLiteral("1.235")),
         DbValue::decimal(QStringLiteral("1.24")), decimal2, true},
        {"decimal rounding carries", TValueClass::Number, DbValue::decimal(QStringLiteral("9.999")),
         DbValue::decimal(QStringLiteral("10.00")), decimal2, true},
        {"decimal changed", TValueClass::Number, DbValue::decimal(QStringLiteral("1.235")),
         DbValue::decimal(QStringLiteral("1.20")), decimal2, false},
        {"text cut to the column", TValueClass::Text, DbValue::string(QStringLiteral("株式会社ABC")),
         DbValue::string(QStringLiteral("株式会社A")), varchar5, true},
        {"text cut in a wide column", TValueClass::Text, DbValue::string(QStringLiteral("abc")),
         DbValue::string(QStringLiteral("ab")), varchar5, false},
        {"fraction of seconds cut", TValueClass::DateTime, DbValue::dateTime(stamp("2024-01-01 10:00:00.123456")),
         DbValue::dateTime(stamp("2024-01-01 10:00:00")), any, true},
        {"fraction rounded", TValueClass::DateTime, DbValue::dateTime(stamp("2024-01-01 10:00:59.999")),
         DbValue::dateTime(stamp("2024-01-01 10:01:00")), any, true},
        {"time shifted", TValueClass::DateTime, DbValue::dateTime(stamp("2024-01-01 10:00:00.123456")),
         DbValue::dateTime(stamp("2024-01-01 11:00:00")), any, false},
        {"double kept as float", TValueClass::Float, DbValue::floating(0.1), DbValue::floating(double(0.1f)), any, true},
    };
    // Both values are made canonical first, as the verifier compares them.
    for (const TCase& c : cases)
        EXPECT_EQ(fitsNarrowerType(c.valueClass, canonicalValue(c.valueClass, c.source),
                                   canonicalValue(c.valueClass, c.dest), c.def),
                  c.narrow)
            << c.name;
}

TEST(VerifyValues, RowHashesTellColumnsApart)
{
    const auto row = [](const char* a, const char* b) {
        std::vector<TCanonValue> values(2);
        values[0] = canonicalValue(TValueClass::Text, DbValue::string(QString::fromLatin1(a)));
        values[1] = canonicalValue(TValueClass::Text, DbValue::string(QString::fromLatin1(b)));
        return rowHash(values);
    };
    EXPECT_EQ(row("ab", "c"), row("ab", "c"));
    // Concatenating the values alone would give "abc" for both rows; the hash must keep the column
    // boundary.
    EXPECT_NE(row("ab", "c"), row("a", "bc"));
    // The first value is left default-constructed and must hash apart from an empty string.
    std::vector<TCanonValue> withNull(2);
    withNull[1] = canonicalValue(TValueClass::Text, DbValue::string(QStringLiteral("c")));
    EXPECT_NE(rowHash(withNull), row("", "c"));
}

} // namespace
