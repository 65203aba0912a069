// quenlor-run: runs the migration job of a configuration file without any
// window, for scheduled and scripted migrations. It never waits for a dialog.

#include "migration/EditionRegistration.h"
#include "migration/HeadlessRun.h"
#include "migration/windows/AssessmentReport.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The exit codes are the headless run's own, so help and argument errors use the same numbers as
// the run.
constexpr int kExitDone = kHeadlessDone;
constexpr int kExitNotRun = kHeadlessNotRun;

// Printed on stdout for --help and on stderr after an argument error.
const char kUsage[] =
    "Usage: quenlor-run CONFIG.Tvcfg [--struct] [--parallel N] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --resume [--parallel N] [--then-verify] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --verify|--then-verify [--run FOLDER] [--report FILE] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --assess [--report FILE.html] [--parallel N] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --export PACKAGE.Tvdump [--lang EN|CN]\n"
    "       quenlor-run [CONFIG.Tvcfg] --import PACKAGE.Tvdump [--struct] [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --plan [--lang EN|CN]\n"
    "       quenlor-run CONFIG.Tvcfg --work [--plan ID] [--parallel N] [--lease S] [--worker NAME] [--retry-failed]\n"
    "       quenlor-run CONFIG.Tvcfg --finish [--plan ID] [--then-verify]\n"
    "       quenlor-run CONFIG.Tvcfg --status [--plan ID]\n"
    "       quenlor-run --help\n"
    "\n"
    "Runs the migration job of a configuration file without windows: connects the\n"
    "destination, then the source, copies every table of the job, writes the log\n"
    "and the error files, and prints a summary.\n"
    "\n"
    "  --struct    create the destination tables only, copy no rows\n"
    "  --parallel N   copy on N workers at once, each with its own connections\n"
    "              (1 to 64; default: the job's Parallel, else the global option,\n"
    "              else the number of cores, at most 4)\n"
    "  --resume    continue the job's last unfinished run from the run ledger in the\n"
    "              destination: done tables and key ranges are skipped, a table or\n"
    "              range read in key order goes on after its last committed key\n"
    "  --verify    compare every row of every table of the job, value by value,\n"
    "              with the destination tables of the job's latest run\n"
    "  --then-verify  run the job, then verify it\n"
    "  --run FOLDER   verify against the run of this work folder\n"
    "  --report FILE  write the differences found (first 20 per table) to FILE;\n"
    "              with --assess, the assessment as one HTML file with two plots\n"
    "  --assess    copy nothing: report what a run of the job will meet (types, the\n"
    "              create statements, MySQL limits crossed, values and keys the\n"
    "              destination will refuse, tables dropped, emptied or appended to,\n"
    "              large objects, objects not migrated, an estimated time)\n"
    "  --export P  read the source tables into the dump package P (a new file)\n"
    "              instead of copying them; only the source is connected\n"
    "  --import P  load the dump package P into the destination; the job is the\n"
    "              one stored in the package, with the passwords of CONFIG when\n"
    "              CONFIG carries the same GUID\n"
    "  --plan      set up every table of the job and write its plan into the run\n"
    "              ledger for --work processes on any machine; prints the plan's id\n"
    "  --work      claim the plan's chunks one at a time and copy them, until none\n"
    "              is left; a chunk whose worker's lease ran out is taken over\n"
    "  --lease S   seconds a worker holds a chunk without committing (default 300)\n"
    "  --worker NAME  this worker's name in the ledger (default: host and process id)\n"
    "  --retry-failed  with --work, claim failed chunks too; each goes on as a chunk\n"
    "              taken over does, or fails again with its reason\n"
    "  --finish    once every chunk is done, make the indexes and print the summary;\n"
    "              else name the chunks not done and exit 1\n"
    "  --status    the plan as a table per table; exit 0 when every chunk is done\n"
    "  --lang L    language of messages and log: EN or CN (default from the locale:\n"
    "              CN for Chinese, else EN)\n"
    "  --help      this text\n"
    "\n"
    "A login prompt is never shown: a connection that would ask fails. SIGINT or\n"
    "SIGTERM stops the run after the current row; the summary is printed and the log\n"
    "saved (a second signal ends the program at once).\n"
    "\n"
    "Exit status: 0 no errors; 1 errors were recorded, or the run was stopped or\n"
    "ended with an error; 2 the job could not be loaded, a database could not be\n"
    "opened, or --resume found nothing to resume. A verification: 0 every row equal or refused and recorded; 1 anything\n"
    "else (a column too narrow for its source values included); 2 it could not run.\n"
    "--then-verify exits with the worse of both. An assessment: 0 nothing will be\n"
    "refused, 1 something will, 2 a connection failed.\n";

