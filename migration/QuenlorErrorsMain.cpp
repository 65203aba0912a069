/*
 * Entry point of quenlor-errors. Anything but "retry" goes straight to the error-file report
 * without starting up the program. A retry starts up, selects the locale's language and runs on
 * the arguments after "retry".
 */
#include "migration/EditionRegistration.h"
#include "migration/ErrorRetry.h"
#include "migration/HeadlessRun.h"
#include "records/ErrorFileReport.h"
#include "shell/Startup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) != QLatin1String("retry"))
        return runQuenlorErrors(arguments);
    // Only a retry needs the job, its connections and the texts.
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Stays kRetryNotRun when start-up or the retry throws; shutDown runs on both paths.
    int status = kRetryNotRun;
    try {
        setEditionRegistration(&registerEdition);
        startUp();
        selectLanguage(localeLanguage());
        status = runErrorRetry(arguments.mid(2), out, err);
    } catch (const std::exception& e) {
        err << "quenlor-errors: " << QString::fromUtf8(e.what()) << '\n';
    }
    shutDown();
    return status;
}
