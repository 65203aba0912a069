// Two copies in one process, each on its own connections and context: run
// side by side on two threads they leave the same tables and record the same
// errors as run one after the other.

#include "DbaccessTestSupport.h"
#include "ImportRunner.h"

#include "dbaccess/DBConnection.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/MainDataModule.h"

#include <thread>

namespace {

// What a copy left: the rows, the repaired column, and the error records.
struct TOutcome {
    bool ok = false;
    QStringList rows;
    QString nameColumn;
    QStringList errors;
};

// One copy with everything of its own: connections, naming, progress, stop flag.
class TOwnCopy {
public:
    explicit TOwnCopy(QString table) : m_table(std::move(table))
    {
        m_naming.quoteNames = true; // the stand-in keeps upper-case names only when quoted
        TCopyOptions options;
        options.autoChangeNotNull = true;
        options.extendField = true;
        m_context = std::make_unique<TCopyContext>(options, m_naming, m_progress, TStopToken(&m_stop),
                                                   mainDataModule());
        m_source = openOracle();
        m_dest = openMySql();
    }

    void makeTable()
    {
        dropMySqlTable(*m_dest, m_table);
        // A NULL, two widenings and a row the server refuses (ID 5).
        m_dest->execSQL(QStringLiteral("create table `%1` (ID int primary key, NAME varchar(5) not null, "
                                       "NOTE varchar(40), constraint NO_FIVE check (ID <> 5))")
                            .arg(m_table));
    }

    TOutcome copy()
    {
        TOutcome out;
        TImportRun run;
        run.dropDestTable = false;
        out.ok = copyTable(*m_source, QStringLiteral("MIG_REPAIR"), *m_dest, m_table, run, m_context.get());
        out.rows = mysqlColumn(*m_dest, QStringLiteral("select concat_ws('|', ID, coalesce(NAME, 'NULL'), "
                                                       "coalesce(NOTE, 'NULL')) from `%1` order by ID")
                                            .arg(m_table));
        out.nameColumn = mysqlValue(*m_dest, QStringLiteral("select concat(COLUMN_TYPE, ' ', IS_NULLABLE) from "
                                                            "information_schema.COLUMNS where TABLE_SCHEMA=database() "
                                                            "and TABLE_NAME='%1' and COLUMN_NAME='NAME'")
                                                 .arg(m_table));
        for (int i = 0; i < run.errors->errorCount(); ++i) {
            const TErrInfo& e = *run.errors->errorAt(i);
            out.errors << QStringLiteral("%1 %2 %3 %4").arg(e.errorType).arg(e.errorCode).arg(e.dbKind).arg(e.message);
        }
        return out;
    }

    void dropTable() { dropMySqlTable(*m_dest, m_table); }

private:
    QString m_table;
    TDBOption m_naming;
    TCacheCurrentShowProcess m_progress;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<TCopyContext> m_context;
    std::unique_ptr<TDBConnection> m_source;
    std::unique_ptr<TDBConnection> m_dest;
};

} // namespace

TEST(ParallelCopy, TwoCopiesOnTwoThreadsMatchTheSameCopiesOneAfterTheOther)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    startImporterTest();
    TOwnCopy one(QStringLiteral("par_one"));
    TOwnCopy two(QStringLiteral("par_two"));

    one.makeTable();
    two.makeTable();
    const TOutcome oneAlone = one.copy();
    const TOutcome twoAlone = two.copy();

    one.makeTable();
    two.makeTable();
    TOutcome oneBeside, twoBeside;
    std::thread other([&] { twoBeside = two.copy(); });
    oneBeside = one.copy();
    other.join();
    one.dropTable();
    two.dropTable();

    // The copy is what the repairs and the refusal make of it, whatever runs beside it.
    EXPECT_FALSE(oneAlone.ok);
    EXPECT_EQ(oneAlone.rows.size(), 5);
    EXPECT_EQ(oneAlone.nameColumn, QStringLiteral("varchar(30) YES"));
    ASSERT_EQ(oneAlone.errors.size(), 1);
    EXPECT_TRUE(oneAlone.errors[0].contains(QStringLiteral("NO_FIVE"))) << oneAlone.errors[0].toStdString();
    for (const auto& [alone, beside] : {std::pair{&oneAlone, &oneBeside}, std::pair{&twoAlone, &twoBeside}}) {
        EXPECT_EQ(beside->ok, alone->ok);
        EXPECT_EQ(beside->rows, alone->rows);
        EXPECT_EQ(beside->nameColumn, alone->nameColumn);
        EXPECT_EQ(beside->errors, alone->errors);
    }
    EXPECT_EQ(twoAlone.errors.size(), 1);
    EXPECT_EQ(twoAlone.errors[0].mid(0, 10), oneAlone.errors[0].mid(0, 10));
}
