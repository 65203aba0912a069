// A saved job run in the wizard against the real servers: from the welcome
// page to the progress page, with "/run", with refused rows, stopped by the
// exit question; the options dialog and the command files it writes; and the
// quenlor program with and without a desktop.

#include "DesktopTest.h"
#include "migration/RunTestSupport.h"

#include "foundation/CommonUtils.h"
#include "dbaccess/DBConnection.h"
#include "foundation/StringResource.h"
#include "migration/RunResume.h"
#include "migration/windows/AppendQuestionDialog.h"
#include "migration/windows/AssessmentPage.h"
#include "migration/windows/DesktopOperations.h"
#include "migration/windows/ErrorListViewForm.h"
#include "migration/windows/LastRunQuestionDialog.h"
#include "platform/windows/RadioGroup.h"
#include "shell/GlobalOptions.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"
#include "shell/windows/CmdCreatorForm.h"
#include "shell/windows/ConfigForm.h"
#include "shell/windows/LeftPanel.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/OptionFrames.h"
#include "shell/windows/RunProgressPanel.h"
#include "shell/windows/TestExportFrame.h"
#include "shell/windows/WelcomeFrame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>
#include <QLabel>
#include <QLocale>

#include <sys/stat.h>

namespace {

// Fixture for the wizard tests: it sets the command line the main form reads, writes job files
// whose source table is filled through oracleExec and whose destination table is made in MySQL,
// and reads the progress page back as text.
class WizardRun : public TDesktopTest {
protected:
    // The run parameters are shared by every form made afterwards, so they are destroyed and built
    // again rather than added to. "quenlor" goes first as the program name, so args are parsed as
    // the words after it.
    void arguments(const QStringList& args)
    {
        destroyRunParam();
        createRunParam().parseCommandLine(QStringList{QStringLiteral("quenlor")} + args);
    }

    // Each job its own GUID: the ledger in the destination knows the last run
    // of a job, and a window asks about it.
    QString withOwnGuid(QString text)
    {
        // A fresh uppercase braced GUID takes the place of the fixed placeholder in the job text.
        // lastGuid keeps it so a test can later ask the ledger about that exact job.
        lastGuid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        return text.replace(QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}"), lastGuid);
    }
    QString lastGuid; // of the job written last

    // SOURCE with `rows` rows, every `every`-th (0: none) refused by the destination's check.
    QString tableJob(const QString& source, int rows, int every, const QString& name = QStringLiteral("job"),
                     TJobOptions options = {})
    {
        // The destination name is the source name in lower case, e.g. WIN_RUN becomes win_run,
        // which is what the mysqlRows queries use.
        const QString dest = source.toLower();
        // Rows 1..rows are made with V = -g where g is a multiple of every, else g. Example: rows
        // 40 and every 10 make IDs 10, 20, 30 and 40 negative. The CASE tests every > 0 first, and
        // greatest(every, 1) keeps the modulo from dividing by zero when every is 0.
        oracleExec({QStringLiteral("drop table if exists \"%1\"").arg(source),
                    QStringLiteral("create table \"%1\" (\"ID\" numeric(9,0) not null primary key, \"V\" numeric(9,0))")
                        .arg(source),
                    QStringLiteral("insert into \"%1\" select g, case when %2 > 0 and g % greatest(%2, 1) = 0 "
                                   "then -g else g end from generate_series(1, %3) g")
                        .arg(source)
                        .arg(every)
                        .arg(rows)});
        // The check V >= 0 is what refuses the negative rows. With 40 rows and every 10, 4 are
        // refused and 36 arrive.
        mysqlExec({QStringLiteral("drop table if exists %1").arg(dest),
                   QStringLiteral("create table %1 (ID int primary key, V int check (V >= 0))").arg(dest)});
        // The destination table made just above, with its check, must stay; a job that dropped it
        // would lose the check.
        options.dropDestTable = false;
        return writeJob(withOwnGuid(jobText(
                            QStringLiteral("[Config/Tables]\n%1=%2\n[Config/FieldMatch/%1]\nID=ID\nV=V\n").arg(source, dest),
                            options)),
                        name);
    }

    // Looked up by object name, this returns null when no child of that name exists. The tests
    // assert on that before using it.
    static TTestExport_Frame* progressFrame(TMainForm& form)
    {
        return form.findChild<TTestExport_Frame*>(QStringLiteral("TestExport_Frame"));
    }

    // A job of a large table and a small one after it.
    QString twoTableJob(const QString& large, int rows, const QString& small)
    {
        // Each call writes its own job file, which is thrown away here; only the tables it creates
        // matter. lastGuid then ends up as the GUID of the two-table job written below.
        tableJob(large, rows, 0);
        tableJob(small, 10, 0);
        TJobOptions options = oneWorker(); // the large table first, then the small one
        // The options come from oneWorker, so dropDestTable has to be turned off again here, as
        // tableJob does, to keep both destination tables.
        options.dropDestTable = false;
        return writeJob(withOwnGuid(jobText(QStringLiteral("[Config/Tables]\n%1=%2\n%3=%4\n[Config/FieldMatch/%1]\nID=ID\nV=V\n"
                                                           "[Config/FieldMatch/%3]\nID=ID\nV=V\n")
                                                .arg(large, large.toLower(), small, small.toLower()),
                                            options)),
                        QStringLiteral("two"));
    }

