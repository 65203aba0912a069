// The error list viewer over real error folders: navigation, drill-down, the
// error and table pages, the record editors, loading a job, and the three
// tools against the real MariaDB.

#include "DesktopTest.h"
#include "migration/RunTestSupport.h"

#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"
#include "migration/JobForErrors.h"
#include "migration/RunManifest.h"
#include "migration/windows/DesktopOperations.h"
#include "migration/windows/EditSQLAndRunForm.h"
#include "migration/windows/ErrorGridFilter.h"
#include "migration/windows/ErrorGridModel.h"
#include "migration/windows/ErrorListViewForm.h"
#include "migration/windows/ErrorRecordEditors.h"
#include "platform/db/DbMemoryCursor.h"
#include "records/DatasetFieldDef.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ErrorFileReport.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_DataSet.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConvert.h"
#include "shell/RunParam.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QtTest/QTest>
#include <QToolButton>

namespace {

// Fixture for the viewer tests: it adds running a packed job through the quenlor-run program, and
// small readers of the window's widgets, list box and grid, on top of the desktop base with its
// throwaway folders.
class ErrorListView : public TDesktopTest {
protected:
    // Runs the job with quenlor-run; the run's work folder.
    QString run(const QString& config)
    {
        // The job runs as a separate process, so the viewer reads the error folder exactly as a
        // finished run leaves it on disk.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fixed C.UTF-8 locale keeps the program's output in a known encoding, so the folder
        // path can be read back with fromUtf8 below.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
        // Waits up to 180000 ms, three minutes, for the round trips to both databases; the exit
        // code and output are read afterwards either way.
        process.waitForFinished(180000);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Exit code 1 is what these jobs are expected to end with, since each one is built to
        // leave refused rows; the output is attached to a failure for diagnosis.
        EXPECT_EQ(process.exitCode(), 1) << out.toStdString();
        // The folder is the quoted argument of the quenlor-errors show hint that the run prints;
        // with no match captured(1) is empty, which each caller checks with ASSERT_FALSE before
        // using it.
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(out).captured(1);
    }

    // Looks up a widget by object name anywhere below the form; a miss is recorded as a failure
    // naming the widget, and null is still returned.
    template <class T> static T* child(QWidget* form, const char* name)
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Lets the window work (timers, the retry's polling) until done, at most ms.
    template <class F> static bool waitFor(F done, int ms)
    {
        // Polls instead of blocking, so the form's timers and background index keep running on
        // this thread between checks.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            // Each pass handles events for at most 20 ms and then sleeps 2 ms, so the deadline is
            // overrun by at most about one pass.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // The condition is read once more after the loop, so a completion that lands on the final
        // pass still counts as success.
        return done();
    }
    // The grid's column as shown, row by row.
    static QStringList gridColumn(const TErrorListView_Form& form, int column)
    {
        // Reads through the view's own model, so rows come in the order and subset that the
        // current filters and sort leave, as the user sees them.
        QStringList texts;
        const QAbstractItemModel* model = form.grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }
    // The list box's texts in order, so a whole group list or error list can be compared in one
    // assertion.
    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

};

// The 430 source rows have a negative V for IDs 1 to 423, which breaks the destination's CHECK (V
// >= 0). That refuses 423 inserts, and at 300 per list file they fall into files 1-300 and
// 301-423.
TEST_F(ErrorListView, NavigatesTheFilesOfARealRunAndLaysOutTheRecord)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"VIEW_ROWS\""),
                QStringLiteral("create table \"VIEW_ROWS\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0), "
                               "\"NOTE\" varchar2(20), \"BODY\" clob, \"PIC\" bytea)"),
                QStringLiteral("insert into \"VIEW_ROWS\" select g, case when g <= 423 then -g else g end, null, "
                               "'body ' || g, decode('00ff', 'hex') from generate_series(1, 430) g")});
    // The destination keeps the constraint that refuses the negative values; NOTE is null in every
    // source row, BODY is text and PIC is binary, so each kind of editor gets a column.
    mysqlExec({QStringLiteral("drop table if exists view_rows"),
               QStringLiteral("create table view_rows (ID int primary key, V int check (V >= 0), NOTE varchar(20), "
                              "BODY text, PIC blob)")});
    TJobOptions options;
    // The destination table must survive the run, so the refused rows stay refused against the
    // same table.
    options.dropDestTable = false;
    const QString folder = run(writeJob(jobText(QStringLiteral("[Config/Tables]\nVIEW_ROWS=view_rows\n"), options),
                                        QStringLiteral("view")));
    ASSERT_FALSE(folder.isEmpty());

    TPlainFolderData data(folder);
    TErrInfoList list(&data);
    // The tracker's index is opened before the form is built on the list, as in every test here.
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    // The count is the run's whole 423, while the file info names only the first file's range.
    EXPECT_EQ(child<QLabel>(&form, "Label_ErrorCount")->text(), QStringLiteral("Total 423 errors"));
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (1-300)"));
    // The file holds 300 of the table's errors; the run 423.
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("table VIEW_ROWS, 300 errors here, 423 in the run")});
    EXPECT_EQ(child<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet_TableInfo"));
    EXPECT_EQ(child<QLabel>(&form, "Label_DestTableNameValue")->text(), QStringLiteral("view_rows"));
    // At the group level there is nothing to go up to, so the up button is off.
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_up")->isEnabled());

    // Drilling into the selected table group replaces the list with that file's errors, numbered
    // with four digits.
    form.openSelected();
    const QStringList errors = items(form.listBox());
    ASSERT_EQ(errors.size(), 300);
    EXPECT_EQ(errors.first(), QStringLiteral("Error [0001]:Insert record error"));
    EXPECT_EQ(errors.last(), QStringLiteral("Error [0300]:Insert record error"));
    EXPECT_TRUE(child<QToolButton>(&form, "SpeedButton_up")->isEnabled());
    EXPECT_EQ(child<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet_ErrorInfo"));
    // The SQL memo holds the failed insert as MySQL wrote it, with backquoted names.
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "Memo_SQL")->toPlainText().startsWith(QStringLiteral("insert into `view_rows`")));
    EXPECT_EQ(child<QLabel>(&form, "Label_DBType")->text(), QStringLiteral("Error type:MySQL"));
    EXPECT_TRUE(child<QWidget>(&form, "Panel_DBType")->isVisible());

    // The record: NULL shows empty, the blob is a read-only memo, the clob an editable one.
    TErrorRecordEditors& editors = form.editors();
    // One editor per column of VIEW_ROWS: ID, V, NOTE, BODY and PIC.
    ASSERT_EQ(editors.count(), 5);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(0))->text(), QStringLiteral("1"));
    // V of the first row is -1, the value the check refused.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(1))->text(), QStringLiteral("-1"));
    // NOTE was null in the source: the line edit shows empty text while the stored value keeps its
    // null, so an empty string and NULL stay apart.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(2))->text(), QString());
    EXPECT_TRUE(editors.valueOf(2).isNull()) << "NULL stays NULL";
    auto* body = qobject_cast<QPlainTextEdit*>(editors.editorAt(3));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isReadOnly());
    auto* pic = qobject_cast<QPlainTextEdit*>(editors.editorAt(4));
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->isReadOnly());
    // The two bytes of PIC are shown as hexadecimal text, while valueOf returns the raw bytes.
    EXPECT_EQ(pic->toPlainText(), QStringLiteral("0x00FF"));
    EXPECT_EQ(editors.valueOf(4).toBytes(), QByteArray("\0\xff", 2));
    EXPECT_EQ(editors.labelAt(4)->text(), QStringLiteral("PIC"));

    // Moves to the second list file, where 123 of the table's errors remain (423 minus 300).
    form.nextFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (301-423)"));
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("table VIEW_ROWS, 123 errors here, 423 in the run")});
    // Calling nextFile again from the last file leaves the range unchanged.
    form.nextFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (301-423)"));
    // Drilling in here starts at error 301, the first error of this file.
    form.openSelected();
    EXPECT_EQ(items(form.listBox()).first(), QStringLiteral("Error [0301]:Insert record error"));
    // leaveTable goes back to the single table group.
    form.leaveTable();
    EXPECT_EQ(form.listBox()->count(), 1);
    // firstFile returns to the first 300 errors.
    form.firstFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (1-300)"));
}

