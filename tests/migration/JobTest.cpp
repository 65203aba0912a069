/*
 * Tests the copy-convert job from start to finish. Jobs are built in memory, stored as
 * configuration tables and files, read back through loadJobForOperation and loadJobForErrors, and
 * sent through the config tool's show and pack commands. Each test gets a fresh temporary home for
 * data and settings, and the application is restarted, so global options and dbOption begin at
 * their defaults. Jobs are compared by the text of everything they save, so two jobs count as
 * equal when those texts match. Only the last test needs live MySQL and Oracle servers; it is
 * guarded by REQUIRE_MYSQL and REQUIRE_ORACLE.
 */
#include "ScopedUmask.h"

#include "dbaccess/DbaccessTestSupport.h"

#include "foundation/AES.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/StringList.h"
#include "foundation/ZipUtils.h"
#include "migration/CopyConvert.h"
#include "migration/EditionRegistration.h"
#include "migration/JobForErrors.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/PlainFolderData.h"
#include "shell/ConfigTool.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/UIFrameList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Result of one tool run. A status of -1 is kept when the external process does not finish in
// time, so assertions that expect 0 or 1 fail instead of reading empty output as an answer.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// quenlor-config as users run it; in-process with the same check when the
// executable is not part of the build.
ToolRun runConfig(const QStringList& arguments)
{
    ToolRun run;
#ifdef QUENLOR_CONFIG_EXE
    QProcess process;
    process.start(QStringLiteral(QUENLOR_CONFIG_EXE), arguments);
    // Waits at most 30000 ms. On a timeout the empty run with status -1 is returned and no output
    // is read.
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
#else
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    // The pack check has to be installed before runConfigTool, so the in-process pack refuses the
    // same inputs that the executable does.
    setPackCheck(&checkJobTable);
    run.status = runConfigTool(arguments, out, err);
    run.out = out.data();
    run.err = err.data();
#endif
    return run;
}

// Because ASSERT_* sits inside a void helper, a failed open or short write ends only this helper.
// The calling test keeps running, but gtest still records the failure.
void writeAll(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Ownership moves only when the cast succeeds. Otherwise job still owns the object and destroys it
// on return, and the result is empty. A null job or a converter of another class therefore gives
// an empty pointer, which tests check with ASSERT_TRUE.
std::unique_ptr<TCopyConvert> asCopyJob(std::unique_ptr<IDBConvert> job)
{
    auto* copy = dynamic_cast<TCopyConvert*>(job.get());
    if (copy)
        job.release();
    return std::unique_ptr<TCopyConvert>(copy);
}

// Creates the job by its registered converter name. An empty result means the manager gave no job
// or a job of a different class.
std::unique_ptr<TCopyConvert> newJob() { return asCopyJob(convertManager().createConvert("CopyConvert")); }

// Everything a job stores, as text: equal texts mean equal jobs.
QString jobText(TCopyConvert& job)
{
    // A fresh table holds only this job's sections, so the text depends on nothing but the job.
    TKwStringsComponent table;
    job.saveConfig(table, false);
    return kwTableToText(table);
}

// Names come back in table order, so comparing lists also checks the order in which sections were
// written.
QStringList sectionNames(const TKwStringsComponent& table)
{
    QStringList names;
    for (qsizetype i = 0; i < table.sectionCount(); ++i)
        names << table.sectionName(i);
    return names;
}

// A job with every kind of section and options away from their defaults.
std::unique_ptr<TCopyConvert> sampleJob()
{
    // Every section kind is filled in: source and destination connections, a table list with a
    // plain table and an SQL entry, a field match, and custom SQL whose non-ASCII literal must
    // survive saving and loading.
    std::unique_ptr<TCopyConvert> job = newJob();
    job->quoteFieldName = false;
    job->dropDestTable = true;
    job->timeSuffix = true;
    // setText replaces every source setting with the CRLF-separated lines. The destination gets
    // only a password, which the password-free save below has to drop.
    job->getSourceConfig()->getSettings()->setText(QStringLiteral(
        "Direct=False\r\nMainProperty_Username=scott\r\nMainProperty_Password=tiger\r\nMainProperty_Server=orcl"));
    job->getDestConfig()->getSettings()->setValue(QStringLiteral("MainProperty_Password"), QStringLiteral("pw"));
    TKwStringsComponent& mapping = *job->getMapping()->getMappingTable();
    mapping.addSection(QStringLiteral("Config/Tables"), QStringLiteral("EMP=emp\r\nSQL@recent=recent_emp"));
    mapping.addSection(QStringLiteral("Config/FieldMatch/EMP"), QStringLiteral("EMPNO=empno\r\nENAME=name"));
    mapping.addSection(QStringLiteral("Config/SQL/SQL@recent"),
                       QString::fromUtf8("SELECT * FROM EMP\r\nWHERE ENAME = '张三'"));
    return job;
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary directory no path below could be written, so the test stops
        // here.
        ASSERT_TRUE(home.isValid());
        // Data folder, settings store and global options of this test only.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        globalOptions().clear();
        setEditionRegistration(&registerEdition);
        startUp();
        selectLanguage(QStringLiteral("EN"));
        // Tests later read the values jobs hand to dbOption, so each test starts from a
        // default-built TDBOption.
        dbOption() = TDBOption();
    }
    // Pairs with startUp in SetUp, so each test starts and shuts down its own application state.
    void TearDown() override { shutDown(); }

    QString path(const QString& name) const { return home.filePath(name); }

    // A configuration file holding the table: "MainInfo" first, then the text.
    QString writeConfig(const QString& name, const QString& text, const QString& guid = QStringLiteral("{1}"))
    {
        TKwStringsComponent table;
        table.addSection(QStringLiteral("MainInfo"),
                         QStringLiteral("ConvertName=CopyConvert\r\nConvertVersion=1\r\nGUID=") + guid);
        kwTableAppendText(table, text);
        saveEncryptedTable(table, path(name));
        return path(name);
    }

    // All paths point into this directory, which QTemporaryDir removes when the fixture is
    // destroyed.
    QTemporaryDir home;
};

