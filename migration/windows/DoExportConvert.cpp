#include "migration/windows/DoExportConvert.h"

#include "migration/CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/windows/AppendQuestionDialog.h"
#include "migration/windows/LastRunQuestionDialog.h"
#include "shell/IShowProcess.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/UIContext.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/TestExportFrame.h"

namespace {

int g_lastStatus = -1;

std::unique_ptr<IUIFrame> makeRunPage(TCopyConvert& job, ITitled* owner, int operation, const QString& dumpFileName)
{
    auto module = std::make_unique<TDoExportConvert>(dumpFileName);
    TDoExportConvert* raw = module.get();
    raw->job = &job;
    raw->operation = operation;
    TProgressPage made = createProgressPage(job.getMapping(), std::move(module), owner);
    raw->display = made.display;
    return std::move(made.page);
}

} // namespace

void TDoExportConvert::show(TFrameModuleUIFrame* page)
{
    IUIContext* context = getContext();
    if (!job)
        return;
    bool failed = false;
    // A run of this page asks before it appends to tables that hold rows,
    // and about the job's last run: resume it, or go on appending after it.
    struct TAskForThisRun {
        TAppendQuestion previous = setAppendQuestion(&askAppendQuestion);
        TLastRunQuestions previousLastRun = setLastRunQuestions({&askResumeLastRun, &askRerunCompleted});
        ~TAskForThisRun()
        {
            setAppendQuestion(std::move(previous));
            setLastRunQuestions(std::move(previousLastRun));
        }
    } ask;
    try {
        switch (operation) {
        case opMove:
        case opStruct:
            job->executeConvert(context, operation == opStruct, false);
            break;
        case opExport: {
            TFilePathDBDumpData folder;
            job->executeExport(&folder, context);
            break;
        }
        case opImport: {
            TFilePathDBDumpData folder;
            folder.extractPackage(dumpFileName);
            job->executeImport(&folder, context);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        failed = true;
        if (display)
            display->addLine(QString::fromUtf8(e.what()));
    }
    // Export and import go through the same run loop, so their result is the run's too.
    if (operation == opMove || operation == opStruct || operation == opExport || operation == opImport) {
        const TRunResult& result = lastRunResult();
        // The close request after a clean "/run" sets the stop flag too; only a
        // stop that came before it means the run was stopped.
        auto* window = dynamic_cast<TMyUIContext*>(context);
        const bool stopped = stopRequested() && !(window && window->closedAfterRun());
        // A resume that could not be copied nothing; the page says why.
        if (!result.ledgerFailure.isEmpty() && display)
            display->addLine(result.ledgerFailure);
        const bool clean = !failed && result.connected && result.errorTotal == 0 && result.fileFailure.isEmpty()
            && result.logFailure.isEmpty() && result.ledgerFailure.isEmpty() && result.duplicateRiskTables.isEmpty()
            && !stopped;
        g_lastStatus = clean ? 0 : 1;
    } else {
        g_lastStatus = failed ? 1 : 0;
    }
    page->setCanFinish(true);
    if (context)
        context->refreshButtons();
}

int lastWindowRunStatus() { return g_lastStatus; }

void registerRunPageMaker() { setRunPageMaker(&makeRunPage); }
