/*
 * Edits a copy mapping for the table-choosing page. Table lines have the form "source=dest", and
 * sections are kept under "Config/SQL/" and "Config/FieldMatch/" prefixes. applyChosenTables
 * replaces the list with the chosen entries and rewrites the statement sections.
 * proposedDestNames, checkDestNames and setDestNames then fill, vet and store the destination
 * names. These three must see the same named lines in the same order, because setDestNames assigns
 * names by position. writeDefaultFieldMatches writes a field section for each table, and
 * removeStaleFieldMatches drops sections of tables no longer listed.
 */
#include "migration/MappingProposal.h"

#include "foundation/DbKind.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/CopyConvert.h"
#include "records/FieldMetadata.h"
#include "records/TableMetadata.h"
#include "shell/IDBConnection.h"

#include <algorithm>

namespace {

// The full section name is this prefix followed by the source table name.
const QString kFieldMatchPrefix = QStringLiteral("Config/FieldMatch/");
const QString kSqlPrefix = QStringLiteral("Config/SQL/");

QString pageText(const QString& key)
{
    return resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("matchDestTablesFrame"), key);
}

bool isCustomEntry(const QString& name) { return name.startsWith(kCustomEntryPrefix, Qt::CaseSensitive); }

bool tooLong(int destKind, const QString& name)
{
    // A limit of 0 means no limit, so no name is too long.
    const int limit = nameLengthLimit(destKind);
    return limit > 0 && name.size() > limit;
}

} // namespace

QStringList connectionTableNames(IDBConnection* connection)
{
    QStringList names;
    // A null or disconnected connection gives an empty list rather than an error.
    if (!connection || !connection->isConnected())
        return names;
    const std::unique_ptr<TTableMetadataList> tables = connection->getTableList();
    for (int i = 0; tables && i < tables->getCount(); ++i)
        names << tables->getItem(i)->name;
    return names;
}

QRegularExpression tableNamePattern(const QString& pattern)
{
    // The wildcard pattern is anchored to the whole name, so "ord*" matches "Orders" but not
    // "my_orders".
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
}

int nameLengthLimit(int destKind)
{
    switch (destKind) {
    case dbkind::MySQL:
        return 64;
    case dbkind::Oracle:
        return 30;
    default:
        // Any other destination kind has no checked length limit.
        return 0;
    }
}

void applyChosenTables(TCopyMapping& mapping, const QStringList& chosen, const TKwStringsComponent& statements)
{
    TStringList& tables = mapping.tableLines();
    // A copy is taken before clearing, so chosen entries that were already listed keep their
    // destination; new entries get an empty one, as in "name=".
    const TStringList before = tables;
    tables.clear();
    for (const QString& entry : chosen) {
        const qsizetype known = before.indexOfName(entry);
        tables.add(entry + u'=' + (known >= 0 ? before.valueFromIndex(known) : QString()));
    }
    TKwStringsComponent& table = *mapping.getMappingTable();
    // Iterates backwards so that deleting a section does not shift the indexes still to be
    // visited.
    for (qsizetype i = table.sectionCount() - 1; i >= 0; --i)
        if (table.sectionName(i).startsWith(kSqlPrefix, Qt::CaseSensitive))
            table.deleteSection(i);
    // Only the statements of chosen entries: one taken off the list would
    // otherwise stay in the job unseen.
    for (qsizetype i = 0; i < statements.sectionCount(); ++i) {
        const TKwStringList* statement = statements.sectionAt(i);
        if (chosen.contains(statement->name, Qt::CaseInsensitive))
            table.addSection(kSqlPrefix + statement->name, statement->text());
    }
}

QString proposedDestName(const QString& source, const QString& current, const QStringList& destTables,
                         bool sameTableName)
{
    // A destination that is already set is kept exactly as written, untrimmed.
    if (!current.trimmed().isEmpty())
        return current;
    const QString name = isCustomEntry(source) ? source.mid(kCustomEntryPrefix.size()) : source;
    // For example, source "Orders" with destination tables ["orders"] and sameTableName false
    // proposes "Orders". An unknown table gives an empty name, which checkDestNames refuses.
    if (destTables.isEmpty() || sameTableName || destTables.contains(name, Qt::CaseInsensitive))
        return name;
    return QString();
}

