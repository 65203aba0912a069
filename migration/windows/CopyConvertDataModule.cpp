/*
 * Asks the modal seam for file names. saveConfigName asks for a configuration file to save and
 * openDumpName for a dump package to open. Each dialog starts in the data folder, with a filter
 * and default extension built from the same local constant.
 */
#include "migration/windows/CopyConvertDataModule.h"

#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"

TCopyConvert_DataModule::TCopyConvert_DataModule() { setObjectName(QStringLiteral("CopyConvert_DataModule")); }

TCopyConvert_DataModule::~TCopyConvert_DataModule() = default;

QString TCopyConvert_DataModule::saveConfigName() const
{
    const QString extension = QStringLiteral(".Tvcfg");
    return modalSeam().saveFileName(QString(), dataFolder(), fileDialogFilter(QStringLiteral("config"), extension),
                                    extension);
}

QString TCopyConvert_DataModule::openDumpName() const
{
    const QString extension = QStringLiteral(".Tvdump");
    return modalSeam().openFileName(QString(), dataFolder(), fileDialogFilter(QStringLiteral("dump"), extension),
                                    extension);
}