    // The table list as "name|state|rows|errors" lines.
    static QStringList listed(TTestExport_Frame* frame)
    {
        // Columns 0, 1, 2 and 4 are joined and column 3 is skipped. An empty error cell leaves a
        // trailing bar, e.g. "WIN_PROG_B|waiting|0 of 10|".
        QStringList lines;
        QTreeWidget* list = frame->runPanel()->tableList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            lines << QStringList{item->text(0), item->text(1), item->text(2), item->text(4)}.join(u'|');
        }
        return lines;
    }

    // Commas are removed and the first word is read, so "1,200 of 200,000" gives 1200. Text that
    // does not start with a number gives 0.
    static qint64 shownRows(const QString& text) { return QString(text).remove(u',').section(u' ', 0, 0).toLongLong(); }

    // Next from the welcome page: a migration shows its summary page first, whose Next runs it.
    static void nextToRun(TMainForm& form)
    {
        // The caller relies on the whole run having ended by the time this returns, because the
        // asserts that follow read the finished page.
        QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        pastSummary(form);
    }
    static void pastSummary(TMainForm& form)
    {
        // This does nothing unless the summary page exists and is showing, so it also works for
        // operations that have no summary.
        auto* summary = form.findChild<TAssessment_Frame*>();
        if (summary && summary->isVisible())
            QTest::mouseClick(form.nextButton(), Qt::LeftButton);
    }

};

// A move of 1200 clean rows: the progress page, the memo lines, the buttons, the step and the exit
// status are checked after one pass through the wizard.
TEST_F(WizardRun, ASavedJobRunsFromTheWelcomePageOnTheProgressPage)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString job = tableJob(QStringLiteral("WIN_RUN"), 1200, 0);
    arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    // There are no timers or event loops here: the checks below expect the run to be over once the
    // clicks return.
    nextToRun(form);
    TTestExport_Frame* frame = progressFrame(form);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    const QString memo = frame->memo()->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Starting copy table \"WIN_RUN\""))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("error=0,copy record=1200"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("The log file has been saved to"))) << memo.toStdString();
    // The bar must reach 100 on a run that finished.
    EXPECT_EQ(frame->progressBar()->value(), 100);
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_run")), QStringList{QStringLiteral("1200")});
    EXPECT_TRUE(form.lastButton()->isEnabled());
    EXPECT_EQ(form.lastButton()->text(), QStringLiteral("Finish"));
    // Once the run is over, only the last button is live, and it now reads Finish.
    EXPECT_FALSE(form.backButton()->isEnabled());
    EXPECT_FALSE(form.nextButton()->isEnabled());
    EXPECT_TRUE(seam.questions.isEmpty());
    // The progress page is step 4 of the left panel.
    EXPECT_EQ(form.leftPanel()->step(), 4);
    // A run with no refused rows gives exit status 0.
    EXPECT_EQ(desktopExitStatus(form), 0);
    // After a finished run, Finish closes the form without asking whether to exit.
    QTest::mouseClick(form.lastButton(), Qt::LeftButton); // Finish: no question
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(seam.questions.isEmpty());
}

// "Execute Export" then "Execute Import" of the same job on the progress page:
// the package carries every row, the refused ones are refused again.
TEST_F(WizardRun, ExportThenImportOnTheProgressPageGivesTheDestinationEveryRow)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // There are 300 rows with every 100th negative, so rows 100, 200 and 300 will be refused on
    // import.
    const QString job = tableJob(QStringLiteral("WIN_DUMP"), 300, 100);
    const QString package = tmp.filePath(QStringLiteral("win dump.Tvdump"));
    // Each call builds a new form on the same job and the same package file. The stop flag is
    // cleared first so a stop from an earlier form does not carry into this one.
    const auto runPage = [&](const QString& operation) {
        clearStopForTests();
        arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:") + operation,
                   QStringLiteral("/dumpfile:") + package});
        TScriptedSeam seam;
        TMainForm form;
        form.show();
        // A single Next is expected to reach the progress page here; pastSummary is not called.
        QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        TTestExport_Frame* frame = progressFrame(form);
        // The seam's messages are printed with the failure, since a message box is the likely
        // reason no frame was found.
        EXPECT_NE(frame, nullptr) << operation.toStdString() << seam.messages.join(u'\n').toStdString();
        if (frame) {
            EXPECT_EQ(frame->progressBar()->value(), 100) << frame->memo()->toPlainText().toStdString();
        }
        EXPECT_TRUE(form.lastButton()->isEnabled());
        return desktopExitStatus(form);
    };
    // Export only writes the package, so the destination still holds 0 rows afterwards.
    EXPECT_EQ(runPage(QStringLiteral("export")), 0);
    ASSERT_TRUE(QFile::exists(package));
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_dump")), QStringList{QStringLiteral("0")});
    // Import loads all 300 packaged rows. The destination check refuses 3 of them, giving status 1
    // and 297 rows.
    EXPECT_EQ(runPage(QStringLiteral("import")), 1); // three rows the check refuses
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_dump")), QStringList{QStringLiteral("297")});
}

