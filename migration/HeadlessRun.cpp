#include "migration/HeadlessRun.h"

#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/ConsoleShowProcess.h"
#include "migration/ExecuteConvert.h"
#include "migration/HeadlessUIContext.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/IDBConvert.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"

#include <QFileInfo>
#include <QLocale>

#include <csignal>
#include <cstdio>

namespace {
constexpr int kExitDone = kHeadlessDone;
constexpr int kExitErrors = kHeadlessErrors;
constexpr int kExitNotRun = kHeadlessNotRun;
} // namespace

QString localeLanguage()
{
    return QLocale::system().name().startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? QStringLiteral("CN")
                                                                                        : QStringLiteral("EN");
}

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

std::unique_ptr<IDBConvert> loadJob(const QString& configFile, bool structureOnly, THeadlessUIContext& context)
{
    const QString file = QFileInfo(configFile).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        printLine(stderr, runText(QStringLiteral("notFound"), {file}));
        return nullptr;
    }
    context.setConfigFileName(file);
    TMainConfigInfo& container = *context.getConfigInfo();
    std::unique_ptr<IDBConvert> job;
    try {
        job = loadJobForOperation(structureOnly ? opStruct : opMove, file, QString(), container);
    } catch (const std::exception& e) {
        printLine(stderr, runText(QStringLiteral("loadFailed"), {file, QString::fromUtf8(e.what())}));
        return nullptr;
    }
    if (!job)
        printLine(stderr, runText(QStringLiteral("noConverter"), {file, container.convertName}));
    return job;
}

// Prints what the run left behind; returns the exit status.
int reportRun(const TRunResult& result, bool failed)
{
    if (!result.connectFailure.isEmpty())
        printLine(stderr, result.connectFailure);
    if (!result.fileFailure.isEmpty())
        printLine(stderr, result.fileFailure);
    if (!result.logFailure.isEmpty())
        printLine(stderr, result.logFailure);
    if (result.errorTotal > 0) {
        printLine(stdout, runText(QStringLiteral("errorCount"), {result.errorTotal}));
        printLine(stdout, runText(QStringLiteral("errorFolder"), {result.workFolder + QStringLiteral("error/")}));
        printLine(stdout, runText(QStringLiteral("errorHint"), {result.workFolder}));
    }
    if (stoppedForFailure())
        printLine(stderr, runText(QStringLiteral("failedStop"), {}));
    else if (stopRequested())
        printLine(stderr, runText(QStringLiteral("stopped"), {}));
    // A run without its log is a failed run, even when it stopped before connecting.
    if (!result.logFailure.isEmpty())
        return kExitErrors;
    if (!result.connected)
        return kExitNotRun;
    return failed || result.errorTotal > 0 || !result.fileFailure.isEmpty() || stopRequested() ? kExitErrors
                                                                                                : kExitDone;
}

} // namespace

int runJobHeadless(const QString& configFile, bool structureOnly)
{
    TConsoleShowProcess display(stdout, TConsoleShowProcess::isTerminal(stdout));
    currentShowProcess().setDisplay(&display);
    THeadlessUIContext context;
    int status = kExitNotRun;
    if (std::unique_ptr<IDBConvert> job = loadJob(configFile, structureOnly, context)) {
        bool failed = false;
        try {
            job->executeConvert(&context, structureOnly, false);
        } catch (const std::exception& e) {
            display.finishProgress();
            printLine(stderr, runText(QStringLiteral("runFailed"), {QString::fromUtf8(e.what())}));
            failed = true;
        }
        display.finishProgress();
        status = reportRun(lastRunResult(), failed);
    }
    currentShowProcess().setDisplay(nullptr);
    return status;
}

