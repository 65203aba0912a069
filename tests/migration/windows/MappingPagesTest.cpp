// The job's mapping pages in the wizard against the real servers: a job's
// tables, a custom statement, destination names and field matches chosen on
// the pages, saved and run; the saved job reopened; the pages' checks.

#include "DesktopTest.h"
#include "migration/RunTestSupport.h"

#include "dbaccess/DBConnection.h"
#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"
#include "migration/CopyConvert.h"
#include "migration/JobDescription.h"
#include "migration/RunLedger.h"
#include "foundation/windows/ControlUtils.h"
#include "platform/windows/RadioGroup.h"
#include "shell/windows/WelcomeFrame.h"
#include "foundation/windows/ErrorDialog.h"
#include "migration/windows/CopyConvertOptionFrame.h"
#include "migration/windows/DesktopOperations.h"
#include "migration/windows/MatchDestTablesFrame.h"
#include "migration/windows/MatchFieldForm.h"
#include "migration/windows/SQLResultModel.h"
#include "migration/windows/SelectFieldsForm.h"
#include "migration/windows/SelectSQLForm.h"
#include "migration/windows/SelectSourceTablesFrame.h"
#include "foundation/StringList.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConnectConfig.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/TestExportFrame.h"
#include "migration/windows/AssessmentPage.h"

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The custom statement used as SQL@DEPT_SIZES. makeTables puts two employees in department 1 and
// one in department 2, so it yields two rows. The walk test checks them as gridRows == 2 and as
// "1:2", "2:1" in DEPT_SIZES.
const QString kStatement = QStringLiteral("select \"DEPT_ID\", count(*) as \"STAFF\" from \"MAP_EMP\" group by \"DEPT_ID\"");

// Fixture for the wizard's mapping pages. Test processes are serialized on a lock file held from
// SetUp to TearDown, because every test uses the same Oracle and MySQL tables. MatchTableNames is
// switched on so the wizard shows the destination names page by default.
class MappingPages : public TDesktopTest {
protected:
    // The lock is taken before the base SetUp, so all shared setup happens while this process
    // holds it.
    void SetUp() override
    {
        // The tests of this fixture share their tables; CTest may run them at once.
        m_lock.setStaleLockTime(0); // a test outlasts any fixed time; a dead holder still frees it
        // lock() with no timeout waits until the other process releases the file. If it fails, the
        // fatal assertion ends SetUp before anything else is touched.
        ASSERT_TRUE(m_lock.lock());
        TDesktopTest::SetUp();
        // With this on, Next on the source page leads to the destination names page. The last part
        // of PageChecksPassingOverAndAnUnreachableSource turns it off and expects that page to be
        // skipped.
        setOptionBool(QStringLiteral("MatchTableNames"), true);
    }
    // The base TearDown runs before unlock, so the lock also covers cleanup.
    void TearDown() override
    {
        // The pages' check boxes store global options; other tests expect none.
        globalOptions().clear();
        TDesktopTest::TearDown();
        m_lock.unlock();
    }

    // A job the connection pages accept as it stands: they ask for a service
    // name even where the connection string names the stand-in.
    static QString pagesJobText(const QString& sections, TJobOptions options = {})
    {
        // options is taken by value, so the caller's TJobOptions keeps its own source settings.
        // The server line is appended after any the caller gave.
        options.sourceSettings << QStringLiteral("MainProperty_Server=standin");
        return jobText(sections, options);
    }

    // Recreates the source tables with fixed rows on every call, so a test never sees rows left by
    // another. The MySQL side is then emptied of every destination name these tests write.
    static void makeTables()
    {
        // MAP_DEPT has two departments and MAP_EMP has three employees. Their counts are what the
        // run and the statement checks compare against.
        oracleExec({QStringLiteral("drop table if exists \"MAP_DEPT\", \"MAP_EMP\""),
                    QStringLiteral("create table \"MAP_DEPT\" (\"DEPT_ID\" numeric(4,0) not null primary key, "
                                   "\"DNAME\" varchar2(30))"),
                    QStringLiteral("create table \"MAP_EMP\" (\"EMP_ID\" numeric(9,0) not null primary key, "
                                   "\"DEPT_ID\" numeric(4,0), \"ENAME\" varchar2(40))"),
                    QStringLiteral("insert into \"MAP_DEPT\" values (1, 'Sales'), (2, 'Research')"),
                    QStringLiteral("insert into \"MAP_EMP\" values (10, 1, 'Ann'), (11, 1, 'Bo'), (12, 2, 'Cy')")});
        // map_staff is the renamed destination of MAP_EMP and DEPT_SIZES is the statement's
        // destination. Dropping both makes the options page treat them as tables still to be
        // created.
        mysqlExec({QStringLiteral("drop table if exists MAP_DEPT, MAP_EMP, map_staff, DEPT_SIZES")});
    }

    // Files go into the fixture's temporary directory tmp, and the full path is returned.
    QString writeFile(const QString& name, const QString& text) { return writeTextFile(tmp.path(), name, text); }

    // Writes name.txt and packs it into name.Tvcfg beside it. The .txt stays, and the walk test
    // later feeds it to the tool's fill command.
    QString pack(const QString& text, const QString& name)
    {
        const QString config = tmp.filePath(name + QStringLiteral(".Tvcfg"));
        // A failed pack is only a non-fatal expectation inside tool, so the config path is
        // returned even then, and later steps fail on the missing file.
        tool({QStringLiteral("pack"), writeFile(name + QStringLiteral(".txt"), text), config});
        return config;
    }