// Errors written directly by the tracker need no servers; the run identity points to a job file
// that does not exist.
TEST_F(ErrorListView, AnotherJobAnsweredNoLeavesTheToolsOffAndAnErrorWithoutKindHidesItsPanel)
{
    // A folder written by the tracker: a connection error without kind and code.
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        // Scoped so the writing list and folder objects are gone before the folder is read back
        // below.
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().setRunIdentity(tmp.filePath(QStringLiteral("gone.Tvcfg")),
                                      QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000000}"));
        // An empty SQL and -1 for both numbers record an error without a database kind.
        list.tracker().addErrorNoRecord(QStringLiteral("no link"), QString(), -1, -1, TErrorType::Connect);
    }
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("Error [0001]:Connect database error")});
    EXPECT_FALSE(child<QWidget>(&form, "Panel_DBType")->isVisible());
    // Loading a configuration is still offered, because the run's own job file is missing.
    EXPECT_TRUE(child<QPushButton>(&form, "Button_Config")->isEnabled());

    const QString other = writeJob(jobText(QStringLiteral("[Config/Tables]\n")), QStringLiteral("other"));
    TScriptedSeam seam;
    // One file name for each loadConfiguration call below, picked through the scripted dialogs.
    seam.files = {other, other};
    // Text 3000 asks about loading a job other than the run's. Answered No, nothing is loaded and
    // the SQL tool stays off.
    seam.answer = false;
    form.loadConfiguration();
    EXPECT_EQ(seam.questions, QStringList{stringResourceText(3000)});
    EXPECT_FALSE(form.hasJob());
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_RunSQL")->isEnabled());
    seam.answer = true;
    // Answered Yes, the other job is loaded, but re-execution stays off because this error carries
    // no row.
    form.loadConfiguration();
    EXPECT_TRUE(form.hasJob());
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_reExecute")->isEnabled()) << "the error has no row";
}

