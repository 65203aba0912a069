// The execution engine in process, against the real MariaDB and the Oracle
// stand-in: connection failures, the error offer, table entries the engine
// must cope with, and the empty job.

#include "RunTestSupport.h"
#include "dbaccess/LossyProvider.h"

#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/ModalSeam.h"
#include "migration/CopyConvert.h"
#include "migration/ExecProcess_Convert.h"
#include "migration/ExecuteConvert.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/HeadlessUIContext.h"
#include "platform/db/DbProviderRegistry.h"
#include "platform/db/MySqlProvider.h"
#include "records/ErrInfo.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "shell/GlobalOptions.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class TAnswerSeam : public THeadlessModalSeam {
public:
    void showMessage(const QString&, const QString&) override {}
    bool askYesNo(const QString& question, const QString&) override
    {
        questions.append(question);
        return answer;
    }
    bool answer = false;
    QStringList questions;
};

struct TViewerCall {
    int calls = 0;
    int errorCount = -1;
    int firstErrorType = -1;
    IDBConvert* job = nullptr;
};
TViewerCall g_viewer;

void viewerHook(TErrInfoList* errors, IDBConvert* job)
{
    ++g_viewer.calls;
    g_viewer.errorCount = errors ? errors->errorCount() : -1;
    g_viewer.firstErrorType = errors && errors->errorCount() > 0 ? errors->errorAt(0)->errorType : -1;
    g_viewer.job = job;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MYSQL();
        REQUIRE_ORACLE();
        startEngine();
        ASSERT_TRUE(dataDir.isValid());
        setDataFolderSetting(dataDir.path());
        setModalSeam(&seam);
        setErrorViewerHook(&viewerHook);
        g_viewer = {};
        context.setConfigFileName(QStringLiteral("/jobs/engine.Tvcfg"));
        context.getConfigInfo()->guid = QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}");
    }

    void TearDown() override
    {
        destroyRunParam();
        clearStopForTests();
        setModalSeam(nullptr);
        setErrorViewerHook(nullptr);
        setDataFolderSetting(QString());
    }

    // A command-line "move" with "/run".
    static void runFromCommandLine()
    {
        TRunParam& param = createRunParam();
        param.operation = opMove;
        param.runFlag = true;
    }

    void load(const QString& sections, const TJobOptions& options = {})
    {
        TKwStringsComponent table;
        kwTableFromText(table, jobText(sections, options));
        job.loadConfig(table);
    }

    QStringList runLog()
    {
        executeCopyConvert(job, &context, false, false);
        return fileLines(lastRunResult().logFile);
    }

    static bool hasLine(const QStringList& lines, const QString& tail)
    {
        for (const QString& line : lines)
            if (line.endsWith(tail))
                return true;
        return false;
    }

    QTemporaryDir dataDir;
    TAnswerSeam seam;
    THeadlessUIContext context;
    TCopyConvert job;
};

TEST_F(Engine, DestinationThatCannotBeOpenedStopsBeforeTheSource)
{
    TJobOptions options;
    options.destPassword = QStringLiteral("not-the-password");
    load(QStringLiteral("[Config/Tables]\nENG_NEVER=eng_never\n"), options);
    seam.answer = true;
    runFromCommandLine();

    const QStringList log = runLog();
    const TRunResult first = lastRunResult();
    EXPECT_FALSE(first.connected);
    EXPECT_EQ(first.failedKind, 1);
    EXPECT_FALSE(first.connectFailure.isEmpty());
    EXPECT_EQ(job.copyMapping()->sourceConnection(), nullptr) << "the source must not be opened";
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Error]:(Connect database error)\t") + first.connectFailure));
    EXPECT_FALSE(hasLine(log, QStringLiteral("Starting copy table \"ENG_NEVER\"")));
    EXPECT_FALSE(stopRequested()) << "a run with errors must not close the program";

    // The offer to view the errors, accepted: the viewer gets the reloaded errors and the job.
    EXPECT_EQ(seam.questions, QStringList{QStringLiteral("Found 1 errors,view details now?")});
    EXPECT_EQ(g_viewer.calls, 1);
    EXPECT_EQ(g_viewer.errorCount, 1);
    EXPECT_EQ(g_viewer.firstErrorType, 9);
    EXPECT_EQ(g_viewer.job, &job);

    // A second run within the same minute keeps the first run's error files intact.
    seam.answer = false;
    runLog();
    const TRunResult second = lastRunResult();
    EXPECT_NE(first.workFolder, second.workFolder);
    for (const QString& folder : {first.workFolder, second.workFolder}) {
        TFilePathDBDumpData workFolder(folder);
        TErrInfoList errors(&workFolder);
        errors.tracker().openErrorInfo();
        EXPECT_EQ(errors.tracker().totalErrors(), 1) << folder.toStdString();
        EXPECT_EQ(errors.tracker().configFileName(), QStringLiteral("/jobs/engine.Tvcfg"));
    }
    EXPECT_EQ(g_viewer.calls, 1);
}