    // Runs the config tool with tmp as its working directory. A non-zero exit code is recorded as
    // a failure with the tool's stderr, and stdout is returned either way.
    QString tool(const QStringList& arguments)
    {
        const TProgramRun run = runProgram(QStringLiteral(QUENLOR_CONFIG_EXE), arguments, tmp.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out;
    }

    // Replaces the global run parameters as if the program were started on this config with the
    // modify operation. Each test calls it before constructing the TMainForm that walks that job.
    void openModify(const QString& config)
    {
        destroyRunParam();
        createRunParam().parseCommandLine(
            {QStringLiteral("quenlor"), QStringLiteral("/config:") + config, QStringLiteral("/operation:modify")});
    }

    // From the welcome page through the two connection pages of each side
    // (each Next tests its connection) to the source table page.
    static void toSourcePage(TMainForm& form)
    {
        // The first Next leaves the welcome page. The loop then presses Next at most four more
        // times and stops as soon as the source table page is visible.
        QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        for (int page = 0; page < 4; ++page) {
            // The frame is looked up on each step rather than once before the loop. If it is never
            // reached, the helper just returns and the callers' assertions report it.
            auto* source = form.findChild<TSelectSourceTables_Frame*>();
            if (source && source->isVisible())
                return;
            QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        }
    }

    // Finds any button below parent by object name. Its fatal assertion returns only from this
    // helper, so the calling test carries on after a missing button.
    static void click(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // An empty names list selects every row. Otherwise rows are selected by exact, case-sensitive
    // text, and any earlier selection is cleared first.
    static void selectAll(QListWidget* list, const QStringList& names)
    {
        list->clearSelection();
        for (int row = 0; row < list->count(); ++row)
            if (names.isEmpty() || names.contains(list->item(row)->text()))
                list->item(row)->setSelected(true);
    }

    // Returns item texts in row order, including rows hidden by a filter.
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row)
            out << list->item(row)->text();
        return out;
    }


private:
    // One fixed path in the system temp directory, shared by every process running this fixture.
    QLockFile m_lock{QDir::temp().filePath(QStringLiteral("quenlor-mapping-pages.lock"))};
};

// The mapping the walk chooses, before (fill's proposal) and after its rename
// and field change.
QString mappingSections(bool changed)
{
    // false gives what the tool's fill proposes, where each destination carries the source name.
    // true gives the walk's result, where MAP_EMP becomes map_staff and ENAME is matched to
    // EMP_NAME. %2 puts kStatement as the body of the statement's SQL section.
    return QStringLiteral("[Config/Tables]\nMAP_DEPT=MAP_DEPT\nMAP_EMP=%1\nSQL@DEPT_SIZES=DEPT_SIZES\n"
                          "[Config/SQL/SQL@DEPT_SIZES]\n%2\n"
                          "[Config/FieldMatch/MAP_DEPT]\nDEPT_ID=DEPT_ID\nDNAME=DNAME\n"
                          "[Config/FieldMatch/MAP_EMP]\nEMP_ID=EMP_ID\nDEPT_ID=DEPT_ID\nENAME=%3\n")
        .arg(changed ? QStringLiteral("map_staff") : QStringLiteral("MAP_EMP"), kStatement,
             changed ? QStringLiteral("EMP_NAME") : QStringLiteral("ENAME"));
}