// Before an error is picked no label shows a format's placeholder, in either
// language; the destination shown is the table the run created (its
// manifest names it, time suffix and all); the open dialogs start in the data
// folder's Export folder, where runs are written.
TEST_F(ErrorListView, NoPlaceholderBeforeAnErrorAndTheTableAndFolderOfTheRun)
{
    // Writes one insert error and a run manifest naming the destination with its time suffix, so
    // the table page has to take the name from the manifest.
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().beginTable(QStringLiteral("T"), QStringLiteral("t"));
        list.tracker().addErrorNoRecord(QStringLiteral("refused"), QStringLiteral("insert into t_202401011200 values (1)"),
                                        1062, 1, TErrorType::Insert);
        TRunManifest manifest;
        manifest.entries.push_back({QStringLiteral("T"), QStringLiteral("t_202401011200"), 0, 1});
        QString failure;
        // The manifest goes into the same folder as the errors; if writing fails, its failure text
        // is shown.
        ASSERT_TRUE(manifest.write(data, failure)) << failure.toStdString();
    }
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    // Every one of these labels is built from a format with a % placeholder, and each must already
    // be filled in before any error is selected.
    const auto noPlaceholder = [&] {
        for (const char* name : {"Label_DBType", "Label_ErrorCode", "Label_ErrorCount", "Label_NowFileInfo"})
            EXPECT_FALSE(child<QLabel>(&form, name)->text().contains(u'%')) << name;
    };
    ASSERT_EQ(items(form.listBox()), QStringList{QStringLiteral("table T, 1 errors")});
    EXPECT_EQ(child<QLabel>(&form, "Label_DestTableNameValue")->text(), QStringLiteral("t_202401011200"));
    noPlaceholder();
    // Switching language redraws the labels; they are checked again in CN, then EN is restored for
    // the texts asserted below.
    stringResourceManager().setLanguage(QStringLiteral("CN"));
    noPlaceholder();
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    form.openSelected();
    // The code 1062 given to the tracker appears on the error page.
    EXPECT_EQ(child<QLabel>(&form, "Label_ErrorCode")->text(), QStringLiteral("Error code:1062"));
    form.leaveTable();
    noPlaceholder();

    // The seam records the folder each open dialog starts in; the two expected entries come from
    // loadConfiguration and from the desktop run with a missing error file.
    TScriptedSeam seam;
    form.loadConfiguration();
    destroyRunParam();
    // A show-errors run on a path that does not exist still ends with 0, after its open dialog has
    // been recorded.
    createRunParam().parseCommandLine({QStringLiteral("quenlor"), QStringLiteral("/operation:showerror"),
                                       QStringLiteral("/errorfile:") + tmp.filePath(QStringLiteral("none"))});
    EXPECT_EQ(runDesktop(runParam()), 0);
    destroyRunParam();
    // The Export folder under the data folder, which SetUp placed in the throwaway directory
    // through XDG_DATA_HOME.
    const QString exports = dataSubfolderPath(QStringLiteral("Export"), QString());
    EXPECT_TRUE(exports.startsWith(tmp.path())) << exports.toStdString();
    EXPECT_EQ(seam.openedIn, (QStringList{exports, exports}));
}

// An error folder whose states file is overwritten with content that the reader must reject.
TEST_F(ErrorListView, ADamagedStatesFileOpensTheErrorsWithAWarning)
{
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().addErrorNoRecord(QStringLiteral("refused"), QStringLiteral("insert into t values (1)"), 1062, 1,
                                        TErrorType::Insert);
    }
    // The states file sits beside the error list in the error subfolder; its content is replaced
    // after the tracker has closed.
    QFile states(work + QStringLiteral("/error/error.errstate"));
    ASSERT_TRUE(states.open(QIODevice::WriteOnly));
    states.write("QuenlorErrorStates=1\n1=");
    states.close();
    TScriptedSeam seam;
    QStringList shown;
    // Receives each dialog the desktop opens and returns its result; for the viewer it records the
    // first list entry and the state label.
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* viewer = qobject_cast<TErrorListView_Form*>(dialog))
            shown << viewer->listBox()->item(0)->text() << dialog->findChild<QLabel*>(QStringLiteral("Label_state"))->text();
        return 0;
    };
    // The run parameters are global, so they are rebuilt for this command line and destroyed
    // afterwards, as TearDown would do.
    destroyRunParam();
    createRunParam().parseCommandLine({QStringLiteral("quenlor"), QStringLiteral("/operation:showerror"),
                                       QStringLiteral("/errorfile:") + work + QStringLiteral("/error/error.errinfo")});
    EXPECT_EQ(runDesktop(runParam()), 0);
    destroyRunParam();
    // Exactly one message reports the damaged file, and the viewer still opens with the error and
    // an empty state.
    ASSERT_EQ(seam.messages.size(), 1);
    EXPECT_TRUE(seam.messages.at(0).contains(QStringLiteral("is damaged"))) << seam.messages.at(0).toStdString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Error [0001]:Insert record error"), QString()}));
}

