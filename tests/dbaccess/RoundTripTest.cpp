// A stand-in table of every mapped Oracle type copied into MariaDB through
// readTable and the importer: the created columns, key and indexes, and every
// value compared with the source.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDecimal.h"
#include "platform/db/DbQuery.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "shell/GlobalOptions.h"

#include <QRegularExpression>

namespace {

// Picks how `comparable` renders a field, so each column is compared in a form both servers can
// agree on; each kColumns entry names one mode.
enum class Compare { Decimal, Double, Text, Char, Time, Bytes };

// One expected destination column. The entries follow the table's column order, because the test
// matches them by index against ORDINAL_POSITION and against positions in both selects.
struct ColumnCase {
    const char* name;
    Compare compare;
    const char* columnType; // information_schema.COLUMNS.COLUMN_TYPE
    bool nullable;
};

// What each Oracle type becomes in MariaDB.
const ColumnCase kColumns[] = {
    {"K_REGION", Compare::Text, "varchar(10)", false},
    {"K_ID", Compare::Decimal, "int(9)", false},
    {"CODE", Compare::Text, "varchar(20)", true},
    {"N_PLAIN", Compare::Decimal, "decimal(65,30)", true},
    {"N_INT", Compare::Decimal, "int(9)", true},
    {"N_BIG", Compare::Decimal, "bigint(18)", true},
    {"N_DEC", Compare::Decimal, "decimal(38,10)", true},
    {"N_MONEY", Compare::Decimal, "decimal(12,2)", true},
    {"F_FLOAT", Compare::Decimal, "decimal(65,30)", true},
    {"F_DOUBLE", Compare::Double, "double", true},
    {"S_VARCHAR2", Compare::Text, "varchar(200)", true},
    {"S_NVARCHAR2", Compare::Text, "varchar(50)", true},
    {"S_CHAR", Compare::Char, "char(8)", true},
    {"D_DATE", Compare::Time, "datetime", true},
    {"T_TS6", Compare::Time, "datetime(6)", true},
    {"L_CLOB", Compare::Text, "longtext", true},
    {"L_BLOB", Compare::Bytes, "longblob", true},
    {"R_RAW", Compare::Bytes, "varbinary(16)", true},
};

// The value as the comparison sees it; CHAR drops the padding MariaDB never returns.
QString comparable(const DbField& field, Compare compare)
{
    // NULL is tested before any conversion and becomes a marker text, so a null on one side never
    // equals an empty string or a zero on the other.
    if (field.isNull())
        return QStringLiteral("<NULL>");
    switch (compare) {
    // Decimals are read as text rather than as a float, so digits beyond double precision, as in
    // decimal(65,30), still take part.
    case Compare::Decimal: return comparableDecimal(field.asDecimalText()); // 1.50 and 1.5000 alike
    // Seventeen significant digits tell any two distinct doubles apart, so a change in the last
    // bit shows as a difference.
    case Compare::Double: return QString::number(field.asFloat(), 'g', 17);
    case Compare::Text: return field.asString();
    // Only trailing blanks go; leading and inner spaces still count. For example, "AB      " from
    // a CHAR(8) and "AB" both become "AB".
    case Compare::Char: return field.asString().remove(QRegularExpression(QStringLiteral(" +$")));
    case Compare::Time: return field.asTimeStamp().toString();
    // Hex text, two characters per byte, so any differing byte or a different length shows as a
    // difference.
    case Compare::Bytes: return QString::fromLatin1(field.asBytes().toHex());
    }
    // Reached only for a value outside the enum; all six cases return above.
    return QString();
}

// Each test starts without rt_mig_types at the destination and drops it afterwards, so a failed
// run leaves nothing for the next.
class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        startImporterTest();
        // Fixed to false so the copy runs under one known setting, whatever the environment's
        // options hold.
        setOptionBool(QStringLiteral("BlankStrIsNull"), false);
        source = openOracle();
        dest = openMySql();
        // Dropped before the copy so that copyTable has to create the table, which
        // run.tableCreated then confirms.
        dropMySqlTable(*dest, QStringLiteral("rt_mig_types"));
    }
    void TearDown() override
    {
        // dest stays null when SetUp returned before opening it; the drop is then skipped.
        if (dest)
            dropMySqlTable(*dest, QStringLiteral("rt_mig_types"));
    }

    // source is read as MIG_TYPES; dest receives rt_mig_types.
    std::unique_ptr<TDBConnection> source;
    std::unique_ptr<TDBConnection> dest;
};

} // namespace

