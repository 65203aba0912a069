// quenlor-screens OUTDIR: writes a PNG of every window, page, dialog and
// frame of the desktop program, in English and in Chinese, filled with
// sample content, for reviewing layouts (run under the offscreen platform).

#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"
#include "migration/EditionRegistration.h"
#include "migration/ExecProcess.h"
#include "migration/RunResume.h"
#include "migration/windows/AppendQuestionDialog.h"
#include "migration/windows/AssessmentPage.h"
#include "migration/windows/ConnectionScreens.h"
#include "migration/CopyConvert.h"
#include "migration/windows/DesktopOperations.h"
#include "migration/windows/ErrorViewerScreens.h"
#include "migration/windows/LastRunQuestionDialog.h"
#include "migration/windows/MappingScreens.h"
#include "platform/windows/RadioGroup.h"
#include "shell/RunParam.h"
#include "shell/RunProgress.h"
#include "shell/Startup.h"
#include "shell/UIFrameList.h"
#include "shell/windows/CmdCreatorForm.h"
#include "shell/windows/ConfigForm.h"
#include "shell/windows/LeftPanel.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/OptionFrames.h"
#include "shell/windows/RunProgressPanel.h"
#include "shell/windows/TestExportFrame.h"
#include "shell/windows/WelcomeFrame.h"
#include "shell/windows/WizardPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextStream>

#include <functional>

#include <cstdio>

