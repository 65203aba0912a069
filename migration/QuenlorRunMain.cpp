// quenlor-run: runs the migration job of a configuration file without any
// window, for scheduled and scripted migrations. It never waits for a dialog.

#include "foundation/Exception.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/ConsoleShowProcess.h"
#include "migration/CopyConvert.h"
#include "migration/DumpImport.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/EditionRegistration.h"
#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/ExecuteVerify.h"
#include "migration/HeadlessUIContext.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/IDBConvert.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/StopFlag.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitErrors = 1;
constexpr int kExitNotRun = 2;

const char kUsage[] =
    "Usage: quenlor-run CONFIG.Tvcfg [--struct] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --verify|--then-verify [--run FOLDER] [--report FILE] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --export PACKAGE.Tvdump [--lang EN|CN]\n"
    "       quenlor-run [CONFIG.Tvcfg] --import PACKAGE.Tvdump [--struct] [--lang EN|CN]\n"
    "       quenlor-run --help\n"
    "\n"
    "Runs the migration job of a configuration file without windows: connects the\n"
    "destination, then the source, copies every table of the job, writes the log\n"
    "and the error files, and prints a summary.\n"
    "\n"
    "  --struct    create the destination tables only, copy no rows\n"
    "  --verify    compare every row of every table of the job, value by value,\n"
    "              with the destination tables of the job's latest run\n"
    "  --then-verify  run the job, then verify it\n"
    "  --run FOLDER   verify against the run of this work folder\n"
    "  --report FILE  write the differences found (first 20 per table) to FILE\n"
    "  --export P  read the source tables into the dump package P (a new file)\n"
    "              instead of copying them; only the source is connected\n"
    "  --import P  load the dump package P into the destination; the job is the\n"
    "              one stored in the package, with the passwords of CONFIG when\n"
    "              CONFIG carries the same GUID\n"
    "  --lang L    language of messages and log: EN or CN (default from the locale:\n"
    "              CN for Chinese, else EN)\n"
    "  --help      this text\n"
    "\n"
    "A login prompt is never shown: a connection that would ask fails. SIGINT or\n"
    "SIGTERM stops the run after the current row; the summary is printed and the log\n"
    "saved (a second signal ends the program at once).\n"
    "\n"
    "Exit status: 0 no errors; 1 errors were recorded, or the run was stopped or\n"
    "ended with an error; 2 the job could not be loaded or a database could not be\n"
    "opened. A verification: 0 every row equal or refused and recorded; 1 anything\n"
    "else (a column too narrow for its source values included); 2 it could not run.\n"
    "--then-verify exits with the worse of both.\n";

struct TRunOptions {
    QString configFile;
    QString exportPackage;
    QString importPackage;
    bool structureOnly = false;
    bool verify = false;
    bool thenVerify = false;
    QString runFolder;
    QString reportFile;
    QString language;
    bool help = false;
    QString error;
};

TRunOptions parseArguments(const QStringList& arguments)
{
    TRunOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--struct")) {
            options.structureOnly = true;
        } else if (argument == QLatin1String("--verify")) {
            options.verify = true;
        } else if (argument == QLatin1String("--then-verify")) {
            options.thenVerify = true;
        } else if (argument == QLatin1String("--run") || argument == QLatin1String("--report")) {
            if (++i >= arguments.size())
                options.error = argument + QStringLiteral(" takes a value");
            else
                (argument == QLatin1String("--run") ? options.runFolder : options.reportFile) = arguments.at(i);
        } else if (argument == QLatin1String("--export") || argument == QLatin1String("--import")) {
            QString& target = argument == QLatin1String("--export") ? options.exportPackage : options.importPackage;
            if (++i >= arguments.size() || arguments.at(i).isEmpty())
                options.error = argument + QStringLiteral(" takes a dump file name");
            else
                target = arguments.at(i);
        } else if (argument == QLatin1String("--lang") || argument.startsWith(QLatin1String("--lang="))) {
            QString value = argument.mid(7);
            if (argument == QLatin1String("--lang"))
                value = ++i < arguments.size() ? arguments.at(i) : QString();
            value = value.toUpper();
            if (value != QLatin1String("EN") && value != QLatin1String("CN"))
                options.error = QStringLiteral("--lang takes EN or CN");
            options.language = value;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            options.error = QStringLiteral("unknown option ") + argument;
        } else if (options.configFile.isEmpty()) {
            options.configFile = argument;
        } else {
            options.error = QStringLiteral("one configuration file only");
        }
    }
    if (!options.exportPackage.isEmpty() && !options.importPackage.isEmpty() && options.error.isEmpty())
        options.error = QStringLiteral("--export and --import exclude each other");
    if (!options.exportPackage.isEmpty() && options.structureOnly && options.error.isEmpty())
        options.error = QStringLiteral("--struct does not apply to an export");
    if (!options.help && options.error.isEmpty() && options.configFile.isEmpty() && options.importPackage.isEmpty())
        options.error = QStringLiteral("no configuration file given");
    if (options.error.isEmpty() && options.verify + options.thenVerify + options.structureOnly > 1)
        options.error = QStringLiteral("--verify, --then-verify and --struct exclude each other");
    if (options.error.isEmpty() && !options.verify && !options.thenVerify
        && (!options.runFolder.isEmpty() || !options.reportFile.isEmpty()))
        options.error = QStringLiteral("--run and --report go with --verify or --then-verify");
    if (options.error.isEmpty() && (options.verify || options.thenVerify)
        && (!options.exportPackage.isEmpty() || !options.importPackage.isEmpty()))
        options.error = QStringLiteral("--verify and --then-verify go with a run, not with --export or --import");
    if (options.error.isEmpty() && options.thenVerify && !options.runFolder.isEmpty())
        options.error = QStringLiteral("--then-verify verifies its own run: --run goes with --verify");
    return options;
}