// Builds a job on the pages, saves it and runs it. The saved job is then compared with one written
// by hand and packed by the tool.
TEST_F(MappingPages, AJobChosenOnThePagesIsSavedRunsAndMatchesAHandWrittenOne)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    makeTables();
    // A job with no mapping sections, so the source page starts with nothing chosen.
    const QString empty = pagesJobText(QString());
    const QString config = pack(empty, QStringLiteral("walk"));

    // The same choices without the pages.
    const QString filled =
        tool({QStringLiteral("fill"), tmp.filePath(QStringLiteral("walk.txt")), QStringLiteral("--table"),
              QStringLiteral("map_d*"), QStringLiteral("--table"), QStringLiteral("MAP_E*"), QStringLiteral("--sql"),
              QStringLiteral("DEPT_SIZES=") + kStatement});
    // Only the part from [Config/Tables] on is compared. The lowercase pattern map_d* still
    // matched MAP_DEPT, which makes this equality hold.
    EXPECT_EQ(filled.mid(filled.indexOf(QStringLiteral("[Config/Tables]"))).toStdString(),
              mappingSections(false).toStdString());

    openModify(config);
    // The seam collects the messages the pages show in messages. It hands each dialog to onDialog
    // and supplies queued file names for file dialogs.
    TScriptedSeam seam;
    // Stays -1 if the statement dialog never opens or its grid has no model.
    int gridRows = -1;
    QStringList fieldTypes;
    QString statement;
    // The callback's return value stands in for the dialog's result, so the clicks below decide
    // what the page sees.
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* sql = qobject_cast<TSelectSQL_Form*>(dialog)) {
            sql->nameEdit()->setText(QStringLiteral("DEPT_SIZES"));
            sql->memo()->setPlainText(kStatement);
            // The check at 238 expects this OK to be refused with "Not executing SQL query test".
            // It is the only message of that stage.
            click(sql, "Button_OK"); // not tested yet: refused
            // Runs the statement in the dialog and fills its grid. After this, OK is accepted.
            click(sql, "ToolButton4");
            // Two rows, one per department.
            gridRows = sql->grid()->model() ? sql->grid()->model()->rowCount() : -1;
            click(sql, "Button_OK");
        } else if (auto* match = qobject_cast<TMatchField_Form*>(dialog)) {
            // The first table (MAP_DEPT) is current: all its fields are matched before switching
            // tables.
            selectAll(match->sourceList(), {});
            click(match, "SpeedButton_select");
            // Row 1 of the dialog's table list is MAP_EMP, following the chosen order MAP_DEPT,
            // MAP_EMP, SQL@DEPT_SIZES.
            QTest::mouseClick(match->tableList()->viewport(), Qt::LeftButton, {},
                              match->tableList()->visualItemRect(match->tableList()->item(1)).center());
            selectAll(match->sourceList(), {});
            click(match, "SpeedButton_select");
            // Only ENAME gets a new destination, giving the ENAME=EMP_NAME line of
            // mappingSections(true).
            for (const TMatchFieldInfo& row : match->rows())
                if (row.source->text() == QLatin1String("ENAME"))
                    row.destination->setEditText(QStringLiteral("EMP_NAME"));
            // The types beside the names, and the statement the run will send for the table.
            for (const TMatchFieldInfo& row : match->rows())
                fieldTypes << row.source->text() + u' ' + row.sourceType->text() + u' ' + row.destType->text();
            // Taken before Apply, while the dialog still shows MAP_EMP with the EMP_NAME rename.
            statement = match->statementText();
            click(match, "Button_Apply");
        }
        return dialog->result();
    };
    TMainForm form;
    form.show();
    // Goes through the connection pages. Each of them tests its connection against the real
    // servers.
    toSourcePage(form);
    auto* source = form.findChild<TSelectSourceTables_Frame*>();
    ASSERT_NE(source, nullptr) << seam.messages.join(u'\n').toStdString();
    ASSERT_TRUE(source->isVisible());
    EXPECT_TRUE(texts(source->sourceList()).contains(QStringLiteral("MAP_DEPT")));
    // The empty job has chosen nothing yet.
    EXPECT_TRUE(source->matchList()->count() == 0);
    // The page keeps the list's own order, not the order given here, as the check at 235 shows.
    selectAll(source->sourceList(), {QStringLiteral("MAP_EMP"), QStringLiteral("MAP_DEPT")});
    click(source, "SpeedButton_select");
    // Opens the statement dialog, which the seam's handler fills, runs and accepts.
    click(source, "SpeedButton1");
    EXPECT_EQ(texts(source->matchList()),
              (QStringList{QStringLiteral("MAP_DEPT"), QStringLiteral("MAP_EMP"), QStringLiteral("SQL@DEPT_SIZES")}));
    EXPECT_EQ(gridRows, 2);
    // Exactly one message: the refused first OK. The accepted second OK adds none.
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Not executing SQL query test")});

    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    // The destination names page appears because SetUp turned MatchTableNames on.
    auto* dest = form.findChild<TmatchDestTables_Frame*>();
    ASSERT_NE(dest, nullptr);
    ASSERT_TRUE(dest->isVisible());
    // A statement's proposed destination is its name without the SQL@ prefix.
    EXPECT_EQ(dest->destNames(),
              (QStringList{QStringLiteral("MAP_DEPT"), QStringLiteral("MAP_EMP"), QStringLiteral("DEPT_SIZES")}));
    // Row 1 is MAP_EMP, the same row order as the names above.
    dest->rows().at(1).destination->setEditText(QStringLiteral("map_staff"));
    // With this checked, the next Next opens the field matching dialog, which the seam's handler
    // answers before the options page shows.
    dest->selectFields()->setChecked(true);
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);

    auto* options = form.findChild<TCopyConvertOption_Frame*>();
    ASSERT_NE(options, nullptr) << seam.messages.join(u'\n').toStdString();
    ASSERT_TRUE(options->isVisible());
    // map_staff is still to be made: the types and the statement are the ones the run creates.
    EXPECT_EQ(fieldTypes.join(u'|').toStdString(),
              "EMP_ID NUMBER(9,0) INT(9)|DEPT_ID NUMBER(4,0) INT(4)|ENAME VARCHAR2(40) VARCHAR(40)");
    EXPECT_EQ(statement.toStdString(), "CREATE TABLE  `map_staff` (`EMP_ID` INT(9) NOT NULL,`DEPT_ID` INT(4) ,"
                                       "`EMP_NAME` VARCHAR(40)   ,PRIMARY KEY  (`EMP_ID`))");
    // Index 1 is the run-now type, the second of the five descriptions checked in
    // PageChecksPassingOverAndAnUnreachableSource.
    EXPECT_EQ(options->runType()->currentIndex(), 1); // RunNow
    options->dropDest()->setChecked(true);
    EXPECT_TRUE(options->foreignKeys()->isChecked());
    // Index 2 is written as ProfileNumbers=All, as the hand-written job below expects.
    options->profileNumbers()->setCurrentIndex(2); // All
    EXPECT_TRUE(form.hasUnsavedChanges());
    click(options, "Button_saveConfig");
    // The confirmation names the file the job was opened from, since the job already has one.
    EXPECT_TRUE(seam.messages.last().startsWith(QStringLiteral("Configuration saved,")));
    EXPECT_TRUE(seam.messages.last().contains(QStringLiteral("file name = ") + config))
        << seam.messages.last().toStdString();
    EXPECT_FALSE(form.hasUnsavedChanges());
    // Save As asks for a file (cancelled: nothing happens) and the job then belongs to it.
    const QString copy = tmp.filePath(QStringLiteral("copy.Tvcfg"));
    // The tool's rendering of the saved job, so the copy written by Save As can be compared with
    // it.
    const QString savedText = tool({QStringLiteral("show"), config});
    // No file is queued in the seam, so this Save As is cancelled and writes nothing.
    click(options, "Button_saveConfigAs");
    EXPECT_FALSE(QFile::exists(copy));
    seam.saveFiles << copy;
    click(options, "Button_saveConfigAs");
    EXPECT_TRUE(seam.messages.last().contains(QStringLiteral("file name = ") + copy)) << seam.messages.last().toStdString();
    EXPECT_EQ(tool({QStringLiteral("show"), copy}).toStdString(), savedText.toStdString());
    // After Save As, the job's config file name in the form's context is the copy.
    EXPECT_EQ(form.context()->getConfigFileName(), copy);
    // The summary page comes between the options and the run: the findings, changes to
    // the destination first (DropDestTable drops the table an earlier test left), and its report.
    mysqlExec({QStringLiteral("create table if not exists map_staff (EMP_ID int)")});
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    auto* summary = form.findChild<TAssessment_Frame*>();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->isVisible());
    // Three entries: the two tables and the statement.
    EXPECT_TRUE(summary->verdict()->text().contains(QStringLiteral("3 tables"))) << summary->verdict()->text().toStdString();
    ASSERT_GT(summary->grid()->rowCount(), 0);
    // Row 0 of the summary grid is the change to the destination, map_staff.
    EXPECT_EQ(summary->grid()->item(0, 0)->text(), QStringLiteral("map_staff"));
    EXPECT_TRUE(summary->grid()->item(0, 1)->text().contains(QStringLiteral("DROPPED")))
        << summary->grid()->item(0, 1)->text().toStdString();
    // The drop is reported but does not block the run.
    EXPECT_TRUE(form.nextButton()->isEnabled());
    const QString report = tmp.filePath(QStringLiteral("summary.html"));
    seam.saveFiles << report;
    // The save dialog takes the queued report path from the seam.
    QTest::mouseClick(summary->saveButton(), Qt::LeftButton);
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << seam.messages.join(u'\n').toStdString();
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(QStringLiteral("<svg")), 2);
    // Runs the job. The progress frame is found by its object name.
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    auto* progress = form.findChild<TTestExport_Frame*>(QStringLiteral("TestExport_Frame"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->progressBar()->value(), 100) << progress->memo()->toPlainText().toStdString();
    EXPECT_EQ(desktopExitStatus(form), 0) << progress->memo()->toPlainText().toStdString();
    // The renamed column EMP_NAME holds the former ENAME values.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(EMP_ID, ':', EMP_NAME) from map_staff order by EMP_ID")),
              (QStringList{QStringLiteral("10:Ann"), QStringLiteral("11:Bo"), QStringLiteral("12:Cy")}));
    // The statement's result was copied: two staff in department 1 and one in department 2.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat(DEPT_ID, ':', STAFF) from DEPT_SIZES order by DEPT_ID")),
              (QStringList{QStringLiteral("1:2"), QStringLiteral("2:1")}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from MAP_DEPT")), QStringList{QStringLiteral("2")});

    // The saved job is the hand-written one of the same choices.
    TJobOptions handOptions;
    // Matches the drop option chosen at 259.
    handOptions.dropDestTable = true;
    // The hand-written job with the walk's mapping. The replacements below add what the pages
    // write on top of it.
    QString hand = pagesJobText(mappingSections(true), handOptions);
    // The options page writes what created tables take over, all on by default, and the key options.
    hand.replace(QStringLiteral("SelectFields=False"),
                 QStringLiteral("SelectFields=True\nCopyDefaults=True\nCopyChecks=True\nCopyIdentity=True\n"
                                "CopyComments=True\nForeignKeys=True\nProfileNumbers=All\nKeyCollation=utf8mb4_bin"));
    // The connection page writes the client mode it shows.
    hand.replace(QStringLiteral("MainProperty_Server=standin\n"), QStringLiteral("MainProperty_Server=standin\nDirect=False\n"));
    // Packed by the same tool as the walked job.
    const QString handConfig = pack(hand, QStringLiteral("hand"));
    // Both jobs are compared through the tool's show output, so packing details do not affect the
    // result.
    EXPECT_EQ(tool({QStringLiteral("show"), config}).toStdString(),
              tool({QStringLiteral("show"), handConfig}).toStdString());
}

