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
#include "migration/windows/ErrorListViewForm.h"
#include "migration/windows/ErrorRecordEditors.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ErrorFileReport.h"
#include "records/PlainFolderData.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConvert.h"
#include "shell/RunParam.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace {

class ErrorListView : public TDesktopTest {
protected:
    // Runs the job with quenlor-run; the run's work folder.
    QString run(const QString& config)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUENLOR_RUN_EXE), {config, QStringLiteral("--lang"), QStringLiteral("EN")});
        process.waitForFinished(180000);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 1) << out.toStdString();
        return QRegularExpression(QStringLiteral("quenlor-errors show \"([^\"]+)\"")).match(out).captured(1);
    }

    template <class T> static T* child(QWidget* form, const char* name)
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

};

TEST_F(ErrorListView, NavigatesTheFilesOfARealRunAndLaysOutTheRecord)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"VIEW_ROWS\""),
                QStringLiteral("create table \"VIEW_ROWS\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0), "
                               "\"NOTE\" varchar2(20), \"BODY\" clob, \"PIC\" bytea)"),
                QStringLiteral("insert into \"VIEW_ROWS\" select g, case when g <= 423 then -g else g end, null, "
                               "'body ' || g, decode('00ff', 'hex') from generate_series(1, 430) g")});
    mysqlExec({QStringLiteral("drop table if exists view_rows"),
               QStringLiteral("create table view_rows (ID int primary key, V int check (V >= 0), NOTE varchar(20), "
                              "BODY text, PIC blob)")});
    TJobOptions options;
    options.dropDestTable = false;
    const QString folder = run(writeJob(jobText(QStringLiteral("[Config/Tables]\nVIEW_ROWS=view_rows\n"), options),
                                        QStringLiteral("view")));
    ASSERT_FALSE(folder.isEmpty());

    TPlainFolderData data(folder);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    EXPECT_EQ(child<QLabel>(&form, "Label_ErrorCount")->text(), QStringLiteral("Total 423 errors"));
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (1-300)"));
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("table VIEW_ROWS, 300 errors")});
    EXPECT_EQ(child<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet_TableInfo"));
    EXPECT_EQ(child<QLabel>(&form, "Label_DestTableNameValue")->text(), QStringLiteral("view_rows"));
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_up")->isEnabled());

    form.openSelected();
    const QStringList errors = items(form.listBox());
    ASSERT_EQ(errors.size(), 300);
    EXPECT_EQ(errors.first(), QStringLiteral("Error [0001]:Insert record error"));
    EXPECT_EQ(errors.last(), QStringLiteral("Error [0300]:Insert record error"));
    EXPECT_TRUE(child<QToolButton>(&form, "SpeedButton_up")->isEnabled());
    EXPECT_EQ(child<QTabWidget>(&form, "PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet_ErrorInfo"));
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "Memo_SQL")->toPlainText().startsWith(QStringLiteral("insert into `view_rows`")));
    EXPECT_EQ(child<QLabel>(&form, "Label_DBType")->text(), QStringLiteral("Error type:MySQL"));
    EXPECT_TRUE(child<QWidget>(&form, "Panel_DBType")->isVisible());

    // The record: NULL shows empty, the blob is a read-only memo, the clob an editable one.
    TErrorRecordEditors& editors = form.editors();
    ASSERT_EQ(editors.count(), 5);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(0))->text(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(1))->text(), QStringLiteral("-1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(editors.editorAt(2))->text(), QString());
    EXPECT_TRUE(editors.valueOf(2).isNull()) << "NULL stays NULL";
    auto* body = qobject_cast<QPlainTextEdit*>(editors.editorAt(3));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isReadOnly());
    auto* pic = qobject_cast<QPlainTextEdit*>(editors.editorAt(4));
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->isReadOnly());
    EXPECT_EQ(pic->toPlainText(), QStringLiteral("0x00FF"));
    EXPECT_EQ(editors.valueOf(4).toBytes(), QByteArray("\0\xff", 2));
    EXPECT_EQ(editors.labelAt(4)->text(), QStringLiteral("PIC"));

    form.nextFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (301-423)"));
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("table VIEW_ROWS, 123 errors")});
    form.nextFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (301-423)"));
    form.openSelected();
    EXPECT_EQ(items(form.listBox()).first(), QStringLiteral("Error [0301]:Insert record error"));
    form.leaveTable();
    EXPECT_EQ(form.listBox()->count(), 1);
    form.firstFile();
    EXPECT_EQ(child<QLabel>(&form, "Label_NowFileInfo")->text(), QStringLiteral("Viewing errors (1-300)"));
}