// Source IDs 1 to 5 meet rows 3 and 4 already in view_dup, so exactly two inserts are refused as
// duplicates; the tools then work on those two errors.
TEST_F(ErrorListView, TheToolsRunTheRowAgainAndKeepTheState)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"VIEW_DUP\""),
                QStringLiteral("create table \"VIEW_DUP\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0), "
                               "\"STAMP\" timestamp(6))"),
                QStringLiteral("insert into \"VIEW_DUP\" select g, g * 10, timestamp '2024-02-29 12:00:00.123456' "
                               "from generate_series(1, 5) g")});
    // The pre-inserted rows carry V 0 and a null STAMP, which the final row check relies on.
    mysqlExec({QStringLiteral("drop table if exists view_dup"),
               QStringLiteral("create table view_dup (ID int primary key, V int, STAMP datetime(6))"),
               QStringLiteral("insert into view_dup values (3, 0, null), (4, 0, null)")});
    TJobOptions options;
    options.dropDestTable = false;
    const QString folder = run(writeJob(jobText(QStringLiteral("[Config/Tables]\nVIEW_DUP=view_dup\n"), options),
                                        QStringLiteral("dup")));
    ASSERT_FALSE(folder.isEmpty());

    TPlainFolderData data(folder);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    // Loads the job that the run's folder names, so the tools have a destination connection.
    std::unique_ptr<IDBConvert> job = loadJobForErrors(list);
    ASSERT_NE(job, nullptr);
    // Switched on before the viewer opens, so the callback can see it turned off while the viewer
    // is open and restored afterwards.
    dbOption().timeSuffix = true;
    TScriptedSeam seam;
    // Handles both dialogs: the SQL editor that runSql opens, and the viewer that showErrorList
    // opens, where all the viewer steps happen.
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* sql = qobject_cast<TFrom_EditSQLAndRun*>(dialog)) {
            // Apply stays off until a statement has run successfully in the dialog; accepting the
            // dialog depends on that.
            EXPECT_FALSE(sql->applyButton()->isEnabled());
            // The placeholders :p0 and :p1 take the error row's ID and V, so for ID 4 this sets V
            // to 40 on the existing row.
            sql->editor()->setPlainText(QStringLiteral("update view_dup set V = :p1 where ID = :p0"));
            sql->runStatement();
            return sql->applyButton()->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }
        auto* viewer = qobject_cast<TErrorListView_Form*>(dialog);
        if (!viewer)
            return 0;
        EXPECT_FALSE(dbOption().timeSuffix) << "no time suffix while the viewer is open";
        viewer->openSelected();
        EXPECT_EQ(items(viewer->listBox()),
                  (QStringList{QStringLiteral("Error [0001]:Insert record error"), QStringLiteral("Error [0002]:Insert record error")}));
        auto* state = dialog->findChild<QLabel*>(QStringLiteral("Label_state"));
        EXPECT_TRUE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled());

        // Still a duplicate: the server's text, the state unchanged.
        viewer->reexecute();
        EXPECT_EQ(seam.messages.size(), 1);
        EXPECT_TRUE(seam.messages.value(0).startsWith(QStringLiteral("Reexecute fail!\r\n error message : ")));
        EXPECT_TRUE(seam.messages.value(0).contains(QStringLiteral("Duplicate entry '3'"))) << seam.messages.value(0).toStdString();
        EXPECT_EQ(state->text(), QString());

        // The fields fit the table as it is; the check says what it looked at, and no more.
        viewer->checkFields();
        EXPECT_EQ(seam.messages.value(1), QStringLiteral("Every value fits the destination columns (type, length, digits, "
                                                         "range, NOT NULL). Keys, CHECK constraints and triggers were not "
                                                         "checked."));

        // The duplicate deleted and the value edited: the edited value arrives with the exact time stamp.
        mysqlExec({QStringLiteral("delete from view_dup where ID = 3 and V = 0")});
        qobject_cast<QLineEdit*>(viewer->editors().editorAt(1))->setText(QStringLiteral("77"));
        viewer->reexecute();
        EXPECT_EQ(seam.messages.value(2), QStringLiteral("Reexecution successful!"));
        EXPECT_EQ(state->text(), QStringLiteral("Reexecuted"));
        // Its row is in: the tool is off, and pressed all the same it adds nothing.
        EXPECT_FALSE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled());
        // Once the error's state is set, reexecute does nothing, not even show a message: the
        // count stays at 3.
        viewer->reexecute();
        EXPECT_EQ(seam.messages.size(), 3) << seam.messages.join(u'\n').toStdString();

        // The second: its statement edited and run in the dialog, then applied.
        viewer->listBox()->setCurrentRow(1);
        viewer->runSql();
        EXPECT_EQ(seam.messages.value(3), QStringLiteral("Reexecution successful!"));
        // The state text depends on the tool that was used, and the re-execute button is off for
        // this error too.
        EXPECT_EQ(state->text(), QStringLiteral("SQL has been executed"));
        EXPECT_FALSE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled());
        // Going back to the first error keeps its button off, because the state is stored per
        // error.
        viewer->listBox()->setCurrentRow(0);
        EXPECT_FALSE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled())
            << "the state goes with the error";
        return 0;
    };
    showErrorList(&list, job.get());
    // The viewer put back the time-suffix setting it had cleared; it is reset here so other tests
    // are not affected.
    EXPECT_TRUE(dbOption().timeSuffix) << "restored after the viewer";
    dbOption().timeSuffix = false;
    // concat_ws skips nulls, so row 4 with its null STAMP gives "4|40" from the SQL update, while
    // row 3 has 77 and the source's stamp with all six fractional digits.
    EXPECT_EQ(mysqlRows(QStringLiteral("select concat_ws('|', ID, V, date_format(STAMP, '%Y-%m-%d %H:%i:%s.%f')) "
                                       "from view_dup where ID in (3, 4) order by ID")),
              (QStringList{QStringLiteral("3|77|2024-02-29 12:00:00.123456"), QStringLiteral("4|40")}));

    // The states survive reopening, in the viewer and in quenlor-errors show.
    TErrInfoList again(&data);
    again.tracker().openErrorInfo();
    EXPECT_EQ(again.errorAt(0)->state, 1);
    EXPECT_EQ(again.errorAt(1)->state, 2);
    QString out, err;
    QTextStream o(&out), e(&err);
    // The command-line report prints each state once.
    EXPECT_EQ(runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), folder}, o, e), 0);
    EXPECT_EQ(out.count(QStringLiteral("  State: Reexecuted\n")), 1);
    EXPECT_EQ(out.count(QStringLiteral("  State: SQL has been executed\n")), 1);

    // Error files written before exact values were kept (and before any state
    // changed): the row runs only after the user agrees.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("error/error.errexact")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("error/error.errstate")));
    again.tracker().openErrorInfo();
    TScriptedSeam older;
    // This seam's answer is left as created; the test expects that to count as No, so nothing runs
    // and no message is shown.
    older.onDialog = [&](QDialog* dialog) {
        if (auto* viewer = qobject_cast<TErrorListView_Form*>(dialog)) {
            viewer->openSelected();
            viewer->reexecute();
        }
        return 0;
    };
    showErrorList(&again, job.get());
    ASSERT_EQ(older.questions.size(), 1);
    EXPECT_TRUE(older.questions.at(0).startsWith(QStringLiteral("The exact value of STAMP is not known")))
        << older.questions.at(0).toStdString();
    EXPECT_TRUE(older.messages.isEmpty()) << "answered No: nothing ran";
}