TEST_F(JobTest, SavedConfigurationShowsAndLoadsAsTheSameJobAndGuid)
{
    std::unique_ptr<TCopyConvert> job = sampleJob();
    TMainConfigInfo container;
    container.convertName = QStringLiteral("CopyConvert");
    container.convertVersion = 1;
    const QString file = path(QStringLiteral("job.Tvcfg"));
    // The last argument is false, so passwords are kept. writeConfigFile assigns the GUID, read
    // back from container.guid on the next line.
    container.writeConfigFile(file, job.get(), false);
    const QString guid = container.guid;
    ASSERT_TRUE(guid.startsWith(u'{')) << guid.toStdString();

    // show prints the stored table as text. Parsing it with kwTableFromText lets the test compare
    // sections and lines rather than raw bytes.
    const ToolRun shown = runConfig({QStringLiteral("show"), file});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    TKwStringsComponent shownTable;
    kwTableFromText(shownTable, QString::fromUtf8(shown.out));
    EXPECT_EQ(sectionNames(shownTable),
              QStringList({"MainInfo", "Config/Init", "Config/SourceConnect", "Config/DestConnect", "Config/Tables",
                           "Config/FieldMatch/EMP", "Config/SQL/SQL@recent"}));
    EXPECT_EQ(shownTable.findSectionLines("MainInfo")->lines(),
              QStringList({"ConvertName=CopyConvert", "ConvertVersion=1", "GUID=" + guid}));
    // QuoteFieldName, DropDestTable and TimeSuffix show the values sampleJob set. Every other Init
    // option appears too, at the value a new job takes from the cleared global options.
    EXPECT_EQ(shownTable.findSectionLines("Config/Init")->lines(),
              QStringList({"Source=Oracle", "Dest=MySQL", "QuoteFieldName=False", "UppercaseFieldName=True",
                           "ClearSourceTable=False", "DropDestTable=True", "ClearDestTable=False", "TimeSuffix=True",
                           "SelectFields=False", "CopyDefaults=True", "CopyChecks=True", "CopyIdentity=True",
                           "CopyComments=True", "ForeignKeys=True", "ProfileNumbers=Keys",
                           "KeyCollation=utf8mb4_bin"}));
    // show keeps passwords; only the password-free save below removes them.
    EXPECT_TRUE(shownTable.findSectionLines("Config/SourceConnect")->contains("MainProperty_Password"));

    // Loaded again, the job is the same; saving it again keeps the identity.
    TMainConfigInfo again;
    // opMove with an empty second path loads the job stored in file and fills again with its
    // header, GUID included.
    std::unique_ptr<TCopyConvert> loaded = asCopyJob(loadJobForOperation(opMove, file, QString(), again));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(again.guid, guid);
    EXPECT_EQ(jobText(*loaded), jobText(*job));
    // Saving through a container that loaded the file must reuse its GUID, not make a new one.
    // third checks this by reading only the header.
    again.writeConfigFile(path(QStringLiteral("again.Tvcfg")), loaded.get(), false);
    TMainConfigInfo third;
    ASSERT_TRUE(third.loadFromFile(path(QStringLiteral("again.Tvcfg"))));
    EXPECT_EQ(third.guid, guid);

    // The shown text packed back is a file of the same job.
    writeAll(path(QStringLiteral("job.txt")), shown.out);
    const ToolRun packed = runConfig({QStringLiteral("pack"), path(QStringLiteral("job.txt")),
                                      path(QStringLiteral("packed.Tvcfg"))});
    ASSERT_EQ(packed.status, 0) << packed.err.toStdString();
    TMainConfigInfo fromPack;
    std::unique_ptr<TCopyConvert> repacked =
        asCopyJob(loadJobForOperation(opMove, path(QStringLiteral("packed.Tvcfg")), QString(), fromPack));
    ASSERT_TRUE(repacked);
    EXPECT_EQ(fromPack.guid, guid);
    EXPECT_EQ(jobText(*repacked), jobText(*job));

    // Saved without passwords, the connections ask for a login instead.
    container.writeConfigFile(path(QStringLiteral("public.Tvcfg")), job.get(), true);
    TMainConfigInfo publicInfo;
    ASSERT_TRUE(publicInfo.loadFromFile(path(QStringLiteral("public.Tvcfg"))));
    for (const char* section : {"Config/SourceConnect", "Config/DestConnect"}) {
        const TStringList* lines = publicInfo.table().findSectionLines(QString::fromLatin1(section));
        ASSERT_NE(lines, nullptr);
        EXPECT_FALSE(lines->contains("MainProperty_Password")) << section;
        EXPECT_EQ(lines->value("MainProperty_LoginPrompt"), "True") << section;
    }
}