TEST_F(RoundTripTest, EveryMappedTypeArrivesWithEqualValuesKeyAndIndexes)
{
    // Collects the run's outcome: whether the table was created, the rows written, and the errors
    // shown when an assertion fails.
    TImportRun run;
    ASSERT_TRUE(copyTable(*source, QStringLiteral("MIG_TYPES"), *dest, QStringLiteral("rt_mig_types"), run))
        << run.errorReport().toStdString();
    EXPECT_TRUE(run.tableCreated);
    EXPECT_EQ(run.rowsWritten, 4);
    // The copy can succeed as a whole and still record errors, so the list is checked on its own.
    ASSERT_EQ(run.errors->errorCount(), 0) << run.errorReport().toStdString();

    // Columns as created.
    const QString db = testEnv("QUENLOR_MYSQL_DATABASE");
    // One FROM/WHERE tail is shared by three queries ordered by ORDINAL_POSITION, so entry i of
    // names, types and nullable all describe the same column.
    const QString where = QStringLiteral(" from information_schema.COLUMNS where TABLE_SCHEMA='%1' and "
                                         "TABLE_NAME='rt_mig_types' order by ORDINAL_POSITION").arg(db);
    const QStringList names = mysqlColumn(*dest, QStringLiteral("select COLUMN_NAME") + where);
    const QStringList types = mysqlColumn(*dest, QStringLiteral("select COLUMN_TYPE") + where);
    const QStringList nullable = mysqlColumn(*dest, QStringLiteral("select IS_NULLABLE") + where);
    // Asserted before the loop, because kColumns[i] is indexed by the positions of these lists.
    ASSERT_EQ(names.size(), int(std::size(kColumns)));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(kColumns[i].name);
        EXPECT_EQ(names[i], QString::fromLatin1(kColumns[i].name));
        EXPECT_EQ(types[i], QString::fromLatin1(kColumns[i].columnType));
        // Only the two key columns, K_REGION and K_ID, must be reported as NO.
        EXPECT_EQ(nullable[i], kColumns[i].nullable ? QStringLiteral("YES") : QStringLiteral("NO"));
    }

    // Key and indexes: name, uniqueness, column order and direction.
    const QStringList indexes = mysqlColumn(*dest, QStringLiteral(
        "select concat(INDEX_NAME, ' ', NON_UNIQUE, ' ', SEQ_IN_INDEX, ' ', COLUMN_NAME, ' ', COLLATION) "
        "from information_schema.STATISTICS where TABLE_SCHEMA='%1' and TABLE_NAME='rt_mig_types' "
        "order by INDEX_NAME, SEQ_IN_INDEX").arg(db));
    // Each string reads "index, NON_UNIQUE, position, column, COLLATION": 0 marks PRIMARY and
    // UX_MIG_TYPES_CODE as unique, and D marks D_DATE descending in the date index. Ordering by
    // index name and position makes the list order fixed.
    EXPECT_EQ(indexes, QStringList({QStringLiteral("IX_MIG_TYPES_DATE 1 1 D_DATE D"),
                                    QStringLiteral("IX_MIG_TYPES_DATE 1 2 N_INT A"),
                                    QStringLiteral("PRIMARY 0 1 K_REGION A"), QStringLiteral("PRIMARY 0 2 K_ID A"),
                                    QStringLiteral("UX_MIG_TYPES_CODE 0 1 CODE A")}));

    // Values, row by row and column by column.
    QStringList quoted, backQuoted;
    // Oracle takes double-quoted names and MariaDB backquoted ones. Both lists follow kColumns
    // order, so field index c is the same column on both sides.
    for (const ColumnCase& c : kColumns) {
        quoted << QStringLiteral("\"%1\"").arg(QLatin1String(c.name));
        backQuoted << QStringLiteral("`%1`").arg(QLatin1String(c.name));
    }
    DbQuery from(&source->packConnection());
    // Both queries need precise decimals for asDecimalText in comparable to return the full
    // digits.
    from.setPreciseDecimal(true);
    from.setSQL(QStringLiteral("select %1 from \"MIG_TYPES\" order by \"K_REGION\", \"K_ID\"").arg(quoted.join(u',')));
    from.open();
    DbQuery to(&dest->packConnection());
    to.setPreciseDecimal(true);
    // Both sides sort by the key columns, so the n-th row of each is the same record.
    to.setSQL(QStringLiteral("select %1 from rt_mig_types order by K_REGION, K_ID").arg(backQuoted.join(u',')));
    to.open();
    int rows = 0;
    // The source drives the loop and the destination advances in step. A missing destination row
    // ends the test at the first gap instead of reading past eof.
    for (; !from.eof(); from.next(), to.next(), ++rows) {
        ASSERT_FALSE(to.eof()) << "row " << rows + 1 << " missing";
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(rows + 1).arg(QLatin1String(kColumns[c].name)).toStdString());
            EXPECT_EQ(comparable(to.field(c), kColumns[c].compare), comparable(from.field(c), kColumns[c].compare));
        }
    }
    // Once the source is exhausted, the destination must have no extra row.
    EXPECT_TRUE(to.eof());
    EXPECT_EQ(rows, 4);

    // The large objects are the fixture's, not merely equal to whatever was read.
    EXPECT_EQ(mysqlValue(*dest, QStringLiteral("select concat(char_length(L_CLOB), ' ', length(L_BLOB), ' ', "
                                               "hex(substr(L_BLOB, 255, 3))) from rt_mig_types where K_ID=1 and "
                                               "K_REGION='EU'")),
              QStringLiteral("76000 100000 FEFF00"));
}
