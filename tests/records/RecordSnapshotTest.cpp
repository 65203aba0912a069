// Snapshots of a query's rows: their stored form, written after the query has
// moved on, is byte for byte the form the record writes at once, and a row
// whose stored form cannot be written fails where it always failed.

#include "RecordsTestSupport.h"

#include "foundation/Exception.h"
#include "platform/db/DbMemoryCursor.h"
#include "records/DumpTableData.h"
#include "records/ReadDataRecord_DataSet.h"
#include "records/RecordSnapshot.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
// Checks that TRecordSnapshot keeps a row's stored form so that it can be read after the query has
// moved past that row. Each case builds an in-memory cursor with an ID column and one column of
// the case's type. Row 1 holds the case value and row 2 holds a null. During the walk, storedNow
// records what the record writes for the current row; where that succeeds a snapshot is taken, and
// where it throws, snapshot() must throw too. After the walk only the snapshots remain, and each
// must match its recorded bytes exactly.
struct Case {
    const char* name;
    TFieldType type;
    DbValue value;
};

DbTimeStamp stamp(int y, int mo, int d, int h, int mi, int s, int us) { return DbTimeStamp{y, mo, d, h, mi, s, us}; }

// The stored form the record writes for its current row, or none when writing fails.
std::optional<QByteArray> storedNow(const IReadDataRecord& record)
{
    // Any std::exception from saveToStream counts as "cannot be written", which is the same
    // failure the caller then expects from snapshot().
    try {
        return writtenBytes([&](TWriter& w) { record.saveToStream(w); });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
} // namespace

TEST(RecordSnapshot, StoredFormWrittenLaterIsTheRecordsOwn)
{
    // 60 nines plus ten fraction digits gives 70 digits, past the 64-digit case.
    const QString digits70 = QString(60, u'9') + QStringLiteral(".1234567890");
    // Most cases store a value whose kind differs from the column type, so the record's conversion
    // runs, not just a plain copy.
    const Case cases[] = {
        {"integer", ftInteger, DbValue::integer(-7)},
        {"integer beyond 32 bits", ftInteger, DbValue::integer(int64_t(1) << 40)},
        {"integer from boolean", ftInteger, DbValue::boolean(true)},
        {"integer from text", ftInteger, DbValue::string(QStringLiteral("12"))},
        {"integer from float", ftInteger, DbValue::floating(2.0)},
        {"boolean column from integer", ftBoolean, DbValue::integer(3)},
        {"boolean column from text", ftBoolean, DbValue::string(QStringLiteral("yes"))},
        {"64-bit", ftLargeint, DbValue::integer(INT64_MIN)},
        {"64-bit from decimal", ftLargeint, DbValue::decimal(QStringLiteral("12.000"))},
        {"decimal", ftFMTBcd, DbValue::decimal(QStringLiteral("-0.05"))},
        {"decimal with leading zeros", ftFMTBcd, DbValue::decimal(QStringLiteral("0.000001"))},
        {"decimal of 64 digits", ftFMTBcd, DbValue::decimal(QString(64, u'7'))},
        {"decimal beyond 64 digits", ftFMTBcd, DbValue::decimal(digits70)},
        {"decimal from float", ftFMTBcd, DbValue::floating(0.1)},
        {"decimal from integer", ftFMTBcd, DbValue::integer(INT64_MAX)},
        {"float", ftFloat, DbValue::floating(-1.5)},
        {"float from decimal", ftFloat, DbValue::decimal(QStringLiteral("2.5"))},
        {"date-time", ftDateTime, DbValue::dateTime(stamp(1850, 1, 1, 0, 0, 0, 1))},
        {"date-time from text", ftDateTime, DbValue::string(QStringLiteral("infinity"))},
        {"timestamp", ftTimeStamp, DbValue::dateTime(stamp(9999, 12, 31, 23, 59, 59, 999999))},
        {"date", ftDate, DbValue::date(stamp(2024, 2, 29, 0, 0, 0, 0))},
        {"text", ftWideString, DbValue::string(QStringLiteral("注文 ÄÖÜ 😀"))},
        {"memo text", ftWideMemo, DbValue::string(QStringLiteral("memo"))},
        {"memo bytes", ftWideMemo, DbValue::bytes(QByteArray("raw"))},
        {"blob", ftBlob, DbValue::bytes(QByteArray("\0\1\xff", 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cursor = std::make_unique<DbMemoryCursor>();
        cursor->addField(QStringLiteral("ID"), ftInteger);
        cursor->addField(QStringLiteral("V"), c.type);
        cursor->addRow({DbValue::integer(1), c.value});
        // The null second row must always be writable; the check after the loop requires it.
        cursor->addRow({DbValue::integer(2), DbValue()});
        TReadDataRecord_DataSet record(std::make_unique<TDumpRowQuery>(std::move(cursor)), nullptr);
        std::vector<std::optional<QByteArray>> expected;
        std::vector<TRecordSnapshot> snapshots;
        // q refers to the record's own query, so storedNow and snapshot both see the row the loop
        // stands on.
        for (DbQuery& q = *record.query(); !q.eof(); q.next()) {
            expected.push_back(storedNow(record));
            if (expected.back()) {
                snapshots.push_back(record.snapshot());
            } else {
                EXPECT_ANY_THROW(record.snapshot());
                // A default snapshot fills the slot so that indices stay aligned with row numbers.
                snapshots.emplace_back();
            }
        }
        ASSERT_EQ(snapshots.size(), 2u);
        // The query stands past its last row: only what the snapshots kept is left.
        for (size_t r = 0; r < snapshots.size(); ++r) {
            // A row whose writing failed has nothing to compare against, so it is skipped.
            if (expected[r]) {
                EXPECT_EQ(hexText(snapshots[r].storedForm()), hexText(*expected[r])) << "row " << r;
            }
        }
        EXPECT_TRUE(expected[1].has_value());
    }
}