QStringList proposedDestNames(TCopyMapping& mapping, const QStringList& destTables, bool sameTableName)
{
    QStringList names;
    const TStringList& tables = mapping.tableLines();
    for (qsizetype i = 0; i < tables.count(); ++i)
        if (TStringList::hasName(tables.at(i)))
            names << proposedDestName(tables.name(i), tables.valueFromIndex(i), destTables, sameTableName);
    return names;
}

int checkDestNames(const QStringList& names, int destKind, QString& message)
{
    for (int row = 0; row < names.size(); ++row) {
        const QString& name = names.at(row);
        // A later check's message replaces an earlier one's.
        bool refused = false;
        if (name.trimmed().isEmpty()) {
            refused = true;
            message = pageText(QStringLiteral("Message_DestTableNameIsNull"));
        }
        if (std::count_if(names.begin(), names.end(), [&](const QString& other) {
                return other.compare(name, Qt::CaseInsensitive) == 0;
            }) > 1) {
            refused = true;
            message = formatText(pageText(QStringLiteral("Message_DestTableNameDuplication")), {name});
        }
        if (tooLong(destKind, name)) {
            refused = true;
            message = formatText(pageText(QStringLiteral("Message_DestTableisLong")),
                                 {name, nameLengthLimit(destKind)});
        }
        if (refused)
            return row;
    }
    message.clear();
    return -1;
}

void setDestNames(TCopyMapping& mapping, const QStringList& names)
{
    TStringList& tables = mapping.tableLines();
    qsizetype next = 0;
    // Names are used in order on named lines only. Lines left over when the names run out keep
    // their old value, and extra names are ignored.
    for (qsizetype i = 0; i < tables.count() && next < names.size(); ++i)
        if (TStringList::hasName(tables.at(i)))
            tables.set(i, tables.name(i) + u'=' + names.at(next++));
}

QString writeDefaultFieldMatches(TCopyMapping& mapping, int destKind)
{
    QStringList tooLongNames;
    const TStringList tables = mapping.tableLines();
    IDBConnection* source = mapping.sourceConnection();
    for (qsizetype i = 0; i < tables.count(); ++i) {
        if (!TStringList::hasName(tables.at(i)))
            continue;
        const QString table = tables.name(i);
        // Custom statement entries get no field section.
        if (isCustomEntry(table))
            continue;
        TStringList& lines = mapping.getMappingTable()->sectionLines(kFieldMatchPrefix + table);
        // The section is cleared first, so defaults are written fresh each time. If the source is
        // not connected, the section stays empty.
        lines.clear();
        const std::unique_ptr<TFieldMetadataList> fields =
            source && source->isConnected() ? source->getFieldList(table) : nullptr;
        for (int f = 0; fields && f < fields->getCount(); ++f) {
            const QString name = fields->getItem(f)->getName();
            // Each field maps to its trimmed name. The length check uses that trimmed name, but
            // the report lists table.field as it was read.
            lines.add(name + u'=' + name.trimmed());
            if (tooLong(destKind, name.trimmed()))
                tooLongNames << table + u'.' + name;
        }
    }
    QString text;
    for (int i = 0; i < tooLongNames.size(); ++i) {
        // Names are joined with commas, with a line break after every third, as in "a,b,c,\r\nd".
        if (i > 0)
            text += i % 3 == 0 ? QStringLiteral(",\r\n") : QStringLiteral(",");
        text += tooLongNames.at(i);
    }
    return text;
}

void removeStaleFieldMatches(TCopyMapping& mapping)
{
    QStringList kept;
    const TStringList& tables = mapping.tableLines();
    for (qsizetype i = 0; i < tables.count(); ++i)
        kept << kFieldMatchPrefix + tables.name(i);
    TKwStringsComponent& table = *mapping.getMappingTable();
    for (qsizetype i = table.sectionCount() - 1; i >= 0; --i) {
        const QString name = table.sectionName(i);
        if (name.startsWith(kFieldMatchPrefix, Qt::CaseSensitive) && !kept.contains(name, Qt::CaseInsensitive))
            table.deleteSection(i);
    }
}
