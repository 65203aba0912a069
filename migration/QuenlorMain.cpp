// The quenlor program: the wizard on a desktop, the window-less operations
// (options dialog, command-file generator, error files), and without a
// desktop an unattended "/run" on the same engine as quenlor-run.

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/EditionRegistration.h"
#include "migration/ExecuteConvert.h"
#include "migration/HeadlessRun.h"
#include "migration/windows/DesktopOperations.h"
#include "migration/windows/DoExportConvert.h"
#include "platform/windows/WidgetModalSeam.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/windows/Artwork.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

// A desktop counts as present when an X11 or Wayland display is set, or when a Qt platform plugin
// is named explicitly.
bool desktopAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QString programText(const QString& key)
{
    return resourceText(QStringLiteral("MainDataResource"), QStringLiteral("quenlor"), key);
}

// Only a run flag with a move, structure, export or import operation is carried out, the way
// quenlor-run does it; anything else prints that a desktop is needed and returns kHeadlessNotRun.
int runWithoutDesktop(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int status = kHeadlessNotRun;
    try {
        setEditionRegistration(&registerEdition);
        startUp();
        selectLanguage(localeLanguage());
        TRunParam& params = createRunParam();
        params.parseCommandLine();
        const int operation = params.operation;
        if (params.runFlag && (operation == opMove || operation == opStruct || operation == opExport
                               || operation == opImport)) {
            THeadlessRun run;
            run.configFile = params.configFile;
            // A structure run sets structureOnly; the dump file goes to exportPackage for an
            // export and to importPackage otherwise, and it stays blank for a move or a structure
            // run.
            run.structureOnly = operation == opStruct;
            (operation == opExport ? run.exportPackage : run.importPackage) =
                operation == opExport || operation == opImport ? params.dumpFile : QString();
            // Run as quenlor-run does: no window to close afterwards, so no close request.
            destroyRunParam();
            // Installed just before the headless run, so SIGINT or SIGTERM reach its stop
            // handling.
            installStopSignals();
            status = runJobHeadless(run);
        } else {
            printLine(stderr, QStringLiteral("quenlor: ") + replaceEscapes(programText(QStringLiteral("NeedsDesktop"))));
        }
    } catch (const std::exception& e) {
        printLine(stderr, QStringLiteral("quenlor: ") + QString::fromUtf8(e.what()));
    }
    // Reached on every path, also after an exception, so the parameters are gone before shutDown.
    destroyRunParam();
    shutDown();
    return status;
}

} // namespace

// The headless check comes before any QApplication exists, because a widget application needs a
// display platform.
int main(int argc, char* argv[])
{
    if (!desktopAvailable())
        return runWithoutDesktop(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnoke"));
    QApplication::setWindowIcon(programIcon());
    // Modal messages go through the widget seam for the whole of main; it is unset after shutDown
    // so no pointer to this stack object remains.
    TWidgetModalSeam seam;
    setModalSeam(&seam);
    int status = 0;
    try {
        setEditionRegistration(&registerEdition);
        startUp();
        registerDesktop(preferredLanguage());
        TRunParam& params = createRunParam();
        params.parseCommandLine();
        status = runDesktop(params);
    } catch (const std::exception& e) {
        // A start-up or desktop exception is shown through the seam, titled with the program name,
        // and main returns 1.
        modalSeam().showMessage(QString::fromUtf8(e.what()), QStringLiteral("Varnoke"));
        status = 1;
    }
    destroyRunParam();
    shutDown();
    setModalSeam(nullptr);
    return status;
}