// A destination link lost outside the rows (while the table is created, while
// its indexes are built) reaches the engine: recorded once as the failure of
// that step, and the run stops instead of writing later tables over a link
// that is gone.
TEST_F(Engine, LinkLostOutsideTheRowsIsRecordedAndStopsTheRun)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_LOSTA\""),
                QStringLiteral("drop table if exists \"ENG_LOSTB\""),
                QStringLiteral("create table \"ENG_LOSTA\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"CODE\" varchar(8))"),
                QStringLiteral("create index \"ENG_LOSTA_CODE\" on \"ENG_LOSTA\" (\"CODE\")"),
                QStringLiteral("insert into \"ENG_LOSTA\" values (1, 'a'), (2, 'b')"),
                QStringLiteral("create table \"ENG_LOSTB\" (\"ID\" numeric(9,0) not null primary key)"),
                QStringLiteral("insert into \"ENG_LOSTB\" values (1)")});
    load(QStringLiteral("[Config/Tables]\nENG_LOSTA=eng_losta\nENG_LOSTB=eng_lostb\n"
                        "[Config/FieldMatch/ENG_LOSTA]\nID=ID\nCODE=CODE\n[Config/FieldMatch/ENG_LOSTB]\nID=ID\n"),
         oneWorker());
    seam.answer = true;
    runFromCommandLine();
    struct TCase {
        const char* name;
        const char* statement; // the one the link goes on
        TErrorType recordedAs;
        const char* firstTableRows; // nullptr: not created
    };
    const TCase cases[] = {
        {"creating the table", "^create table", TErrorType::CreateTable, nullptr},
        {"building an index", "^create +(unique )?index", TErrorType::CreateIndex, "2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        mysqlExec({QStringLiteral("drop table if exists eng_losta"), QStringLiteral("drop table if exists eng_lostb")});
        clearStopForTests();
        g_viewer = {};
        TCommitFault fault;
        const QRegularExpression statement(QString::fromLatin1(c.statement),
                                           QRegularExpression::CaseInsensitiveOption);
        fault.lostOn = [&statement](const QString& sql) { return statement.match(sql).hasMatch(); };
        DbProviderRegistry::instance().registerProvider(std::make_unique<TLossyProvider>(fault));
        const QStringList log = runLog();
        job.copyMapping()->releaseConnections(); // its session refers to the fault
        DbProviderRegistry::instance().registerProvider(std::make_unique<MySqlProvider>());

        EXPECT_FALSE(fault.lostOn) << "the statement never ran";
        EXPECT_TRUE(stoppedForFailure());
        EXPECT_EQ(g_viewer.errorCount, 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(g_viewer.firstErrorType, errorTypeCode(c.recordedAs));
        EXPECT_FALSE(hasLine(log, QStringLiteral("Starting copy table \"ENG_LOSTB\"")));
        EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_lostb")));
        if (c.firstTableRows)
            EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from eng_losta")),
                      QStringList{QString::fromLatin1(c.firstTableRows)});
        else
            EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_losta")));
    }
    mysqlExec({QStringLiteral("drop table if exists eng_losta")});
}

TEST_F(Engine, EmptyTableListGivesTheSummaryAndNoOffer)
{
    load(QStringLiteral("[Config/Tables]\n"));
    runFromCommandLine();
    const QStringList log = runLog();
    EXPECT_TRUE(stopRequested()) << "a command-line run without errors closes the program";
    EXPECT_TRUE(lastRunResult().connected);
    EXPECT_EQ(lastRunResult().errorTotal, 0);
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:Data successfully migrated, created 0 tables, copyed 0 tables")));
    EXPECT_TRUE(seam.questions.isEmpty());
    EXPECT_TRUE(lastRunResult().logFile.startsWith(dataDir.path() + QStringLiteral("/Export/")));
}

