#include "migration/ExecuteConvert.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "foundation/CommonUtils.h"
#include "foundation/ExclusiveCreate.h"
#include "foundation/LogUtils.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/ExecProcess_Convert.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/PlanProgress.h"
#include "migration/ParallelCopy.h"
#include "migration/RunPlan.h"
#include "migration/RunManifest.h"
#include "migration/RunResume.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"
#include "shell/UIContext.h"

#include <QDateTime>

#include <map>
#include <utility>


namespace {

constexpr int kLogSavedMessage = 10000;
const QString kExportFolder = QStringLiteral("Export");

TRunResult g_lastRun;
TErrorViewerHook g_errorViewerHook = nullptr;
TAppendQuestion g_appendQuestion;
TLastRunQuestions g_lastRunQuestions;

QString logsText(const QString& key, const QVariantList& args)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("logs"), key), args);
}

// Settings without the password, indented by four blanks on every line.
QString settingsBlock(const IDBConnectConfig* config)
{
    if (!config)
        return QString();
    QString text = config->getPublicSettingsText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n    "));
    return QStringLiteral("    ") + trimText(text);
}

QString kindNameOf(const IDBConnectConfig* config) { return config ? dbKindName(config->getDBType()) : QString(); }

// Runs started within the same minute, even by two processes at once, would
// share the time-stamped folder, and the later run's error index would
// replace the earlier one's: the folder is claimed by creating it, and a
// taken name moves on to the next free one.
std::unique_ptr<TAbsDBDumpData> newRunFolder()
{
    const QString base = withoutTrailingSlashes(TFilePathDBDumpData().getFolder());
    forceFileFolder(base);
    return std::make_unique<TFilePathDBDumpData>(withTrailingBackslash(claimFolder(base)));
}

// The log file is open from the start of the run: a run killed at any point
// leaves every line logged so far.
void openRunLog()
{
    appLog().clearLog();
    const QString name = appLog().openLogFile(dataSubfolderPath(kExportFolder, QString()));
    if (appLog().fileError().isEmpty())
        g_lastRun.logFile = name;
}

bool g_logReported = false;

// True when the log could not be created or written. Going on would leave a
// run without its record, so the run stops; the failure is reported once.
bool logFailed()
{
    const QString& reason = appLog().fileError();
    if (reason.isEmpty())
        return false;
    if (g_lastRun.logFailure.isEmpty()) {
        g_lastRun.logFailure = execConvertText(QStringLiteral("log file failed"), {appLog().logFileName(), reason});
        currentShowProcess().addLine(g_lastRun.logFailure);
    }
    return true;
}

// Says where the log is, once per run; the file stays open for the lines
// that still come (the error offer), until finishRunLog.
void reportRunLog()
{
    if (g_logReported || logFailed() || g_lastRun.logFile.isEmpty())
        return;
    g_logReported = true;
    currentShowProcess().addLine(formatStringResource(kLogSavedMessage, {g_lastRun.logFile}));
}

void finishRunLog()
{
    appLog().closeLogFile();
    reportRunLog();
}

void showErrorCount(int count)
{
    currentShowProcess().setBottomText(execConvertText(QStringLiteral("error count"), {count}));
}

void logText(const QString& text, int level)
{
    appLog().addBlankLine();
    appLog().addLogLine(text, level);
}

// The importer of the table just copied said how many rows the table held
// before: the summary lists them.
void noteRowsHeldBefore(const TExecProcess_Convert& run)
{
    const IImportTable* importer = run.driver() ? run.driver()->importer() : nullptr;
    if (importer && importer->rowsHeldBefore() > 0)
        g_lastRun.rowsHeldBefore.push_back(
            {fullDestinationName(run.driver()->destName(), dbOption()), importer->rowsHeldBefore()});
}

void logRowsHeldBefore()
{
    for (const TRunResult::TRowsHeldBefore& table : g_lastRun.rowsHeldBefore) {
        const QString text = rowsHeldBeforeText(table.table, table.rows);
        currentShowProcess().addLine(text);
        appLog().logWarning(text);
    }
}

void cancelRun()
{
    g_lastRun.cancelled = true;
    const QString text = execConvertText(QStringLiteral("run cancelled"));
    currentShowProcess().addLine(text);
    appLog().logWarning(text);
    requestStop();
}