// Reopens a job saved with the changed mapping. Changing the destination settings brings back
// proposed names, and changing the source settings clears the chosen tables.
TEST_F(MappingPages, AReopenedJobShowsItsChoicesAndForgetsThemWhenTheSettingsChange)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    makeTables();
    QString text = pagesJobText(mappingSections(true));
    // Makes Next on the destination page open the field matching dialog.
    text.replace(QStringLiteral("SelectFields=False"), QStringLiteral("SelectFields=True"));
    openModify(pack(text, QStringLiteral("saved")));
    TScriptedSeam seam;
    QStringList shownMatches;
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* match = qobject_cast<TMatchField_Form*>(dialog)) {
            // Switches the dialog to MAP_EMP, its second table, then records its saved matches.
            QTest::mouseClick(match->tableList()->viewport(), Qt::LeftButton, {},
                              match->tableList()->visualItemRect(match->tableList()->item(1)).center());
            for (const TMatchFieldInfo& row : match->rows())
                shownMatches << row.source->text() + u'=' + row.destination->currentText();
            // Cancel leaves the job's matches and the page unchanged.
            click(match, "Button_Cancel");
        }
        return dialog->result();
    };
    TMainForm form;
    form.show();
    toSourcePage(form);
    auto* source = form.findChild<TSelectSourceTables_Frame*>();
    ASSERT_NE(source, nullptr) << seam.messages.join(u'\n').toStdString();
    EXPECT_EQ(texts(source->matchList()),
              (QStringList{QStringLiteral("MAP_DEPT"), QStringLiteral("MAP_EMP"), QStringLiteral("SQL@DEPT_SIZES")}));
    // A chosen table is no longer offered in the source list.
    EXPECT_FALSE(texts(source->sourceList()).contains(QStringLiteral("MAP_EMP")));
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    auto* dest = form.findChild<TmatchDestTables_Frame*>();
    ASSERT_NE(dest, nullptr);
    // The saved destination names are shown, including the rename to map_staff.
    EXPECT_EQ(dest->destNames(),
              (QStringList{QStringLiteral("MAP_DEPT"), QStringLiteral("map_staff"), QStringLiteral("DEPT_SIZES")}));
    EXPECT_TRUE(dest->selectFields()->isChecked());
    // The matching dialog shows the saved matches; its Cancel keeps the page.
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(shownMatches, (QStringList{QStringLiteral("EMP_ID=EMP_ID"), QStringLiteral("DEPT_ID=DEPT_ID"),
                                         QStringLiteral("ENAME=EMP_NAME")}));
    EXPECT_TRUE(dest->isVisible());

    // Other destination settings: the names are proposed anew.
    IDBConvert* job = form.currentJob();
    job->getDestConfig()->getSettings()->setValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    // Back keeps the three chosen entries, since only the destination changed.
    QTest::mouseClick(form.backButton(), Qt::LeftButton);
    ASSERT_TRUE(source->isVisible());
    EXPECT_EQ(source->matchList()->count(), 3);
    // The destination names are proposed anew: map_staff is back to MAP_EMP.
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(dest->destNames(),
              (QStringList{QStringLiteral("MAP_DEPT"), QStringLiteral("MAP_EMP"), QStringLiteral("DEPT_SIZES")}));
    // Other source settings: the chosen tables are forgotten.
    job->getSourceConfig()->getSettings()->setValue(QStringLiteral("Schema"), testEnv("QUENLOR_ORACLE_SCHEMA"));
    QTest::mouseClick(form.backButton(), Qt::LeftButton);
    ASSERT_TRUE(source->isVisible());
    EXPECT_EQ(source->matchList()->count(), 0);
    // MAP_EMP is offered again once it is no longer chosen.
    EXPECT_TRUE(texts(source->sourceList()).contains(QStringLiteral("MAP_EMP")));
    // Nothing chosen: Next is refused with the reason.
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(seam.messages.last(), QStringLiteral("No table selected for migration"));
    EXPECT_TRUE(source->isVisible());
}

