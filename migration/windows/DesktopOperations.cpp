#include "migration/windows/DesktopOperations.h"

#include "connconfig/windows/ConnectionPages.h"
#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/FocusRingStyle.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/ExecuteConvert.h"
#include "migration/JobDescription.h"
#include "migration/JobForErrors.h"
#include "migration/windows/AssessmentPage.h"
#include "migration/windows/DoExportConvert.h"
#include "migration/windows/ErrorListViewForm.h"
#include "migration/windows/MappingPages.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/PlainFolderData.h"
#include "shell/IDBConvert.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/windows/CmdCreatorForm.h"
#include "shell/windows/ConfigForm.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/WelcomeFrame.h"

#include <QApplication>
#include <QFileInfo>

#include <thread>

namespace {

// An error index chosen on the command line or in the open dialog, shown in
// the viewer with its job when the recorded configuration still matches.
int showErrorFile(const QString& errorFile)
{
    QString file = errorFile;
    const QString ending = QStringLiteral("error/error.errinfo");
    if (!file.endsWith(ending) || !QFileInfo(file).isFile())
        file = modalSeam().openFileName(QString(), dataSubfolderPath(QStringLiteral("Export"), QString()),
                                        fileDialogFilter(QStringLiteral("errinfo"), QStringLiteral("error.errinfo")),
                                        QStringLiteral(".errinfo"));
    if (file.isEmpty())
        return 0;
    if (!file.endsWith(ending) || !QFileInfo(file).isFile()) {
        modalSeam().showMessage(formatText(resourceText(QStringLiteral("MainDataResource"),
                                                        QStringLiteral("common error"), QStringLiteral("4000")),
                                           {ending}),
                                QStringLiteral("Varnoke"));
        return 2;
    }
    try {
        TPlainFolderData folder(file.left(file.size() - ending.size()));
        TErrInfoList list(&folder);
        list.tracker().openErrorInfo();
        for (const QString& note : list.tracker().readNotes())
            modalSeam().showMessage(note, QStringLiteral("Varnoke"));
        std::unique_ptr<IDBConvert> job = loadJobForErrors(list);
        showErrorList(&list, job.get());
    } catch (const std::exception& e) {
        modalSeam().showMessage(exceptionMessage(e), QStringLiteral("Varnoke"));
        return 2;
    }
    return 0;
}

// The job's lines at once; its last run from the destination's ledger on a
// thread of its own, so that a slow server never holds the page.
QString describeJobForWelcome(const QString& configFile, std::function<void(const QString&)> later)
{
    const TJobSummary summary = summarizeJob(configFile);
    std::thread([summary, later = std::move(later)] {
        const QString line = lastRunText(summary);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [later, line] { later(line); }, Qt::QueuedConnection);
    }).detach();
    return summary.text;
}

} // namespace

void registerDesktop(const QString& language)
{
    registerResourceDataModule(resourceDataModule(QStringLiteral("CN")));
    registerResourceDataModule(resourceDataModule(QStringLiteral("EN")));
    stringResourceManager().setLanguage(language);
    followLanguageInQtTexts();
    installFocusRingStyle();
    registerRunPageMaker();
    registerAssessmentPage();
    registerMappingPages();
    setErrorViewerHook(&showErrorList);
    registerConnectionWindows();
    TWelcome_Frame::setJobDescriber(&describeJobForWelcome);
}

int desktopExitStatus(const TMainForm& form)
{
    if (form.commandLineFileFailed)
        return 2;
    return lastWindowRunStatus() == 1 ? 1 : 0;
}

int runDesktop(const TRunParam& params)
{
    switch (params.operation) {
    case opShowError:
        return showErrorFile(params.errorFile);
    case opConfig:
        return runConfigDialog() ? 0 : 0;
    case opCmdCreator:
        runCmdCreator();
        return 0;
    default:
        break;
    }
    TMainForm form;
    form.show();
    QApplication::exec();
    return desktopExitStatus(form);
}