TEST_F(Engine, EntriesWithoutSeparatorOrFieldMatches)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_ALLF\""),
                QStringLiteral("create table \"ENG_ALLF\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"NAME\" varchar2(30), \"BORN\" oracle.date)"),
                QStringLiteral("insert into \"ENG_ALLF\" values (1, '甲', '2001-02-03 04:05:06'), (2, null, null)")});
    mysqlExec({QStringLiteral("drop table if exists eng_allf")});
    load(QStringLiteral("[Config/Tables]\nNO SEPARATOR\nENG_ALLF=eng_allf\n"));

    const QStringList log = runLog();
    // A line without "=" is a recorded error and a failed table; the rest of the run goes on.
    EXPECT_EQ(lastRunResult().errorTotal, 1);
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Hint]:Starting copy table \"NO SEPARATOR\"")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Error]:(Initializing  error)\tThe table line \"NO SEPARATOR\" names no "
                                            "destination (source=destination expected)")));
    EXPECT_FALSE(hasLine(log, QStringLiteral("End copy table \"NO SEPARATOR\"")));
    // A table without field matches is copied with all its fields under their own names.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Hint]:No field matches for table \"ENG_ALLF\": all its fields are "
                                            "copied under their own names")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"ENG_ALLF\", error=0,copy record=2,create=True")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Warning]:Data migration ended with 1 errors, created 1 tables, copied 1 "
                                            "tables; failed tables: NO SEPARATOR")));
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, coalesce(NAME, 'NULL'), "
                                       "coalesce(date_format(BORN, '%Y-%m-%d %H:%i:%s'), 'NULL')) "
                                       "from eng_allf order by ID")),
              (QStringList{QStringLiteral("1|甲|2001-02-03 04:05:06"), QStringLiteral("2|NULL|NULL")}));
}

} // namespace

namespace {

TEST_F(Engine, EntryWhoseReadFailsReportsItsOwnCounts)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_CNTA\""),
                QStringLiteral("drop table if exists \"ENG_CNTGONE\""),
                QStringLiteral("create table \"ENG_CNTA\" (\"ID\" numeric(9,0) not null primary key)"),
                QStringLiteral("insert into \"ENG_CNTA\" values (1), (2)")});
    mysqlExec({QStringLiteral("drop table if exists eng_cnta")});
    load(QStringLiteral("[Config/Tables]\nENG_CNTA=eng_cnta\nENG_CNTGONE=eng_cntgone\n"
                        "[Config/FieldMatch/ENG_CNTA]\nID=ID\n[Config/FieldMatch/ENG_CNTGONE]\nID=ID\n"));

    const QStringList log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, 1) << "the failed read only";
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"ENG_CNTA\", error=0,copy record=2,create=True")));
    // Every error of the table counts in its line, not only refused rows.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"ENG_CNTGONE\", error=1,copy record=0,create=False")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Warning]:Data migration ended with 1 errors, created 1 tables, copied 1 "
                                            "tables; failed tables: ENG_CNTGONE")));
    EXPECT_EQ(lastRunResult().createdTables, 1);
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_cntgone")));
}