// Before any row moves: a table that already holds rows gets them again
// (refused by its key, or doubled without one). Each is named in the log; a
// window asks whether to append, empty them first or cancel the run, unless
// the user already chose to go on appending when warned of the rerun.
void checkAppendedTables(TExecProcess_Convert& run, bool appendAccepted)
{
    const std::vector<THeldRows> held = tablesHoldingRows(run);
    if (held.empty())
        return;
    for (const THeldRows& table : held) {
        const QString key = table.keyed ? QStringLiteral("appends to rows") : QStringLiteral("appends without key");
        const QString text = execConvertText(key, {table.table, table.rows});
        currentShowProcess().addLine(text);
        appLog().logWarning(text);
    }
    // A resumed run goes on into rows it wrote itself: emptying them first
    // would lose what the ledger says is there.
    if (!g_appendQuestion || resumeRequested() || appendAccepted)
        return;
    switch (g_appendQuestion(held)) {
    case TAppendAnswer::Append:
        break;
    case TAppendAnswer::EmptyFirst: {
        QStringList tables;
        for (const THeldRows& table : held)
            tables << table.table;
        run.driver()->setTablesToEmpty(tables);
        const QString text = execConvertText(QStringLiteral("empty held tables"), {tables.join(QStringLiteral(", "))});
        currentShowProcess().addLine(text);
        appLog().logWarning(text);
        break;
    }
    case TAppendAnswer::Cancel:
        cancelRun();
        break;
    }
}

// Before the run plans its chunks (a resumed run plans as its ledger says)
// and before its ledger starts, so that a cancelled run leaves the ledger as
// it was.
enum class TLastRunAnswer { GoOn, AppendAccepted, Cancelled };

TLastRunAnswer askAboutLastRun(TExecProcess_Convert& run)
{
    if (!run.keepsLedger() || (!g_lastRunQuestions.resume && !g_lastRunQuestions.rerun))
        return TLastRunAnswer::GoOn;
    auto* dest = dynamic_cast<TDBConnection*>(run.job().copyMapping()->destConnection());
    const TMainConfigInfo* config = run.context() ? run.context()->getConfigInfo() : nullptr;
    if (!dest || !config || config->guid.trimmed().isEmpty())
        return TLastRunAnswer::GoOn;
    const QString database = run.job().ledgerDatabaseName();
    // A job with a time suffix writes new tables at every run: nothing to resume.
    if (!resumeRequested() && !run.job().timeSuffix && g_lastRunQuestions.resume) {
        const QString question = unfinishedRunQuestion(*dest, database, config->guid);
        if (!question.isEmpty() && g_lastRunQuestions.resume(question))
            setResumeRequested(true);
    }
    if (resumeRequested() || !g_lastRunQuestions.rerun)
        return TLastRunAnswer::GoOn;
    const QString warning = completedRerunWarning(*dest, database, config->guid, run.appendedTables());
    if (warning.isEmpty())
        return TLastRunAnswer::GoOn;
    if (g_lastRunQuestions.rerun(warning))
        return TLastRunAnswer::AppendAccepted;
    cancelRun();
    return TLastRunAnswer::Cancelled;
}

void warnUnread(const QStringList& names, const QString& section)
{
    for (const QString& name : names)
        appLog().logWarning(QStringLiteral("The setting \"%1\" of section [%2] is read by no part of the program; "
                                           "it has no effect")
                                .arg(name, section));
}

void warnUnreadConnectionSettings(const IDBConnection* connection, IDBConnectConfig* config, const QString& section)
{
    const auto* opened = dynamic_cast<const TDBConnection*>(connection);
    if (opened && config && config->getSettings())
        warnUnread(opened->unreadSettings(*config->getSettings()), section);
}

// Settings of the job that no part of the program reads had no effect: say
// so once, with their section, so that a typo is found. Asked after both
// connections opened, when their providers have read what they read.
void logUnreadSettings(TExecProcess_Convert& run)
{
    TCopyConvert& job = run.job();
    warnUnread(job.unreadOptions(), QStringLiteral("Config/Init"));
    warnUnreadConnectionSettings(job.copyMapping()->sourceConnection(), job.getSourceConfig(),
                                 QStringLiteral("Config/SourceConnect"));
    warnUnreadConnectionSettings(job.copyMapping()->destConnection(), job.getDestConfig(),
                                 QStringLiteral("Config/DestConnect"));
}

