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
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/IDBConvert.h"
#include "shell/MainDataModule.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/windows/CmdCreatorForm.h"
#include "shell/windows/ConfigForm.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/WelcomeFrame.h"

#include <QApplication>
#include <QFileInfo>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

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

// Reads of jobs' last runs still going. Each runs on a thread of its own,
// and the program waits for them before it takes down what they use (the
// application, connection providers): none outlives what it touches.
class TLastRunReads {
public:
    TLastRunReads();
    ~TLastRunReads() { joinAll(); }

    void start(std::function<void()> work)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        std::erase_if(m_reads, [](TRead& read) {
            if (!read.done->load())
                return false;
            read.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_reads.push_back({std::thread([work = std::move(work), done] {
                               work();
                               done->store(true);
                           }),
                           done});
    }

    void joinAll()
    {
        std::vector<TRead> reads;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            reads.swap(m_reads);
        }
        for (TRead& read : reads)
            read.thread.join();
    }

private:
    struct TRead {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_lock;
    std::vector<TRead> m_reads;
};

TLastRunReads& lastRunReads()
{
    static TLastRunReads reads;
    return reads;
}

// The application's end waits for the reads; so does the process's (the destructor).
TLastRunReads::TLastRunReads()
{
    qAddPostRoutine([] { lastRunReads().joinAll(); });
}

// The job's lines at once; its last run from the destination's ledger on a
// thread of its own, so that a slow server never holds the page. The thread
// reads with a context of its own and no string table: its line is made
// here, on the window's thread, once the facts are in.
QString describeJobForWelcome(const QString& configFile, std::function<void(const QString&)> later)
{
    const TJobSummary summary = summarizeJob(configFile);
    auto naming = std::make_shared<TDBOption>(dbOption());
    const TCopyOptions options = TCopyContext::ofProcess().options();
    lastRunReads().start([summary, options, naming, later = std::move(later)] {
        TCacheCurrentShowProcess progress; // shown nowhere
        const TCopyContext context(options, *naming, progress, TStopToken(), mainDataModule());
        const TLastRun run = readLastRun(summary, context);
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [later, run] { later(lastRunText(run)); }, Qt::QueuedConnection);
    });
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