// First a clean /run that closes by itself, then a /run with refused rows that stays open and
// offers the error viewer.
TEST_F(WizardRun, RunSwitchClosesAfterACleanRunAndStaysWithTheOfferAfterRefusedRows)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    {
        const QString job = tableJob(QStringLiteral("WIN_AUTO"), 50, 0);
        arguments({QStringLiteral("/operation:move"), QStringLiteral("/config:") + job, QStringLiteral("/run")});
        TScriptedSeam seam;
        TMainForm form;
        form.show();
        // With /run the run starts as the form is shown. Five passes of the event loop are allowed
        // for the form to close itself.
        for (int i = 0; i < 5 && form.isVisible(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(seam.questions.isEmpty());
        EXPECT_EQ(desktopExitStatus(form), 0);
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_auto")), QStringList{QStringLiteral("50")});
    }
    // The stop state is cleared so the second form does not begin as if it had been stopped.
    clearStopForTests();
    {
        // There are 40 rows with every 10th refused, so 4 errors and 36 rows kept.
        const QString job = tableJob(QStringLiteral("WIN_REFUSE"), 40, 10, QStringLiteral("refuse"));
        arguments({QStringLiteral("/operation:move"), QStringLiteral("/config:") + job, QStringLiteral("/run")});
        TScriptedSeam seam;
        // Yes to the error question makes the form open the error viewer, which onDialog then
        // handles.
        seam.answer = true; // view the errors
        QStringList viewed;
        seam.onDialog = [&](QDialog* dialog) {
            // Only the error viewer is handled; it opens its selected entry, and its label text
            // and the re-execute button state are recorded as text.
            if (auto* viewer = qobject_cast<TErrorListView_Form*>(dialog)) {
                viewer->openSelected(); // the table's errors, the first one shown
                viewed << dialog->findChild<QLabel*>(QStringLiteral("Label_NowFileInfo"))->text();
                viewed << QString::number(dialog->findChild<QToolButton*>(QStringLiteral("SpeedButton_reExecute"))->isEnabled());
            }
            // Returning 0 serves as the dialog's result for the seam.
            return 0;
        };
        TMainForm form;
        form.show();
        // The form is expected to stay open here, so all five passes run instead of stopping
        // early.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(seam.questions, QStringList{QStringLiteral("Found 4 errors,view details now?")});
        EXPECT_TRUE(seam.messages.isEmpty());
        // The viewer opens on the run's errors with the run's job: the tools are ready.
        EXPECT_EQ(viewed, (QStringList{QStringLiteral("Viewing errors (1-4)"), QStringLiteral("1")}));
        EXPECT_EQ(progressFrame(form)->bottom()->text(), QStringLiteral("Found 4 errors"));
        // Refused rows make the exit status 1 even though the run finished.
        EXPECT_EQ(desktopExitStatus(form), 1);
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_refuse")), QStringList{QStringLiteral("36")});
    }
}

// "/operation:struct" offers "Create Struct" and creates the tables without
// rows, pressed by hand or by "/run", a dump package named or not.
TEST_F(WizardRun, StructFromTheCommandLineCreatesTheTablesWithoutRows)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString job = tableJob(QStringLiteral("WIN_STRUCT"), 30, 0);
    // The same struct job is run once by a Next click and once by /run.
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "/run" : "by hand");
        clearStopForTests();
        // The destination table is dropped so each pass has to create it again.
        mysqlExec({QStringLiteral("drop table if exists win_struct")});
        QStringList args{QStringLiteral("/operation:struct"), QStringLiteral("/config:") + job,
                         QStringLiteral("/dumpfile:") + tmp.filePath(QStringLiteral("some.Tvdump"))};
        if (run)
            args << QStringLiteral("/run");
        arguments(args);
        TScriptedSeam seam;
        TMainForm form;
        form.show();
        TRadioGroup* operation = form.welcomeFrame()->operation();
        // The welcome page's operation group must already show the operation the command line
        // names.
        EXPECT_EQ(operation->items().value(operation->itemIndex()), QStringLiteral("Create Struct"));
        if (run) {
            for (int i = 0; i < 5 && form.isVisible(); ++i)
                QCoreApplication::processEvents();
            // The /run pass closes the form itself after a clean struct run.
            EXPECT_FALSE(form.isVisible()) << "a clean run closes the window";
        } else {
            QTest::mouseClick(form.nextButton(), Qt::LeftButton);
            ASSERT_NE(progressFrame(form), nullptr) << seam.messages.join(u'\n').toStdString();
            EXPECT_EQ(progressFrame(form)->progressBar()->value(), 100);
        }
        EXPECT_TRUE(seam.messages.isEmpty()) << seam.messages.join(u'\n').toStdString();
        EXPECT_EQ(desktopExitStatus(form), 0);
        // The table exists again but holds none of the source's 30 rows.
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_struct")), QStringList{QStringLiteral("0")});
    }
}