// The manifest names each entry's destination table as created, so that a
// verification finds the tables and error files of this run. Written after
// every table: a killed run leaves it up to its last table. One that cannot
// be written stops the run like an error file.
bool noteManifestEntry(TExecProcess_Convert& run, TRunManifest& manifest, int index)
{
    QString source;
    QString destination;
    if (!splitAtFirst(run.tableLine(index), QStringLiteral("="), &source, &destination))
        return true;
    const TDoExport_CopyConvert* driver = run.driver();
    const bool current = driver && driver->sourceName() == source;
    manifest.entries.push_back({source, fullDestinationName(current ? driver->destName() : destination, dbOption()),
                                current ? driver->copiedRecords : 0, current ? driver->failedRecords : 0});
    QString failure;
    if (manifest.write(*run.workFolder(), failure))
        return true;
    g_lastRun.fileFailure = failure;
    appLog().addLogLine(failure, llError);
    currentShowProcess().addLine(failure);
    return false;
}

// The plan's chunks on several workers: the counts, the tables that held rows
// and the manifest come from each entry's outcome once every worker ended.
void copyInParallel(TExecProcess_Convert& run, TRunManifest& manifest, int workers)
{
    // As each table is set up, so that a killed run leaves the tables it wrote named.
    std::map<int, TManifestEntry> setUp;
    QString failure;
    const auto tableSetUp = [&](const TEntryOutcome& outcome) {
        if (!failure.isEmpty() || outcome.destination.isEmpty())
            return;
        setUp[outcome.entry] = {outcome.source, fullDestinationName(outcome.destination, dbOption()), 0, 0};
        TRunManifest now = manifest;
        for (const auto& [entry, table] : setUp)
            now.entries.push_back(table);
        // Stops the run like an error file that cannot be written; reported once the workers ended.
        if (!now.write(*run.workFolder(), failure))
            requestStopForFailure();
    };
    for (const TEntryOutcome& outcome : copyPlanInParallel(run, workers, tableSetUp)) {
        run.noteEntryOutcome(outcome);
        run.job().errorCount += int(outcome.refused);
        if (outcome.heldBefore > 0)
            g_lastRun.rowsHeldBefore.push_back({fullDestinationName(outcome.destination, dbOption()), outcome.heldBefore});
        if (outcome.started && !outcome.destination.isEmpty())
            manifest.entries.push_back({outcome.source, fullDestinationName(outcome.destination, dbOption()),
                                        outcome.copied, outcome.refused});
    }
    if (failure.isEmpty() && manifest.write(*run.workFolder(), failure))
        return;
    g_lastRun.fileFailure = failure;
    appLog().addLogLine(failure, llError);
    currentShowProcess().addLine(failure);
}

void copyTables(TExecProcess_Convert& run)
{
    TCacheCurrentShowProcess& progress = currentShowProcess();
    TErrTrack& tracker = run.errorList()->tracker();
    const int n = run.tableCount();
    if (n > 0)
        progress.stepPercent = 100.0 / n;
    TRunManifest manifest;
    const IUIContext* context = run.context();
    manifest.configFile = context ? context->getConfigFileName() : QString();
    manifest.guid = context && context->getConfigInfo() ? context->getConfigInfo()->guid : QString();
    manifest.started = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QStringList entries;
    for (int i = 0; i < n; ++i) {
        QString source;
        entries << (splitAtFirst(run.tableLine(i), QStringLiteral("="), &source, nullptr) ? source : run.tableLine(i));
    }
    runProgress().beginRun(entries, manifest.configFile);
    // The plan's estimates make the run's total known from the start.
    announcePlan(runProgress(), run.plan());
    runProgress().setResumable(run.keepsLedgerRows());
    g_lastRun.keptLedger = run.keepsLedgerRows();
    const int workers = run.workers();
    if (copiesInParallel(run, workers)) {
        copyInParallel(run, manifest, workers);
        run.finishTables();
        return;
    }
    bool manifestWritten = true;
    for (int i = 0; i < n && !stopRequested() && !logFailed() && manifestWritten; ++i) {
        progress.resetThrottle();
        QString text = run.tableStartText(i);
        progress.showStep(text);
        logText(text, llHint);
        const TScopeExit leaveTable([&tracker] { tracker.beginTable(QString(), QString()); });
        runProgress().beginTable(i);
        if (run.driver())
            run.driver()->setProgressEntry(i, run.operationCode() != opStruct && !planEstimates(run.plan(), i));
        const qsizetype failedBefore = run.failedTables().size();
        // Also when the table's copy raises: the list never keeps it "copying".
        const TScopeExit endTable([&run, i, failedBefore] {
            if (run.driver())
                run.driver()->feedProgress();
            runProgress().endTable(i, run.failedTables().size() > failedBefore || std::uncaught_exceptions() > 0,
                                   stopRequested());
        });
        if (run.copyTable(i)) {
            noteRowsHeldBefore(run);
            progress.finishStep();
            run.afterTable(i);
            text = run.tableEndText(i);
            progress.showBase(text);
            appLog().logInfo(text);
        }
        manifestWritten = noteManifestEntry(run, manifest, i);
    }
    run.finishTables();
}

