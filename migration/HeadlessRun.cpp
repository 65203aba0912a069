/*
 * Runs a job from the command line without a window and turns the outcome into an exit status. The
 * job is loaded from a configuration file or from a dump package. It is then assessed, or a shared
 * plan's status is shown, or it is verified, or a copy, export or import is run. runJobHeadless is
 * the entry point: it installs the console progress display and the shared step (plan, work,
 * finish or none), picks one path, and clears both before returning. After a run, its outcome is
 * read back through lastRunResult. The stop flags set by the signal handler decide how a stop is
 * reported, and printLine writes every message with passwords masked.
 */
#include "migration/HeadlessRun.h"

#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/Assessment.h"
#include "migration/ConsoleShowProcess.h"
#include "migration/CopyConvert.h"
#include "migration/DumpImport.h"
#include "migration/ExecProcess.h"
#include "migration/ExecuteConvert.h"
#include "migration/ExecuteVerify.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/HeadlessUIContext.h"
#include "migration/RunResume.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/IDBConvert.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"

#include "dbaccess/DBConnection.h"
#include "migration/RunLedger.h"
#include "shell/IDBConnectConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <map>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// When a run is followed by a verification, the larger of the two statuses is kept.
constexpr int kExitDone = kHeadlessDone;
constexpr int kExitErrors = kHeadlessErrors;
constexpr int kExitNotRun = kHeadlessNotRun;
} // namespace

namespace {
// The handler only sets the stop request; the run ends itself when it sees it.
extern "C" void onStopSignal(int) { requestStop(); }
} // namespace

void installStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal stops after the current row; a second one ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void printLine(std::FILE* stream, const QString& text)
{
    // Each line is flushed at once, so lines written to stdout and stderr appear in the order they
    // were printed.
    std::fprintf(stream, "%s\n", maskPasswords(text).toUtf8().constData());
    std::fflush(stream);
}

namespace {

QString runText(const QString& key, const QVariantList& args)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("quenlorRun"), key),
                      args);
}

int operationOf(const THeadlessRun& options)
{
    // An import package takes precedence over an export package, and an export package over
    // structure-only. With none of these, the job is a full copy.
    if (!options.importPackage.isEmpty())
        return opImport;
    if (!options.exportPackage.isEmpty())
        return opExport;
    return options.structureOnly ? opStruct : opMove;
}

// The job of the package's inner configuration; CONFIG, when given, only
// lends its passwords, and only when its GUID is the package's.
std::unique_ptr<IDBConvert> loadImportJob(const THeadlessRun& options, THeadlessUIContext& context)
{
    const QString package = QFileInfo(options.importPackage).absoluteFilePath();
    // The file must be a zip holding the head entry. A missing file gets the not-found text, and
    // any other file gets the package refusal.
    if (!isDumpPackage(package)) {
        printLine(stderr, QFileInfo(package).isFile() ? notDumpPackageText(package)
                                                      : runText(QStringLiteral("notFound"), {package}));
        return nullptr;
    }
    const QString file = options.configFile.isEmpty() ? QString() : QFileInfo(options.configFile).absoluteFilePath();
    if (!file.isEmpty() && !QFileInfo(file).isFile()) {
        printLine(stderr, runText(QStringLiteral("notFound"), {file}));
        return nullptr;
    }
    // Without CONFIG, the package itself stands as the configuration file name, so the context
    // always has one.
    context.setConfigFileName(file.isEmpty() ? package : file);
    context.setDumpFileName(package);
    TMainConfigInfo& container = *context.getConfigInfo();
    std::unique_ptr<IDBConvert> job;
    try {
        job = loadJobForOperation(opImport, file, package, container);
    } catch (const std::exception& e) {
        printLine(stderr, runText(QStringLiteral("loadFailed"), {package, QString::fromUtf8(e.what())}));
        return nullptr;
    }
    if (!job) {
        printLine(stderr, runText(QStringLiteral("noConverter"), {package, container.convertName}));
        return nullptr;
    }
    // The given file is loaded a second time only to compare GUIDs. A load that fails or raises
    // counts as a different GUID. A mismatch is only printed, and the job still runs.
    if (!file.isEmpty()) {
        TMainConfigInfo given;
        bool loaded = false;
        try {
            loaded = given.loadFromFile(file);
        } catch (const std::exception&) {
        }
        if (!loaded || given.guid.compare(container.guid, Qt::CaseInsensitive) != 0)
            printLine(stderr, runText(QStringLiteral("otherGuid"), {file, package}));
    }
    return job;
}