TEST_F(WizardRun, YesToTheExitQuestionDuringARunStopsItWithCountedRowsInTheDestination)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // 200000 rows make the copy long enough to close the form in the middle of it.
    const QString job = tableJob(QStringLiteral("WIN_STOP"), 200000, 0);
    arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
    TScriptedSeam seam;
    // The scripted seam answers yes to the exit question.
    seam.answer = true;
    TMainForm form;
    form.show();
    bool askedDuringRun = false;
    // The close comes once the table's copy has begun, whatever the machine's speed.
    QTimer poll;
    // The timer's slot runs inside the run, from whatever event processing the run does, and it
    // acts only after the memo shows that the copy has started.
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        TTestExport_Frame* frame = progressFrame(form);
        if (!frame || !frame->memo()->toPlainText().contains(QStringLiteral("Starting copy table \"WIN_STOP\"")))
            return;
        poll.stop();
        form.close();
        // A disabled last button at the moment of the close means the run was still going when the
        // question was asked.
        askedDuringRun = !form.lastButton()->isEnabled();
    });
    poll.start(5);
    // next() is called directly instead of clicking; it returns once the run has stopped.
    form.next();
    pastSummary(form);
    EXPECT_TRUE(askedDuringRun) << "the close came after the run";
    EXPECT_EQ(seam.questions, QStringList{QStringLiteral("Are you sure to exit the system?")});
    const QString memo = progressFrame(form)->memo()->toPlainText();
    // The first "copy record=" number in the memo must match the count the destination actually
    // holds.
    const QRegularExpressionMatch copied = QRegularExpression(QStringLiteral("copy record=(\\d+)")).match(memo);
    ASSERT_TRUE(copied.hasMatch()) << memo.toStdString();
    const QString rows = mysqlRows(QStringLiteral("select count(*) from win_stop")).value(0);
    EXPECT_EQ(copied.captured(1), rows);
    EXPECT_LT(rows.toInt(), 200000);
    // A run stopped by the exit question is not clean, so the status is 1 and the form ends
    // hidden.
    EXPECT_EQ(desktopExitStatus(form), 1);
    EXPECT_FALSE(form.isVisible());
}

// The progress page counts rows: the list names every table with its state
// and rows of the counted total while the copy runs; Stop ends the run after
// the rows in flight commit and says how many rows the destination keeps and
// how to go on.
TEST_F(WizardRun, TheTableListFillsWhileRowsMoveAndStopSaysWhatIsKept)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // WIN_PROG_A has 200000 rows and WIN_PROG_B has 10, with one worker copying them in that
    // order.
    const QString job = twoTableJob(QStringLiteral("WIN_PROG_A"), 200000, QStringLiteral("WIN_PROG_B"));
    arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    QStringList duringRun;
    QString rowsDuringRun;
    bool stopWasEnabled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        TTestExport_Frame* frame = progressFrame(form);
        if (!frame)
            return;
        const QStringList lines = listed(frame);
        // Stopped once a few transactions of the large table are in.
        if (lines.size() != 2 || !lines[0].contains(QStringLiteral("|copying|"))
            || shownRows(lines[0].section(u'|', 2, 2)) < 1200)
            return;
        poll.stop();
        duringRun = lines;
        rowsDuringRun = frame->runPanel()->rowsLabel()->text();
        stopWasEnabled = frame->runPanel()->stopButton()->isEnabled();
        // Stop is clicked from inside the run, and the state just before the click is what gets
        // recorded.
        QTest::mouseClick(frame->runPanel()->stopButton(), Qt::LeftButton);
    });
    poll.start(5);
    nextToRun(form);
    TTestExport_Frame* frame = progressFrame(form);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(duringRun.size(), 2) << "the list never showed the copy";
    EXPECT_TRUE(stopWasEnabled);
    EXPECT_TRUE(duringRun[0].startsWith(QStringLiteral("WIN_PROG_A|copying|"))) << duringRun[0].toStdString();
    // The total uses English grouping, as in " of 200,000|".
    EXPECT_TRUE(duringRun[0].contains(QStringLiteral(" of 200,000|"))) << duringRun[0].toStdString();
    EXPECT_EQ(duringRun[1], QStringLiteral("WIN_PROG_B|waiting|0 of 10|"));
    // The plan counted both tables before rows moved: the run's total is known.
    EXPECT_GE(shownRows(rowsDuringRun), 1200) << rowsDuringRun.toStdString();
    // The run's total is 200000 + 10 = 200,010, counted before any row moved.
    EXPECT_TRUE(rowsDuringRun.contains(QStringLiteral(" of 200,010"))) << rowsDuringRun.toStdString();
    EXPECT_TRUE(seam.questions.isEmpty()) << "Stop asks nothing";

    const QString kept = mysqlRows(QStringLiteral("select count(*) from win_prog_a")).value(0);
    EXPECT_LT(kept.toInt(), 200000);
    // The kept count is formatted as the list shows it, e.g. 4800 becomes "4,800".
    const QString rowsKept = QLocale(QLocale::English).toString(kept.toLongLong());
    const QStringList after = listed(frame);
    ASSERT_EQ(after.size(), 2);
    // After the stop, the large table shows what was kept as both its done and its total, with 0
    // errors.
    EXPECT_EQ(after[0], QStringLiteral("WIN_PROG_A|stopped|%1 of %1|0").arg(rowsKept));
    EXPECT_EQ(after[1], QStringLiteral("WIN_PROG_B|waiting|0 of 10|"));
    // The stop message names the kept rows and a quenlor-run command with the job path and
    // --resume. The same text must be in the memo.
    const QString said = QStringLiteral("Stopped. %1 rows are kept in the destination. To go on from here: "
                                        "quenlor-run \"%2\" --resume")
                             .arg(rowsKept, job);
    EXPECT_EQ(frame->runPanel()->stopMessage()->text(), said);
    EXPECT_FALSE(frame->runPanel()->stopMessage()->isHidden());
    EXPECT_TRUE(frame->memo()->toPlainText().contains(said)) << frame->memo()->toPlainText().toStdString();
    EXPECT_FALSE(frame->runPanel()->stopButton()->isEnabled());
    // The waiting table was never touched.
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_prog_b")), QStringList{QStringLiteral("0")});
    // A stopped run gives status 1.
    EXPECT_EQ(desktopExitStatus(form), 1);
}