// A run of 30,000 errors (of two tables, and one without a table) written by
// the tracker, each error's row carrying its number.
void recordLargeRun(const QString& work)
{
    // Builds 30000 errors from a memory cursor, with no servers.
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    TErrTrack& track = list.tracker();
    // Row i carries ID i and NAME "name i", so the row attached to error n has ID n.
    auto cursor = std::make_unique<DbMemoryCursor>();
    cursor->addField(QStringLiteral("ID"), ftInteger);
    cursor->addField(QStringLiteral("NAME"), ftWideString, 20);
    for (int i = 1; i <= 30000; ++i)
        cursor->addRow({DbValue::integer(i), DbValue::string(QStringLiteral("name %1").arg(i))});
    // The dataset reader wraps the cursor; its field definitions and the key names ID and NAME
    // give the tracker each error's key columns.
    TReadDataRecord_DataSet row(std::make_unique<TDumpRowQuery>(std::move(cursor)), nullptr);
    TDatasetFieldDefList defs;
    defs.fillFromQuery(*row.query());
    TStringList names;
    names.add(QStringLiteral("ID"));
    names.add(QStringLiteral("NAME"));
    int n = 0;
    // BIG gets errors 1-20000 and SMALL gets 20001-29999; the final connection error without a
    // table is number 30000, for 30000 in all.
    for (const auto& [table, count] : {std::pair{"BIG", 20000}, std::pair{"SMALL", 9999}}) {
        track.beginTable(QString::fromLatin1(table), QString::fromLatin1(table).toLower());
        track.setTableContext(&defs, nullptr, names);
        // Advancing the query after each error keeps the row in step with n.
        for (int i = 0; i < count; ++i, row.query()->next())
            track.addError(QStringLiteral("Duplicate entry '%1' for key 'PRIMARY'").arg(++n), QStringLiteral("insert"), 1062, 1,
                           &row, TErrorType::Insert);
    }
    // An empty table name ends the table context, so the last error belongs to no table.
    track.beginTable(QString(), QString());
    track.addErrorNoRecord(QStringLiteral("Lost connection"), QString(), 2013, 1, TErrorType::Connect);
}

// Two entries of one job read one source: their errors share its group, and
// each error's row belongs in its own entry's table, which the table page
// names and the field check reads.
TEST_F(ErrorListView, AnErrorOfAnEntrySharingItsSourceShowsAndChecksItsOwnTable)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Six rows, with AMOUNT at ID*10 for IDs 1-4 and ID*100 for IDs 5 and 6.
    oracleExec({QStringLiteral("drop table if exists \"VIEW_SHARED\""),
                QStringLiteral("create table \"VIEW_SHARED\" (\"ID\" numeric(9,0) not null primary key, \"AMOUNT\" numeric(12,2))"),
                QStringLiteral("insert into \"VIEW_SHARED\" select g, case when g >= 5 then g * 100 else g * 10 end "
                               "from generate_series(1, 6) g")});
    // a refuses the first two rows, b the last two.
    mysqlExec({QStringLiteral("drop table if exists view_shared_a"), QStringLiteral("drop table if exists view_shared_b"),
               QStringLiteral("create table view_shared_a (ID int primary key, AMOUNT decimal(12,2), "
                              "constraint view_shared_a_check check (ID > 2))"),
               QStringLiteral("create table view_shared_b (ID int primary key, AMOUNT decimal(12,2), "
                              "constraint view_shared_b_check check (ID < 5))")});
    TJobOptions options;
    options.dropDestTable = false;
    options.extraInit = QStringLiteral("Parallel=1\n");
    // Two entries map the same source table to two destination tables.
    const QString folder = run(writeJob(jobText(QStringLiteral("[Config/Tables]\nVIEW_SHARED=view_shared_a\n"
                                                               "VIEW_SHARED=view_shared_b\n"
                                                               "[Config/FieldMatch/VIEW_SHARED]\nID=ID\nAMOUNT=AMOUNT\n"),
                                                options),
                                        QStringLiteral("shared")));
    ASSERT_FALSE(folder.isEmpty());
    // b's refused amounts (500, 600) no longer fit a.
    mysqlExec({QStringLiteral("delete from view_shared_a where ID >= 5"),
               QStringLiteral("alter table view_shared_a modify AMOUNT decimal(3,1)")});

    TPlainFolderData data(folder);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    std::unique_ptr<IDBConvert> job = loadJobForErrors(list);
    ASSERT_NE(job, nullptr);
    TScriptedSeam seam;
    TErrorListView_Form form(&list, job.get());
    form.show();
    ASSERT_EQ(items(form.listBox()), QStringList{QStringLiteral("table VIEW_SHARED, 4 errors")});
    QLabel* table = child<QLabel>(&form, "Label_DestTableNameValue");
    // The group shows both destinations of the shared source.
    EXPECT_EQ(table->text(), QStringLiteral("view_shared_a, view_shared_b"));
    form.openSelected();
    QStringList tables;
    // Each error's table label follows the entry that refused its row: the first two are a's, the
    // last two b's.
    for (int row = 0; row < 4; ++row) {
        form.listBox()->setCurrentRow(row);
        tables << table->text();
    }
    EXPECT_EQ(tables, (QStringList{QStringLiteral("view_shared_a"), QStringLiteral("view_shared_a"),
                                   QStringLiteral("view_shared_b"), QStringLiteral("view_shared_b")}));
    form.listBox()->setCurrentRow(3);
    // The fourth error is ID 6 with AMOUNT 600, refused by b. It fits b, so the check reports
    // success, which shows that it read b and not a.
    form.checkFields();
    ASSERT_EQ(seam.messages.size(), 1);
    EXPECT_TRUE(seam.messages.value(0).startsWith(QStringLiteral("Every value fits the destination columns")))
        << seam.messages.value(0).toStdString();
}

