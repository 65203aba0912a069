/*
 * Loads two shipped keyword-string tables once and answers lookups through them. The first call to
 * dataAccessModule builds the module, which reads both tables from the Qt resources.
 * mapSourceTypeName turns a source column type name into the name used for a database kind, either
 * through a fixed pattern check or through the section of the metadata table named after the kind.
 * The other two functions read named sections of the resource table.
 */
#include "dbaccess/DataAccessModule.h"

#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/StringList.h"
#include "platform/db/DbDialect.h"

#include <QRegularExpression>

namespace {

// The table has no parent and is read from ":/data/dbaccess/" plus the name plus ".txt".
std::unique_ptr<TKwStringsComponent> loadShipped(const QString& name)
{
    auto table = std::make_unique<TKwStringsComponent>(nullptr, name);
    kwTableLoadTextFile(*table, QStringLiteral(":/data/dbaccess/") + name + QStringLiteral(".txt"));
    return table;
}

// The patterns are anchored and case-sensitive. "INTERVAL DAY(2) TO SECOND(6)", "INTERVAL YEAR(2)
// TO MONTH" and "TIMESTAMP(6) WITH TIME ZONE" match. "timestamp(6)" does not.
bool isOracleTimestampForm(const QString& raw)
{
    static const QRegularExpression interval(QStringLiteral("^INTERVAL (YEAR|DAY)\\([0-9]*\\) TO (MONTH|SECOND\\([0-9]*\\))$"));
    static const QRegularExpression timestamp(QStringLiteral("^TIMESTAMP\\([0-9]*\\)[A-Za-z0-9\\s]*$"));
    return interval.match(raw).hasMatch() || timestamp.match(raw).hasMatch();
}

} // namespace

TDataAccessModule::TDataAccessModule()
    : m_resources(loadShipped(QStringLiteral("UniDAC_Resource"))),
      m_metadataFieldTypes(loadShipped(QStringLiteral("UniDAC_MetadataFieldType")))
{
}

TDataAccessModule::~TDataAccessModule() = default;

TDataAccessModule& dataAccessModule()
{
    // This function-local static is built on the first call, so both tables load only then and
    // live until exit.
    static TDataAccessModule module;
    return module;
}

// For a dialect with timestamp forms, each matching form becomes "timestamp" and any other text is
// returned unchanged, without reading the table. Otherwise raw is looked up by name in the kind's
// section. An empty kind name, a missing section, an empty raw or an empty mapped value all return
// raw.
QString mapSourceTypeName(int kind, const QString& raw)
{
    if (dbDialect(kind).timestampTypeForms)
        return isOracleTimestampForm(raw) ? QStringLiteral("timestamp") : raw;
    const QString kindName = dbKindName(kind);
    const TStringList* codes =
        kindName.isEmpty() ? nullptr : dataAccessModule().metadataFieldTypes().findSectionLines(kindName);
    const QString mapped = codes && !raw.isEmpty() ? codes->value(raw) : QString();
    return mapped.isEmpty() ? raw : mapped;
}

const TStringList* dataAccessSection(const QString& section)
{
    return dataAccessModule().resources().findSectionLines(section);
}

// Empty when the "DataTypeMapping" section is missing, when kindName is empty, or when the kind
// has no line.
QString providerNameOfKind(const QString& kindName)
{
    const TStringList* mapping = dataAccessSection(QStringLiteral("DataTypeMapping"));
    return mapping && !kindName.isEmpty() ? mapping->value(kindName) : QString();
}