// Closing the window during a run asks without holding the copy still: rows
// keep arriving while the question is open, and Yes then stops the run.
TEST_F(WizardRun, TheCopyGoesOnWhileTheCloseQuestionIsOpen)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString job = tableJob(QStringLiteral("WIN_ASKING"), 200000, 0);
    arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
    // This seam records the question and keeps the callback without answering, so the question
    // stays open while the run continues.
    struct TLaterSeam : TScriptedSeam {
        std::function<void(bool)> pending;
        void askYesNoLater(const QString& question, const QString&, const std::function<void(bool)>& answered) override
        {
            questions << question;
            pending = answered;
        }
    } seam;
    TMainForm form;
    form.show();
    qint64 rowsAtQuestion = -1;
    qint64 rowsAtAnswer = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        // The figures are read from the shared run progress, not from the page.
        const TRunProgress::TFigures f = runProgress().figures();
        if (!f.running || f.rowsDone == 0)
            return;
        // On the first poll with rows done, that count is recorded and close() raises the exit
        // question.
        if (rowsAtQuestion < 0) {
            rowsAtQuestion = f.rowsDone;
            form.close();
            return;
        }
        // The answer is held back until 3000 more rows have arrived and the question's callback is
        // present.
        if (f.rowsDone < rowsAtQuestion + 3000 || !seam.pending)
            return;
        poll.stop();
        rowsAtAnswer = f.rowsDone;
        EXPECT_TRUE(form.isVisible());
        // Yes is given through the stored callback, and that stops the run.
        seam.pending(true);
    });
    poll.start(5);
    form.next();
    pastSummary(form);
    EXPECT_EQ(seam.questions, QStringList{QStringLiteral("Are you sure to exit the system?")});
    ASSERT_GE(rowsAtQuestion, 0) << "the run copied no row";
    EXPECT_GE(rowsAtAnswer, rowsAtQuestion + 3000) << "the copy stood still while the question was open";
    const QString rows = mysqlRows(QStringLiteral("select count(*) from win_asking")).value(0);
    EXPECT_LT(rows.toInt(), 200000);
    // The run's counted rows must equal what the destination holds after the stop.
    EXPECT_EQ(runProgress().figures().rowsDone, rows.toLongLong());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(desktopExitStatus(form), 1);
}

// A saved job run again appends to the rows of its first run: before any row
// moves, one question names the table and offers to append, empty it first
// or cancel; a keyless table appended to may now hold duplicates, so that
// run is not a clean one.
TEST_F(WizardRun, RunIntoATableThatHoldsRowsAsksFirstToAppendEmptyOrCancel)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // Each case names the question's button through a pointer to a member function, along with the
    // expected destination count, exit status and memo line.
    struct Case {
        const char* name;
        QPushButton* (TAppendQuestion_Form::*button)() const;
        const char* rowsAfter;
        int status;
        const char* memoLine;
    };
    // Append gives 30 earlier + 30 copied = 60, and status 1 because a keyless table may now hold
    // duplicates. Empty first gives 30 and status 0. Cancel leaves the 30 earlier rows and gives
    // status 1.
    const Case cases[] = {
        {"append", &TAppendQuestion_Form::appendButton, "60", 1, "tables that may now hold duplicate rows: win_again"},
        {"empty them first", &TAppendQuestion_Form::emptyButton, "30", 0, "Emptied before their rows are copied, as asked: win_again"},
        {"cancel", &TAppendQuestion_Form::cancelButton, "30", 1, "The run was cancelled before any row was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStopForTests();
        // tableJob builds a keyed destination table; the statements below replace it with a
        // keyless one already holding rows 1 to 30.
        const QString job = tableJob(QStringLiteral("WIN_AGAIN"), 30, 0); // a job never run
        // Keyless, with the rows of an earlier run.
        mysqlExec({QStringLiteral("drop table if exists win_again"),
                   QStringLiteral("create table win_again (ID int, V int)"),
                   QStringLiteral("insert into win_again select seq, seq from seq_1_to_30")});
        arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
        TScriptedSeam seam;
        QStringList asked;
        seam.onDialog = [&](QDialog* dialog) {
            auto* question = qobject_cast<TAppendQuestion_Form*>(dialog);
            if (!question)
                return 0;
            asked << question->tablesMemo()->toPlainText();
            (question->*c.button)()->click();
            return question->result();
        };
        TMainForm form;
        form.show();
        nextToRun(form);
        EXPECT_EQ(asked, QStringList{QStringLiteral("win_again: 30 rows, no primary key or unique index "
                                                    "(rows copied again will be stored twice)")});
        EXPECT_TRUE(seam.questions.isEmpty());
        // The destination count is compared with the case's expected count.
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_again")), QStringList{QLatin1String(c.rowsAfter)});
        const QString memo = progressFrame(form)->memo()->toPlainText();
        EXPECT_TRUE(memo.contains(QLatin1String(c.memoLine))) << memo.toStdString();
        // The success line must appear exactly when the case expects status 0.
        EXPECT_EQ(memo.contains(QStringLiteral("Data successfully migrated")), c.status == 0) << memo.toStdString();
        EXPECT_EQ(desktopExitStatus(form), c.status);
        // A run cancelled before any row moved leaves nothing to resume.
        EXPECT_TRUE(unfinishedRunQuestion(*openMySql(), QStringLiteral("quenlor_state"), lastGuid).isEmpty());
    }
    clearStopForTests();
}

