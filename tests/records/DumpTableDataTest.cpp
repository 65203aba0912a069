// The rows of a dump package: every value comes back exactly as the source
// gave it, members keep their bounds, a damaged member is named.

#include "RecordsTestSupport.h"

#include "foundation/Exception.h"
#include "platform/db/DbMemoryCursor.h"
#include "records/DumpTableData.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_DataSet.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Builds a timestamp from its parts, microseconds last.
DbTimeStamp stamp(int y, int mo, int d, int h, int mi, int s, int us)
{
    return DbTimeStamp{y, mo, d, h, mi, s, us};
}

// Columns of the kinds a source gives, and rows with the values the stored
// form of the error files does not hold exactly beside ones it does.
std::unique_ptr<DbMemoryCursor> sourceRows()
{
    auto cursor = std::make_unique<DbMemoryCursor>();
    cursor->addField(QStringLiteral("ID"), ftLargeint);
    cursor->addField(QStringLiteral("AMOUNT"), ftFMTBcd);
    cursor->addField(QStringLiteral("STAMP"), ftTimeStamp);
    cursor->addField(QStringLiteral("BORN"), ftDateTime);
    cursor->addField(QStringLiteral("NOTE"), ftWideString);
    cursor->addField(QStringLiteral("BODY"), ftWideMemo);
    cursor->addField(QStringLiteral("PIC"), ftBlob);
    cursor->addField(QStringLiteral("RATIO"), ftFloat);
    cursor->addField(QStringLiteral("SMALL"), ftInteger);
    // The first row holds the extremes: the largest 64-bit integer, a stamp with microseconds, a
    // date before 1900, text outside the Basic Multilingual Plane, a 70000-character memo and
    // bytes with a NUL.
    cursor->addRow({DbValue::integer(INT64_MAX),
                    // 69 digits: beyond the stored decimal's 64
                    DbValue::decimal(QStringLiteral("12345678901234567890123456789012345678.1234567890123456789012345678901")),
                    DbValue::dateTime(stamp(2024, 2, 29, 12, 0, 0, 123456)),
                    DbValue::dateTime(stamp(1066, 10, 14, 9, 30, 0, 0)),
                    DbValue::string(QStringLiteral("注文 ÄÖÜ 😀")),
                    DbValue::string(QString(70000, u'長')),
                    DbValue::bytes(QByteArray("\0\1\2\xff", 4)),
                    DbValue::floating(0.1),
                    DbValue::integer(-7)});
    // The second row gives the memo as bytes, an empty blob, negative zero and a one-microsecond
    // stamp; the third row is all NULL; the fourth has the largest stamp and a float near the
    // double maximum.
    cursor->addRow({DbValue::integer(-1), DbValue::decimal(QStringLiteral("1.50")),
                    DbValue::dateTime(stamp(1850, 1, 1, 0, 0, 0, 1)), DbValue::dateTime(stamp(1899, 12, 29, 6, 0, 0, 0)),
                    DbValue::string(QString()), DbValue::bytes(QByteArray("raw memo bytes")), DbValue::bytes(QByteArray()),
                    DbValue::floating(-0.0), DbValue::integer(0)});
    cursor->addRow({DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue(), DbValue()});
    cursor->addRow({DbValue::integer(42), DbValue::decimal(QStringLiteral("-0.000001")),
                    DbValue::dateTime(stamp(9999, 12, 31, 23, 59, 59, 999999)), DbValue::dateTime(stamp(2000, 1, 1, 0, 0, 0, 0)),
                    DbValue::string(QStringLiteral("plain")), DbValue::string(QStringLiteral("memo")),
                    DbValue::bytes(QByteArray(3, 'x')), DbValue::floating(1e308), DbValue::integer(2147483647)});
    return cursor;
}

// Reads the cursor to its end; fetch fills the row vector and answers false once no row is left.
std::vector<std::vector<DbValue>> allRows(DbCursor& cursor)
{
    std::vector<std::vector<DbValue>> rows;
    std::vector<DbValue> row;
    while (cursor.fetch(row))
        rows.push_back(row);
    return rows;
}

class DumpTableData : public ::testing::Test {
protected:
    // Writes the source rows with the bounds; returns the member paths.
    QStringList writeMembers(qint64 maxRows, qint64 maxBytes, std::vector<TDumpMember>* members = nullptr)
    {
        TPlainFolderData folder(dir.path() + QStringLiteral("/pkg/"));
        TReadDataRecord_DataSet record(std::make_unique<TDumpRowQuery>(sourceRows()), nullptr);
        TDumpMemberWriter writer(&folder, 1, maxRows, maxBytes);
        // The record reads the current row of its own query, so stepping that query feeds each row
        // to the writer.
        for (DbQuery& q = *record.query(); !q.eof(); q.next())
            writer.writeRow(record);
        writer.finish();
        EXPECT_EQ(writer.rows(), 4);
        QStringList paths;
        for (const TDumpMember& member : writer.members())
            paths << dir.path() + QStringLiteral("/pkg/ExportData/") + member.name;
        if (members)
            *members = writer.members();
        return paths;
    }

    std::vector<DbFieldDef> defs() const { return sourceRows()->fieldDefs(); }

    QTemporaryDir dir;
};

TEST_F(DumpTableData, EveryValueComesBackExactly)
{
    std::vector<TDumpMember> members;
    // 64LL << 20 is 64 MiB, so with 100000 rows either bound is far away and one member holds
    // every row.
    const QStringList paths = writeMembers(100000, 64LL << 20, &members);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(members.at(0).name, QStringLiteral("Data/0001-0001.rows"));
    // The checksum recorded for the member matches one computed from the file written.
    EXPECT_EQ(members.at(0).checksum, dumpChecksumOfFile(paths.at(0)));

    TDumpRowCursor back(defs(), paths);
    auto source = sourceRows();
    const auto expected = allRows(*source);
    const auto got = allRows(back);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r)
        for (size_t c = 0; c < got[r].size(); ++c)
            EXPECT_TRUE(got[r][c] == expected[r][c])
                << "row " << r << " column " << c << ": " << got[r][c].toString().left(80).toStdString()
                << " != " << expected[r][c].toString().left(80).toStdString();
}