// First a source that cannot be reached, then the destination page's name checks, the options
// page, and MatchTableNames off.
TEST_F(MappingPages, PageChecksPassingOverAndAnUnreachableSource)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    makeTables();
    // Shared by both parts. Its messages are cleared at 415 before the second part.
    TScriptedSeam seam;
    {
        // An unreachable source: the load ends without success and Next says why.
        TJobOptions wrong;
        // A wrong password, so listing the source tables fails.
        wrong.sourceSettings << QStringLiteral("MainProperty_Password=Not-The-Password-77");
        openModify(pack(pagesJobText(QString(), wrong), QStringLiteral("wrong")));
        // The connection page's test fails too; Yes keeps the settings.
        seam.onDialog = [](QDialog* dialog) {
            if (qobject_cast<TForm_ErrorDialog*>(dialog))
                click(dialog, "Button_Yes");
            return dialog->result();
        };
        TMainForm form;
        form.show();
        toSourcePage(form);
        auto* source = form.findChild<TSelectSourceTables_Frame*>();
        ASSERT_NE(source, nullptr);
        // The page shows its failure label and lists no tables.
        EXPECT_TRUE(source->failureLabel()->isVisible());
        EXPECT_EQ(source->sourceList()->count(), 0);
        QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        ASSERT_FALSE(seam.messages.isEmpty());
        // Next is refused with the listing failure as its reason.
        EXPECT_TRUE(seam.messages.last().startsWith(QStringLiteral("The tables could not be listed: ")))
            << seam.messages.last().toStdString();
        // The reason does not include the password given in the settings.
        EXPECT_FALSE(seam.messages.last().contains(QStringLiteral("Not-The-Password-77")));
        EXPECT_TRUE(source->isVisible());
    }
    seam.messages.clear();
    // 65 characters, one more than the page allows.
    const QString long65(65, u'n');
    // Two tables with empty destinations, so the destination page starts with proposed names.
    const QString tables = QStringLiteral("[Config/Tables]\nMAP_DEPT=\nMAP_EMP=\n");
    openModify(pack(pagesJobText(tables), QStringLiteral("checks")));
    TMainForm form;
    form.show();
    toSourcePage(form);
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    auto* dest = form.findChild<TmatchDestTables_Frame*>();
    ASSERT_NE(dest, nullptr);
    ASSERT_TRUE(dest->isVisible());
    struct TCase {
        QString first;
        QString second;
        QString message;
    };
    // Each case sets both rows and presses Next. The message is taken out of the list, so the next
    // case checks its own message. Blanks count as an empty name. "Same" and "SAME" are duplicates
    // and the message quotes the first. 65 characters is too long, while "b" is valid.
    const TCase cases[] = {
        {QStringLiteral("MAP_DEPT"), QStringLiteral("  "), QStringLiteral("Destination Table Name is null")},
        {QStringLiteral("Same"), QStringLiteral("SAME"),
         QStringLiteral("Duplicate destination table name, table name=\"Same\"")},
        {long65, QStringLiteral("b"),
         QStringLiteral("Table name \"%1\" is too long, must be less than 64 characters").arg(long65)},
    };
    for (const TCase& c : cases) {
        dest->rows().at(0).destination->setEditText(c.first);
        dest->rows().at(1).destination->setEditText(c.second);
        QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        ASSERT_FALSE(seam.messages.isEmpty());
        EXPECT_EQ(seam.messages.takeLast(), c.message);
        EXPECT_TRUE(dest->isVisible());
    }
    // Valid names again, so the next Next reaches the options page.
    dest->rows().at(0).destination->setEditText(QStringLiteral("MAP_DEPT"));
    dest->rows().at(1).destination->setEditText(QStringLiteral("MAP_EMP"));
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    auto* options = form.findChild<TCopyConvertOption_Frame*>();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->isVisible());

    // Emptying and dropping the destination exclude each other; each run type
    // has its description.
    options->clearDest()->setChecked(true);
    options->dropDest()->setChecked(true);
    EXPECT_FALSE(options->clearDest()->isChecked());
    options->clearDest()->setChecked(true);
    EXPECT_FALSE(options->dropDest()->isChecked());
    // One description per run type, in combo box order 0 to 4.
    const QStringList descriptions{
        QStringLiteral("Only save the configuration files but not execute the data migrating operation, "),
        QStringLiteral("Execute the data migration immediately"),
        QStringLiteral("Only create the table struct but not migrate the data"),
        QStringLiteral("Export Oracle data to Dump file, do not import to MySQL immediately"),
        QStringLiteral("Import the data to MySQL from Dump file")};
    for (int i = 0; i < descriptions.size(); ++i) {
        options->runType()->setCurrentIndex(i);
        EXPECT_EQ(options->description()->text(), descriptions.at(i));
    }
    // Save only: Next keeps the page, which is left with Finish.
    options->runType()->setCurrentIndex(0);
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    EXPECT_TRUE(options->isVisible());
    EXPECT_FALSE(form.nextButton()->isEnabled());
    EXPECT_FALSE(form.backButton()->isEnabled());
    EXPECT_TRUE(form.lastButton()->isEnabled());
    EXPECT_EQ(form.lastButton()->text(), QStringLiteral("Finish"));

    // MatchTableNames off: the destination page is passed over both ways.
    setOptionBool(QStringLiteral("MatchTableNames"), false);
    // A new form on the same run parameters. It reads the option as turned off just above.
    TMainForm passing;
    passing.show();
    toSourcePage(passing);
    auto* source = passing.findChild<TSelectSourceTables_Frame*>();
    ASSERT_NE(source, nullptr);
    // Next goes from the source page straight to the options page.
    QTest::mouseClick(passing.nextButton(), Qt::LeftButton);
    // Lets any queued events run before the page is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    auto* passedOptions = passing.findChild<TCopyConvertOption_Frame*>();
    ASSERT_NE(passedOptions, nullptr);
    EXPECT_TRUE(passedOptions->isVisible());
    // Back skips the destination page too.
    QTest::mouseClick(passing.backButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(source->isVisible());
}

// A statement of a million rows: the grid's model holds only its first block.
TEST_F(MappingPages, AStatementResultIsReadOnDemand)
{
    REQUIRE_ORACLE();
    auto connection = openOracle();
    // The dialog is built directly on an Oracle connection with one table name, with no wizard
    // around it.
    TSelectSQL_Form form(connection.get(), {QStringLiteral("MAP_DEPT")});
    form.show();
    form.setStatement(QStringLiteral("MANY"),
                      QStringLiteral("select g as \"N\", repeat('x', 20) as \"T\" from generate_series(1, 1000000) g"));
    // Only one block of the million rows is read at first.
    form.executeQuery();
    ASSERT_NE(form.resultModel(), nullptr);
    EXPECT_EQ(form.resultModel()->rowCount(), TSQLResultModel::kBlockRows);
    EXPECT_EQ(form.resultModel()->data(form.resultModel()->index(0, 0)).toString(), QStringLiteral("1"));
    // Scrolling to the end reads more blocks, but at most ten, not the whole result.
    form.grid()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(form.resultModel()->rowCount(), TSQLResultModel::kBlockRows);
    EXPECT_LE(form.resultModel()->rowCount(), 10 * TSQLResultModel::kBlockRows);
    // Closes the dialog and drops its model with the result still open.
    form.reject();
}