// The source is emptied only once the destination has committed the rows:
// between the read and the table's end the copied rows are not yet durable.
TEST_F(Engine, ClearSourceTableWaitsForTheDestinationCommit)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_CLR\""),
                QStringLiteral("create table \"ENG_CLR\" (\"ID\" numeric(9,0) not null primary key)"),
                QStringLiteral("insert into \"ENG_CLR\" values (1), (2), (3)")});
    mysqlExec({QStringLiteral("drop table if exists eng_clr")});
    TJobOptions options;
    options.clearSourceTable = true;
    load(QStringLiteral("[Config/Tables]\nENG_CLR=eng_clr\n[Config/FieldMatch/ENG_CLR]\nID=ID\n"), options);

    QTemporaryDir work;
    TExecProcess_Convert run(&context, job, std::make_unique<TFilePathDBDumpData>(work.path() + u'/'), false);
    job.applyRunOptions();
    run.createErrorList();
    ASSERT_TRUE(run.connectDatabases());
    ASSERT_TRUE(run.beginRun());
    ASSERT_TRUE(run.copyTable(0));
    const QStringList sourceRows = oracleRows(QStringLiteral("select count(*) from \"ENG_CLR\""));
    const QStringList destRows = mysqlRows(QStringLiteral("select count(*) from eng_clr"));
    EXPECT_TRUE(sourceRows == QStringList{QStringLiteral("3")} || destRows == QStringList{QStringLiteral("3")})
        << "source emptied while the copied rows were uncommitted";

    run.afterTable(0);
    EXPECT_EQ(run.errorList()->tracker().totalErrors(), 0);
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from eng_clr")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(oracleRows(QStringLiteral("select count(*) from \"ENG_CLR\"")), QStringList{QStringLiteral("0")});
    run.endRun();
}

TEST_F(Engine, UpperCaseNamesAreLookedUpAsCreatedAndRerunsDropThem)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_UPPER\""),
                QStringLiteral("create table \"ENG_UPPER\" (\"ID\" numeric(9,0) not null primary key)"),
                QStringLiteral("insert into \"ENG_UPPER\" values (1), (2)")});
    mysqlExec({QStringLiteral("drop table if exists eng_upper"), QStringLiteral("drop table if exists ENG_UPPER")});
    TJobOptions options;
    options.upperCaseNames = true;
    load(QStringLiteral("[Config/Tables]\nENG_UPPER=eng_upper\n[Config/FieldMatch/ENG_UPPER]\nID=ID\n"), options);
    // The second run finds the table it created and drops it.
    for (int run = 0; run < 2; ++run) {
        const QStringList log = runLog();
        EXPECT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();
        EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"ENG_UPPER\", error=0,copy record=2,create=True")));
    }
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from ENG_UPPER")), QStringList{QStringLiteral("2")});
    mysqlExec({QStringLiteral("drop table if exists ENG_UPPER")});
}

TEST_F(Engine, SettingsThatNothingReadsAreNamedOnce)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_UNREAD\""),
                QStringLiteral("create table \"ENG_UNREAD\" (\"ID\" numeric(9,0) not null primary key)"),
                QStringLiteral("insert into \"ENG_UNREAD\" values (1)")});
    mysqlExec({QStringLiteral("drop table if exists eng_unread")});
    TJobOptions options;
    options.extraInit = QStringLiteral("ClearDestTabel=True\n");
    // The sections follow the destination's lines, so the first line lands among them.
    load(QStringLiteral("Shcema=HR\n[Config/Tables]\nENG_UNREAD=eng_unread\n[Config/FieldMatch/ENG_UNREAD]\nID=ID\n"),
         options);

    const QStringList log = runLog();
    QStringList named;
    for (const QString& line : log)
        if (line.contains(QStringLiteral("is read by no part of the program")))
            named << line.mid(line.indexOf(QStringLiteral("[Warning]:")));
    // Only the two typos: every setting the job's connections really use counts as read.
    EXPECT_EQ(named, (QStringList{
                         QStringLiteral("[Warning]:The setting \"ClearDestTabel\" of section [Config/Init] is read by no "
                                        "part of the program; it has no effect"),
                         QStringLiteral("[Warning]:The setting \"Shcema\" of section [Config/DestConnect] is read by no "
                                        "part of the program; it has no effect")}));
    // The run goes on.
    EXPECT_TRUE(hasLine(log, QStringLiteral("[Info]:End copy table \"ENG_UNREAD\", error=0,copy record=1,create=True")));
    mysqlExec({QStringLiteral("drop table if exists eng_unread")});
}

} // namespace