TEST_F(DumpTableData, MembersKeepTheirBoundsAndReadAsOneStream)
{
    struct Case {
        qint64 rows;
        qint64 bytes;
        int members;
    };
    // Rows first; then bytes: the first row alone passes 100 kB (its memo).
    for (const Case c : {Case{2, 64LL << 20, 2}, Case{1, 64LL << 20, 4}, Case{100000, 100000, 2}}) {
        // The package is removed before each case so no member from an earlier case is read.
        QDir(dir.path() + QStringLiteral("/pkg")).removeRecursively();
        std::vector<TDumpMember> members;
        const QStringList paths = writeMembers(c.rows, c.bytes, &members);
        // A bound of 2 rows gives 2 members and 1 row gives 4; the 100000-byte bound gives 2
        // members, as the memo of the first row passes it on its own.
        ASSERT_EQ(int(paths.size()), c.members) << c.rows << "/" << c.bytes;
        qint64 rows = 0;
        for (const TDumpMember& member : members)
            rows += member.rows;
        EXPECT_EQ(rows, 4);
        TDumpRowCursor back(defs(), paths);
        EXPECT_EQ(allRows(back).size(), 4u);
    }
}

TEST_F(DumpTableData, DamagedMemberIsNamedAndChangesItsChecksum)
{
    const QStringList paths = writeMembers(2, 64LL << 20);
    ASSERT_EQ(paths.size(), 2);
    const QString before = dumpChecksumOfFile(paths.at(1));
    QFile file(paths.at(1));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // Cutting the second member to half its size leaves the first member, and so the first two
    // rows, intact.
    file.resize(bytes.size() / 2);
    file.close();
    EXPECT_NE(dumpChecksumOfFile(paths.at(1)), before);

    TDumpRowCursor back(defs(), paths);
    std::vector<DbValue> row;
    EXPECT_TRUE(back.fetch(row));
    EXPECT_TRUE(back.fetch(row));
    try {
        while (back.fetch(row)) {
        }
        ADD_FAILURE() << "the truncated member was read to its end";
    } catch (const Exception& e) {
        // The read fails inside the second member, and the exception names that member's path.
        EXPECT_TRUE(e.message().contains(paths.at(1))) << e.message().toStdString();
    }
}

// A crafted member: the thousandths of a stored timestamp (the first row's
// STAMP, 123) replaced. Within range they read; beyond it the read stops
// naming the member, the value and the row, and never scales the number.
TEST_F(DumpTableData, StoredTimestampThousandthsAreRangeChecked)
{
    const struct {
        quint32 fractions;
        bool refused;
    } cases[] = {{999, false}, {1000, true}, {16711680, true}, {0xFFFFFFFFu, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fractions);
        QDir(dir.path() + QStringLiteral("/pkg")).removeRecursively();
        const QStringList paths = writeMembers(100000, 64LL << 20);
        QFile file(paths.at(0));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray stamp("\xe8\x07\x02\x00\x1d\x00\x0c\x00\x00\x00\x00\x00\x7b\x00\x00\x00", 16);
        // The assertion makes sure the searched 16-byte pattern is present before the 4 bytes at
        // offset 12 are overwritten in little-endian order.
        const qsizetype at = bytes.indexOf(stamp);
        ASSERT_GE(at, 0);
        qToLittleEndian<quint32>(c.fractions, bytes.data() + at + 12);
        file.seek(0);
        file.write(bytes);
        file.close();

        TDumpRowCursor back(defs(), paths);
        try {
            const auto rows = allRows(back);
            EXPECT_FALSE(c.refused) << "read";
            // 999 thousandths read as a normal value, and all four rows come back.
            EXPECT_EQ(rows.size(), 4u);
        } catch (const Exception& e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(paths.at(0))) << e.message().toStdString();
            // STAMP is the third column yet is reported as value 2 of row 1, so values count from
            // zero and rows from one.
            EXPECT_TRUE(e.message().contains(QStringLiteral("value 2 of row 1: timestamp with %1 thousandths")
                                                 .arg(c.fractions)))
                << e.message().toStdString();
        }
    }
}

// The row count of each member is the one the package declares for it.
TEST_F(DumpTableData, RowCountsAreCheckedAgainstTheDeclaredOnes)
{
    const QStringList paths = writeMembers(2, 64LL << 20);
    ASSERT_EQ(paths.size(), 2);
    // An empty declared list turns the check off; {1, 3} fails in the first member, which holds
    // two rows; 2147483648 is past the 32-bit range and still appears whole in the message.
    const struct {
        std::vector<qint64> declared;
        const char* failure; // none: all four rows read
    } cases[] = {
        {{2, 2}, nullptr},
        {{}, nullptr},
        {{2, 3}, "2 rows read, 3 declared"},
        {{1, 3}, "more rows than the 1 declared"},
        {{2, 2147483648LL}, "2 rows read, 2147483648 declared"},
    };
    for (const auto& c : cases) {
        // Each case reads the same two members with other declared counts.
        TDumpRowCursor back(defs(), paths, c.declared);
        try {
            EXPECT_EQ(allRows(back).size(), 4u);
            EXPECT_EQ(c.failure, nullptr);
        } catch (const Exception& e) {
            ASSERT_NE(c.failure, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.failure))) << e.message().toStdString();
        }
    }
}

} // namespace