// The page's buttons and the matching dialog's checks need no server.
TEST_F(MappingPages, SourceButtonsAndFieldMatchChecks)
{
    // No server and no connections: the page and the dialog work only on the in-memory mapping.
    TScriptedSeam seam;
    TCopyConvert job;
    TCopyMapping& mapping = *job.copyMapping();
    mapping.rememberSettings();
    TSelectSourceTables_Frame frame;
    frame.show();
    // Given unsorted, the names are listed sorted.
    frame.fill(mapping, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")});
    EXPECT_EQ(texts(frame.sourceList()), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // A typed "SQL@" entry is refused: statements come from their dialog.
    QTest::keyClicks(frame.tableNameEdit(), QStringLiteral("SQL@X"));
    click(&frame, "SpeedButton_add");
    EXPECT_EQ(frame.tableNameEdit()->text(), QStringLiteral("X"));
    EXPECT_EQ(frame.matchList()->count(), 0);
    // Trimmed to "b". It matches the listed "B" regardless of letter case, so B leaves the source
    // list while "b" is chosen as typed.
    frame.tableNameEdit()->setText(QStringLiteral(" b "));
    click(&frame, "SpeedButton_add");
    // A name the source does not have is refused (without a source connection nothing else is asked).
    frame.tableNameEdit()->setText(QStringLiteral("NOT_LISTED"));
    click(&frame, "SpeedButton_add");
    // Without a source connection, a name missing from the list is refused at once.
    EXPECT_EQ(seam.messages.takeLast(), QStringLiteral("The source has no table \"NOT_LISTED\""));
    EXPECT_EQ(texts(frame.matchList()), (QStringList{QStringLiteral("b")}));
    EXPECT_EQ(texts(frame.sourceList()), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    frame.tableNameEdit()->setText(QStringLiteral("B"));
    // "B" is refused because "b" is already chosen, regardless of letter case. The seam then holds
    // only this message, since the earlier one was taken out.
    click(&frame, "SpeedButton_add");
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Table \"B\" is duplication")});
    // Back to the sorted source list, as typed.
    selectAll(frame.matchList(), {});
    // The removed "b" goes back as typed and is sorted without regard to letter case, between A
    // and C.
    click(&frame, "SpeedButton_remove");
    EXPECT_EQ(texts(frame.sourceList()), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")}));

    // Return in a dialog's list acts on the list, not on the dialog's default button.
    {
        // A field dialog over two fields, built without a mapping.
        TSelectFields_Form fields({QStringLiteral("A"), QStringLiteral("B")});
        fields.show();
        fields.fieldList()->setCurrentRow(1);
        // Return takes the current row (B) and the dialog stays open.
        QTest::keyClick(fields.fieldList(), Qt::Key_Return);
        EXPECT_EQ(fields.chosen(), QStringList{QStringLiteral("B")});
        EXPECT_FALSE(fields.isHidden());
    }

    seam.messages.clear();
    // Two tables and one statement. The dialog lists them in this order.
    mapping.tableLines().setLines(
        {QStringLiteral("T1=t1"), QStringLiteral("T2=t2"), QStringLiteral("SQL@S=s")});
    TMatchField_Form form(mapping);
    form.show();
    // "a" is refused as a duplicate of "A", so two rows remain.
    for (const char* name : {"A", "a", "B"}) {
        form.fieldEdit()->setText(QString::fromLatin1(name));
        click(&form, "SpeedButton1");
    }
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Duplicate source field, field name=\"a\"")});
    ASSERT_EQ(form.rows().size(), 2u);
    // "x" and "X" are duplicate destinations. The message names the field with its table, T1.A.
    form.rows().at(0).destination->setEditText(QStringLiteral("x"));
    form.rows().at(1).destination->setEditText(QStringLiteral("X"));
    click(&form, "Button_Apply");
    EXPECT_EQ(seam.messages.last(), QStringLiteral("Duplicate destination field, field name=\"T1.A\""));
    form.rows().at(1).destination->setEditText(QStringLiteral("y"));
    // T1 is now valid, but T2 has no matches at all. Apply is refused and the dialog switches to
    // T2.
    click(&form, "Button_Apply");
    EXPECT_EQ(seam.messages.last(), QStringLiteral("Table \"T2\" configuration information is not found.  "));
    EXPECT_EQ(form.tableList()->currentItem()->text(), QStringLiteral("T2")); // the dialog shows the table
    EXPECT_FALSE(form.isHidden());
    // A refused Apply writes no field matches into the mapping.
    EXPECT_EQ(mapping.fieldMatchLines(QStringLiteral("T1")), nullptr); // nothing written yet
    // Added to T2 with its destination defaulting to the same name, as C=C at 593 shows.
    form.fieldEdit()->setText(QStringLiteral("C"));
    click(&form, "SpeedButton1");
    // A statement's columns follow the statement: its field controls are off.
    QTest::mouseClick(form.tableList()->viewport(), Qt::LeftButton, {},
                      form.tableList()->visualItemRect(form.tableList()->item(2)).center());
    EXPECT_FALSE(form.sourceList()->isEnabled());
    EXPECT_FALSE(form.fieldEdit()->isEnabled());
    // Now accepted. T1 and T2 get their lines, and the statement gets no field match section.
    click(&form, "Button_Apply");
    EXPECT_EQ(form.result(), QDialog::Accepted) << seam.messages.last().toStdString();
    ASSERT_NE(mapping.fieldMatchLines(QStringLiteral("T1")), nullptr);
    EXPECT_EQ(mapping.fieldMatchLines(QStringLiteral("T1"))->lines(),
              (QStringList{QStringLiteral("A=x"), QStringLiteral("B=y")}));
    EXPECT_EQ(mapping.fieldMatchLines(QStringLiteral("T2"))->lines(), QStringList{QStringLiteral("C=C")});
    EXPECT_EQ(mapping.fieldMatchLines(QStringLiteral("SQL@S")), nullptr);
}