namespace {

// The absolute folder every picture goes to, set once in main before any picture is taken.
// g_written counts the saved files for the closing report.
QString g_outDir;
int g_written = 0;

void settle()
{
    // Several rounds let events posted while earlier ones are handled, such as deferred layouts
    // and repaints, arrive before a grab.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget* widget, const QString& language, const QString& name)
{
    settle();
    // "EN" and "main-welcome-new" give "<outdir>/en-main-welcome-new.png". A failed write ends the
    // program with status 1 instead of leaving a gap in the set.
    const QString file = QStringLiteral("%1/%2-%3.png").arg(g_outDir, language.toLower(), name);
    if (!widget->grab().save(file)) {
        std::fprintf(stderr, "quenlor-screens: cannot write %s\n", file.toUtf8().constData());
        std::exit(1);
    }
    ++g_written;
    // Each written path is printed on stdout, one per line.
    QTextStream(stdout) << file << Qt::endl;
}

void arguments(const QStringList& args)
{
    // The global run parameters are replaced by a fresh parse of the given options after a
    // program-name word. Calling it with no options wipes whatever an earlier screen set.
    destroyRunParam();
    createRunParam().parseCommandLine(QStringList{QStringLiteral("quenlor")} + args);
}

// A hand-driven clock for the run tracker, so durations and rates come out the same on every run
// of this program instead of following wall time.
double g_screenClock = 0;
double screenClock() { return g_screenClock; }

// The demo job's run in rows: two tables copied, the third under way (or,
// finished, every table copied; stopped, cut short in the third).
void feedDemoRun(bool finished, bool stopped, const std::function<void()>& onStep = {})
{
    TRunProgress& run = runProgress();
    // The clock is hooked and started at 1000 before beginRun, so every time the tracker reads
    // belongs to the fake clock.
    run.setClock(&screenClock);
    g_screenClock = 1000;
    // Rows and seconds for each table. The seconds are spread evenly over the ten steps below.
    const struct {
        const char* name;
        qint64 rows;
        double seconds;
    } tables[] = {{"DEMO_DEPARTMENTS", 12, 0.6},  {"DEMO_EMPLOYEES", 5000, 4},  {"DEMO_ORDERS", 20000, 9},
                  {"DEMO_CUSTOMERS", 2000, 1.5}, {"DEMO_PAYMENTS", 3000, 2.2}, {"SQL@DEMO_DEPT_SUMMARY", 12, 0.6}};
    QStringList names;
    for (const auto& table : tables)
        names << QLatin1String(table.name);
    run.beginRun(names, QStringLiteral("/home/user/jobs/nightly orders.Tvcfg"));
    run.setResumable(true); // a run of one worker keeps its ledger
    for (int i = 0; i < int(names.size()); ++i)
        run.setEstimate(i, tables[i].rows);
    for (int i = 0; i < int(names.size()); ++i) {
        run.beginTable(i);
        // Unless finished, the third table (index 2) stops after six of its ten steps: 6 × 2000 =
        // 12000 of its 20000 rows.
        const bool cut = !finished && i == 2;
        const int steps = 10;
        for (int step = 0; step < steps; ++step) {
            if (cut && step == 6)
                break;
            g_screenClock += tables[i].seconds / steps;
            // Each step adds rows/10, and the last step also adds the remainder. For 12 rows, the
            // first nine steps add 1 and the tenth adds 1+2, which makes 12.
            run.addRows(i, tables[i].rows / steps + (step == steps - 1 ? tables[i].rows % steps : 0));
            // onStep runs after every step, once the tracker has been asked for its figures, so a
            // caller can read the run as a live page would.
            run.figures();
            if (onStep)
                onStep();
        }
        // The two errors are recorded on the third table whether the run finishes, stops or is
        // still going.
        if (i == 2)
            run.addErrors(i, 2); // the page's "Found 2 errors"
        if (cut) {
            // A running run returns with the table and the run left open, so the page shows them
            // under way.
            if (!stopped)
                return; // under way
            // A stopped run ends the cut table with the extra flag and breaks, so the later tables
            // never begin, and then endRun(true) is called.
            run.endTable(i, false, true);
            break;
        }
        run.endTable(i, false);
    }
    run.endRun(stopped);
}

// The demo job's assessment, as its destination stands before the demo's run.
TAssessment demoAssessment()
{
    // The five destination tables mirror the first five run tables.
    TAssessment a;
    a.job = QStringLiteral("demo.Tvcfg");
    a.connected = true;
    a.collation = QStringLiteral("utf8mb4_unicode_ci");
    a.parallel = 2;
    a.secondsByWorkers = {{1, 46}, {2, 30}, {4, 30}, {8, 30}};
    const struct {
        const char* source;
        const char* dest;
        qint64 rows;
    } tables[] = {{"DEMO_DEPARTMENTS", "demo_departments", 12}, {"DEMO_EMPLOYEES", "demo_employees", 5000},
                  {"DEMO_ORDERS", "demo_orders", 20000},        {"DEMO_CUSTOMERS", "demo_customers", 2000},
                  {"DEMO_PAYMENTS", "demo_payments", 3000}};
    for (const auto& t : tables) {
        TAssessTable table;
        table.source = QLatin1String(t.source);
        table.destination = QLatin1String(t.dest);
        table.rows = t.rows;
        a.tables.push_back(table);
    }
    // Only indexes 3 and 4, DEMO_CUSTOMERS and DEMO_PAYMENTS in the array above, carry findings.
    a.tables[3].findings = {
        {TAssessFinding::Change, QStringLiteral("append"),
         assessText(QStringLiteral("append"), {QStringLiteral("demo_customers"), QStringLiteral("0")}), 0, {}},
        {TAssessFinding::Change, QStringLiteral("widen"), assessText(QStringLiteral("widen"), {QStringLiteral("NAME"), 20}),
         20, {QStringLiteral("97"), QStringLiteral("194"), QStringLiteral("291")}},
        {TAssessFinding::Change, QStringLiteral("relaxNotNull"),
         assessText(QStringLiteral("relaxNotNull"), {QStringLiteral("PHONE")}), 8,
         {QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("750")}}};
    a.tables[4].findings = {
        {TAssessFinding::Change, QStringLiteral("append"),
         assessText(QStringLiteral("append"), {QStringLiteral("demo_payments"), QStringLiteral("0")}), 0, {}}};
    return a;
}

// The summary page before a migration's run.
void summaryPicture(const QString& language)
{
    // Options are reset first so a job loaded for an earlier screen does not show on this one.
    arguments({});
    TCopyConvert job;
    TMainForm form;
    form.show();
    // The wizard's list owns pages without an owner.
    auto* page = static_cast<TFrameModuleUIFrame*>(makeAssessmentPage(job, nullptr).release());
    auto* module = static_cast<TAssessment_Module*>(page->module());
    TUIFrameList* pages = form.context()->getPageList();
    pages->stepForNew = 4;
    pages->add(page);
    form.leftPanel()->showRunOnly();
    module->setAssessment(demoAssessment());
    form.goTo(1);
    settle();
    save(&form, language, QStringLiteral("main-summary"));
}

// A progress page showing a run in the middle of its third table.
void progressPicture(const QString& language, bool finished, bool stopped = false)
{
    // The run is fed before the form and its panel exist, so the panel finds it already in the
    // tracker. finished=false with stopped=true gives the stopped picture.
    feedDemoRun(finished, stopped);
    arguments({});
    TMainForm form;
    form.show();
    TProgressPage made = createProgressPage(nullptr, std::make_unique<TFrameModule>(), nullptr);
    // The wizard's list owns pages without an owner.
    TFrameModuleUIFrame* page = made.page.release();
    page->setCanPrior(false);
    page->setCanNext(false);
    page->setFinishPage(true);
    // Finish is enabled only for the finished picture.
    page->setCanFinish(finished);
    TUIFrameList* pages = form.context()->getPageList();
    pages->stepForNew = 4;
    pages->add(page);
    form.leftPanel()->showRunOnly();
    form.goTo(1);
    IShowProcess* display = made.display;
    auto* progressFrame = qobject_cast<TTestExport_Frame*>(page->getControl());
    // "CN" picks the Chinese sample texts; any other language gets the English ones.
    const bool cn = language == QLatin1String("CN");
    // The progress bar, steps and captions are set by hand here, apart from the tracker's run that
    // the run panel reads.
    display->startProgress(0, 100);
    display->showStep(cn ? QStringLiteral("连接数据库") : QStringLiteral("Connecting to database"));
    display->showStep(cn ? QStringLiteral("开始复制表 \"DEMO_DEPARTMENTS\"") : QStringLiteral("Starting copy table \"DEMO_DEPARTMENTS\""));
    display->setProgress(20, cn ? QStringLiteral("复制表 \"DEMO_DEPARTMENTS\" 结束，错误=0，复制记录=12，创建=True")
                                : QStringLiteral("End copy table \"DEMO_DEPARTMENTS\", error=0,copy record=12,create=True"));
    display->showStep(cn ? QStringLiteral("开始复制表 \"DEMO_ORDERS\"") : QStringLiteral("Starting copy table \"DEMO_ORDERS\""));
    display->setCaption(cn ? QStringLiteral("复制数据到 demo_orders，记录 (12600/20000)。")
                           : QStringLiteral("Copy data to demo_orders, record (12600/20000)."));
    display->setProgress(32, QString());
    display->setBottomText(cn ? QStringLiteral("发现 2 个错误") : QStringLiteral("Found 2 errors"));
    if (finished) {
        // The run recorded 2 errors: its summary says so, never "successfully".
        const QString summary = cn ? QStringLiteral("数据迁移结束，有 2 个错误，创建了 5 个表，复制了 5 个表")
                                   : QStringLiteral("Data migration ended with 2 errors, created 5 tables, copied 5 tables");
        display->setProgress(100, summary);
        display->setCaption(summary);
        display->addLine(cn ? QStringLiteral(" 日志文件已保存到 \"/home/user/.local/share/Varnoke/Quenlor/Export/2026-12-11 18_40_12.log\"")
                            : QStringLiteral(" The log file has been saved to \"/home/user/.local/share/Varnoke/Quenlor/Export/2026-12-11 18_40_12.log\""));
    }
    form.refreshButtons();
    // Laid out first, as the page's timer finds it.
    settle();
    // The panel reads the tracker once, after layout, so the grab shows the fed run.
    progressFrame->runPanel()->refresh();
    save(&form, language,
         stopped ? QStringLiteral("main-progress-stopped")
                 : (finished ? QStringLiteral("main-progress-finished") : QStringLiteral("main-progress-running")));
    // For a normal finished run only, the tracker is emptied and the same run is fed again while
    // the panel refreshes at each step. This builds its rate history one step at a time, and then
    // the second tab is shown.
    if (finished && !stopped) {
        // The same run again, the panel reading it at every step: its plot of rows per second.
        TRunProgressPanel* panel = progressFrame->runPanel();
        runProgress().clear();
        panel->refresh();
        feedDemoRun(true, false, [panel] { panel->refresh(); });
        panel->refresh();
        panel->tabs()->setCurrentIndex(1);
        settle();
        save(&form, language, QStringLiteral("main-progress-rate"));
    }
    // Emptying the tracker and unhooking the fake clock keeps this run and its clock away from
    // every later screen and from both languages.
    runProgress().clear();
    runProgress().setClock(nullptr);
}

void pictures(const QString& language)
{
    // Adds this language's prefix for the picture makers of other files that take a TSaveScreen.
    const TSaveScreen inLanguage = [&language](QWidget* widget, const QString& name) { save(widget, language, name); };
    // Set before any form is built, so every form below localizes into this language.
    stringResourceManager().setLanguage(language);
    {
        // Each block destroys its form at the closing brace, before the next one is built.
        arguments({});
        TMainForm form;
        form.show();
        save(&form, language, QStringLiteral("main-welcome-new"));
    }
    {
        // Loads a job from the command line, with an operation and a dump file, so the welcome
        // page shows a loaded job.
        arguments({QStringLiteral("/config:/home/user/jobs/nightly orders.Tvcfg"), QStringLiteral("/operation:move"),
                   QStringLiteral("/dumpfile:/home/user/jobs/orders-2026-12.Tvdump")});
        TMainForm form;
        form.show();
        save(&form, language, QStringLiteral("main-welcome-loaded-job"));
        // The wait display is grabbed while shown, then hidden and settled, so it does not sit
        // over the step-panel picture.
        form.context()->showWait(language == QLatin1String("CN") ? QStringLiteral("正在连接数据库并读取表，请稍候……")
                                                                 : QStringLiteral("Connecting and reading the source tables, please wait..."));
        save(&form, language, QStringLiteral("main-wait-display"));
        form.context()->hideWait();
        settle();
        form.leftPanel()->showConfigSteps();
        form.leftPanel()->setStep(1);
        form.leftPanel()->setStepDetail(QStringLiteral("Oracle"));
        save(&form, language, QStringLiteral("main-step-panel-config-steps"));
    }
    mappingPictures(language, inLanguage);
    summaryPicture(language);
    progressPicture(language, false);
    progressPicture(language, true);
    progressPicture(language, false, true);
    {
        TForm_Config dialog;
        dialog.show();
        save(&dialog, language, QStringLiteral("dialog-options"));
    }
    // Each option frame is loaded from an empty list, localized, and shown as its own top-level
    // window. Its background is filled, and it is sized to its hint but at least 220 pixels wide,
    // since a hint of 180×300 gives 220×300.
    for (const char* type : {"Oracle", "MySQL", "Access", "Excel"}) {
        std::unique_ptr<TAbsOptionFrame> frame = createOptionFrame(QString::fromLatin1(type), true);
        frame->loadFrom(TStringList());
        QWidget* widget = frame->getFrame();
        frame->localize();
        widget->setAutoFillBackground(true);
        widget->resize(widget->sizeHint().expandedTo(QSize(220, 0)));
        widget->show();
        save(widget, language, QStringLiteral("frame-option-%1").arg(QString::fromLatin1(type).toLower()));
    }
    {
        arguments({});
        TForm_CmdCreator dialog;
        dialog.configEdit()->setText(QStringLiteral("/home/user/jobs/nightly orders.Tvcfg"));
        dialog.operation()->setItemIndex(1);
        dialog.runNow()->setChecked(true);
        dialog.show();
        save(&dialog, language, QStringLiteral("dialog-command-file"));
    }
    {
        TAppendQuestion_Form dialog({{QStringLiteral("demo_orders"), 20000, true},
                                     {QStringLiteral("demo_dept_summary"), 12, false}});
        dialog.show();
        save(&dialog, language, QStringLiteral("dialog-append-question"));
    }
    {
        // The same run id is used for both the resume and the rerun questions.
        const QString folder = QStringLiteral("/home/user/.local/share/Varnoke/Quenlor/Export/202612131702");
        TLastRunQuestion_Form resume(TLastRunQuestion_Form::Resume,
                                     execConvertText(QStringLiteral("resume offer"),
                                                     {QStringLiteral("20261213170215312a4f1"), folder}));
        resume.show();
        save(&resume, language, QStringLiteral("dialog-resume-question"));
        TLastRunQuestion_Form rerun(TLastRunQuestion_Form::Rerun,
                                    rerunOfCompletedText(QStringLiteral("20261213170215312a4f1"),
                                                         {QStringLiteral("demo_orders"), QStringLiteral("demo_dept_summary")}));
        rerun.show();
        save(&rerun, language, QStringLiteral("dialog-rerun-question"));
    }
    // Connection and error-viewer pictures come from helpers that save through inLanguage.
    connectionScreens(inLanguage);
    errorViewerPictures(language, inLanguage);
}

} // namespace

int main(int argc, char* argv[])
{
    // Any platform already set in the environment is kept, and offscreen is used only when none is
    // set. It must be set before QApplication is built, which is when the platform loads.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The list includes the program name, so exactly one OUTDIR gives two entries. Anything else
    // exits with status 2.
    if (args.size() != 2) {
        std::fputs("Usage: quenlor-screens OUTDIR\n", stderr);
        return 2;
    }
    g_outDir = QDir(args.at(1)).absolutePath();
    // Creates the folder and any missing parents.
    QDir().mkpath(g_outDir);
    setEditionRegistration(&registerEdition);
    startUp();
    registerDesktop(QStringLiteral("EN"));
    // English first, then Chinese. Each pass sets the language itself and resets the options
    // before its screens.
    for (const QString& language : {QStringLiteral("EN"), QStringLiteral("CN")})
        pictures(language);
    // The run parameters are destroyed before shutDown, after the last screen has used them.
    destroyRunParam();
    shutDown();
    QTextStream(stdout) << g_written << " pictures in " << g_outDir << Qt::endl;
    return 0;
}
