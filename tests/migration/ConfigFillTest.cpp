// quenlor-config fill against the real servers, and the name proposals and
// checks it shares with the wizard's pages.

#include "RunTestSupport.h"

#include "foundation/DbKind.h"
#include "foundation/KwStringsComponent.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"

#include <QTemporaryDir>

namespace {

// Runs the quenlor-config and quenlor-run programs in a temporary folder that also holds the job
// texts written for them.
class ConfigFill : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString writeFile(const QString& name, const QString& text) { return writeTextFile(tmp.path(), name, text); }
    TProgramRun run(const QString& program, const QStringList& arguments)
    {
        // The temporary folder is also the working directory of the program.
        return runProgram(program, arguments, tmp.path());
    }

    QTemporaryDir tmp;
};

// The text from the first section of the mapping on: what fill adds.
QString mappingPart(const QString& text)
{
    // Cuts off everything before [Config/Tables], so comparisons ignore the head of the job.
    return text.mid(text.indexOf(QStringLiteral("[Config/Tables]")));
}

TEST_F(ConfigFill, ChosenTablesAndStatementMakeARunnableJob)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // FILLX_OTHER exists so that the patterns below are seen to leave it out.
    oracleExec({QStringLiteral("drop table if exists \"FILL_ORDERS\", \"FILL_ITEMS\", \"FILLX_OTHER\""),
                QStringLiteral("create table \"FILL_ORDERS\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"NOTE\" varchar2(20))"),
                QStringLiteral("create table \"FILL_ITEMS\" (\"ITEM_ID\" numeric(9,0), \"ORDER_ID\" numeric(9,0))"),
                QStringLiteral("create table \"FILLX_OTHER\" (\"X\" numeric(9,0))"),
                QStringLiteral("insert into \"FILL_ORDERS\" values (1, 'one'), (2, 'two')"),
                QStringLiteral("insert into \"FILL_ITEMS\" values (10, 1)")});
    // ORDER_COUNT is the destination of the statement and is dropped as well.
    mysqlExec({QStringLiteral("drop table if exists FILL_ORDERS, FILL_ITEMS, FILLX_OTHER, ORDER_COUNT")});
    // A job text with no table mapping, for fill to complete.
    const QString job = writeFile(QStringLiteral("job.txt"), jobText(QString()));

    // Patterns in the order given, each table once; the statement after the tables.
    const TProgramRun filled = run(QStringLiteral(QUENLOR_CONFIG_EXE),
                                {QStringLiteral("fill"), job, QStringLiteral("--table"), QStringLiteral("fill_o*"),
                                 QStringLiteral("--table"), QStringLiteral("FILL_*S"), QStringLiteral("--sql"),
                                 QStringLiteral("ORDER_COUNT=select count(*) as N from \"FILL_ORDERS\"")});
    // fill must succeed; its stderr is the failure message.
    ASSERT_EQ(filled.exitCode, 0) << filled.err.toStdString();
    // fill_o* matches FILL_ORDERS despite its case. FILL_*S matches FILL_ORDERS again, which is
    // skipped as already listed, and FILL_ITEMS. FILLX_OTHER fits neither, since X stands where
    // both patterns need '_'. Each column is matched to a field of the same name.
    EXPECT_EQ(mappingPart(filled.out).toStdString(),
              "[Config/Tables]\nFILL_ORDERS=FILL_ORDERS\nFILL_ITEMS=FILL_ITEMS\nSQL@ORDER_COUNT=ORDER_COUNT\n"
              "[Config/SQL/SQL@ORDER_COUNT]\nselect count(*) as N from \"FILL_ORDERS\"\n"
              "[Config/FieldMatch/FILL_ORDERS]\nID=ID\nNOTE=NOTE\n"
              "[Config/FieldMatch/FILL_ITEMS]\nITEM_ID=ITEM_ID\nORDER_ID=ORDER_ID\n");
    // The head names CopyConvert as the convert.
    EXPECT_TRUE(filled.out.startsWith(QStringLiteral("[MainInfo]\nConvertName=CopyConvert\nConvertVersion=1\nGUID={5E0D")));
    // The schema options are written with their values, the defaults where the text has none.
    EXPECT_TRUE(filled.out.contains(QStringLiteral("ForeignKeys=True\nProfileNumbers=Keys\nKeyCollation=utf8mb4_bin\n")))
        << filled.out.toStdString();
    // A text without its head gets one.
    const QString headless = writeFile(QStringLiteral("headless.txt"), jobText(QString()).section(u'[', 2).prepend(u'['));
    // section(u'[', 2) drops everything before the second '[', that is, the first section. prepend
    // restores the bracket, so the text starts at its second section without a head.
    const TProgramRun withHead = run(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("fill"), headless,
                                                                         QStringLiteral("--table"), QStringLiteral("FILL_ITEMS")});
    EXPECT_EQ(withHead.exitCode, 0) << withHead.err.toStdString();
    EXPECT_TRUE(withHead.out.startsWith(QStringLiteral("[MainInfo]\nConvertName=CopyConvert\nConvertVersion=1\nGUID={")))
        << withHead.out.left(120).toStdString();

    // The output is a job as it stands.
    const QString text = writeFile(QStringLiteral("filled.txt"), filled.out);
    const QString config = tmp.filePath(QStringLiteral("filled.Tvcfg"));
    // The filled text must pack into a .Tvcfg without edits, which quenlor-run then takes.
    ASSERT_EQ(run(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), text, config}).exitCode, 0);
    const TProgramRun copied = run(QStringLiteral(QUENLOR_RUN_EXE), {config});
    EXPECT_EQ(copied.exitCode, 0) << copied.out.toStdString() << copied.err.toStdString();
    // Both source rows are copied with their notes.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(ID, ':', NOTE) from FILL_ORDERS order by ID")),
              (QStringList{QStringLiteral("1:one"), QStringLiteral("2:two")}));
    // The statement's single value, two orders, lands in its own table.
    EXPECT_EQ(mysqlRows(QStringLiteral("select N from ORDER_COUNT")), QStringList{QStringLiteral("2")});
    // Not chosen by any pattern, so never created.
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("FILLX_OTHER")));
}