std::unique_ptr<IDBConvert> loadJob(const THeadlessRun& options, THeadlessUIContext& context)
{
    if (!options.importPackage.isEmpty())
        return loadImportJob(options, context);
    // Returns null on any failure, after printing why.
    const QString file = QFileInfo(options.configFile).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        printLine(stderr, runText(QStringLiteral("notFound"), {file}));
        return nullptr;
    }
    context.setConfigFileName(file);
    TMainConfigInfo& container = *context.getConfigInfo();
    std::unique_ptr<IDBConvert> job;
    try {
        job = loadJobForOperation(operationOf(options), file, QString(), container);
    } catch (const std::exception& e) {
        printLine(stderr, runText(QStringLiteral("loadFailed"), {file, QString::fromUtf8(e.what())}));
        return nullptr;
    }
    if (!job)
        printLine(stderr, runText(QStringLiteral("noConverter"), {file, container.convertName}));
    return job;
}

// Prints what the run left behind; returns the exit status.
int reportRun(const TRunResult& result, bool failed, const QString& configFile)
{
    // Every failure text is printed first. A ledger failure then ends with not run, before any
    // error counts are printed.
    if (!result.connectFailure.isEmpty())
        printLine(stderr, result.connectFailure);
    if (!result.fileFailure.isEmpty())
        printLine(stderr, result.fileFailure);
    if (!result.logFailure.isEmpty())
        printLine(stderr, result.logFailure);
    if (!result.ledgerFailure.isEmpty()) {
        printLine(stderr, result.ledgerFailure);
        return kExitNotRun;
    }
    if (result.errorTotal > 0) {
        printLine(stdout, runText(QStringLiteral("errorCount"), {result.errorTotal}));
        printLine(stdout, runText(QStringLiteral("errorFolder"), {result.workFolder + QStringLiteral("error/")}));
        printLine(stdout, runText(QStringLiteral("errorHint"), {result.workFolder}));
    }
    if (stoppedForFailure())
        printLine(stderr, runText(QStringLiteral("failedStop"), {}));
    else if (stopRequested())
        printLine(stderr, runText(QStringLiteral("stopped"), {}));
    // The resume hint needs a stop, a ledger the run kept, and a configuration file to name; an
    // import without CONFIG has none.
    if ((stopRequested() || stoppedForFailure()) && result.keptLedger && !configFile.isEmpty())
        printLine(stderr, runText(QStringLiteral("resumeHint"), {configFile}));
    // A run without its log is a failed run, even when it stopped before connecting.
    if (!result.logFailure.isEmpty())
        return kExitErrors;
    // Without a connection nothing ran, so a stop or a file failure does not make the status an
    // error here.
    if (!result.connected)
        return kExitNotRun;
    // A keyless table that held rows may now hold them twice: not a clean run.
    return failed || result.errorTotal > 0 || !result.fileFailure.isEmpty() || stopRequested()
            || !result.duplicateRiskTables.isEmpty()
        ? kExitErrors
        : kExitDone;
}

// Set through setAssessmentReportWriter. While it is null, a requested report fails with a fixed
// text.
TAssessmentReportWriter g_reportWriter = nullptr;