namespace {

const QString kOwner = QStringLiteral("QUENLOR_HR");

TJobOptions loginOptions(const QString& user, const QStringList& more = {})
{
    TJobOptions options;
    options.sourceSettings = QStringList{QStringLiteral("MainProperty_Username=") + user} + more;
    return options;
}

// What a destination table is: its rows, its columns with their full types, its keys.
QStringList destinationTable(const QString& table)
{
    QStringList out;
    out << mysqlRows(QStringLiteral("select concat_ws(' ', column_name, column_type, is_nullable) "
                                    "from information_schema.COLUMNS where table_schema = database() "
                                    "and table_name = '%1' order by ordinal_position").arg(table));
    out << mysqlRows(QStringLiteral("select concat_ws(' ', if(index_name = 'PRIMARY', 'PRIMARY', 'INDEX'), non_unique, "
                                    "seq_in_index, column_name, coalesce(collation, '-')) "
                                    "from information_schema.STATISTICS where table_schema = database() "
                                    "and table_name = '%1' order by index_name = 'PRIMARY' desc, non_unique, "
                                    "column_name, seq_in_index").arg(table));
    return out;
}

QStringList regionsRows(const QString& table)
{
    return mysqlRows(QStringLiteral("select concat_ws('|', REGION_ID, coalesce(REGION_NAME, 'NULL'), "
                                    "coalesce(AREA, 'NULL')) from `%1` order by REGION_ID").arg(table));
}

QStringList countriesRows(const QString& table)
{
    return mysqlRows(QStringLiteral("select concat_ws('|', COUNTRY_ID, REGION_ID, coalesce(COUNTRY_NAME, 'NULL'), "
                                    "coalesce(JOINED, 'NULL')) from `%1` order by COUNTRY_ID").arg(table));
}

bool logHas(const QStringList& log, const QString& part)
{
    for (const QString& line : log)
        if (line.contains(part))
            return true;
    return false;
}

// A login that owns nothing reads another owner's tables, by OWNER.TABLE entries and by the
// Schema setting, and gets what the owner's own login gets: rows, columns, types, keys.
TEST_F(Engine, AnotherOwnersTablesArriveWithTheirOwnStructure)
{
    const QString reader = testEnv("QUENLOR_ORACLE_READER_USER");
    ASSERT_FALSE(reader.isEmpty()) << "scripts/servers exports QUENLOR_ORACLE_READER_USER";
    mysqlExec({QStringLiteral("drop table if exists own_regions, own_countries, REGIONS, mig_countries, "
                              "sch_regions, sch_countries")});

    load(QStringLiteral("[Config/Tables]\nREGIONS=own_regions\nCOUNTRIES=own_countries\n"), loginOptions(kOwner));
    QStringList log = runLog();
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();

    // The destination defaults to the table's own name; a quoted owner is taken as it stands.
    load(QStringLiteral("[Config/Tables]\nQUENLOR_HR.REGIONS=\n\"QUENLOR_HR\".\"COUNTRIES\"=mig_countries\n"),
         loginOptions(reader));
    log = runLog();
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();

    load(QStringLiteral("[Config/Tables]\nREGIONS=sch_regions\nCOUNTRIES=sch_countries\n"),
         loginOptions(reader, {QStringLiteral("Schema=") + kOwner}));
    log = runLog();
    ASSERT_EQ(lastRunResult().errorTotal, 0) << log.join(u'\n').toStdString();

    const QStringList ownRegions = destinationTable(QStringLiteral("own_regions"));
    const QStringList ownCountries = destinationTable(QStringLiteral("own_countries"));
    EXPECT_TRUE(ownRegions.contains(QStringLiteral("AREA decimal(65,30) YES")));
    EXPECT_TRUE(ownRegions.contains(QStringLiteral("INDEX 0 1 REGION_NAME A"))) << ownRegions.join(u'\n').toStdString();
    EXPECT_TRUE(ownCountries.contains(QStringLiteral("PRIMARY 0 2 REGION_ID A")));
    for (const QString& table : {QStringLiteral("REGIONS"), QStringLiteral("sch_regions")}) {
        EXPECT_EQ(destinationTable(table), ownRegions) << table.toStdString();
        EXPECT_EQ(regionsRows(table), regionsRows(QStringLiteral("own_regions"))) << table.toStdString();
    }
    for (const QString& table : {QStringLiteral("mig_countries"), QStringLiteral("sch_countries")}) {
        EXPECT_EQ(destinationTable(table), ownCountries) << table.toStdString();
        EXPECT_EQ(countriesRows(table), countriesRows(QStringLiteral("own_countries"))) << table.toStdString();
    }
    EXPECT_EQ(regionsRows(QStringLiteral("own_regions")).size(), 4);
    EXPECT_EQ(countriesRows(QStringLiteral("own_countries")).size(), 3);
    mysqlExec({QStringLiteral("drop table if exists own_regions, own_countries, REGIONS, mig_countries, "
                              "sch_regions, sch_countries")});
}

// An owner that lacks the table (or does not grant it) is never made up for by a table of
// the same name elsewhere: the entry is a metadata error and no destination table appears.
TEST_F(Engine, TableMissingInTheNamedOwnerIsRefusedNeverTakenFromElsewhere)
{
    mysqlExec({QStringLiteral("drop table if exists eng_hr_dept, eng_sch_dept, eng_salaries")});
    // The stand-in user owns DEPT_EMP; the owner QUENLOR_HR has none.
    load(QStringLiteral("[Config/Tables]\nQUENLOR_HR.DEPT_EMP=eng_hr_dept\n"
                        "[Config/FieldMatch/QUENLOR_HR.DEPT_EMP]\nDEPT_NO=DEPT_NO\n"));
    QStringList log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("(Read matadata error)"))) << log.join(u'\n').toStdString();
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_hr_dept")));

    // The same through the Schema setting, with all fields (their list is read from the owner too).
    load(QStringLiteral("[Config/Tables]\nDEPT_EMP=eng_sch_dept\n"),
         loginOptions(testEnv("QUENLOR_ORACLE_USER"), {QStringLiteral("Schema=") + kOwner}));
    log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("(Read matadata error)")));
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_sch_dept")));

    // A table the owner has but does not grant is not there for the login.
    load(QStringLiteral("[Config/Tables]\nQUENLOR_HR.SALARIES=eng_salaries\n"),
         loginOptions(testEnv("QUENLOR_ORACLE_READER_USER")));
    log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("(Read matadata error)")));
    EXPECT_FALSE(mysqlTableExists(QStringLiteral("eng_salaries")));
}