// Adds to the run's options what only the command line carries: the language, the help request and
// the first error that stops the run.
struct TRunOptions : THeadlessRun {
    QString language;
    bool help = false;
    QString error;
};

// Walks the arguments once; an option that takes a value consumes the next argument. An error does
// not stop the walk, so a later error in the loop replaces an earlier one. After the loop, each
// combination check runs only while no error is set, so the first failing check's message is kept.
TRunOptions parseArguments(const QStringList& arguments)
{
    TRunOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--struct")) {
            options.structureOnly = true;
        } else if (argument == QLatin1String("--plan")) {
            options.plan = true;
            // --plan ID with --work, --finish or --status names the plan.
            static const QRegularExpression id(QStringLiteral("^[0-9][0-9a-f]{5,31}$"));
            if (i + 1 < arguments.size() && id.match(arguments.at(i + 1)).hasMatch())
                options.planId = arguments.at(++i);
        } else if (argument == QLatin1String("--work")) {
            options.work = true;
        } else if (argument == QLatin1String("--retry-failed")) {
            options.retryFailed = true;
        } else if (argument == QLatin1String("--finish")) {
            options.finish = true;
        } else if (argument == QLatin1String("--status")) {
            options.status = true;
        } else if (argument == QLatin1String("--lease")) {
            bool ok = false;
            // A missing value reads as 0 with ok false, so a trailing --lease is an error; the
            // index moves past the value even when it is refused.
            const int value = ++i < arguments.size() ? arguments.at(i).toInt(&ok) : 0;
            if (!ok || value < 1 || value > 86400)
                options.error = QStringLiteral("--lease takes seconds from 1 to 86400");
            else
                options.leaseSeconds = value;
        } else if (argument == QLatin1String("--worker")) {
            // A blank name or one with "/" is refused; a longer name is cut to its first 100
            // characters.
            if (++i >= arguments.size() || arguments.at(i).trimmed().isEmpty() || arguments.at(i).contains(u'/'))
                options.error = QStringLiteral("--worker takes a name (no \"/\")");
            else
                options.worker = arguments.at(i).left(100);
        } else if (argument == QLatin1String("--resume")) {
            options.resume = true;
        } else if (argument == QLatin1String("--assess")) {
            options.assess = true;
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
            // An empty argument counts as a missing file name.
            if (++i >= arguments.size() || arguments.at(i).isEmpty())
                options.error = argument + QStringLiteral(" takes a dump file name");
            else
                target = arguments.at(i);
        } else if (argument == QLatin1String("--parallel")) {
            bool ok = false;
            // Same pattern as --lease, with the range 1 to 64.
            const int value = ++i < arguments.size() ? arguments.at(i).toInt(&ok) : 0;
            if (!ok || value < 1 || value > 64)
                options.error = QStringLiteral("--parallel takes a number of workers from 1 to 64");
            else
                options.parallel = value;
        } else if (argument == QLatin1String("--lang") || argument.startsWith(QLatin1String("--lang="))) {
            // mid(7) is the text after the seven characters of "--lang="; a bare --lang takes the
            // next argument instead, "" when there is none.
            QString value = argument.mid(7);
            if (argument == QLatin1String("--lang"))
                value = ++i < arguments.size() ? arguments.at(i) : QString();
            value = value.toUpper();
            // The bad value is still stored, but main returns on the error before selectLanguage
            // uses it.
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
    // Export and import exclude each other, and --struct is refused with an export.
    if (!options.exportPackage.isEmpty() && !options.importPackage.isEmpty() && options.error.isEmpty())
        options.error = QStringLiteral("--export and --import exclude each other");
    if (!options.exportPackage.isEmpty() && options.structureOnly && options.error.isEmpty())
        options.error = QStringLiteral("--struct does not apply to an export");
    // An import alone needs no configuration file, since the package stores the job; --help skips
    // this check.
    if (!options.help && options.error.isEmpty() && options.configFile.isEmpty() && options.importPackage.isEmpty())
        options.error = QStringLiteral("no configuration file given");
    // The bools add as 0 or 1: any two of the three give 2 and fail.
    if (options.error.isEmpty() && options.verify + options.thenVerify + options.structureOnly > 1)
        options.error = QStringLiteral("--verify, --then-verify and --struct exclude each other");
    // --assess refuses every run mode listed here; --report, --parallel and --lang pass, as the
    // message says.
    if (options.error.isEmpty() && options.assess
        && (options.verify || options.thenVerify || options.structureOnly || options.resume
            || !options.exportPackage.isEmpty() || !options.importPackage.isEmpty() || !options.runFolder.isEmpty()
            || options.plan || options.work || options.finish || options.status))
        options.error = QStringLiteral("--assess goes alone, with --report, --parallel or --lang");
    // --report is also allowed with --assess, for its HTML file.
    if (options.error.isEmpty() && !options.verify && !options.thenVerify && !options.assess
        && (!options.runFolder.isEmpty() || !options.reportFile.isEmpty()))
        options.error = QStringLiteral("--run and --report go with --verify or --then-verify");
    // Verification needs a run of the job, so neither dump option may come with it.
    if (options.error.isEmpty() && (options.verify || options.thenVerify)
        && (!options.exportPackage.isEmpty() || !options.importPackage.isEmpty()))
        options.error = QStringLiteral("--verify and --then-verify go with a run, not with --export or --import");
    // --then-verify is not refused here: a resumed run may be verified afterwards.
    if (options.error.isEmpty() && options.resume
        && (options.verify || options.structureOnly || !options.exportPackage.isEmpty()
            || !options.importPackage.isEmpty()))
        options.error = QStringLiteral("--resume goes with a run of the job's rows: not with --verify, --struct, "
                                       "--export or --import");
    // A named plan (--plan ID) only selects a plan; a plain --plan writes one and is a step of its
    // own. At most one step of a plan may be given.
    if (options.error.isEmpty()) {
        // --plan ID goes with another step; --plan alone writes a plan.
        const bool named = !options.planId.isEmpty();
        // "--work --plan 1abcde" is named with one step and passes; "--plan --status" has no id,
        // so plan and status give 2 steps and fail; "--plan 1abcde" alone has no step and fails.
        const int steps = options.work + options.finish + options.status + (options.plan && !named);
        if (named && steps == 0)
            options.error = QStringLiteral("--plan ID goes with --work, --finish or --status");
        else if (steps > 1)
            options.error = QStringLiteral("--plan, --work, --finish and --status exclude each other");
        else if (steps == 1 && (options.resume || options.verify || options.structureOnly
                                || !options.exportPackage.isEmpty() || !options.importPackage.isEmpty()))
            options.error = QStringLiteral("--plan, --work, --finish and --status go with no --resume, --verify, "
                                           "--struct, --export or --import");
        else if (options.retryFailed && !options.work)
            options.error = QStringLiteral("--retry-failed goes with --work");
        else if (steps == 1 && options.thenVerify && !options.finish)
            options.error = QStringLiteral("--then-verify goes with --finish, not with another step of a plan");
        // plan is cleared for a named plan, so the run sees plan set only when a new plan is to be
        // written.
        if (named)
            options.plan = false;
    }
    // Runs only when every earlier check passed; a --then-verify run is verified against its own
    // work folder.
    if (options.error.isEmpty() && options.thenVerify && !options.runFolder.isEmpty())
        options.error = QStringLiteral("--then-verify verifies its own run: --run goes with --verify");
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    // The report's plots are drawn by widgets' graphics: an assessment with a
    // report gets a (windowless) graphical application.
    bool drawsPlots = false;
    // Only the raw argv is looked at, because the application object must exist before
    // QCoreApplication::arguments can be read and parsed.
    for (int i = 1; i < argc; ++i)
        drawsPlots = drawsPlots || std::strcmp(argv[i], "--assess") == 0;
    // A platform already named in the environment is kept; otherwise offscreen lets the graphical
    // application start without a display.
    if (drawsPlots && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Any --assess gets the graphical application, with or without --report, since only the flag
    // is checked.
    std::unique_ptr<QCoreApplication> app = drawsPlots ? std::make_unique<QApplication>(argc, argv)
                                                       : std::make_unique<QCoreApplication>(argc, argv);
    // mid(1) drops the program name.
    const TRunOptions options = parseArguments(QCoreApplication::arguments().mid(1));
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (!options.error.isEmpty()) {
        // The error is followed by the whole usage text, and main returns the not-run status
        // before any start-up.
        std::fprintf(stderr, "quenlor-run: %s\n\n%s", options.error.toUtf8().constData(), kUsage);
        return kExitNotRun;
    }
    // Installed only once the arguments are known to be valid, before start-up and the run.
    installStopSignals();
    // Stays kExitNotRun when start-up or the run throws; the message goes to stderr and shutDown
    // still runs.
    int status = kExitNotRun;
    try {
        setEditionRegistration(&registerEdition);
        // The HTML writer is handed to the run before start-up on every path, not only for
        // --assess.
        setAssessmentReportWriter(&writeAssessmentReport);
        startUp();
        // An explicit --lang wins over the locale.
        selectLanguage(options.language.isEmpty() ? localeLanguage() : options.language);
        status = runJobHeadless(options);
    } catch (const std::exception& e) {
        printLine(stderr, QStringLiteral("quenlor-run: ") + QString::fromUtf8(e.what()));
    }
    shutDown();
    return status;
}