// Prints the assessment, writes its report when asked; the exit status.
int assessJobHeadless(IDBConvert& job, const THeadlessRun& options, TConsoleShowProcess& display)
{
    // Only a TCopyConvert job can be assessed; any other job ends as not run.
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return kExitNotRun;
    if (options.parallel > 0)
        copyJob->parallel = options.parallel;
    // The assessment receives only the file name of CONFIG, not its path.
    const TAssessment assessment = assessJob(*copyJob, QFileInfo(options.configFile).fileName());
    display.finishProgress();
    if (!assessment.connected) {
        printLine(stderr, assessment.connectFailure);
        return kExitNotRun;
    }
    std::fputs(maskPasswords(assessmentText(assessment)).toUtf8().constData(), stdout);
    std::fflush(stdout);
    if (!options.reportFile.isEmpty()) {
        const QString failure = g_reportWriter ? g_reportWriter(assessment, options.reportFile)
                                               : QStringLiteral("this program writes no report");
        if (!failure.isEmpty()) {
            printLine(stderr, assessText(QStringLiteral("reportFailed"), {options.reportFile, failure}));
            // A failed report raises the status to at least errors. Example: an assessment that is
            // done becomes errors, while a higher status stays as it is.
            return std::max(assessmentExitStatus(assessment), kExitErrors);
        }
        printLine(stdout, assessText(QStringLiteral("reportWritten"), {options.reportFile}));
    }
    return assessmentExitStatus(assessment);
}

// Verifies the job against a run's folder (empty: its latest run); the exit status.
int verifyJob(IDBConvert& job, THeadlessUIContext& context, const THeadlessRun& options, const QString& runFolder,
              TConsoleShowProcess& display, const QStringList& errorFolders = {})
{
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return kExitNotRun;
    TVerifyOptions verifyOptions;
    verifyOptions.runFolder = runFolder;
    verifyOptions.reportFile = options.reportFile;
    verifyOptions.errorFolders = errorFolders;
    const TVerifyResult result = executeVerify(*copyJob, &context, verifyOptions);
    display.finishProgress();
    if (!result.failure.isEmpty())
        printLine(stderr, result.failure);
    // The value of the verification status is the exit status: 0 proved, 1 not proved, 2 not run.
    return int(result.status);
}

// False when the package cannot be unpacked: nothing was run.
bool runOperation(const THeadlessRun& options, IDBConvert& job, THeadlessUIContext& context)
{
    if (!options.exportPackage.isEmpty()) {
        context.setDumpFileName(QFileInfo(options.exportPackage).absoluteFilePath());
        // An export writes into a fresh time-stamped work folder under the data folder.
        TFilePathDBDumpData folder;
        job.executeExport(&folder, &context);
        return true;
    }
    if (options.importPackage.isEmpty()) {
        // The parallel option applies only to TCopyConvert jobs, and only when it is above zero.
        if (auto* copyJob = dynamic_cast<TCopyConvert*>(&job); copyJob && options.parallel > 0)
            copyJob->parallel = options.parallel;
        job.executeConvert(&context, options.structureOnly, false);
        return true;
    }
    // An import unpacks the package into a work folder first. If that fails, nothing has run;
    // false is returned and the caller reports not run rather than errors.
    TFilePathDBDumpData folder;
    try {
        folder.extractPackage(context.getDumpFileName());
    } catch (const std::exception& e) {
        printLine(stderr, runText(QStringLiteral("extractFailed"), {context.getDumpFileName(), QString::fromUtf8(e.what())}));
        return false;
    }
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    // A TCopyConvert job goes through the dump import with the same structure-only choice. Other
    // jobs use their own import.
    if (copyJob)
        executeDumpImport(*copyJob, &folder, &context, options.structureOnly, false);
    else
        job.executeImport(&folder, &context);
    return true;
}

// The destination of the job and its ledger's plan, for --status and --finish.
struct TPlanView {
    // Members are destroyed in reverse order, so the ledger goes before the connection it was
    // opened on.
    std::unique_ptr<IDBConnection> connection;
    std::unique_ptr<TRunLedger> ledger;
    QString runId;
};