// OK is accepted only for the text that was last executed, compared with letter case, and only
// with a name.
TEST_F(MappingPages, AStatementAppliesOnlyAsItWasExecuted)
{
    REQUIRE_ORACLE();
    TScriptedSeam seam;
    auto connection = openOracle();
    // An empty table list: the statement is the only thing shown.
    TSelectSQL_Form form(connection.get(), {});
    form.show();
    form.setStatement(QString(), QStringLiteral("select 1 as \"ONE\" from dual"));
    form.executeQuery();
    // Executed but unnamed, so OK is refused for the name.
    click(&form, "Button_OK");
    EXPECT_EQ(seam.messages.takeLast(), QStringLiteral("SQL name is null"));
    form.nameEdit()->setText(QStringLiteral("ONE"));
    // The text now differs from the executed one in letter case only. That counts as not executed.
    form.memo()->setPlainText(QStringLiteral("SELECT 1 as \"ONE\" from dual")); // only the letter case differs
    click(&form, "Button_OK");
    EXPECT_EQ(seam.messages.takeLast(), QStringLiteral("Not executing SQL query test"));
    EXPECT_FALSE(form.isHidden());
    // Running the changed text makes OK accept with no message.
    form.executeQuery();
    click(&form, "Button_OK");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(seam.messages.isEmpty());
    // With true, each field becomes "name= " and they are joined by " and ", as in "A=  and B= ".
    // With false, they are joined by commas.
    EXPECT_EQ(TSelectFields_Form::joinFields({QStringLiteral("A"), QStringLiteral("B")}, true),
              QStringLiteral("A=  and B= "));
    EXPECT_EQ(TSelectFields_Form::joinFields({QStringLiteral("A"), QStringLiteral("B")}, false), QStringLiteral("A,B"));
}

// A source of 500 tables: the filter, "All", Return in the list, the
// dictionary's estimates, a typed name the source lacks, and the page
// retranslated while open.
TEST_F(MappingPages, FilterAllAndReturnOnASourceOfFiveHundredTables)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // An owner of its own (the stand-in's), so that no other test's tables mix in.
    oracleExec({QStringLiteral("do $$ begin for i in 0..499 loop execute format("
                               "'create table if not exists \"QUENLOR_MANY\".%I (\"ID\" numeric(9,0) primary key)', "
                               "'T_' || lpad(i::text, 4, '0')); end loop; end $$"),
                QStringLiteral("truncate \"QUENLOR_MANY\".\"T_0042\""),
                QStringLiteral("insert into \"QUENLOR_MANY\".\"T_0042\" select g from generate_series(1, 2000) g"),
                QStringLiteral("analyze \"QUENLOR_MANY\".\"T_0042\"")});
    TJobOptions options;
    // Points the source at that owner, so the page lists exactly those 500 tables.
    options.sourceSettings << QStringLiteral("Schema=QUENLOR_MANY");
    openModify(pack(pagesJobText(QString(), options), QStringLiteral("many")));
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    toSourcePage(form);
    auto* source = form.findChild<TSelectSourceTables_Frame*>();
    ASSERT_NE(source, nullptr) << seam.messages.join(u'\n').toStdString();
    ASSERT_TRUE(source->isVisible());
    QListWidget* list = source->sourceList();
    ASSERT_EQ(list->count(), 500);

    // The statistics' estimate of the analysed table; none for a table never analysed.
    const int analysed = listRowOf(list, QStringLiteral("T_0042"));
    ASSERT_GE(analysed, 0);
    // The estimate of 2000 rows comes from the analysis above.
    EXPECT_EQ(list->item(analysed)->data(TSelectSourceTables_Frame::kRowsRole).toLongLong(), 2000);
    EXPECT_GT(list->item(analysed)->data(TSelectSourceTables_Frame::kBytesRole).toLongLong(), 0);

    // The names the filter leaves visible, in list order.
    auto shown = [list] {
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            if (!list->item(row)->isHidden())
                names << list->item(row)->text();
        return names;
    };
    // Shell-style, any letter case; a plain word matches anywhere; several words add up.
    const struct {
        const char* filter;
        int shown;
    } filters[] = {{"t_04?9", 10}, {"*1", 50}, {"0049", 1}, {"T_000? T_0499", 11}, {"nothing*", 0}, {"", 500}};
    for (const auto& f : filters) {
        source->filterEdit()->setText(QString::fromLatin1(f.filter));
        EXPECT_EQ(shown().size(), f.shown) << f.filter;
    }
    // The count reads visible of listed once the filter is empty.
    EXPECT_EQ(source->filterCount()->text(), QStringLiteral("500 of 500 shown"));

    // "All" selects only what the filter shows; ">" moves exactly that.
    list->item(0)->setSelected(true); // T_0000, hidden by the filter below: not moved
    source->filterEdit()->setText(QStringLiteral("T_01[2-3]*"));
    click(source, "Button_All");
    EXPECT_EQ(list->selectedItems().size(), 20);
    click(source, "Button_None");
    // "None" clears the hidden selection of T_0000 too, so nothing is moved with the next "All".
    EXPECT_TRUE(list->selectedItems().isEmpty());
    click(source, "Button_All");
    click(source, "SpeedButton_select");
    EXPECT_EQ(source->matchList()->count(), 20);
    EXPECT_EQ(source->matchList()->item(0)->text(), QStringLiteral("T_0120"));
    // The 20 moved tables leave the list: 480 remain, and the filter now shows none of them.
    EXPECT_EQ(source->filterCount()->text(), QStringLiteral("0 of 480 shown"));

    // Return in the list acts on it (moves the current table) and does not press Next.
    source->filterEdit()->setText(QStringLiteral("T_0499"));
    // The list has focus, so Return goes to the list rather than to the wizard's default button.
    list->setFocus();
    list->setCurrentRow(listRowOf(list, QStringLiteral("T_0499")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->matchList()->count(), 21);
    // The table moved by Return is appended after the twenty, at row 20.
    EXPECT_EQ(source->matchList()->item(20)->text(), QStringLiteral("T_0499"));

    // Tab follows the layout: from the source tables' choice to ">" and "<", then the chosen list.
    QApplication::setActiveWindow(&form);
    source->findChild<QPushButton*>(QStringLiteral("Button_None"))->setFocus();
    QStringList tabbed;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(tabbed, (QStringList{QStringLiteral("SpeedButton_select"), QStringLiteral("SpeedButton_remove"),
                                   QStringLiteral("ListBox_match")}));

    // A typed name the source does not have is refused; one it has is taken, in any letter case.
    source->tableNameEdit()->setText(QStringLiteral("T_9999"));
    click(source, "SpeedButton_add");
    EXPECT_EQ(seam.messages.takeLast(), QStringLiteral("The source has no table \"T_9999\""));
    source->tableNameEdit()->setText(QStringLiteral("t_0001"));
    // "t_0001" is taken, as the count going from 21 to 22 shows.
    click(source, "SpeedButton_add");
    EXPECT_EQ(source->matchList()->count(), 22);

    // The open page follows a change of language, and so do Qt's own texts.
    const QString englishYes = QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text();
    stringResourceManager().setLanguage(QStringLiteral("CN"));
    EXPECT_EQ(source->findChild<QLabel*>(QStringLiteral("Label_Filter"))->text(), QStringLiteral("筛选："));
    EXPECT_EQ(source->findChild<QPushButton*>(QStringLiteral("Button_All"))->text(), QStringLiteral("全选"));
    // The count is taken in the Chinese form: 500 minus the 22 chosen tables is 478, and the
    // filter on the chosen T_0499 shows none.
    EXPECT_EQ(source->filterCount()->text(), QStringLiteral("显示 0 / 478"));
    EXPECT_NE(QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(), englishYes);
    // Switching back restores both the page's texts and Qt's.
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    EXPECT_EQ(source->findChild<QPushButton*>(QStringLiteral("Button_All"))->text(), QStringLiteral("All"));
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(), englishYes);
}

