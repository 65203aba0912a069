/*
 * Builds the per-copy context. The constructor keeps pointers to the naming options, progress
 * object and data module, and keeps its own copies of the options and work folder. ofProcess fills
 * the options from the global settings at call time.
 */
#include "shell/CopyContext.h"

#include "foundation/StringList.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/MainDataModule.h"
#include "shell/StopFlag.h"

TCopyContext::TCopyContext(const TCopyOptions& options, TDBOption& naming, TCacheCurrentShowProcess& progress,
                           TStopToken stop, const TMainDataModule& data, const QString& workFolder)
    : m_options(options), m_naming(&naming), m_progress(&progress), m_stop(stop), m_data(&data),
      m_workFolder(workFolder)
{
}

TCopyContext TCopyContext::ofProcess(const QString& workFolder)
{
    TCopyOptions options;
    // Each option is read once here; later changes to the globals do not reach a context already
    // built.
    options.blankIsNull = getOptionBool(QStringLiteral("BlankStrIsNull"));
    options.autoChangeNotNull = getOptionBool(QStringLiteral("AutoChangeFieldNotNull"));
    options.extendField = getOptionBool(QStringLiteral("ExtendField"));
    options.sourceRowLimit = getOptionInt(QStringLiteral("ExportTableRecordCount"));
    options.copyDefaults = getOptionBool(QStringLiteral("CopyDefaults"));
    options.copyChecks = getOptionBool(QStringLiteral("CopyChecks"));
    options.copyIdentity = getOptionBool(QStringLiteral("CopyIdentity"));
    options.copyComments = getOptionBool(QStringLiteral("CopyComments"));
    options.optionLines = globalOptions().lines();
    // The stop token calls stopRequested each time requested is asked.
    return TCopyContext(options, dbOption(), currentShowProcess(), TStopToken(&::stopRequested), mainDataModule(),
                        workFolder);
}