TEST_F(ErrorListView, TheGridOfThirtyThousandErrorsOpensAtOnceAndFiltersByTableMessageAndState)
{
    const QString work = tmp.filePath(QStringLiteral("work"));
    recordLargeRun(work);
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    // Marks SMALL's first two errors before the form reads them: 20001 as re-executed and 20002 as
    // SQL run.
    list.tracker().setErrorStates({{20001, 1}, {20002, 2}});

    QElapsedTimer opening;
    opening.start();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    QCoreApplication::processEvents();
    // The window must show within a second with rows already present, while the full index is
    // still being built in the background.
    EXPECT_LT(opening.elapsed(), 1000);
    EXPECT_GT(form.grid()->model()->rowCount(), 0) << "rows at once";
    // The table and state filters need the complete index; the wait allows up to 60 s.
    ASSERT_TRUE(waitFor([&] { return form.gridModel().runIndex().complete(); }, 60000));

    auto* tables = child<QComboBox>(&form, "ComboBox_TableFilter");
    QStringList entries;
    for (int i = 0; i < tables->count(); ++i)
        entries << tables->itemText(i);
    // Counts per table come from the index: 20000, 9999 and one without a table.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("All tables (30000)"), QStringLiteral("BIG (20000)"),
                                    QStringLiteral("SMALL (9999)"), QStringLiteral("Without a table (1)")}));
    // The file's group says how many of the table's errors it holds, and the run's.
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("table BIG, 300 errors here, 20000 in the run")});

    QElapsedTimer filtering;
    filtering.start();
    // The lowercase "small" still selects SMALL, and filtering all 9999 rows must take under a
    // second.
    form.filterTable(QStringLiteral("small"));
    EXPECT_EQ(form.grid()->model()->rowCount(), 9999);
    EXPECT_LT(filtering.elapsed(), 1000);
    // The first SMALL error is 20001, its keys built from the ID and NAME of its row.
    EXPECT_EQ(form.grid()->model()->index(0, TErrorGridModel::NumberColumn).data().toString(), QStringLiteral("20001"));
    EXPECT_EQ(form.grid()->model()->index(0, TErrorGridModel::KeysColumn).data().toString(),
              QStringLiteral("ID=20001, NAME=name 20001"));
    EXPECT_EQ(child<QLabel>(&form, "Label_GridCount")->text(), QStringLiteral("9999 of 30000 errors shown"));

    auto* states = child<QComboBox>(&form, "ComboBox_StateFilter");
    // State value 1 leaves only error 20001.
    states->setCurrentIndex(states->findData(1));
    EXPECT_EQ(gridColumn(form, TErrorGridModel::NumberColumn), QStringList{QStringLiteral("20001")});
    EXPECT_EQ(gridColumn(form, TErrorGridModel::StateColumn), QStringList{QStringLiteral("Reexecuted")});
    // State and table filters are cleared before the text filter, which matches only the message
    // of error 25001.
    states->setCurrentIndex(0);
    form.filterTable(QString());
    child<QLineEdit>(&form, "Edit_TextFilter")->setText(QStringLiteral("entry '25001'"));
    ASSERT_EQ(gridColumn(form, TErrorGridModel::NumberColumn), QStringList{QStringLiteral("25001")});

    // Picking it shows it whole: its file is loaded, the error shown with its row.
    form.grid()->setCurrentIndex(form.grid()->model()->index(0, 0));
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (24901-25200)"));
    EXPECT_EQ(child<QPlainTextEdit>(&form, "Memo_ErrorMsg")->toPlainText(),
              QStringLiteral("Duplicate entry '25001' for key 'PRIMARY'"));
    EXPECT_EQ(form.listBox()->currentItem()->text(), QStringLiteral("Error [25001]:Insert record error"));
    // Numbers past 9999 are shown with five digits.
    EXPECT_EQ(qobject_cast<QLineEdit*>(form.editors().editorAt(0))->text(), QStringLiteral("25001"));
    // Five digits stay five on the command line too.
    QString out, err;
    QTextStream o(&out), e(&err);
    // --file 84 asks for that same 84th file, where error 25001 prints with all five digits.
    EXPECT_EQ(runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), work, QStringLiteral("--file"),
                                QStringLiteral("84")},
                               o, e),
              0);
    EXPECT_TRUE(out.contains(QStringLiteral("Error 25001: Insert record error\n"))) << out.left(400).toStdString();

    // Return in the grid or a filter stays in the window (Close is its default button).
    QTest::keyClick(form.grid(), Qt::Key_Return);
    QTest::keyClick(child<QLineEdit>(&form, "Edit_TextFilter"), Qt::Key_Return);
    QTest::keyClick(child<QComboBox>(&form, "ComboBox_TableFilter"), Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);

    // Sorted by number, last first.
    child<QLineEdit>(&form, "Edit_TextFilter")->clear();
    // With the text filter cleared, all 30000 rows are sorted and error 30000 comes first.
    form.grid()->sortByColumn(TErrorGridModel::NumberColumn, Qt::DescendingOrder);
    EXPECT_EQ(form.grid()->model()->index(0, 0).data().toString(), QStringLiteral("30000"));
}

