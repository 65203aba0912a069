#include "migration/windows/DesktopOperations.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/ExecuteConvert.h"
#include "migration/windows/DoExportConvert.h"
#include "migration/windows/MappingPages.h"
#include "records/ErrInfoList.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/windows/CmdCreatorForm.h"
#include "shell/windows/ConfigForm.h"
#include "shell/windows/MainForm.h"

#include <QApplication>
#include <QFileInfo>

namespace {

void offerErrorFiles(TErrInfoList*, IDBConvert*)
{
    modalSeam().showMessage(errorFilesText(lastRunResult().workFolder), QStringLiteral("Varnoke"));
}

// Without the error list viewer, an error index names its folder and the
// command that lists it.
int showErrorFile(const QString& errorFile)
{
    QString file = errorFile;
    const QString ending = QStringLiteral("error/error.errinfo");
    if (!file.endsWith(ending) || !QFileInfo(file).isFile())
        file = modalSeam().openFileName(QString(), QCoreApplication::applicationDirPath() + QStringLiteral("/Export/"),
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
    modalSeam().showMessage(errorFilesText(file.left(file.size() - ending.size())), QStringLiteral("Varnoke"));
    return 0;
}

} // namespace

QString errorFilesText(const QString& workFolder)
{
    const QString folder = workFolder + QStringLiteral("error/");
    return formatText(replaceEscapes(resourceText(QStringLiteral("MainDataResource"), QStringLiteral("quenlor"),
                                                  QStringLiteral("ErrorFiles"))),
                      {folder, workFolder});
}

void registerDesktop(const QString& language)
{
    registerResourceDataModule(resourceDataModule(QStringLiteral("CN")));
    registerResourceDataModule(resourceDataModule(QStringLiteral("EN")));
    stringResourceManager().setLanguage(language);
    registerRunPageMaker();
    registerMappingPages();
    setErrorViewerHook(&offerErrorFiles);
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