// The ledger in the destination tells the wizard about the job's last run:
// one that did not finish (quenlor-run killed inside a commit) is offered for
// resuming, and resuming ends the copy; a rerun of a completed one that would
// append is warned about first, and cancelling it writes nothing, not even a
// new run in the ledger. A resume that cannot be (the killed run's work folder
// is gone) says why and is not a clean run.
TEST_F(WizardRun, TheJobsLastRunIsOfferedForResumingOrItsRerunWarnedAbout)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The ledger database is named after the process id so runs do not share it; it is dropped
    // after the cases.
    const QString ledger = QStringLiteral("qs_wizard_ledger_") + QString::number(QCoreApplication::applicationPid());
    struct Case {
        const char* name;
        int killAt; // the commit in which quenlor-run dies; 0: it completes
        TLastRunQuestion_Form::TKind asked;
        bool answer;
        bool folderGone; // the killed run's work folder is removed before the answer
        const char* memoLine;
        int status;
        bool lastRunDone; // afterwards, as the ledger says
    };
    // Resume ends with all 3000 rows and a finished ledger entry. Without its folder the resume
    // fails with status 1 and the run stays unfinished. Cancelling or going on with a rerun leaves
    // the count as it was and gives status 1.
    const Case cases[] = {
        {"resume", 4, TLastRunQuestion_Form::Resume, true, false, "Resuming the run ", 0, true},
        {"resume without its folder", 4, TLastRunQuestion_Form::Resume, true, true, "is gone: nothing was copied", 1, false},
        {"cancel the rerun", 0, TLastRunQuestion_Form::Rerun, false, false,
         "The run was cancelled before any row was written", 1, true},
        // Going on is the answer to appending too: no second question follows.
        {"go on with the rerun", 0, TLastRunQuestion_Form::Rerun, true, false,
         "already holds 3000 rows and this run appends", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStopForTests();
        TJobOptions options = oneWorker();
        // The job's init text gains a LedgerDatabase line, so both quenlor-run and the wizard use
        // this ledger.
        options.extraInit += QStringLiteral("LedgerDatabase=%1\n").arg(ledger);
        const QString job = tableJob(QStringLiteral("WIN_LAST"), 3000, 0, QStringLiteral("last"), options);
        QProcess process;
        QProcessEnvironment environment = programEnvironment(tmp.path());
        // With this variable set, quenlor-run dies at the given commit, and its exit code is
        // expected to be -1.
        if (c.killAt > 0)
            environment.insert(QStringLiteral("QUENLOR_TEST_KILL_AT_COMMIT"), QString::number(c.killAt));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUENLOR_RUN_EXE), {job, QStringLiteral("--lang=EN")});
        const TProgramRun first = finishProgram(process, 120000);
        ASSERT_EQ(first.exitCode, c.killAt > 0 ? -1 : 0) << first.all().toStdString();
        // The count after the first run is what a case that does not end in status 0 must leave
        // unchanged.
        const QString rowsBefore = mysqlRows(QStringLiteral("select count(*) from win_last")).value(0);

        arguments({QStringLiteral("/config:") + job, QStringLiteral("/operation:move")});
        TScriptedSeam seam;
        // Exactly one entry is expected, so going on with a rerun must not raise a second dialog.
        QList<int> asked; // kinds; -1 for any other dialog
        QString said;
        seam.onDialog = [&](QDialog* dialog) {
            auto* question = qobject_cast<TLastRunQuestion_Form*>(dialog);
            asked << (question ? int(question->kind()) : -1);
            if (!question)
                return 0;
            said = question->textLabel()->text();
            if (c.folderGone)
                QDir(QRegularExpression(QStringLiteral("work folder \"([^\"]+)\"")).match(said).captured(1)).removeRecursively();
            (c.answer ? question->yesButton() : question->noButton())->click();
            return question->result();
        };
        TMainForm form;
        form.show();
        nextToRun(form);
        EXPECT_EQ(asked, QList<int>{int(c.asked)});
        EXPECT_TRUE(said.contains(c.asked == TLastRunQuestion_Form::Resume ? QStringLiteral("did not finish")
                                                                             : QStringLiteral("completed; this run copies")))
            << said.toStdString();
        const QString memo = progressFrame(form)->memo()->toPlainText();
        EXPECT_TRUE(memo.contains(QLatin1String(c.memoLine))) << memo.toStdString();
        EXPECT_EQ(desktopExitStatus(form), c.status) << memo.toStdString();
        // Resumed: every row (the key keeps each once). Otherwise as it was.
        EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_last")).value(0),
                  c.status == 0 ? QStringLiteral("3000") : rowsBefore);
        std::unique_ptr<TDBConnection> dest = openMySql();
        // The GUID is read from the "GUID=" line of the job file named last; mid(5) drops the
        // "GUID=" part.
        const QString guid = fileLines(tmp.filePath(QStringLiteral("last.txt"))).filter(QStringLiteral("GUID=")).value(0).mid(5);
        // Exactly one of the two ledger queries returns text: the unfinished-run question when the
        // last run did not finish, the rerun warning when it did.
        EXPECT_EQ(unfinishedRunQuestion(*dest, ledger, guid).isEmpty(), c.lastRunDone);
        EXPECT_EQ(completedRerunWarning(*dest, ledger, guid, {QStringLiteral("win_last")}).isEmpty(), !c.lastRunDone);
    }
    // The per-process ledger database is dropped and the stop flag cleared once all cases have
    // run.
    mysqlExec({QStringLiteral("drop database if exists ") + ledger});
    clearStopForTests();
}