// The welcome page tells what Next does, describes a chosen job with its last
// run from the ledger, and lists the jobs opened before.
TEST_F(MappingPages, TheWelcomePageDescribesAJobAndItsLastRun)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // A GUID of its own: the ledger's latest run of this job is the one written here.
    QString text = pagesJobText(QStringLiteral("[Config/Tables]\nMAP_DEPT=MAP_DEPT\nMAP_EMP=MAP_EMP\nSQL@S=S\n"
                                               "[Config/SQL/SQL@S]\nselect 1 from dual\n"));
    // The ledger rows below are keyed by this job's GUID, read back through summarizeJob.
    text.replace(QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}"),
                 QStringLiteral("{0D2B7E55-31C4-4E8F-A6B1-77E0C1D2E3F4}"));
    const QString config = pack(text, QStringLiteral("described"));
    {
        // Reads the job's ledger database and GUID from the packed config.
        const TJobSummary job = summarizeJob(config);
        auto destination = openMySql();
        TRunLedger ledger(*destination, job.ledgerDatabase, job.guid);
        QString why;
        ASSERT_TRUE(ledger.open(why)) << why.toStdString();
        // Removes earlier runs of this job, so the run begun below is its latest.
        destination->execSQL(QStringLiteral("delete from %1 where job_guid = '%2'").arg(ledger.tableForm(), job.guid));
        TRunPlan plan;
        // Two chunks, entry 0 for MAP_DEPT and entry 1 for MAP_EMP.
        for (int entry = 0; entry < 2; ++entry) {
            TPlanChunk chunk;
            chunk.entry = entry;
            chunk.source = chunk.destination = entry == 0 ? QStringLiteral("MAP_DEPT") : QStringLiteral("MAP_EMP");
            plan.chunks.push_back(chunk);
        }
        ledger.beginRun(QStringLiteral("20261201093000000abcd"), tmp.path(), plan);
        // One row is reused for both entries. Entry 0 ends done with 1200 rows. Entry 1 fails with
        // 34 rows and 3 errors, which gives 1,234 rows, 3 errors and a failed run.
        TLedgerRow row;
        row.entry = 0;
        row.state = ledger::kDone;
        row.rowsCommitted = 1200;
        ledger.endChunk(row);
        row.entry = 1;
        row.state = ledger::kFailed;
        row.rowsCommitted = 34;
        row.errorsRecorded = 3;
        ledger.endChunk(row);
    }

    // No config on the command line, so the welcome page starts a new job.
    destroyRunParam();
    createRunParam().parseCommandLine({QStringLiteral("quenlor")});
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    TWelcome_Frame* welcome = form.welcomeFrame();
    EXPECT_EQ(welcome->nextActionLabel()->text(),
              QStringLiteral("Next starts a new job: its connections and tables come next."));
    // No job is chosen yet, so there is no description.
    EXPECT_TRUE(welcome->descriptionLabel()->isHidden());

    // The open-file dialog takes this queued path.
    seam.files << config;
    click(welcome, "Button_ConfigFile");
    // Index 1 is the Execute Migration operation, as the label below shows.
    welcome->operation()->setItemIndex(1);
    EXPECT_EQ(welcome->nextActionLabel()->text(),
              QStringLiteral("Next goes on with \"Execute Migration\" for the chosen job."));
    const QString host = qEnvironmentVariable("QUENLOR_MYSQL_HOST");
    // The source and destination are taken from the test environment. The description counts two
    // tables and one statement.
    const QString described = QStringLiteral("From: Oracle %1@standin\nTo: MySQL %2@%3:%4/%5\n"
                                             "2 tables and 1 custom statements\n")
                                  .arg(qEnvironmentVariable("QUENLOR_ORACLE_USER"),
                                       qEnvironmentVariable("QUENLOR_MYSQL_USER"), host,
                                       qEnvironmentVariable("QUENLOR_MYSQL_PORT"),
                                       qEnvironmentVariable("QUENLOR_MYSQL_DATABASE"));
    // The description is read in the background. This waits up to ten seconds for the reading text
    // to go away.
    QTRY_VERIFY_WITH_TIMEOUT(!welcome->descriptionLabel()->text().contains(QStringLiteral("reading")), 10000);
    // The run's start as the page shows it, in local time to the minute.
    const QString started = QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC).toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(welcome->descriptionLabel()->text().toStdString(),
              (described + QStringLiteral("Last run %1: tables failed, 1,234 rows committed, 3 errors").arg(started))
                  .toStdString());
    // The description never shows a password.
    EXPECT_FALSE(welcome->descriptionLabel()->text().contains(qEnvironmentVariable("QUENLOR_MYSQL_PASSWORD")));

    // A job opened (Next) is remembered first among the recent jobs.
    QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    // Next opens the chosen job, and its absolute path becomes the first recent job.
    EXPECT_EQ(recentJobFiles().value(0), QFileInfo(config).absoluteFilePath()) << seam.messages.join(u'\n').toStdString();
}

} // namespace
