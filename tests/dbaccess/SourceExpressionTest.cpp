/*
 * Tests how Oracle check conditions and column defaults are translated into MariaDB text. Each
 * table case gives an Oracle expression and either the exact MariaDB text expected or a part of
 * the reason the translation is refused. quoteColumn plays the column dictionary: it lower-cases
 * and backquotes names, and returns empty for LEGACY, which the translator must report. The last
 * test builds a MariaDB table from translated texts, then inserts rows to see that the server
 * accepts the texts and refuses the same rows the conditions would.
 */
#include "dbaccess/DBConnection.h"
#include "dbaccess/SourceExpression.h"
#include "foundation/Exception.h"
#include "tests/dbaccess/DbaccessTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Source columns as the dictionary names them; LEGACY is not copied.
QString quoteColumn(const QString& source)
{
    // An empty name marks a column that is not copied; the LEGACY case expects a refusal that
    // names it.
    if (source == QLatin1String("LEGACY"))
        return QString();
    // For example, "QTY" becomes `qty`.
    return u'`' + source.toLower() + u'`';
}

// When mysql is null, the translation must be refused and its reason must contain reasonPart. The
// empty default is contained in any reason.
struct TCheckCase {
    const char* oracle;
    const char* mysql; // null: not translated
    const char* reasonPart = "";
};

TEST(SourceExpression, CheckConditionsTranslatedOrReported)
{
    // C++ escapes halve the backslashes. The Oracle pattern a\_% has one literal backslash, which
    // the expected LIKE literal carries as four, while 'a\b' outside LIKE carries it as two. The
    // cases also show that substr start 0 becomes 1, length becomes CHAR_LENGTH, and both != and
    // ^= become <>.
    const TCheckCase cases[] = {
        {"\"QTY\" >= 0", "`qty` >= 0"},
        {"qty != -1 and qty ^= 2", "`qty` <> -1 AND `qty` <> 2"},
        {"\"STATUS\" IN ('NEW', 'OLD')", "`status` IN ('NEW', 'OLD')"},
        {"\"STATUS\" not in ('it''s')", "`status` NOT IN ('it''s')"},
        {"(\"PRICE\" >= 1) AND (\"PRICE\" <= 100.5)", "(`price` >= 1) AND (`price` <= 100.5)"},
        {"PRICE NOT BETWEEN 1 AND 2 * (QTY + 1)", "`price` NOT BETWEEN 1 AND 2 * (`qty` + 1)"},
        {"(length(\"CODE\") = 5) AND (upper(\"CODE\") LIKE 'A%')",
         "(CHAR_LENGTH(`code`) = 5) AND (UPPER(`code`) LIKE 'A%')"},
        {"CODE like 'a\\_%'", "`code` LIKE 'a\\\\\\\\_%'"},
        {"CODE like 'a!_%' escape '!'", "`code` LIKE 'a!_%' ESCAPE '!'"},
        {"NOT (\"N2\" IS NOT NULL OR QTY > 1)", "NOT (`n2` IS NOT NULL OR `qty` > 1)"},
        {"substr(CODE, 0, 2) = 'AB' and trim(NAME) is not null",
         "SUBSTRING(`code`, 1, 2) = 'AB' AND TRIM(`name`) IS NOT NULL"},
        {"(QTY + 1) * 2 > 3", "(`qty` + 1) * 2 > 3"},
        {"NAME <> 'a\\b'", "`name` <> 'a\\\\b'"},
        // Reported, with what stands in the way.
        {"CODE = TO_CHAR(QTY)", nullptr, "TO_CHAR"},
        {"NAME || CODE = 'x'", nullptr, "||"},
        {"LEGACY > 0", nullptr, "LEGACY"},
        {"\"OTHER\".\"QTY\" > 0", nullptr, "qualified"},
        {"QTY", nullptr, "not a condition"},
        {"QTY > 0 garbage", nullptr, "GARBAGE"},
        {"QTY > 'unclosed", nullptr, "quote"},
        {"CODE like NAME", nullptr, "LIKE"},
        {"rtrim(CODE, 'x') = 'a'", nullptr, "RTRIM"},
        {"QTY > 0 ; drop table t", nullptr, ";"},
        {"", nullptr, "empty"},
    };
    // Each case is translated on its own; SCOPED_TRACE names the Oracle text in any failure.
    for (const TCheckCase& c : cases) {
        const TTranslatedExpression result = translateCheckCondition(QString::fromUtf8(c.oracle), quoteColumn);
        SCOPED_TRACE(c.oracle);
        if (c.mysql) {
            // On failure the refusal reason is printed, and on refusal the produced text is
            // printed, so either outcome can be diagnosed.
            EXPECT_TRUE(result.translated) << result.reason.toStdString();
            EXPECT_EQ(result.text, QString::fromUtf8(c.mysql));
        } else {
            EXPECT_FALSE(result.translated) << result.text.toStdString();
            EXPECT_TRUE(result.reason.contains(QString::fromUtf8(c.reasonPart))) << result.reason.toStdString();
        }
    }
}