// Connects the destination on a session of its own and finds the plan; raises.
bool openPlan(IDBConvert& job, THeadlessUIContext& context, const QString& planId, TPlanView& view)
{
    // Returns false after printing why. Anything the connection or the ledger raises is left to
    // the caller.
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return false;
    // A new connection to the job's destination, separate from any run's session.
    view.connection = copyJob->getDestConfig()->createConnection();
    QString failure;
    int code = 0;
    if (!view.connection->openConnect(failure, code, true)) {
        printLine(stderr, failure);
        return false;
    }
    auto* dest = dynamic_cast<TDBConnection*>(view.connection.get());
    if (!dest)
        return false;
    const QString guid = context.getConfigInfo() ? context.getConfigInfo()->guid : QString();
    view.ledger = std::make_unique<TRunLedger>(*dest, copyJob->ledgerDatabaseName(), guid);
    QString why;
    if (!view.ledger->open(why)) {
        printLine(stderr, sharedPlanText(QStringLiteral("ledger unreadable"), {why}));
        return false;
    }
    view.runId = planId;
    // Without a plan id, the ledger's latest run is taken; for example, --status with no id shows
    // the last run.
    if (view.runId.isEmpty())
        if (const std::optional<TLedgerRunRecord> last = view.ledger->latestRun())
            view.runId = last->runId;
    TLedgerRunRecord run;
    // The record is filled with rows only so that isPlan can be asked. An id without rows, or no
    // id at all, is reported as no plan.
    run.rows = view.runId.isEmpty() ? std::vector<TLedgerRow>() : view.ledger->rowsOf(view.runId);
    if (run.rows.empty()) {
        printLine(stderr, execConvertText(QStringLiteral("plan none"), {planId}));
        return false;
    }
    if (!run.isPlan()) {
        printLine(stderr, sharedPlanText(QStringLiteral("not a plan"), {view.runId}));
        return false;
    }
    return true;
}

// Columns on a console: a wide (East Asian) character takes two.
int consoleWidth(const QString& text)
{
    int width = 0;
    // Every other code point counts as one column, combining marks included. Example: "ab中" takes
    // 4 columns.
    for (const char32_t c : text.toUcs4())
        width += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
                || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD)
            ? 2
            : 1;
    return width;
}

// Padded to width columns: on the left when width is negative, else on the right.
QString column(const QString& text, int width)
{
    // Example: column("ab", -5) gives "ab   " and column("ab", 5) gives "   ab". Text already
    // wider than the width is kept whole, not cut.
    const QString fill(std::max(0, std::abs(width) - consoleWidth(text)), u' ');
    return width < 0 ? text + fill : fill + text;
}

QString statusLine(const QStringList& cells)
{
    // The last cell (the workers) goes unpadded after two spaces.
    static const std::vector<int> widths{-30, 5, 5, 5, 5, 12, 7, 9, 9};
    QString line;
    // Cells beyond the widths are appended as they are. With fewer cells, the line simply ends
    // earlier.
    for (size_t i = 0; i < size_t(cells.size()); ++i) {
        if (i >= widths.size()) {
            line += cells.at(qsizetype(i));
            continue;
        }
        line += column(cells.at(qsizetype(i)), widths[i]) + QLatin1String(i + 1 < widths.size() ? " " : "  ");
    }
    return line;
}