TEST_F(JobTest, PlainAndEncipheredFilesLoadAlike)
{
    std::unique_ptr<TCopyConvert> job = sampleJob();
    TKwStringsComponent table;
    // This header has no ConvertVersion line, so loading must not depend on one.
    table.addSection("MainInfo", "ConvertName=CopyConvert\r\nGUID={ABC}");
    job->saveConfig(table, false);
    saveEncryptedTable(table, path("enciphered.Tvcfg"));
    {
        QFile plain(path("plain.Tvcfg"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        // saveToStream writes the table unencrypted. The loader has to detect which form it is
        // reading.
        table.saveToStream(plain);
    }
    for (const char* name : {"enciphered.Tvcfg", "plain.Tvcfg"}) {
        SCOPED_TRACE(name);
        TMainConfigInfo container;
        std::unique_ptr<TCopyConvert> loaded =
            asCopyJob(loadJobForOperation(opMove, path(QString::fromLatin1(name)), QString(), container));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(container.guid, "{ABC}");
        EXPECT_EQ(jobText(*loaded), jobText(*job));
    }

    // A damaged file is reported, not taken for a new job.
    writeAll(path("damaged.Tvcfg"), encryptedTableBytes(table).left(40));
    TMainConfigInfo container;
    EXPECT_THROW(loadJobForOperation(opMove, path("damaged.Tvcfg"), QString(), container), Exception);
}

TEST_F(JobTest, WrongKindsAndForeignConvertersAreRefused)
{
    // Each case gives the Source and Dest lines of Config/Init. The expected message shows which
    // side failed: the source is checked first, and kinds are compared ignoring case. With
    // Source=oracle and Dest=Oracle, "oracle" passes against "Oracle", so the error names the
    // destination. With ORACLE and mysql, both pass and the job loads.
    const struct {
        const char* init;
        const char* message; // empty: loads
    } cases[] = {
        {"Dest=MySQL", "Source database error,\"\"<>\"Oracle\""},
        {"Source=MySQL\nDest=MySQL", "Source database error,\"MySQL\"<>\"Oracle\""},
        {"Source=oracle\nDest=Oracle", "Dest databse error,\"Oracle\"<>\"MySQL\""},
        {"Source=Oracle", "Dest databse error,\"\"<>\"MySQL\""},
        {"Source=ORACLE\nDest=mysql", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        std::unique_ptr<TCopyConvert> job = sampleJob();
        TKwStringsComponent table;
        // DropDestTable=False comes after the kind lines, yet it is still read when the check
        // fails. So the whole Init section is read before the kinds are compared.
        kwTableFromText(table, QStringLiteral("[Config/Init]\n%1\nDropDestTable=False\n[Config/Tables]\nA=a\n")
                                   .arg(QString::fromLatin1(c.init)));
        if (!*c.message) {
            job->loadConfig(table);
            ASSERT_NE(job->getSourceConfig(), nullptr);
            EXPECT_EQ(job->getSourceConfig()->getDBType(), 2);
            EXPECT_EQ(job->getDestConfig()->getDBType(), 1);
            // A job that loads takes the Config/Tables section of the new table, not the sample
            // job's.
            EXPECT_EQ(job->copyMapping()->tableLines().lines(), QStringList({"A=a"}));
            continue;
        }
        try {
            job->loadConfig(table);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        // What was read before the check stays; nothing else does.
        EXPECT_FALSE(job->dropDestTable);
        // A refused load drops the sample job's configurations and mapping sections, so no
        // half-loaded job stays behind.
        EXPECT_EQ(job->getSourceConfig(), nullptr);
        EXPECT_EQ(job->getDestConfig(), nullptr);
        EXPECT_EQ(job->getMapping()->getMappingTable()->sectionCount(), 0);
    }

    // A job saved without a source configuration writes no "Source" line.
    std::unique_ptr<TCopyConvert> job = newJob();
    // With no source configuration, saveConfig leaves out the Source line. Loading that table then
    // fails like the case with an empty source.
    job->setSourceConfig(nullptr);
    TKwStringsComponent saved;
    job->saveConfig(saved, false);
    EXPECT_FALSE(saved.findSectionLines("Config/Init")->contains("Source"));
    EXPECT_THROW(job->loadConfig(saved), Exception);

    // A converter this edition does not register gives no job; pack refuses it
    // and a job of the wrong kinds before anything is written.
    TKwStringsComponent foreign;
    foreign.addSection("MainInfo", "ConvertName=ExcelConvert\r\nGUID={F}");
    saveEncryptedTable(foreign, path("foreign.Tvcfg"));
    TMainConfigInfo container;
    // An unregistered converter gives nullptr rather than an exception, unlike the damaged file
    // above.
    EXPECT_EQ(loadJobForOperation(opMove, path("foreign.Tvcfg"), QString(), container), nullptr);

    writeAll(path("foreign.txt"), "[MainInfo]\nConvertName=ExcelConvert\n");
    writeAll(path("wrongkind.txt"), "[MainInfo]\nConvertName=CopyConvert\n[Config/Init]\nSource=MySQL\nDest=MySQL\n");
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"foreign.txt", "Unknown converter \"ExcelConvert\""},
        {"wrongkind.txt", "Source database error,\"MySQL\"<>\"Oracle\""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        // pack must fail with status 1 and exactly one stderr line, and it must refuse before
        // creating the target file. That is why refused.Tvcfg must not exist after each case.
        const ToolRun run = runConfig({"pack", path(QString::fromLatin1(r.text)), path("refused.Tvcfg")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QByteArray(r.message) + '\n');
        EXPECT_FALSE(QFile::exists(path("refused.Tvcfg")));
    }
}

TEST_F(JobTest, PackGivesAJobWithoutGuidOneOfItsOwn)
{
    // This input has no GUID line in MainInfo, so pack must make one.
    writeAll(path("job.txt"), "[MainInfo]\nConvertName=CopyConvert\n[Config/Init]\nSource=Oracle\nDest=MySQL\n");
    ASSERT_EQ(runConfig({"pack", path("job.txt"), path("job.Tvcfg")}).status, 0);
    TMainConfigInfo container;
    ASSERT_TRUE(container.loadFromFile(path("job.Tvcfg")));
    // 38 characters fits a braced 36-character UUID, the same shape as the GUID used in
    // LoadJobForErrorsRebuildsOnlyTheRecordedConfiguration.
    EXPECT_EQ(container.guid.size(), 38) << container.guid.toStdString();
}

// The job file holds passwords: written 0600 under any umask, and a link at
// the target is replaced by the file, never written through.
TEST_F(JobTest, PackOntoALinkReplacesTheLink)
{
    ToolRun packed;
    {
        // With umask 022, files are created readable by group and others by default. The 0600
        // result below must therefore come from pack itself, not from the umask.
        const TScopedUmask shared(022);
        writeAll(path("job.txt"), "[MainInfo]\nConvertName=CopyConvert\n[Config/Init]\nSource=Oracle\nDest=MySQL\n");
        writeAll(path("victim"), "someone else's file");
        // job.Tvcfg starts as a symbolic link to victim. If pack wrote through the link, victim's
        // content would change.
        ASSERT_TRUE(QFile::link(path("victim"), path("job.Tvcfg")));
        packed = runConfig({"pack", path("job.txt"), path("job.Tvcfg")});
    }
    ASSERT_EQ(packed.status, 0) << packed.err.toStdString();
    const QFileInfo job(path("job.Tvcfg"));
    EXPECT_FALSE(job.isSymLink());
    // Masking with 0x0777 keeps Qt's user, group and other permission bits and drops the owner
    // bits. The check is that only user read and write remain.
    EXPECT_EQ(job.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile victim(path("victim"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("someone else's file"));
    TMainConfigInfo container;
    EXPECT_TRUE(container.loadFromFile(path("job.Tvcfg")));
    // The listing includes hidden and system files, so a leftover temporary file from writing
    // job.Tvcfg would show up here.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"job.Tvcfg", "job.txt", "victim"}))
        << "no temporary file is left";
}

TEST_F(JobTest, OptionValuesFallBackToTheGlobalOptions)
{
    // A global option that differs from its built-in default shows that the
    // fallback reads the options, not the defaults.
    setOptionBool("DropDestTable", true);
    // Each case lists Init lines and the seven flags expected after loading. An empty, unknown
    // ("yes", "maybe") or missing value falls back to the global option: drop is true in all three
    // cases. Values are read ignoring case ("fALSE", "TRUE"). Numbers count too: "0" reads as
    // false, while "1" and "-3" read as true.
    const struct {
        const char* lines;
        bool quote, upper, clearSource, drop, clearDest, suffix, select;
    } cases[] = {
        {"", true, true, false, true, false, false, false},
        {"QuoteFieldName=yes\nDropDestTable=\nTimeSuffix=maybe", true, true, false, true, false, false, false},
        {"QuoteFieldName=fALSE\nUppercaseFieldName=0\nClearSourceTable=1\nDropDestTable=False\n"
         "ClearDestTable=-3\nTimeSuffix=TRUE\nSelectFields=true",
         false, false, true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::unique_ptr<TCopyConvert> job = newJob();
        TKwStringsComponent table;
        kwTableFromText(table, QStringLiteral("[Config/Init]\nSource=Oracle\nDest=MySQL\n%1\n")
                                   .arg(QString::fromLatin1(c.lines)));
        job->loadConfig(table);
        EXPECT_EQ(job->quoteFieldName, c.quote);
        EXPECT_EQ(job->upperCaseFieldName, c.upper);
        EXPECT_EQ(job->clearSourceTable, c.clearSource);
        EXPECT_EQ(job->dropDestTable, c.drop);
        EXPECT_EQ(job->clearDestTable, c.clearDest);
        EXPECT_EQ(job->timeSuffix, c.suffix);
        EXPECT_EQ(job->selectFields, c.select);
    }

    // A new job starts from the global options; applyRunOptions hands the
    // naming options on.
    std::unique_ptr<TCopyConvert> job = newJob();
    // A new job reads DropDestTable from the global option set above.
    EXPECT_TRUE(job->dropDestTable);
    job->upperCaseFieldName = false;
    job->timeSuffix = true;
    // applyRunOptions copies the job's naming flags into dbOption. quoteNames is true from the
    // job's default, upperCaseNames false and timeSuffix true from the fields just set.
    job->applyRunOptions();
    EXPECT_TRUE(dbOption().quoteNames);
    EXPECT_FALSE(dbOption().upperCaseNames);
    EXPECT_TRUE(dbOption().timeSuffix);
}

TEST_F(JobTest, MappingTakesOnlyItsSectionsUnderTheRightNames)
{
    std::unique_ptr<TCopyConvert> job = sampleJob();
    TKwStringsComponent table;
    // Section names are mixed in case. "config/tables" is taken and renamed to "Config/Tables".
    // The lowercase or uppercase FieldMatch and SQL sections are not taken, and Config/Other is no
    // mapping section at all.
    kwTableFromText(table, QStringLiteral("[Config/Init]\nSource=Oracle\nDest=MySQL\n"
                                          "[config/tables]\nT1=t1\n"
                                          "[Config/FieldMatch/T1]\nA=a\n"
                                          "[config/fieldmatch/T2]\nB=b\n"
                                          "[Config/SQL/SQL@q]\nSELECT 1 FROM DUAL\n"
                                          "[CONFIG/SQL/SQL@r]\nSELECT 2 FROM DUAL\n"
                                          "[Config/Other]\nx=y\n"));
    job->loadConfig(table);
    TCopyMapping& mapping = *job->copyMapping();
    EXPECT_EQ(sectionNames(*mapping.getMappingTable()),
              QStringList({"Config/Tables", "Config/FieldMatch/T1", "Config/SQL/SQL@q"}));
    EXPECT_EQ(mapping.tableLines().lines(), QStringList({"T1=t1"}));
    // Looking up "t1" finds the Config/FieldMatch/T1 section, so this lookup ignores case even
    // though section names do not.
    ASSERT_NE(mapping.fieldMatchLines("t1"), nullptr);
    EXPECT_EQ(mapping.fieldMatchLines("t1")->lines(), QStringList({"A=a"}));
    EXPECT_EQ(mapping.fieldMatchLines("T2"), nullptr);
    bool found = false;
    // The stored SQL comes back with a trailing CRLF, and found reports whether the entry existed.
    // "SQL@r" gives found == false because its section was not taken.
    EXPECT_EQ(mapping.customSQL("SQL@q", &found), "SELECT 1 FROM DUAL\r\n");
    EXPECT_TRUE(found);
    mapping.customSQL("SQL@r", &found);
    EXPECT_FALSE(found);
    // The earlier job's connection settings went with its configurations.
    EXPECT_FALSE(job->getSourceConfig()->getSettings()->contains("MainProperty_Username"));

    // A mapping without tables gets an empty section on first use.
    std::unique_ptr<TCopyConvert> empty = newJob();
    // Calling tableLines on a job without tables creates an empty Config/Tables section, which is
    // the one section counted next.
    EXPECT_TRUE(empty->copyMapping()->tableLines().isEmpty());
    EXPECT_EQ(empty->getMapping()->getMappingTable()->sectionCount(), 1);
    EXPECT_EQ(empty->getMapping()->getPages()->count(), 0);
}

TEST_F(JobTest, SettingsChangesAreTrackedIgnoringCase)
{
    const QString file =
        writeConfig("job.Tvcfg", "[Config/Init]\nSource=Oracle\nDest=MySQL\n"
                                 "[Config/SourceConnect]\nMainProperty_Server=orcl\n"
                                 "[Config/DestConnect]\nMainProperty_Server=db1\n");
    TMainConfigInfo container;
    std::unique_ptr<TCopyConvert> job = asCopyJob(loadJobForOperation(opMove, file, QString(), container));
    ASSERT_TRUE(job);
    TCopyMapping& mapping = *job->copyMapping();
    // The text is built from the loaded settings with CRLF line ends. Nothing has changed yet, so
    // both sides report unchanged.
    EXPECT_EQ(mapping.destSettingsText(), "MainProperty_Server=db1\r\n");
    EXPECT_FALSE(mapping.sourceSettingsChanged());
    EXPECT_FALSE(mapping.destSettingsChanged());

    // Changing only the letter case of the server value is not a change.
    job->getDestConfig()->getSettings()->setValue("MainProperty_Server", "DB1");
    EXPECT_FALSE(mapping.destSettingsChanged());
    // A password, the provider name, the default client mode and the order of
    // the lines do not change which tables the connection reaches.
    job->getSourceConfig()->getSettings()->setValue("MainProperty_Password", "typed now");
    job->getSourceConfig()->getSettings()->setValue("Direct", "False");
    job->getSourceConfig()->getSettings()->setValue("MainProperty_ProviderName", "Oracle");
    EXPECT_FALSE(mapping.sourceSettingsChanged());
    // Direct=True does count, so the source reports a change until Direct is set back to False on
    // the next line.
    job->getSourceConfig()->getSettings()->setValue("Direct", "True");
    EXPECT_TRUE(mapping.sourceSettingsChanged());
    job->getSourceConfig()->getSettings()->setValue("Direct", "False");
    job->getDestConfig()->getSettings()->setValue("MainProperty_Server", "db2");
    EXPECT_TRUE(mapping.destSettingsChanged());
    EXPECT_FALSE(mapping.sourceSettingsChanged());
    // rememberSettings makes the current settings the new baseline, so the server change to db2 no
    // longer counts.
    mapping.rememberSettings();
    EXPECT_FALSE(mapping.destSettingsChanged());
}

TEST_F(JobTest, LoadJobForErrorsRebuildsOnlyTheRecordedConfiguration)
{
    const QString guid = QStringLiteral("{5F0C8A52-3B1D-4C7E-9A60-0D2B4E6F8A13}");
    const QString file = writeConfig("job.Tvcfg",
                                     "[Config/Init]\nSource=Oracle\nDest=MySQL\nUppercaseFieldName=False\n", guid);
    writeAll(path("damaged.Tvcfg"), "not a configuration");
    // Each case records a configuration file and GUID with the run, and says whether a job should
    // come back. A GUID in lowercase still matches, and an empty recorded GUID accepts the file.
    // Any other GUID, a missing or damaged file, or no file at all gives no job.
    const struct {
        QString recordedFile;
        QString recordedGuid;
        bool job;
    } cases[] = {
        {file, guid.toLower(), true},
        {file, QString(), true},
        {file, QStringLiteral("{00000000-0000-0000-0000-000000000000}"), false},
        {path("missing.Tvcfg"), guid, false},
        {path("damaged.Tvcfg"), guid, false},
        {QString(), QString(), false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordedFile.toStdString() + " " + c.recordedGuid.toStdString());
        // A run records one error; the viewer reads the folder back later.
        const QString folder = path(QStringLiteral("run%1").arg(++run));
        TPlainFolderData runFolder(folder);
        {
            TErrInfoList errors(&runFolder);
            errors.tracker().setRunIdentity(c.recordedFile, c.recordedGuid);
            errors.tracker().addErrorNoRecord("connect failed", QString(), 1045, 1, TErrorType::Connect);
            errors.tracker().finishFile();
        }
        TErrInfoList viewed(&runFolder);
        viewed.tracker().openErrorInfo();
        // dbOption is reset before each load, so the checks below see only what the rebuilt job
        // applied. UppercaseFieldName=False in the saved file turns into upperCaseNames == false.
        dbOption() = TDBOption();
        std::unique_ptr<IDBConvert> job = loadJobForErrors(viewed);
        EXPECT_EQ(job != nullptr, c.job);
        if (job) {
            EXPECT_TRUE(dbOption().quoteNames);
            EXPECT_FALSE(dbOption().upperCaseNames);
        }
    }
}

TEST_F(JobTest, OperationsGetANewJobOrTheJobOfTheirFile)
{
    // Without a file: a new job, and the container forgets the configuration
    // loaded before so that the new job gets a GUID of its own.
    TMainConfigInfo container;
    const QString file = writeConfig("job.Tvcfg", "[Config/Init]\nSource=Oracle\nDest=MySQL\n", "{AAA}");
    // This first load fills the container with the file's header and GUID. The next call must
    // clear them.
    ASSERT_TRUE(loadJobForOperation(opModify, file, QString(), container));
    EXPECT_EQ(container.guid, "{AAA}");
    // none.Tvcfg does not exist, so opModify gives a new CopyConvert job. The container keeps the
    // converter name but loses the GUID and every section.
    std::unique_ptr<IDBConvert> fresh = loadJobForOperation(opModify, path("none.Tvcfg"), QString(), container);
    ASSERT_TRUE(asCopyJob(std::move(fresh)));
    EXPECT_EQ(container.convertName, "CopyConvert");
    EXPECT_TRUE(container.guid.isEmpty());
    EXPECT_EQ(container.table().sectionCount(), 0);

    // Import: the package's configuration, with the passwords of a file of the
    // same configuration only.
    TKwStringsComponent inner;
    kwTableFromText(inner, "[MainInfo]\nConvertName=CopyConvert\nGUID={PKG}\n[Config/Init]\nSource=Oracle\n"
                           "Dest=MySQL\n[Config/DestConnect]\nMainProperty_Username=u\nMainProperty_LoginPrompt=True\n"
                           "[Config/Tables]\nT=t\n");
    // The package is a zipped folder with the encrypted configuration at
    // ExportData/Config/innerConfig.ccg next to head.expinfo. zipFolder returns 0 when it
    // succeeds.
    QDir().mkpath(path("pkg/ExportData/Config"));
    saveEncryptedTable(inner, path("pkg/ExportData/Config/innerConfig.ccg"));
    writeAll(path("pkg/ExportData/head.expinfo"), "head");
    ASSERT_EQ(zipFolder(path("pkg"), path("run1.Tvdump")), 0);

    // same.Tvcfg has GUID "{pkg}", which matches the package's "{PKG}" ignoring case, and the same
    // user name. So its password is taken and LoginPrompt turns False. The other file's GUID
    // differs, so the package's LoginPrompt=True stays and no password is added.
    const QString sameConfig = writeConfig(
        "same.Tvcfg", "[Config/DestConnect]\nMainProperty_Username=u\nMainProperty_Password=secret\n", "{pkg}");
    const QString otherConfig =
        writeConfig("other.Tvcfg", "[Config/DestConnect]\nMainProperty_Password=secret\n", "{OTHER}");
    const struct {
        QString configFile;
        const char* password;
        const char* prompt;
    } cases[] = {
        {sameConfig, "secret", "False"},
        {otherConfig, "", "True"},
        {path("damaged.Tvcfg"), "", "True"},
        {QString(), "", "True"},
    };
    // The damaged file only has to exist before the loop. Like an empty path, it leaves the
    // package's settings unchanged.
    writeAll(path("damaged.Tvcfg"), "damaged");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configFile.toStdString());
        TMainConfigInfo wizard;
        std::unique_ptr<TCopyConvert> job =
            asCopyJob(loadJobForOperation(opImport, c.configFile, path("run1.Tvdump"), wizard));
        ASSERT_TRUE(job);
        // The wizard takes the GUID from the package, whichever configuration file supplied the
        // password.
        EXPECT_EQ(wizard.guid, "{PKG}");
        EXPECT_EQ(job->copyMapping()->tableLines().lines(), QStringList({"T=t"}));
        const TStringList& settings = *job->getDestConfig()->getSettings();
        EXPECT_EQ(settings.value("MainProperty_Password"), QString::fromLatin1(c.password));
        EXPECT_EQ(settings.value("MainProperty_LoginPrompt"), QString::fromLatin1(c.prompt));
    }

    // A package without a configuration cannot be imported.
    TMainConfigInfo wizard;
    // The file is not a zip archive, so no configuration can be found, and the load throws instead
    // of returning a job.
    writeAll(path("plain.Tvdump"), "no zip");
    try {
        loadJobForOperation(opImport, QString(), path("plain.Tvdump"), wizard);
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Common error,errorcode=1000 position=2");
    }
}

TEST_F(JobTest, ConnectBothOpensTheDestinationFirst)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    std::unique_ptr<TCopyConvert> job = newJob();
    TCopyMapping& mapping = *job->copyMapping();
    TStringList badDest = mysqlSettings();
    // A copy of the MySQL settings with a wrong password, so only the destination fails to
    // connect.
    badDest.setValue("MainProperty_Password", "job-wrong-password");
    job->getDestConfig()->getSettings()->setLines(badDest.lines());
    job->getSourceConfig()->getSettings()->setLines(oracleSettings().lines());
    // rememberSettings records the bad destination settings as the baseline. The password change
    // below must still not count as a change.
    mapping.rememberSettings();

    QString failure;
    int failedKind = 0;
    int code = 0;
    // The destination is opened first. Its failure sets failedKind to 1 and a positive error code,
    // and the source is never opened.
    EXPECT_FALSE(mapping.connectBoth(failure, failedKind, code, true));
    EXPECT_EQ(failedKind, 1);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_GT(code, 0) << failure.toStdString();
    EXPECT_EQ(mapping.sourceConnection(), nullptr);

    // The right password: the page reconnects with new connections, and the
    // destination names stay, since the same tables are reached.
    job->getDestConfig()->getSettings()->setLines(mysqlSettings().lines());
    EXPECT_FALSE(mapping.destSettingsChanged());
    mapping.releaseConnections();
    ASSERT_TRUE(mapping.connectBoth(failure, failedKind, code, true)) << failure.toStdString();
    // failedKind is -1 when both sides connect.
    EXPECT_EQ(failedKind, -1);
    ASSERT_NE(mapping.sourceConnection(), nullptr);
    EXPECT_TRUE(mapping.sourceConnection()->isConnected());
    EXPECT_TRUE(mapping.destConnection()->isConnected());
    // Connecting again reopens the same connections.
    IDBConnection* dest = mapping.destConnection();
    // With false as the last argument, the open destination connection is kept and its pointer
    // stays the same.
    ASSERT_TRUE(mapping.connectBoth(failure, failedKind, code, false)) << failure.toStdString();
    EXPECT_EQ(mapping.destConnection(), dest);

    // A failing source names the source kind; the destination stays open.
    mapping.releaseConnections();
    // releaseConnections clears both connections, so the destination pointer is null until
    // connectBoth runs again.
    EXPECT_EQ(mapping.destConnection(), nullptr);
    TStringList badSource = oracleSettings();
    badSource.setValue("MainProperty_Password", "job-wrong-password");
    job->getSourceConfig()->getSettings()->setLines(badSource.lines());
    // The destination opens first and stays connected. The source fails with failedKind 2.
    EXPECT_FALSE(mapping.connectBoth(failure, failedKind, code, true));
    EXPECT_EQ(failedKind, 2);
    EXPECT_TRUE(mapping.destConnection()->isConnected());

    // Without configurations nothing is opened and nothing crashes.
    mapping.releaseConnections();
    // With no destination configuration, connectBoth fails on the destination side (failedKind 1)
    // and never reaches the source.
    job->setDestConfig(nullptr);
    EXPECT_FALSE(mapping.connectBoth(failure, failedKind, code, true));
    EXPECT_EQ(failedKind, 1);
    EXPECT_EQ(mapping.sourceConnection(), nullptr);
}

} // namespace