TEST(SourceExpression, DefaultsByTarget)
{
    // fraction is the fractional-second precision of the target column: 6 gives
    // CURRENT_TIMESTAMP(6), and 0 gives the bare form.
    const struct {
        const char* oracle;
        TDefaultTarget target;
        int fraction;
        const char* mysql; // null: not translated
    } cases[] = {
        {"'NEW'", TDefaultTarget::Other, 0, "'NEW'"},
        {"'a\\b' ", TDefaultTarget::Other, 0, "'a\\\\b'"},
        {"(0)", TDefaultTarget::Other, 0, "0"},
        {"-1.5", TDefaultTarget::Other, 0, "-1.5"},
        {"null", TDefaultTarget::Other, 0, "NULL"},
        {"DATE '2024-01-31'", TDefaultTarget::Date, 0, "'2024-01-31'"},
        {"sysdate", TDefaultTarget::DateTime, 0, "CURRENT_TIMESTAMP"},
        {"SYSTIMESTAMP", TDefaultTarget::DateTime, 6, "CURRENT_TIMESTAMP(6)"},
        {"CURRENT_TIMESTAMP(3)", TDefaultTarget::DateTime, 3, "CURRENT_TIMESTAMP(3)"},
        {"CURRENT_DATE", TDefaultTarget::Date, 0, "(CURRENT_DATE)"},
        {"SYSDATE", TDefaultTarget::Other, 0, nullptr},
        {"SYSDATE + 1", TDefaultTarget::DateTime, 0, nullptr},
        {"USER", TDefaultTarget::Other, 0, nullptr},
        {"\"HR\".\"ISEQ$$_1\".nextval", TDefaultTarget::Other, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oracle);
        const TTranslatedExpression result = translateColumnDefault(QString::fromUtf8(c.oracle), c.target, c.fraction);
        // The translated flag must match whether an expected text exists, and a refusal must
        // always carry a non-empty reason.
        EXPECT_EQ(result.translated, c.mysql != nullptr) << result.reason.toStdString();
        if (c.mysql)
            EXPECT_EQ(result.text, QString::fromUtf8(c.mysql));
        else
            EXPECT_FALSE(result.reason.isEmpty());
    }
}

// MariaDB takes what is translated, and refuses and accepts the rows Oracle would.
TEST(SourceExpression, TranslatedTextsHoldInMariaDb)
{
    REQUIRE_MYSQL();
    std::unique_ptr<TDBConnection> mysql = openMySql();
    // Dropped first so that create table cannot fail on a table left from an earlier run.
    dropMySqlTable(*mysql, QStringLiteral("SRCEXPR_T"));
    // A refusal fails the expectation, but its text is still returned so the statement can be
    // built.
    const auto check = [](const char* oracle) {
        const TTranslatedExpression result = translateCheckCondition(QString::fromUtf8(oracle), quoteColumn);
        EXPECT_TRUE(result.translated) << result.reason.toStdString();
        return result.text;
    };
    // status gets the 'NEW' default, made gets SYSTIMESTAMP at fraction 3 to match datetime(3),
    // and the three translated checks become table checks.
    const QString statement =
        QStringLiteral("create table SRCEXPR_T (`code` varchar(10), `qty` int, `status` varchar(5) default %1, "
                       "`made` datetime(3) default %2, check (%3), check (%4), check (%5))")
            .arg(translateColumnDefault(QStringLiteral("'NEW'"), TDefaultTarget::Other).text,
                 translateColumnDefault(QStringLiteral("SYSTIMESTAMP"), TDefaultTarget::DateTime, 3).text,
                 check("upper(CODE) like 'A\\_%'"), check("\"STATUS\" in ('NEW', 'OLD')"),
                 check("QTY between 0 and 10 or QTY is null"));
    mysql->execSQL(statement);
    // The C++ literal yields the SQL text 'a\\_x', stored as a\_x. upper gives A\_X, which the
    // translated LIKE matches: a literal backslash, _ as any one character, then anything. status
    // takes its 'NEW' default.
    mysql->execSQL(QStringLiteral("insert into SRCEXPR_T (`code`, `qty`) values ('a\\\\_x', 3)"));
    // Each refused row breaks just one check: 'A_x' has no backslash, qty 11 lies outside 0..10,
    // and 'X' is not in the status list.
    for (const char* refused : {"insert into SRCEXPR_T (`code`) values ('A_x')",          // no backslash
                                "insert into SRCEXPR_T (`code`, `qty`) values ('A\\\\_', 11)", // qty out of range
                                "insert into SRCEXPR_T (`code`, `status`) values ('A\\\\_', 'X')"}) {
        SCOPED_TRACE(refused);
        // A row the server refuses surfaces as an exception from execSQL.
        EXPECT_THROW(mysql->execSQL(QString::fromUtf8(refused)), std::exception);
    }
    dropMySqlTable(*mysql, QStringLiteral("SRCEXPR_T"));
}

} // namespace