TEST_F(ConfigFill, RefusalsAndTheirExitStatus)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString job = writeFile(QStringLiteral("job.txt"), jobText(QString()));
    const QString secret = QStringLiteral("Wrong-Secret-4711");
    TJobOptions wrongPassword;
    wrongPassword.destPassword = secret;
    // The same job text but with a wrong destination password, to make the connection fail.
    const QString badJob = writeFile(QStringLiteral("bad.txt"), jobText(QString(), wrongPassword));
    struct TCase {
        QStringList arguments;
        int exitCode;
        QString errorPart;
    };
    // A pattern that matches nothing and malformed arguments exit 1: a --sql with an empty name,
    // and a --table with no value. A failing connection exits 2.
    const TCase cases[] = {
        {{QStringLiteral("fill"), job, QStringLiteral("--table"), QStringLiteral("NO_SUCH_TABLE_*")}, 1,
         QStringLiteral("No source table matches \"NO_SUCH_TABLE_*\"")},
        {{QStringLiteral("fill"), job, QStringLiteral("--sql"), QStringLiteral("=select 1")}, 1,
         QStringLiteral("Usage: quenlor-config fill")},
        {{QStringLiteral("fill"), job, QStringLiteral("--table")}, 1, QStringLiteral("Usage: quenlor-config fill")},
        {{QStringLiteral("fill"), badJob}, 2, QStringLiteral("Access denied")},
    };
    for (const TCase& c : cases) {
        const TProgramRun result = run(QStringLiteral(QUENLOR_CONFIG_EXE), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.errorPart)) << result.err.toStdString();
        // The wrong password must not be echoed in the error.
        EXPECT_FALSE(result.err.contains(secret));
        // Nothing goes to stdout on a refusal, so no partial job can be taken from it.
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// No database servers are needed here, only the started engine.
class MappingProposal : public ::testing::Test {
protected:
    void SetUp() override { startEngine(); }
};