QString localeLanguage()
{
    return QLocale::system().name().startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? QStringLiteral("CN")
                                                                                        : QStringLiteral("EN");
}

extern "C" void onStopSignal(int) { requestStop(); }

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

QString runText(const QString& key, const QVariantList& args)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("quenlorRun"), key),
                      args);
}

void printLine(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", maskPasswords(text).toUtf8().constData());
    std::fflush(stream);
}

int operationOf(const TRunOptions& options)
{
    if (!options.importPackage.isEmpty())
        return opImport;
    if (!options.exportPackage.isEmpty())
        return opExport;
    return options.structureOnly ? opStruct : opMove;
}

// The job of the package's inner configuration; CONFIG, when given, only
// lends its passwords, and only when its GUID is the package's.
std::unique_ptr<IDBConvert> loadImportJob(const TRunOptions& options, THeadlessUIContext& context)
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

std::unique_ptr<IDBConvert> loadJob(const TRunOptions& options, THeadlessUIContext& context)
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

// Verifies the job against a run's folder (empty: its latest run); the exit status.
int verifyJob(IDBConvert& job, THeadlessUIContext& context, const TRunOptions& options, const QString& runFolder,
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
bool runOperation(const TRunOptions& options, IDBConvert& job, THeadlessUIContext& context)
{
    if (!options.exportPackage.isEmpty()) {
        context.setDumpFileName(QFileInfo(options.exportPackage).absoluteFilePath());
        TFilePathDBDumpData folder;
        job.executeExport(&folder, &context);
        return true;
    }
    if (options.importPackage.isEmpty()) {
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

int runJob(const TRunOptions& options)
{
    TConsoleShowProcess display(stdout, TConsoleShowProcess::isTerminal(stdout));
    currentShowProcess().setDisplay(&display);
    THeadlessUIContext context;
    int status = kExitNotRun;
    if (std::unique_ptr<IDBConvert> job = loadJob(options, context)) {
        if (options.verify) {
            status = verifyJob(*job, context, options, options.runFolder, display);
        } else {
            bool failed = false;
            bool ran = true;
            try {
                ran = runOperation(options, *job, context);
            } catch (const std::exception& e) {
                display.finishProgress();
                printLine(stderr, runText(QStringLiteral("runFailed"), {QString::fromUtf8(e.what())}));
                failed = true;
            }
            display.finishProgress();
            status = ran ? reportRun(lastRunResult(), failed) : kExitNotRun;
            // A run that opened no database left no tables to verify.
            if (ran && options.thenVerify && lastRunResult().connected && !stopRequested())
                status = std::max(status, verifyJob(*job, context, options, lastRunResult().workFolder, display));
        }
    }
    currentShowProcess().setDisplay(nullptr);
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const TRunOptions options = parseArguments(QCoreApplication::arguments().mid(1));
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "quenlor-run: %s\n\n%s", options.error.toUtf8().constData(), kUsage);
        return kExitNotRun;
    }
    installStopSignals();
    int status = kExitNotRun;
    try {
        setEditionRegistration(&registerEdition);
        startUp();
        selectLanguage(options.language.isEmpty() ? localeLanguage() : options.language);
        status = runJob(options);
    } catch (const std::exception& e) {
        printLine(stderr, QStringLiteral("quenlor-run: ") + QString::fromUtf8(e.what()));
    }
    shutDown();
    return status;
}