// A list file the index names but that breaks off: the grid lists the errors
// before the break and says which file is damaged; going to it says why.
TEST_F(ErrorListView, ADamagedListFileIsNamedAndItsWholeErrorsListed)
{
    // 700 errors at 300 per file give error.errlist (1-300), error1.errlist (301-600) and
    // error2.errlist (601-700).
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().beginTable(QStringLiteral("T"), QStringLiteral("t"));
        for (int i = 1; i <= 700; ++i)
            list.tracker().addErrorNoRecord(QStringLiteral("refused %1").arg(i), QStringLiteral("insert into t values (%1)").arg(i),
                                            1062, 1, TErrorType::Insert);
    }
    QFile second(work + QStringLiteral("/error/error1.errlist"));
    ASSERT_TRUE(second.open(QIODevice::ReadWrite));
    // Cutting the second file to half its size makes it break off part-way through its errors.
    ASSERT_TRUE(second.resize(second.size() / 2));
    second.close();

    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TScriptedSeam seam;
    TErrorListView_Form form(&list, nullptr);
    form.show();
    ASSERT_TRUE(waitFor([&] { return form.gridModel().runIndex().complete(); }, 30000));
    auto* notes = child<QLabel>(&form, "Label_GridNotes");
    EXPECT_TRUE(notes->isVisible());
    EXPECT_TRUE(notes->text().contains(QStringLiteral("/error/error1.errlist\" is damaged ("))) << notes->text().toStdString();
    // The listed rows are the 400 from the two whole files plus those read from the damaged one
    // before the break, so more than 400 and fewer than 700; the note gives that difference.
    const int listed = form.grid()->model()->rowCount();
    EXPECT_GT(listed, 300 + 100);
    EXPECT_LT(listed, 700);
    EXPECT_TRUE(notes->text().contains(QStringLiteral("only its first %1 errors are listed").arg(listed - 400)))
        << notes->text().toStdString();
    // The last row is error 700 from the third file, so errors after the damaged file are still
    // listed.
    EXPECT_EQ(gridColumn(form, TErrorGridModel::NumberColumn).last(), QStringLiteral("0700"));

    // Going to the damaged file shows one message with the reason; a further nextFile moves past
    // it to the third file.
    form.nextFile();
    ASSERT_EQ(seam.messages.size(), 1);
    EXPECT_FALSE(seam.messages.at(0).isEmpty());
    form.nextFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (601-700)"));

    // The second file a copy of the first (its numbers again), the third gone:
    // neither is listed, each is named.
    ASSERT_TRUE(QFile::remove(work + QStringLiteral("/error/error1.errlist")));
    ASSERT_TRUE(QFile::copy(work + QStringLiteral("/error/error.errlist"), work + QStringLiteral("/error/error1.errlist")));
    ASSERT_TRUE(QFile::remove(work + QStringLiteral("/error/error2.errlist")));
    TErrInfoList again(&data);
    again.tracker().openErrorInfo();
    TErrorListView_Form other(&again, nullptr);
    ASSERT_TRUE(waitFor([&] { return other.gridModel().runIndex().complete(); }, 30000));
    // Only the first file's 300 errors remain listed.
    EXPECT_EQ(other.grid()->model()->rowCount(), 300);
    const QString text = other.findChild<QLabel*>(QStringLiteral("Label_GridNotes"))->text();
    EXPECT_TRUE(text.contains(QStringLiteral("/error/error1.errlist\" is damaged (its errors are numbered from 1, after 300)")))
        << text.toStdString();
    // The note for the missing file quotes the reader's not-found text.
    EXPECT_TRUE(text.contains(QStringLiteral("/error/error2.errlist\" cannot be read (") + QStringLiteral("File[\"error/error2.errlist\"] not found!)")))
        << text.toStdString();
}

