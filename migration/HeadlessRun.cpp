#include "migration/HeadlessRun.h"

#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/Assessment.h"
#include "migration/ConsoleShowProcess.h"
#include "migration/CopyConvert.h"
#include "migration/DumpImport.h"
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

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {
constexpr int kExitDone = kHeadlessDone;
constexpr int kExitErrors = kHeadlessErrors;
constexpr int kExitNotRun = kHeadlessNotRun;
} // namespace

namespace {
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
    if ((stopRequested() || stoppedForFailure()) && result.keptLedger && !configFile.isEmpty())
        printLine(stderr, runText(QStringLiteral("resumeHint"), {configFile}));
    // A run without its log is a failed run, even when it stopped before connecting.
    if (!result.logFailure.isEmpty())
        return kExitErrors;
    if (!result.connected)
        return kExitNotRun;
    // A keyless table that held rows may now hold them twice: not a clean run.
    return failed || result.errorTotal > 0 || !result.fileFailure.isEmpty() || stopRequested()
            || !result.duplicateRiskTables.isEmpty()
        ? kExitErrors
        : kExitDone;
}

TAssessmentReportWriter g_reportWriter = nullptr;

// Prints the assessment, writes its report when asked; the exit status.
int assessJobHeadless(IDBConvert& job, const THeadlessRun& options, TConsoleShowProcess& display)
{
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return kExitNotRun;
    if (options.parallel > 0)
        copyJob->parallel = options.parallel;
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
            return std::max(assessmentExitStatus(assessment), kExitErrors);
        }
        printLine(stdout, assessText(QStringLiteral("reportWritten"), {options.reportFile}));
    }
    return assessmentExitStatus(assessment);
}

// Verifies the job against a run's folder (empty: its latest run); the exit status.
int verifyJob(IDBConvert& job, THeadlessUIContext& context, const THeadlessRun& options, const QString& runFolder,
              TConsoleShowProcess& display)
{
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (!copyJob)
        return kExitNotRun;
    TVerifyOptions verifyOptions;
    verifyOptions.runFolder = runFolder;
    verifyOptions.reportFile = options.reportFile;
    const TVerifyResult result = executeVerify(*copyJob, &context, verifyOptions);
    display.finishProgress();
    if (!result.failure.isEmpty())
        printLine(stderr, result.failure);
    return int(result.status);
}

// False when the package cannot be unpacked: nothing was run.
bool runOperation(const THeadlessRun& options, IDBConvert& job, THeadlessUIContext& context)
{
    if (!options.exportPackage.isEmpty()) {
        context.setDumpFileName(QFileInfo(options.exportPackage).absoluteFilePath());
        TFilePathDBDumpData folder;
        job.executeExport(&folder, &context);
        return true;
    }
    if (options.importPackage.isEmpty()) {
        if (auto* copyJob = dynamic_cast<TCopyConvert*>(&job); copyJob && options.parallel > 0)
            copyJob->parallel = options.parallel;
        job.executeConvert(&context, options.structureOnly, false);
        return true;
    }
    TFilePathDBDumpData folder;
    try {
        folder.extractPackage(context.getDumpFileName());
    } catch (const std::exception& e) {
        printLine(stderr, runText(QStringLiteral("extractFailed"), {context.getDumpFileName(), QString::fromUtf8(e.what())}));
        return false;
    }
    auto* copyJob = dynamic_cast<TCopyConvert*>(&job);
    if (copyJob)
        executeDumpImport(*copyJob, &folder, &context, options.structureOnly, false);
    else
        job.executeImport(&folder, &context);
    return true;
}

} // namespace

void setAssessmentReportWriter(TAssessmentReportWriter writer) { g_reportWriter = writer; }

int runJobHeadless(const THeadlessRun& options)
{
    TConsoleShowProcess display(stdout, TConsoleShowProcess::isTerminal(stdout));
    currentShowProcess().setDisplay(&display);
    THeadlessUIContext context;
    int status = kExitNotRun;
    if (std::unique_ptr<IDBConvert> job = loadJob(options, context)) {
        if (options.assess) {
            status = assessJobHeadless(*job, options, display);
        } else if (options.verify) {
            status = verifyJob(*job, context, options, options.runFolder, display);
        } else {
            bool failed = false;
            bool ran = true;
            setResumeRequested(options.resume);
            try {
                ran = runOperation(options, *job, context);
            } catch (const std::exception& e) {
                display.finishProgress();
                printLine(stderr, runText(QStringLiteral("runFailed"), {QString::fromUtf8(e.what())}));
                failed = true;
            }
            display.finishProgress();
            status = ran ? reportRun(lastRunResult(), failed, options.configFile) : kExitNotRun;
            // A run that opened no database left no tables to verify.
            if (ran && options.thenVerify && lastRunResult().connected && !stopRequested())
                status = std::max(status, verifyJob(*job, context, options, lastRunResult().workFolder, display));
        }
    }
    currentShowProcess().setDisplay(nullptr);
    return status;
}