TEST_F(WizardRun, TheOptionsDialogWritesTheOptionsFileAndTheDataFolder)
{
    const QString folder = tmp.filePath(QStringLiteral("moved data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TScriptedSeam seam;
    // seam.files supplies the folder the path button's chooser returns.
    seam.files << folder;
    seam.onDialog = [&seam](QDialog* dialog) {
        auto* form = static_cast<TForm_Config*>(dialog);
        // An emptied path is refused, not stored as the root folder.
        form->pathEdit()->setText(QStringLiteral("  "));
        form->findChild<QPushButton*>(QStringLiteral("Button_Save"))->click();
        EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Please choose the data folder")});
        EXPECT_FALSE(form->saved());
        form->pathEdit()->setText(dataFolder());
        EXPECT_TRUE(form->checkBox(QStringLiteral("CheckBox_BlankStrIsNull"))->isChecked());
        EXPECT_FALSE(form->checkBox(QStringLiteral("CheckBox_SelectFields"))->isChecked());
        EXPECT_EQ(form->pathEdit()->text(), dataFolder());
        // The path button takes the folder from seam.files, and the Save further down stores it as
        // the data folder.
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton_Path"))->click();
        form->checkBox(QStringLiteral("CheckBox_BlankStrIsNull"))->setChecked(false);
        // Index 2 of the connect mode list is expected to be written as cmSysDBA.
        form->sourceFrame()->getFrame()->findChild<QComboBox*>(QStringLiteral("ComboBox_ConnectMode"))->setCurrentIndex(2);
        form->destFrame()->getFrame()->findChild<QCheckBox*>(QStringLiteral("CheckBox_Embedded"))->setChecked(true);
        // The schema options start at their defaults.
        EXPECT_TRUE(form->foreignKeys()->isChecked());
        // The profile numbers box starts at index 1; setting index 2 should be saved as
        // ProfileNumbers=All.
        EXPECT_EQ(form->profileNumbers()->currentIndex(), 1);
        EXPECT_EQ(form->keyCollation()->text(), QStringLiteral("utf8mb4_bin"));
        form->profileNumbers()->setCurrentIndex(2);
        EXPECT_EQ(form->languageBox()->currentIndex(), 0); // as the system, until chosen
        form->languageBox()->setCurrentIndex(1);            // Chinese
        form->findChild<QPushButton*>(QStringLiteral("Button_Save"))->click();
        return int(form->result());
    };
    // The options file is written into the new data folder, whose stored path ends with a slash.
    ASSERT_TRUE(runConfigDialog());
    EXPECT_EQ(dataFolder(), folder + u'/');
    const QStringList lines = fileLines(folder + QStringLiteral("/quenlor.goption"));
    // Each line must appear as written, including values left at their defaults such as
    // ExtendField=True.
    for (const char* line : {"BlankStrIsNull=False", "SelectFields=False", "ExtendField=True",
                             "SourceCon.@ConnectMode=cmSysDBA", "SourceCon.@UseUnicode=True",
                             "DestCon.@Embedded=True", "ForeignKeys=True", "ProfileNumbers=All",
                             "KeyCollation=utf8mb4_bin", "Language=CN"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << "\n" << lines.join(u'\n').toStdString();
    // The language chosen holds at once.
    EXPECT_EQ(stringResourceManager().currentLanguage(), QStringLiteral("CN"));
    // The language is put back to English for the tests that follow.
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    // A stored mode outside the list shows the first item.
    globalOptions().setValue(QStringLiteral("SourceCon.@ConnectMode"), QStringLiteral("other"));
    TForm_Config again;
    EXPECT_EQ(again.sourceFrame()->getFrame()->findChild<QComboBox*>(QStringLiteral("ComboBox_ConnectMode"))->currentText(),
              QStringLiteral("cmNormal"));
    EXPECT_FALSE(again.checkBox(QStringLiteral("CheckBox_BlankStrIsNull"))->isChecked());
    // The data folder setting and the global options are cleared, since both are shared with other
    // tests.
    setDataFolderSetting(QString());
    globalOptions().clear();
}

TEST_F(WizardRun, TheGeneratedCommandFileRunsTheJobEvenWithAwkwardPaths)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    // The command file names the quenlor beside the running program.
    const QString beside = mainProgramFilePath();
    // Any old file is removed first, because QFile::link fails when the name is already taken.
    QFile::remove(beside);
    ASSERT_TRUE(QFile::link(QStringLiteral(QUENLOR_EXE), beside));
    // The folder name holds a single quote, a double quote and $HOME, and the job file name adds
    // $1, so the script's quoting is what gets tested.
    const QString awkward = tmp.filePath(QStringLiteral("it's a \"job\" $HOME"));
    ASSERT_TRUE(QDir().mkpath(awkward));
    const QString job = tableJob(QStringLiteral("WIN_CMD"), 30, 0);
    const QString config = awkward + QStringLiteral("/job $1.Tvcfg");
    ASSERT_TRUE(QFile::rename(job, config));
    arguments({});
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    // Varnoke1.sh already exists, so the generator has to pick the next free name, Varnoke2.sh.
    QFile(dataFolder() + QStringLiteral("Varnoke1.sh")).open(QIODevice::WriteOnly); // taken
    TScriptedSeam seam;
    TForm_CmdCreator dialog;
    dialog.operation()->setItemIndex(1);
    dialog.runNow()->setChecked(true);
    // With no configuration file set, generate returns an empty name and reports the missing file.
    EXPECT_TRUE(dialog.generate().isEmpty()) << "no configuration file";
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Configuration file not found,file name = \"\"")});
    dialog.configEdit()->setText(config);
    const QString file = dialog.generate();
    EXPECT_EQ(file, dataFolder() + QStringLiteral("Varnoke2.sh"));
    struct stat info {};
    ASSERT_EQ(::stat(file.toUtf8().constData(), &info), 0);
    // The script must be executable, with mode 0755, and start with a /bin/sh line.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(fileLines(file).value(0), QStringLiteral("#!/bin/sh"));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display variables are removed, so the script must run its job without a desktop.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    run.setProcessEnvironment(env);
    run.start(file, {});
    ASSERT_TRUE(run.waitForFinished(120000));
    // Standard error is printed if the script fails.
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_cmd")), QStringList{QStringLiteral("30")});
    QFile::remove(beside);
}

