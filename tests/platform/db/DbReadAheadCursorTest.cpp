// The read-ahead cursor: rows in order, a queue bounded by rows and bytes,
// a failure of the wrapped cursor at the row where it happened, and an end
// before the rows are used up.

#include "platform/db/DbError.h"
#include "platform/db/DbReadAheadCursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts the rows taken from it; fails at row `failAt` (0 never).
class CountingCursor : public DbCursor {
public:
    CountingCursor(int rows, int textSize, int failAt) : m_rows(rows), m_textSize(textSize), m_failAt(failAt) {}
    const std::vector<DbFieldDef>& fieldDefs() const override { return m_defs; }
    bool fetch(std::vector<DbValue>& row) override
    {
        if (m_next >= m_rows)
            return false;
        ++m_next;
        if (m_next == m_failAt)
            throw DbError(QStringLiteral("row %1 cannot be read").arg(m_next));
        row = {DbValue::integer(m_next), DbValue::string(QString(m_textSize, u'x'))};
        taken.fetch_add(1);
        return true;
    }
    std::atomic<int> taken{0};

private:
    std::vector<DbFieldDef> m_defs{DbFieldDef(), DbFieldDef()};
    int m_rows;
    int m_textSize;
    int m_failAt;
    int m_next = 0;
};

// Waits until the reader has taken what the queue holds.
int settled(const CountingCursor& inner)
{
    int last = -1;
    for (int i = 0; i < 100 && inner.taken.load() != last; ++i) {
        last = inner.taken.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

} // namespace

TEST(DbReadAheadCursor, GivesEveryRowInOrderAndReadsNoFurtherThanItsBounds)
{
    struct Case {
        const char* name;
        int maxRows;
        int64_t maxBytes;
        int textSize;
        int expectedAhead; // rows taken from the source before the first fetch
    };
    const int64_t rowOf100 = DbReadAheadCursor::rowBytes({DbValue::integer(1), DbValue::string(QString(100, u'x'))});
    for (const Case& c : {Case{"bounded by rows", 5, int64_t(1) << 30, 100, 5},
                          Case{"bounded by bytes", 1000, rowOf100 * 3, 100, 3},
                          Case{"a row larger than the bound still passes", 1000, 10, 100, 1}}) {
        SCOPED_TRACE(c.name);
        auto inner = std::make_unique<CountingCursor>(50, c.textSize, 0);
        CountingCursor* counting = inner.get();
        DbReadAheadCursor cursor(std::move(inner), c.maxRows, c.maxBytes);
        // The row the reader holds while it waits for room is taken as well.
        EXPECT_EQ(settled(*counting), c.expectedAhead + 1);
        std::vector<DbValue> row;
        for (int i = 1; i <= 50; ++i) {
            ASSERT_TRUE(cursor.fetch(row));
            EXPECT_EQ(row[0].toInt64(), i);
            EXPECT_EQ(row[1].toString().size(), c.textSize);
        }
        EXPECT_FALSE(cursor.fetch(row));
        EXPECT_FALSE(cursor.fetch(row));
    }
}

TEST(DbReadAheadCursor, FailureArrivesAfterTheRowsBeforeIt)
{
    DbReadAheadCursor cursor(std::make_unique<CountingCursor>(50, 1, 7), 100, int64_t(1) << 30);
    std::vector<DbValue> row;
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(cursor.fetch(row));
        EXPECT_EQ(row[0].toInt64(), i);
    }
    try {
        cursor.fetch(row);
        FAIL() << "the failure of row 7 was lost";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("row 7 cannot be read"));
    }
}

TEST(DbReadAheadCursor, EndsWhileTheReaderWaitsForRoom)
{
    auto inner = std::make_unique<CountingCursor>(1000000, 1, 0);
    CountingCursor* counting = inner.get();
    {
        DbReadAheadCursor cursor(std::move(inner), 10, int64_t(1) << 30);
        std::vector<DbValue> row;
        ASSERT_TRUE(cursor.fetch(row));
        settled(*counting);
    } // joins the reader, which must not go on to the end
    SUCCEED();
}