// NUMBER without precision through a custom statement: the widest exact type, so every value
// MySQL can hold arrives exactly and the others are recorded, never rounded.
TEST_F(Engine, CustomStatementOverPlainNumberKeepsEveryDigit)
{
    const QStringList held = {
        QStringLiteral("-0.5"), QStringLiteral("-0.123456789012345678901234567891"),
        QStringLiteral("12345678901234567890123456789012345"), QStringLiteral("0.000000000000000000000000000001"),
        QStringLiteral("98765432109876543210.012345678901234567890123456789"), QStringLiteral("7")};
    const QStringList refused = {QStringLiteral("0.0000000000000000000000000000001"), // 31 fraction digits
                                 QStringLiteral("123456789012345678901234567890123456")}; // 36 integer digits
    QStringList inserts;
    int id = 0;
    for (const QString& v : held + refused)
        inserts << QStringLiteral("insert into \"ENG_PLAIN_NUM\" values (%1, %2)").arg(++id).arg(v);
    oracleExec(QStringList{QStringLiteral("drop table if exists \"ENG_PLAIN_NUM\""),
                           QStringLiteral("create table \"ENG_PLAIN_NUM\" (\"ID\" numeric(9,0) not null, \"N\" number)")}
               + inserts);
    mysqlExec({QStringLiteral("drop table if exists eng_plain_num")});
    load(QStringLiteral("[Config/Tables]\nSQL@plain=eng_plain_num\n"
                        "[Config/SQL/SQL@plain]\nselect \"ID\", \"N\", \"N\" * 1 as \"X\" from \"ENG_PLAIN_NUM\"\n"));

    const QStringList log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, refused.size()) << log.join(u'\n').toStdString();
    // A column and a computed value alike: no precision or scale known, the widest exact type.
    EXPECT_EQ(mysqlRows(QStringLiteral("select column_type from information_schema.COLUMNS where table_schema = "
                                       "database() and table_name = 'eng_plain_num' and column_name in ('N', 'X') "
                                       "order by column_name")),
              (QStringList{QStringLiteral("decimal(65,30)"), QStringLiteral("decimal(65,30)")}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from eng_plain_num where X <> N")), QStringList{"0"});
    // MySQL shows all 30 places; the value is the same number.
    QStringList arrived = mysqlRows(QStringLiteral(
        "select trim(trailing '.' from trim(trailing '0' from N)) from eng_plain_num order by ID"));
    EXPECT_EQ(arrived, held);
}

// An existing destination that is narrower than the values: every row it would store
// changed is in the error files and not in the destination, the others arrive unchanged.
// The client refuses what it can see; the rest the server's warnings give away, and the
// rows written before such a row in its transaction stay.
TEST_F(Engine, RowsTheDestinationWouldStoreChangedAreRefused)
{
    oracleExec({QStringLiteral("drop table if exists \"ENG_FIT\""),
                QStringLiteral("create table \"ENG_FIT\" (\"ID\" numeric(9,0) not null primary key, "
                               "\"AMOUNT\" numeric(12,4), \"CODE\" varchar2(10), \"SMALL\" numeric(9,0), "
                               "\"RATIO\" binary_double, \"TAG\" varchar2(10))"),
                QStringLiteral("insert into \"ENG_FIT\" values "
                               "(1, 12.34, 'abc', 5, 0.5, 't'), "     // fits
                               "(2, 12.345, 'abc', 5, 0.5, 't'), "    // a third fraction digit: rounded
                               "(3, 1.5, 'abcd', 5, 0.5, 't'), "      // longer than CHAR(3): cut
                               "(4, 1.5, 'abc', 300, 0.5, 't'), "     // beyond TINYINT: clipped
                               "(5, 1.5, 'ab', 5, 1.125, 't'), "      // a double with a third fraction digit
                               "(6, 1.5000, 'xy', -5, 0.25, 'tag'), " // zeros after the scale are no digits
                               "(7, 1.5, 'abc', 5, 0.5, 'a    ')")});  // blanks beyond VARCHAR(3): cut, a note
    TJobOptions options;
    options.dropDestTable = false;
    load(QStringLiteral("[Config/Tables]\nENG_FIT=eng_fit\n"), options);
    const auto freshDestination = [] {
        mysqlExec({QStringLiteral("drop table if exists eng_fit"),
                   QStringLiteral("create table eng_fit (ID int not null primary key, AMOUNT decimal(10,2), "
                                  "CODE char(3), SMALL tinyint, RATIO decimal(10,2), TAG varchar(3))")});
    };
    const QStringList exact = {QStringLiteral("1|12.34|abc|5|0.50|t"), QStringLiteral("6|1.50|xy|-5|0.25|tag")};
    const QString rows =
        QStringLiteral("select concat_ws('|', ID, AMOUNT, CODE, SMALL, RATIO, TAG) from eng_fit order by ID");

    // With the length repair on, the server judges lengths: its error for 'abcd' widens the
    // column and the row arrives; the blanks draw only a note, and the row's rollback keeps
    // them out (the rows before it in the transaction stay).
    freshDestination();
    QStringList log = runLog();
    EXPECT_EQ(lastRunResult().errorTotal, 4) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("The value of field \"AMOUNT\" (12.345) has more fraction digits than its "
                                           "scale 2: it would be stored rounded")));
    EXPECT_TRUE(logHas(log, QStringLiteral("The value of field \"RATIO\" (1.125) has more fraction digits")));
    EXPECT_TRUE(logHas(log, QStringLiteral("The destination stored the row changed, so it was rolled back: Note 1265")))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(mysqlRows(rows), (QStringList{exact[0], QStringLiteral("3|1.50|abcd|5|0.50|t"), exact[1]}));
    EXPECT_TRUE(logHas(log, QStringLiteral("End copy table \"ENG_FIT\", error=4,copy record=3")))
        << log.join(u'\n').toStdString();

    // Without it, texts longer than their column never leave the client.
    setOptionBool(QStringLiteral("ExtendField"), false);
    freshDestination();
    log = runLog();
    setOptionBool(QStringLiteral("ExtendField"), true);
    EXPECT_EQ(lastRunResult().errorTotal, 5) << log.join(u'\n').toStdString();
    EXPECT_TRUE(logHas(log, QStringLiteral("The value of field \"CODE\" has 4 characters, its column holds 3: it "
                                           "would be stored cut")));
    EXPECT_TRUE(logHas(log, QStringLiteral("The value of field \"TAG\" has 5 characters")));
    EXPECT_EQ(mysqlRows(rows), exact);
    mysqlExec({QStringLiteral("drop table if exists eng_fit")});
}

} // namespace