TEST_F(ErrorListView, AnotherJobAnsweredNoLeavesTheToolsOffAndAnErrorWithoutKindHidesItsPanel)
{
    // A folder written by the tracker: a connection error without kind and code.
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().setRunIdentity(tmp.filePath(QStringLiteral("gone.Tvcfg")),
                                      QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000000}"));
        list.tracker().addErrorNoRecord(QStringLiteral("no link"), QString(), -1, -1, TErrorType::Connect);
    }
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    EXPECT_EQ(items(form.listBox()), QStringList{QStringLiteral("Error [0001]:Connect database error")});
    EXPECT_FALSE(child<QWidget>(&form, "Panel_DBType")->isVisible());
    EXPECT_TRUE(child<QPushButton>(&form, "Button_Config")->isEnabled());

    const QString other = writeJob(jobText(QStringLiteral("[Config/Tables]\n")), QStringLiteral("other"));
    TScriptedSeam seam;
    seam.files = {other, other};
    seam.answer = false;
    form.loadConfiguration();
    EXPECT_EQ(seam.questions, QStringList{stringResourceText(3000)});
    EXPECT_FALSE(form.hasJob());
    EXPECT_FALSE(child<QToolButton>(&form, "SpeedButton_RunSQL")->isEnabled());
    seam.answer = true;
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
        ASSERT_TRUE(manifest.write(data, failure)) << failure.toStdString();
    }
    TPlainFolderData data(work);
    TErrInfoList list(&data);
    list.tracker().openErrorInfo();
    TErrorListView_Form form(&list, nullptr);
    form.show();
    const auto noPlaceholder = [&] {
        for (const char* name : {"Label_DBType", "Label_ErrorCode", "Label_ErrorCount", "Label_NowFileInfo"})
            EXPECT_FALSE(child<QLabel>(&form, name)->text().contains(u'%')) << name;
    };
    ASSERT_EQ(items(form.listBox()), QStringList{QStringLiteral("table T, 1 errors")});
    EXPECT_EQ(child<QLabel>(&form, "Label_DestTableNameValue")->text(), QStringLiteral("t_202401011200"));
    noPlaceholder();
    stringResourceManager().setLanguage(QStringLiteral("CN"));
    noPlaceholder();
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    form.openSelected();
    EXPECT_EQ(child<QLabel>(&form, "Label_ErrorCode")->text(), QStringLiteral("Error code:1062"));
    form.leaveTable();
    noPlaceholder();

    TScriptedSeam seam;
    form.loadConfiguration();
    destroyRunParam();
    createRunParam().parseCommandLine({QStringLiteral("quenlor"), QStringLiteral("/operation:showerror"),
                                       QStringLiteral("/errorfile:") + tmp.filePath(QStringLiteral("none"))});
    EXPECT_EQ(runDesktop(runParam()), 0);
    destroyRunParam();
    const QString exports = dataSubfolderPath(QStringLiteral("Export"), QString());
    EXPECT_TRUE(exports.startsWith(tmp.path())) << exports.toStdString();
    EXPECT_EQ(seam.openedIn, (QStringList{exports, exports}));
}

TEST_F(ErrorListView, ADamagedStatesFileOpensTheErrorsWithAWarning)
{
    const QString work = tmp.filePath(QStringLiteral("work"));
    {
        TPlainFolderData data(work);
        TErrInfoList list(&data);
        list.tracker().addErrorNoRecord(QStringLiteral("refused"), QStringLiteral("insert into t values (1)"), 1062, 1,
                                        TErrorType::Insert);
    }
    QFile states(work + QStringLiteral("/error/error.errstate"));
    ASSERT_TRUE(states.open(QIODevice::WriteOnly));
    states.write("QuenlorErrorStates=1\n1=");
    states.close();
    TScriptedSeam seam;
    QStringList shown;
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* viewer = qobject_cast<TErrorListView_Form*>(dialog))
            shown << viewer->listBox()->item(0)->text() << dialog->findChild<QLabel*>(QStringLiteral("Label_state"))->text();
        return 0;
    };
    destroyRunParam();
    createRunParam().parseCommandLine({QStringLiteral("quenlor"), QStringLiteral("/operation:showerror"),
                                       QStringLiteral("/errorfile:") + work + QStringLiteral("/error/error.errinfo")});
    EXPECT_EQ(runDesktop(runParam()), 0);
    destroyRunParam();
    ASSERT_EQ(seam.messages.size(), 1);
    EXPECT_TRUE(seam.messages.at(0).contains(QStringLiteral("is damaged"))) << seam.messages.at(0).toStdString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Error [0001]:Insert record error"), QString()}));
}

TEST_F(ErrorListView, TheToolsRunTheRowAgainAndKeepTheState)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    oracleExec({QStringLiteral("drop table if exists \"VIEW_DUP\""),
                QStringLiteral("create table \"VIEW_DUP\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0), "
                               "\"STAMP\" timestamp(6))"),
                QStringLiteral("insert into \"VIEW_DUP\" select g, g * 10, timestamp '2024-02-29 12:00:00.123456' "
                               "from generate_series(1, 5) g")});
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
    std::unique_ptr<IDBConvert> job = loadJobForErrors(list);
    ASSERT_NE(job, nullptr);
    dbOption().timeSuffix = true;
    TScriptedSeam seam;
    seam.onDialog = [&](QDialog* dialog) {
        if (auto* sql = qobject_cast<TFrom_EditSQLAndRun*>(dialog)) {
            EXPECT_FALSE(sql->applyButton()->isEnabled());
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
        viewer->reexecute();
        EXPECT_EQ(seam.messages.size(), 3) << seam.messages.join(u'\n').toStdString();

        // The second: its statement edited and run in the dialog, then applied.
        viewer->listBox()->setCurrentRow(1);
        viewer->runSql();
        EXPECT_EQ(seam.messages.value(3), QStringLiteral("Reexecution successful!"));
        EXPECT_EQ(state->text(), QStringLiteral("SQL has been executed"));
        EXPECT_FALSE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled());
        viewer->listBox()->setCurrentRow(0);
        EXPECT_FALSE(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled())
            << "the state goes with the error";
        return 0;
    };
    showErrorList(&list, job.get());
    EXPECT_TRUE(dbOption().timeSuffix) << "restored after the viewer";
    dbOption().timeSuffix = false;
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
    EXPECT_EQ(runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), folder}, o, e), 0);
    EXPECT_EQ(out.count(QStringLiteral("  State: Reexecuted\n")), 1);
    EXPECT_EQ(out.count(QStringLiteral("  State: SQL has been executed\n")), 1);

    // Error files written before exact values were kept (and before any state
    // changed): the row runs only after the user agrees.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("error/error.errexact")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("error/error.errstate")));
    again.tracker().openErrorInfo();
    TScriptedSeam older;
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

} // namespace