QString durationText(double seconds)
{
    // Rounds to the nearest second, and hours are not wrapped into days. Example: 3725.6 s becomes
    // 3726, which gives "1:02:06".
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// --status: the plan as a table; 0 when every chunk is done.
int showStatus(IDBConvert& job, THeadlessUIContext& context, const THeadlessRun& options)
{
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return kExitNotRun;
    TPlanView view;
    try {
        if (!openPlan(job, context, options.planId, view))
            return kExitNotRun;
        const std::vector<TLedgerTableStatus> tables = view.ledger->status(view.runId);
        const std::vector<TLedgerRow> rows = view.ledger->rowsOf(view.runId);
        printLine(stdout, sharedPlanText(QStringLiteral("status plan"), {view.runId}));
        QStringList heading;
        for (const char* key : {"status table", "status done", "status running", "status pending", "status failed",
                                "status rows", "status errors", "status rate", "status left", "status workers"})
            heading << sharedPlanText(QString::fromLatin1(key));
        printLine(stdout, statusLine(heading));
        // complete starts false when the plan has no tables, so an empty status never shows as
        // done.
        bool complete = !tables.empty();
        int failed = 0;
        for (const TLedgerTableStatus& table : tables) {
            complete = complete && table.complete();
            failed += table.failed;
            // The rate is rows per second over the time spent so far; it is 0 before any time is
            // recorded.
            const double rate = table.seconds > 0 ? double(table.rows) / table.seconds : 0;
            const int chunks = table.done + table.running + table.pending + table.failed;
            // What is left, at this table's rate so far, by its share of chunks not done.
            QString left = QStringLiteral("-");
            // Example: 10 chunks with 4 done in 200 s gives 200 * 6 / 4 = 300 s, shown as
            // "0:05:00". With no chunk done or no rate, the value stays "-".
            if (table.complete())
                left = durationText(0);
            else if (table.done > 0 && rate > 0)
                left = durationText(table.seconds * double(chunks - table.done) / double(table.done));
            printLine(stdout, statusLine({table.destination, QString::number(table.done), QString::number(table.running),
                                          QString::number(table.pending), QString::number(table.failed),
                                          QString::number(table.rows), QString::number(table.errors),
                                          QString::number(qint64(rate)), left,
                                          table.workers.join(QStringLiteral(", "))}));
        }
        int expired = 0;
        // Chunks still in the running state whose lease has expired are counted from the ledger
        // rows and reported separately.
        for (const TLedgerRow& row : rows)
            expired += row.state == ledger::kRunning && row.leaseExpired ? 1 : 0;
        if (expired > 0)
            printLine(stdout, sharedPlanText(QStringLiteral("status expired"), {expired}));
        if (failed > 0)
            printLine(stdout, sharedPlanText(QStringLiteral("retry failed hint"), {failed, options.configFile}));
        printLine(stdout, sharedPlanText(complete ? QStringLiteral("status complete") : QStringLiteral("status not complete")));
        // 0 only when every table is complete; otherwise errors. Anything raised on the way ends
        // as not run.
        return complete ? kExitDone : kExitErrors;
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromUtf8(e.what()));
        return kExitNotRun;
    }
}

// After --finish: what the workers wrote, per table and per worker, from the
// ledger. The workers' folders found on this machine.
QStringList printPlanSummary(IDBConvert& job, THeadlessUIContext& context, const THeadlessRun& options)
{
    QStringList local;
    TPlanView view;
    try {
        if (!openPlan(job, context, options.planId, view))
            return local;
        for (const TLedgerTableStatus& table : view.ledger->status(view.runId))
            printLine(stdout, sharedPlanText(QStringLiteral("summary table"),
                                             {table.destination, table.rows, table.errors,
                                              table.workers.join(QStringLiteral(", "))}));
        struct TWorkerSum {
            qint64 rows = 0;
            qint64 errors = 0;
            QString folder;
        };
        std::map<QString, TWorkerSum> workers;
        for (const TLedgerRow& row : view.ledger->rowsOf(view.runId)) {
            // Rows and errors are summed per worker over its ledger rows. The folder is the last
            // one seen for that worker. std::map prints the workers sorted by name.
            TWorkerSum& sum = workers[row.worker];
            sum.rows += row.rowsCommitted;
            sum.errors += row.errorsRecorded;
            sum.folder = row.workerFolder;
            // Each former folder of a chunk is printed with 1-based entry and part numbers. If it
            // exists on this machine, it is added to the list once.
            for (const QString& folder : row.formerFolders) {
                printLine(stdout, sharedPlanText(QStringLiteral("summary taken over"), {row.entry + 1, row.part + 1, folder}));
                if (QFileInfo(folder).isDir() && !local.contains(folder))
                    local << folder;
            }
        }
        for (const auto& [worker, sum] : workers) {
            // Rows with no worker are summed under an empty name but not printed.
            if (worker.isEmpty())
                continue;
            printLine(stdout, sharedPlanText(QStringLiteral("summary worker"), {worker, sum.rows, sum.errors, sum.folder}));
            if (!sum.folder.isEmpty() && QFileInfo(sum.folder).isDir() && !local.contains(sum.folder))
                local << sum.folder;
        }
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromUtf8(e.what()));
    }
    return local;
}