// Two tables' refused rows (one table's over two list files): the first
// table's are run again as a whole with progress while the window answers,
// then the second's as a selection; the grid shows the states at once and
// they are kept.
TEST_F(ErrorListView, ReexecutingATableAndASelectionSetsTheirStates)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // GRID_A has a negative V for IDs 1-320 and GRID_B for IDs 1-3, so those rows are refused:
    // errors 1-320 are A's and 321-323 are B's.
    oracleExec({QStringLiteral("drop table if exists \"GRID_A\""), QStringLiteral("drop table if exists \"GRID_B\""),
                QStringLiteral("create table \"GRID_A\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                QStringLiteral("create table \"GRID_B\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))"),
                QStringLiteral("insert into \"GRID_A\" select g, case when g <= 320 then -g else g end from generate_series(1, 400) g"),
                QStringLiteral("insert into \"GRID_B\" select g, case when g <= 3 then -g else g end from generate_series(1, 10) g")});
    mysqlExec({QStringLiteral("drop table if exists grid_a"), QStringLiteral("drop table if exists grid_b"),
               QStringLiteral("create table grid_a (ID int primary key, V int, constraint grid_a_v check (V >= 0))"),
               QStringLiteral("create table grid_b (ID int primary key, V int, constraint grid_b_v check (V >= 0))")});
    TJobOptions options = oneWorker();
    options.dropDestTable = false;
    const QString folder = run(writeJob(jobText(QStringLiteral("[Config/Tables]\nGRID_A=grid_a\nGRID_B=grid_b\n"), options),
                                        QStringLiteral("grid")));
    ASSERT_FALSE(folder.isEmpty());
    TPlainFolderData data(folder);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    std::unique_ptr<IDBConvert> job = loadJobForErrors(list);
    ASSERT_NE(job, nullptr);
    // Dropping the checks after the run lets re-execution insert the refused rows.
    mysqlExec({QStringLiteral("alter table grid_a drop constraint grid_a_v"),
               QStringLiteral("alter table grid_b drop constraint grid_b_v")});

    TScriptedSeam seam;
    seam.answer = true;
    TErrorListView_Form form(&list, job.get());
    form.show();
    ASSERT_TRUE(waitFor([&] { return form.gridModel().runIndex().complete(); }, 30000));
    // The table-wide button needs a single table chosen in the filter.
    EXPECT_FALSE(child<QPushButton>(&form, "Button_ReexecuteTable")->isEnabled()) << "no table chosen";
    form.filterTable(QStringLiteral("GRID_A"));
    ASSERT_EQ(form.grid()->model()->rowCount(), 320);
    ASSERT_TRUE(child<QPushButton>(&form, "Button_ReexecuteTable")->isEnabled());
    // Asks first (answered Yes), then runs in the background, so the assertions right after see
    // the run in progress: progress bar shown and the single-error tool off.
    form.reexecuteTable();
    EXPECT_EQ(seam.questions.value(0),
              QStringLiteral("Reexecute the 320 waiting insert errors of table GRID_A against the job's destination?"));
    EXPECT_TRUE(form.reexecuting());
    EXPECT_TRUE(child<QProgressBar>(&form, "ProgressBar_Reexecute")->isVisible());
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_reExecute")->isEnabled()) << "one user of the connection at a time";
    // Up to 120 s; waitFor polls, so the background work and progress updates keep going.
    ASSERT_TRUE(waitFor([&] { return !form.reexecuting(); }, 120000));
    ASSERT_EQ(seam.messages.size(), 1) << seam.messages.join(u'\n').toStdString();
    EXPECT_EQ(seam.messages.at(0), QStringLiteral("Reexecuted 320 errors: 320 arrived, 0 failed."));
    EXPECT_EQ(gridColumn(form, TErrorGridModel::StateColumn), QStringList(320, QStringLiteral("Reexecuted")));
    EXPECT_FALSE(child<QProgressBar>(&form, "ProgressBar_Reexecute")->isVisible());
    // The 80 rows that arrived in the run plus the 320 re-executed ones.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from grid_a")), QStringList{QStringLiteral("400")});

    // The other table's errors, chosen in the grid: one of them run again already by hand is left.
    form.filterTable(QStringLiteral("GRID_B"));
    ASSERT_EQ(form.grid()->model()->rowCount(), 3);
    // Error 322 is marked as run by SQL both on disk and in the grid model, so the selection skips
    // it.
    list.tracker().setErrorState(322, 2);
    form.gridModel().setState(322, 2);
    form.grid()->selectAll();
    form.reexecuteSelected();
    ASSERT_TRUE(waitFor([&] { return !form.reexecuting(); }, 120000));
    ASSERT_EQ(seam.messages.size(), 2);
    // Three errors selected, one left out and two inserted: grid_b goes from 7 to 9 rows.
    EXPECT_TRUE(seam.messages.at(1).startsWith(QStringLiteral("Reexecuted 2 errors: 2 arrived, 0 failed.\r\n1 selected "
                                                              "errors were left out")))
        << seam.messages.at(1).toStdString();
    EXPECT_EQ(gridColumn(form, TErrorGridModel::StateColumn),
              (QStringList{QStringLiteral("Reexecuted"), QStringLiteral("SQL has been executed"), QStringLiteral("Reexecuted")}));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from grid_b")), QStringList{QStringLiteral("9")});

    // Kept for the next viewing and the command line.
    TErrInfoList again(&data);
    again.tracker().openErrorInfo();
    // Loads the last list file, which holds error 323, re-executed as part of the selection.
    again.tracker().lastErrorFile();
    EXPECT_EQ(again.errorAt(again.errorCount() - 1)->state, 1);
    QString out, err;
    QTextStream o(&out), e(&err);
    EXPECT_EQ(runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), folder}, o, e), 0);
    // 320 from GRID_A plus 2 from GRID_B.
    EXPECT_EQ(out.count(QStringLiteral("  State: Reexecuted\n")), 322);
}

} // namespace