TEST_F(WizardRun, TheProgramOnADesktopAndWithoutOne)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    const QString job = tableJob(QStringLiteral("WIN_PROG"), 20, 0);
    // This returns the exit code, or -1 if the process did not exit normally. desktop=true sets
    // the offscreen platform. The XDG folders point into tmp so settings stay there.
    auto runQuenlor = [&](const QStringList& args, bool desktop, QString* err) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (desktop)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUENLOR_EXE), args);
        EXPECT_TRUE(process.waitForFinished(120000));
        if (err)
            *err = QString::fromUtf8(process.readAllStandardError()) + QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString output;
    const QStringList run{QStringLiteral("/config:") + job, QStringLiteral("/operation:move"), QStringLiteral("/run")};
    // The /run job works with a desktop and exits 0.
    EXPECT_EQ(runQuenlor(run, true, &output), 0) << output.toStdString();
    EXPECT_EQ(mysqlRows(QStringLiteral("select count(*) from win_prog")), QStringList{QStringLiteral("20")});
    // The source table is made again and the destination emptied for the run without a desktop.
    tableJob(QStringLiteral("WIN_PROG"), 20, 0); // an empty destination again
    EXPECT_EQ(runQuenlor(run, false, &output), 0) << output.toStdString();
    // Without a desktop the run still migrates the data and prints its success line.
    EXPECT_TRUE(output.contains(QStringLiteral("Data successfully migrated"))) << output.toStdString();
    // Without /run and without a desktop, the wizard cannot open, so the exit code is 2 and the
    // output says it needs a desktop.
    EXPECT_EQ(runQuenlor({QStringLiteral("/config:") + job}, false, &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("needs a desktop"))) << output.toStdString();
    // A /run whose configuration file does not exist also exits with 2.
    EXPECT_EQ(runQuenlor({QStringLiteral("/config:/nowhere/x.Tvcfg"), QStringLiteral("/operation:move"),
                          QStringLiteral("/run")},
                         false, &output),
              2);
}

} // namespace