void runTables(TExecProcess_Convert& run, bool quiet)
{
    if (logFailed())
        return;
    if (!run.connectDatabases()) {
        g_lastRun.connectFailure = run.connectFailure();
        g_lastRun.failedKind = run.failedKind();
        return;
    }
    g_lastRun.connected = true;
    logUnreadSettings(run);
    // A resume the window asked for holds for this run only.
    const bool resumeBefore = resumeRequested();
    const TScopeExit restoreResume([resumeBefore] { setResumeRequested(resumeBefore); });
    const TLastRunAnswer lastRun = askAboutLastRun(run);
    if (lastRun == TLastRunAnswer::Cancelled)
        return;
    run.planRun();
    if (!run.startLedger()) {
        g_lastRun.ledgerFailure = run.ledgerFailure();
        return;
    }
    g_lastRun.workFolder = run.workFolder()->getFolder();
    if (!run.beginRun())
        return;
    // A shared plan's workers and finish write into the tables its plan step set up.
    if (sharedStep().kind == TSharedStep::None || sharedStep().kind == TSharedStep::Plan)
        checkAppendedTables(run, lastRun == TLastRunAnswer::AppendAccepted);
    if (g_lastRun.cancelled)
        run.cancelledBeforeRows();
    TCacheCurrentShowProcess& progress = currentShowProcess();
    TErrTrack& tracker = run.errorList()->tracker();
    {
        const TScopeExit endRun([&run] {
            g_lastRun.createdTables = run.createdTables;
            g_lastRun.copiedTables = run.copiedTables;
            g_lastRun.duplicateRiskTables = run.duplicateRiskTables();
            runProgress().endRun(stopRequested() && !stoppedForFailure() && !g_lastRun.cancelled);
            run.endRun();
        });
        copyTables(run);
        // The last list file and the index are written now, so that a failure
        // there is in the report.
        tracker.finishFile();
        if (tracker.failed()) {
            g_lastRun.fileFailure = tracker.failureMessage();
            appLog().addLogLine(g_lastRun.fileFailure, llError);
            progress.addLine(g_lastRun.fileFailure);
        }
        const QString text = run.summaryText();
        progress.setProgress(100, text);
        progress.setCaption(text);
        const bool clean = tracker.totalErrors() == 0 && !tracker.failed() && !logFailed() && !stopRequested()
            && run.duplicateRiskTables().isEmpty();
        logText(text, clean ? llInfo : llWarning);
        logRowsHeldBefore();
        if (!quiet && progress.display())
            progress.finishProgress();
    }
    reportRunLog();

    const int operation = hasRunParam() ? runParam().operation : opNone;
    const bool runOperation =
        operation == opMove || operation == opStruct || operation == opExport || operation == opImport;
    if (run.errorList()->tracker().totalErrors() == 0 && g_lastRun.duplicateRiskTables.isEmpty() && hasRunParam()
        && runParam().runFlag && runOperation && run.context())
        run.context()->closeWithoutAsking();
}

void closeRun(TExecProcess_Convert& run)
{
    TErrInfoList* errors = run.errorList();
    // What a reader finds: after a failed write, only the errors written before it.
    const int total = errors->tracker().writtenErrors();
    g_lastRun.errorTotal = total;
    if (total > 0) {
        showErrorCount(total);
        if (askYesNo(execConvertText(QStringLiteral("show error dialog"), {total}))) {
            errors->tracker().openErrorInfo();
            if (g_errorViewerHook)
                g_errorViewerHook(errors, &run.job());
        }
    }
    run.releaseErrorList();
}

