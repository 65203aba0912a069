/*
 * Formats run messages from a resource section held in one file-wide variable, which
 * TRunTextSection switches for a scope.
 */
#include "migration/ExecProcess.h"

#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"

namespace {
QString g_runTextSection = QStringLiteral("execConvert");
} // namespace

QString execConvertText(const QString& key, const QVariantList& args)
{
    const QString format = resourceText(QStringLiteral("CopyConvertUIResource"), g_runTextSection, key);
    return args.isEmpty() ? format : formatText(format, args);
}

// Remembers the section in force, so nested scopes restore it in reverse order.
TRunTextSection::TRunTextSection(const QString& section) : m_previous(g_runTextSection)
{
    g_runTextSection = section;
}

TRunTextSection::~TRunTextSection() { g_runTextSection = m_previous; }
