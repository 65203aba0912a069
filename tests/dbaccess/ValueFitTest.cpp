// Pure parts of reading another owner's tables and of refusing values the
// destination would store changed: entry names and the client-side fit check.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"

#include "dbaccess/QualifiedTableName.h"
#include "dbaccess/ValueFitCheck.h"
#include "platform/db/DbParamList.h"
#include "platform/db/FieldType.h"
#include "records/FieldMetadata.h"

namespace {

// Splits at the first dot outside quotes. Quotes are removed and a doubled quote becomes one, and
// blanks around the parts are trimmed. A dot at either end leaves the whole entry as the table
// name. ownerQuoted is true only for a quoted owner.
TEST(QualifiedTableName, DotsOutsideQuotesSeparateTheOwner)
{
    struct Case {
        const char* entry;
        const char* owner;
        const char* table;
        bool ownerQuoted;
    };
    const Case cases[] = {
        {"HR.REGIONS", "HR", "REGIONS", false},
        {"REGIONS", "", "REGIONS", false},
        {"HR.\"A.B\"", "HR", "A.B", false},
        {"\"A.B\"", "", "A.B", false},
        {"\"Hr\".\"x\"\"y\"", "Hr", "x\"y", true},
        {" HR . T ", "HR", "T", false},
        {".T", "", ".T", false}, // no owner before the dot: the name as it stands
        {"HR.", "", "HR.", false},
        {"HR.A.B", "HR", "A.B", false},
    };
    for (const Case& c : cases) {
        const TQualifiedTableName name = splitQualifiedTableName(QString::fromUtf8(c.entry));
        EXPECT_EQ(name.owner, QString::fromUtf8(c.owner)) << c.entry;
        EXPECT_EQ(name.table, QString::fromUtf8(c.table)) << c.entry;
        EXPECT_EQ(name.ownerQuoted, c.ownerQuoted) << c.entry;
    }
    // An unquoted owner is upper-cased; a quoted one is kept as written.
    EXPECT_EQ(storedOwnerName(QStringLiteral("hr"), false), QStringLiteral("HR"));
    EXPECT_EQ(storedOwnerName(QStringLiteral("hr"), true), QStringLiteral("hr"));
}

TEST(ValueFitCheck, SignificantFractionDigits)
{
    // Trailing zeros do not count and an exponent is applied first: 1.5E-3 is 0.0015, giving 4,
    // and 1200e-3 is 1.2, giving 1. Unparsable text gives -1.
    const std::pair<const char*, int> cases[] = {
        {"12.34", 2}, {"12.340000", 2}, {"-0.5", 1}, {"7", 0}, {"100", 0}, {"1.", 0}, {".25", 2},
        {"1e-5", 5}, {"1.5E-3", 4}, {"1.25e1", 1}, {"1200e-2", 0}, {"1200e-3", 1}, {"+3.000", 0},
        {"abc", -1}, {"", -1}, {"1.2.3", -1}, {"1e", -1}, {"0.000000000000000000000000000001", 30},
    };
    for (const auto& [text, digits] : cases)
        EXPECT_EQ(TValueFitCheck::fractionDigits(QString::fromUtf8(text)), digits) << text;
}

TEST(ValueFitCheck, RefusesRoundedDecimalsAndCutTextOnly)
{
    startImporterTest(); // English texts
    // As the messages below show, AMOUNT is a decimal of scale 2, CODE holds 3 characters, and
    // WIDE is a decimal of scale 30.
    const auto money = makeField(QStringLiteral("AMOUNT"), QStringLiteral("DECIMAL"), -1, 10, 2, false);
    const auto code = makeField(QStringLiteral("CODE"), QStringLiteral("CHAR"), 3, -1, -1, false);
    const auto wide = makeField(QStringLiteral("WIDE"), QStringLiteral("DECIMAL"), -1, 65, 30, false);
    TValueFitCheck check;
    check.addColumn(QStringLiteral("AMOUNT"), money.get(), ftFMTBcd, true);
    check.addColumn(QStringLiteral("CODE"), code.get(), ftWideString, true);
    check.addColumn(QStringLiteral("WIDE"), wide.get(), ftFMTBcd, true);
    check.addColumn(QStringLiteral("NOTE"), nullptr, ftWideString, true); // not in the table: not checked
    EXPECT_FALSE(check.checksNothing());

    // The four parameters are matched to the four added columns in order.
    DbParamList params = DbParamList::fromStatement(QStringLiteral("insert into t values (:a, :b, :c, :d)"));
    const auto row = [&](const QString& amount, const QString& text, const QString& wideValue) {
        params.at(0).setAsDecimalText(amount);
        params.at(1).setAsString(text);
        params.at(2).setAsDecimalText(wideValue);
        params.at(3).setAsString(QStringLiteral("any length at all"));
        return check.check(params);
    };
    // An empty text means the row fits.
    EXPECT_EQ(row(QStringLiteral("12.34"), QStringLiteral("abc"), QStringLiteral("1")), QString());
    EXPECT_EQ(row(QStringLiteral("-12.3400"), QStringLiteral("😀😀😀"), QStringLiteral("0.1")), QString())
        << "trailing zeros are no digits; a character beyond 16 bits counts once";
    EXPECT_EQ(row(QStringLiteral("12.345"), QStringLiteral("abc"), QStringLiteral("1")),
              QStringLiteral("The value of field \"AMOUNT\" (12.345) has more fraction digits than its scale 2: it "
                             "would be stored rounded"));
    EXPECT_EQ(row(QStringLiteral("1"), QStringLiteral("ab  "), QStringLiteral("1")),
              QStringLiteral("The value of field \"CODE\" has 4 characters, its column holds 3: it would be stored "
                             "cut"));
    // WIDE's value has 31 fraction digits, one beyond scale 30.
    EXPECT_FALSE(row(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("0.0000000000000000000000000000001")).isEmpty());
    // Nulls are not checked at all, whatever the column.
    params.at(2).setAsDecimalText(QStringLiteral("1"));
    params.at(0).setNull(ftFMTBcd);
    params.at(1).setNull(ftWideString);
    EXPECT_EQ(check.check(params), QString());

    // With the length repair the server judges lengths; a NUMERIC column without scale is not checked.
    TValueFitCheck repair;
    const auto loose = makeField(QStringLiteral("N"), QStringLiteral("DECIMAL"), -1, -1, -1, false);
    repair.addColumn(QStringLiteral("CODE"), code.get(), ftWideString, false);
    repair.addColumn(QStringLiteral("N"), loose.get(), ftFMTBcd, false);
    // True when no added column is checked: with false passed, CODE's length is left to the
    // server, and N has no scale.
    EXPECT_TRUE(repair.checksNothing());
}

} // namespace