void runLoop(TExecProcess_Convert& run, bool quiet)
{
    TCacheCurrentShowProcess& progress = currentShowProcess();
    TCopyConvert& job = run.job();
    appLog().logInfo(runDescription(job, run.context(), run.operationCode()));
    progress.basePercent = 0;
    job.errorCount = 0;
    job.applyRunOptions();
    dbOption().computeSuffix();

    const QString text = execConvertText(QStringLiteral("connect database"));
    if (!quiet && progress.display()) {
        progress.startProgress(0, 100);
        progress.showBase(text);
        progress.setCaption(text);
    }
    logText(text, llHint);

    TErrTrack& tracker = run.createErrorList()->tracker();
    tracker.setErrorCallback([&run](const QString& message, TErrorType errorType) {
        appLog().logError(message, errorType);
        run.noteError(errorType);
    });
    const IUIContext* context = run.context();
    const TMainConfigInfo* config = context ? context->getConfigInfo() : nullptr;
    tracker.setRunIdentity(context ? context->getConfigFileName() : QString(), config ? config->guid : QString());
    const TScopeExit close([&run] { closeRun(run); });
    runTables(run, quiet);
}

} // namespace

QString runDescription(const TCopyConvert& job, const IUIContext* context, int operation)
{
    const IDBConnectConfig* source = job.getSourceConfig();
    const IDBConnectConfig* dest = job.getDestConfig();
    return logsText(QStringLiteral("ConfigFile"), {context ? context->getConfigFileName() : QString()})
        + logsText(QStringLiteral("SourceInfo"), {kindNameOf(source), settingsBlock(source)})
        + logsText(QStringLiteral("DestInfo"), {kindNameOf(dest), settingsBlock(dest)})
        + logsText(QStringLiteral("Operation"), {operationName(operation)})
        + logsText(QStringLiteral("DumpFile"), {context ? context->getDumpFileName() : QString()});
}

void executeCopyConvert(TCopyConvert& job, IUIContext* context, bool structureOnly, bool quiet)
{
    executeCopyRun(
        [&](std::unique_ptr<TAbsDBDumpData> folder) {
            auto run = std::make_unique<TExecProcess_Convert>(context, job, std::move(folder), structureOnly);
            run->setKeepsLedger(!structureOnly);
            return run;
        },
        quiet);
}

void executeCopyRun(const TMakeRun& make, bool quiet)
{
    g_lastRun = TRunResult();
    g_logReported = false;
    runProgress().clear();
    openRunLog();
    const TScopeExit saveLog([] { finishRunLog(); });
    const std::unique_ptr<TExecProcess_Convert> run = make(newRunFolder());
    g_lastRun.workFolder = run->workFolder()->getFolder();
    runLoop(*run, quiet);
}

const TRunResult& lastRunResult() { return g_lastRun; }

std::vector<THeldRows> tablesHoldingRows(TExecProcess_Convert& run)
{
    std::vector<THeldRows> held;
    const QStringList tables = run.appendedTables();
    auto* dest = tables.isEmpty() ? nullptr : dynamic_cast<TDBConnection*>(run.job().copyMapping()->destConnection());
    if (!dest)
        return held;
    for (const QString& table : tables) {
        try {
            THeldRows counted = countHeldRows(*dest, fullDestinationName(table, dbOption()));
            if (counted.rows > 0)
                held.push_back(std::move(counted));
        } catch (const std::exception& e) {
            appLog().logWarning(QStringLiteral("Cannot count the rows of %1: %2").arg(table, exceptionMessage(e)));
        }
    }
    return held;
}

TAppendQuestion setAppendQuestion(TAppendQuestion question)
{
    return std::exchange(g_appendQuestion, std::move(question));
}

TLastRunQuestions setLastRunQuestions(TLastRunQuestions questions)
{
    return std::exchange(g_lastRunQuestions, std::move(questions));
}

void setErrorViewerHook(TErrorViewerHook hook) { g_errorViewerHook = hook; }

TErrorViewerHook errorViewerHook() { return g_errorViewerHook; }