// After --work and --finish: the records of workers that lost a chunk whose
// rows a later holder read again, in their folders on this machine, are
// marked superseded, so that each refused row counts once.
void supersedeTakenOver(IDBConvert& job, THeadlessUIContext& context, const THeadlessRun& options)
{
    TPlanView view;
    try {
        if (!openPlan(job, context, options.planId, view))
            return;
        QStringList problems;
        // Failures are only printed; the run's exit status does not depend on this step.
        const int marked = supersedeTakenOverRecords(view.ledger->rowsOf(view.runId), problems);
        if (marked > 0)
            printLine(stdout, sharedPlanText(QStringLiteral("superseded marked"), {marked}));
        for (const QString& problem : problems)
            printLine(stderr, sharedPlanText(QStringLiteral("superseded problem"), {problem}));
    } catch (const std::exception& e) {
        printLine(stderr, QString::fromUtf8(e.what()));
    }
}

} // namespace

void setAssessmentReportWriter(TAssessmentReportWriter writer) { g_reportWriter = writer; }

int runJobHeadless(const THeadlessRun& options)
{
    // Progress is drawn as a live line only when stdout is a terminal.
    TConsoleShowProcess display(stdout, TConsoleShowProcess::isTerminal(stdout));
    currentShowProcess().setDisplay(&display);
    THeadlessUIContext context;
    int status = kExitNotRun;
    TSharedStep step;
    // When several step options are given, plan takes precedence over work, and work over finish.
    step.kind = options.plan ? TSharedStep::Plan
        : options.work       ? TSharedStep::Work
        : options.finish     ? TSharedStep::Finish
                             : TSharedStep::None;
    step.planId = options.planId;
    step.leaseSeconds = options.leaseSeconds;
    step.retryFailed = options.retryFailed;
    // The default worker name joins the host name and the process id, for example "host-4242", so
    // two workers on one machine differ.
    step.worker = options.worker.isEmpty()
        ? QSysInfo::machineHostName() + u'-' + QString::number(QCoreApplication::applicationPid())
        : options.worker;
    setSharedStep(step);
    if (std::unique_ptr<IDBConvert> job = loadJob(options, context)) {
        // Assessment, status and verification are exclusive and take precedence over a run, in
        // that order.
        if (options.assess) {
            status = assessJobHeadless(*job, options, display);
        } else if (options.status) {
            status = showStatus(*job, context, options);
        } else if (options.verify) {
            status = verifyJob(*job, context, options, options.runFolder, display);
        } else {
            bool failed = false;
            bool ran = true;
            // The resume choice must be set before the run starts, which reads it.
            setResumeRequested(options.resume);
            try {
                ran = runOperation(options, *job, context);
            } catch (const std::exception& e) {
                display.finishProgress();
                printLine(stderr, runText(QStringLiteral("runFailed"), {QString::fromUtf8(e.what())}));
                failed = true;
            }
            display.finishProgress();
            // Superseding needs a run that connected and read its ledger, since it opens the plan
            // again.
            if ((options.work || options.finish) && ran && lastRunResult().connected
                && lastRunResult().ledgerFailure.isEmpty())
                supersedeTakenOver(*job, context, options);
            status = ran ? reportRun(lastRunResult(), failed, options.configFile) : kExitNotRun;
            // Another plan, or chunks not done: said, and a failed step, not a job that cannot run.
            if (step.kind != TSharedStep::None && !lastRunResult().ledgerFailure.isEmpty() && lastRunResult().connected)
                status = kExitErrors;
            QStringList workerFolders;
            // The workers' folders found on this machine go to the verification, so that the
            // refused rows of the whole plan are counted.
            if (options.finish && ran && lastRunResult().ledgerFailure.isEmpty())
                workerFolders = printPlanSummary(*job, context, options);
            // A run that opened no database left no tables to verify.
            if (ran && options.thenVerify && lastRunResult().connected && !stopRequested()
                && lastRunResult().ledgerFailure.isEmpty())
                status = std::max(status, verifyJob(*job, context, options, lastRunResult().workFolder, display,
                                                    workerFolders));
        }
    }
    // The shared step and the display are cleared after every path, so a later run in the same
    // process starts without them.
    setSharedStep({});
    currentShowProcess().setDisplay(nullptr);
    return status;
}

