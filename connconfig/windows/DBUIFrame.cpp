/*
 * Gives a connection settings page the title from the global section of UniDAC_UIResource, with
 * the configuration's database kind name filled in.
 */
#include "connconfig/windows/DBUIFrame.h"

#include "foundation/CommonUtils.h"
#include "foundation/TextFormat.h"
#include "shell/IDBConnectConfig.h"

TDBUIFrame::TDBUIFrame(QWidget* frame, IDBConnectConfig* config)
    : TEventUIFrame(frame, QStringLiteral("title"), config, false), m_config(config)
{
    setTitleModule(QStringLiteral("UniDAC_UIResource"));
    setTitleSection(QStringLiteral("global"));
}

QString TDBUIFrame::getDisplayTitle() const
{
    return formatText(TEventUIFrame::getDisplayTitle(), {dbKindName(m_config->getDBType())});
}