TEST_F(MappingProposal, DestinationNameChecks)
{
    // One past Oracle's 30-character limit and MySQL's 64-character limit.
    const QString long31(31, u'a');
    const QString long65(65, u'b');
    struct TCase {
        QStringList names;
        int kind;
        int row;
        QString message;
    };
    // checkDestNames gives the row of the first problem, or -1 with an empty message. Orders and
    // ORDERS clash despite case and are reported at row 0 with the first spelling. A lone blank
    // counts as empty. For MySQL 64 characters pass and 65 fail; for Oracle 31 fails, at row 1.
    const TCase cases[] = {
        {{QStringLiteral("A"), QStringLiteral("B")}, dbkind::MySQL, -1, QString()},
        {{QStringLiteral("A"), QStringLiteral(" ")}, dbkind::MySQL, 1, QStringLiteral("Destination Table Name is null")},
        {{QStringLiteral("Orders"), QStringLiteral("ORDERS")}, dbkind::MySQL, 0,
         QStringLiteral("Duplicate destination table name, table name=\"Orders\"")},
        // Two blanks: the duplicate message replaces the blank one.
        {{QString(), QString()}, dbkind::MySQL, 0, QStringLiteral("Duplicate destination table name, table name=\"\"")},
        {{long31}, dbkind::MySQL, -1, QString()},
        {{QString(64, u'c')}, dbkind::MySQL, -1, QString()},
        {{long65}, dbkind::MySQL, 0,
         QStringLiteral("Table name \"%1\" is too long, must be less than 64 characters").arg(long65)},
        {{QStringLiteral("X"), long31}, dbkind::Oracle, 1,
         QStringLiteral("Table name \"%1\" is too long, must be less than 30 characters").arg(long31)},
    };
    for (const TCase& c : cases) {
        // Declared inside the loop, so each case starts with an empty message.
        QString message;
        EXPECT_EQ(checkDestNames(c.names, c.kind, message), c.row) << c.names.join(u',').toStdString();
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(MappingProposal, ChoiceKeepsKnownNamesAndOnlyChosenStatements)
{
    // A job held in memory; nothing here touches a server.
    TCopyConvert job;
    TCopyMapping& mapping = *job.copyMapping();
    mapping.tableLines().setLines({QStringLiteral("ORDERS=orders_copy"), QStringLiteral("SQL@OLD=old")});
    TKwStringsComponent statements;
    statements.addSection(QStringLiteral("SQL@OLD"), QStringLiteral("select 1 from dual"));
    statements.addSection(QStringLiteral("SQL@NEW"), QStringLiteral("select 2 from dual"));
    // The choice names "orders" in a different case from the known ORDERS line, adds ITEMS and
    // SQL@NEW, and leaves out SQL@OLD.
    applyChosenTables(mapping, {QStringLiteral("ITEMS"), QStringLiteral("orders"), QStringLiteral("SQL@NEW")},
                      statements);
    // Lines follow the chosen order and take the chosen spelling. "orders" keeps the destination
    // known for ORDERS, the new entries come without one, and SQL@OLD's line is gone.
    EXPECT_EQ(mapping.tableLines().lines(),
              (QStringList{QStringLiteral("ITEMS="), QStringLiteral("orders=orders_copy"), QStringLiteral("SQL@NEW=")}));
    // found is an output flag telling whether the statement section exists.
    bool found = false;
    EXPECT_EQ(mapping.customSQL(QStringLiteral("SQL@NEW"), &found).trimmed(), QStringLiteral("select 2 from dual"));
    // SQL@OLD's statement went with its line because it was not chosen.
    mapping.customSQL(QStringLiteral("SQL@OLD"), &found);
    EXPECT_FALSE(found);

    // Blank names are proposed; a set name stays.
    const QStringList dest{QStringLiteral("items")};
    // With a non-empty list and false, the statement line gets no proposal. With true, or with an
    // empty list, it gets NEW, its name after "SQL@". The ITEMS line gets ITEMS in every case, and
    // the set orders_copy always stays.
    EXPECT_EQ(proposedDestNames(mapping, dest, false),
              (QStringList{QStringLiteral("ITEMS"), QStringLiteral("orders_copy"), QString()}));
    EXPECT_EQ(proposedDestNames(mapping, dest, true),
              (QStringList{QStringLiteral("ITEMS"), QStringLiteral("orders_copy"), QStringLiteral("NEW")}));
    EXPECT_EQ(proposedDestNames(mapping, {}, false),
              (QStringList{QStringLiteral("ITEMS"), QStringLiteral("orders_copy"), QStringLiteral("NEW")}));

    // Field matches of tables no longer chosen go.
    job.getMapping()->getMappingTable()->addSection(QStringLiteral("Config/FieldMatch/ORDERS"), QStringLiteral("A=A"));
    job.getMapping()->getMappingTable()->addSection(QStringLiteral("Config/FieldMatch/GONE"), QStringLiteral("A=A"));
    // The ORDERS section survives because "orders" is still chosen; GONE matches no chosen table.
    removeStaleFieldMatches(mapping);
    // The lookup by "orders" finds the section written as ORDERS.
    EXPECT_NE(mapping.fieldMatchLines(QStringLiteral("orders")), nullptr);
    EXPECT_EQ(mapping.fieldMatchLines(QStringLiteral("GONE")), nullptr);
}

} // namespace
