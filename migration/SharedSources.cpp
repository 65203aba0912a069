/*
 * Works out which entry of a job an error belongs to when several entries read one source and
 * record their errors into one group. The constructor reads the job's "Config/Tables" lines into
 * entries numbered by line and indexes them by upper-cased source. Only when some source is shared
 * and the track has a folder does it load the folder's notes, which map error numbers to entries.
 * tableOf trusts a note when the error's insert statement agrees with it, and otherwise matches
 * the statement's target against each entry's created table. createdTable turns an entry into the
 * table the run made, through the manifest when there is one.
 */
#include "migration/SharedSources.h"

#include "dbaccess/QualifiedTableName.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/TextUtils.h"
#include "migration/EntryErrorNotes.h"
#include "migration/RunManifest.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrInfo.h"
#include "records/ErrTrack.h"
#include "shell/IDBConvert.h"

#include <QRegularExpression>

#include <algorithm>

TSharedSources::TSharedSources(IDBConvert& job, TErrTrack& track, const TRunManifest* manifest, QString* note)
    : m_manifest(manifest)
{
    TKwStringsComponent config;
    job.saveConfig(config, true);
    const TStringList* lines = config.findSectionLines(QStringLiteral("Config/Tables"));
    for (qsizetype i = 0; lines && i < lines->count(); ++i) {
        QString source;
        QString destination;
        if (!splitAtFirst(lines->at(i), QStringLiteral("="), &source, &destination)) {
            // A line that cannot be split still takes a slot, so entry numbers stay equal to line
            // indexes, which m_bySource and the notes both use. The blank entry is never added to
            // m_bySource.
            m_entries.push_back({});
            continue;
        }
        // "HR.REGIONS=" fills REGIONS, as the run does.
        if (!source.startsWith(QLatin1String("SQL@")) && destination.trimmed().isEmpty())
            destination = splitQualifiedTableName(source).table;
        m_entries.push_back({source, destination});
        // Keys are upper-cased, so sources differing only in case count as one shared source.
        // Entry numbers are appended in job order.
        m_bySource[source.toUpper()].push_back(int(i));
    }
    const bool anyShared = std::any_of(m_bySource.begin(), m_bySource.end(),
                                       [](const auto& s) { return s.second.size() > 1; });
    // With nothing shared or no folder, m_owners stays empty and tableOf relies on the statements
    // alone.
    if (!anyShared || !track.folder())
        return;
    m_owners = TEntryErrorNotes::read(track.folder()->getFolder(), note, track.totalErrors());
}

bool TSharedSources::shared(const QString& source) const
{
    const auto found = m_bySource.find(source.toUpper());
    return found != m_bySource.end() && found->second.size() > 1;
}

QString TSharedSources::tableOf(int number, const TErrInfo& error, QString& why) const
{
    const QString source = error.group->name;
    // at() throws when the group's name is not a source of this job, so callers pass only errors
    // of sources the job reads.
    const std::vector<int>& entries = m_bySource.at(source.toUpper());
    const QString written = insertTable(error.statement);
    const QString unknown = QStringLiteral("not run: which entry of the job recorded it is not known (%1 entries read \"%2\")")
                                .arg(entries.size())
                                .arg(source);
    const auto noted = m_owners.find(number);
    // A note is used only if its entry reads this same source. Otherwise the error is handled as
    // if it had no note.
    if (noted != m_owners.end() && std::find(entries.begin(), entries.end(), noted->second) != entries.end()) {
        const QString table = createdTable(noted->second);
        // A statement that is not an insert gives a blank target and cannot contradict the note.
        if (written.isEmpty() || sameTable(written, table))
            return table;
        // Entries are shown counted from 1.
        why = unknown + QStringLiteral(": the folder's notes name entry %1 (\"%2\"), its statement writes into \"%3\"")
                            .arg(noted->second + 1)
                            .arg(table, written);
        return QString();
    }
    // No note of it (a folder from before the notes, or a damaged one):
    // the statement names the table when it is one of the entries'.
    for (int entry : entries)
        if (!written.isEmpty() && sameTable(written, createdTable(entry)))
            return createdTable(entry);
    why = unknown + QStringLiteral(": the folder does not say");
    return QString();
}

// The table the run created for the entry: the manifest's entry of that
// name, else the one in the same place among those of the source.
QString TSharedSources::createdTable(int entry) const
{
    // at() throws for an entry number outside the job's lines.
    const TEntry& wanted = m_entries.at(size_t(entry));
    if (!m_manifest)
        return wanted.destination;
    std::vector<const TManifestEntry*> ofSource;
    // Manifest entries are matched on the exact source text, not case-insensitively as m_bySource
    // is.
    for (const TManifestEntry& created : m_manifest->entries)
        if (created.source == wanted.source)
            ofSource.push_back(&created);
    for (const TManifestEntry* created : ofSource)
        if (created->destination.compare(wanted.destination, Qt::CaseInsensitive) == 0)
            return created->destination;
    const std::vector<int>& entries = m_bySource.at(wanted.source.toUpper());
    // Matching by position is done only when the manifest has as many entries for the source as
    // the job does. For example, entries {3, 7} with entry 7 pick the second manifest entry of
    // that source.
    if (ofSource.size() == entries.size())
        return ofSource.at(size_t(std::find(entries.begin(), entries.end(), entry) - entries.begin()))->destination;
    return wanted.destination;
}

// The table an insert statement writes into, unquoted; blank for any other.
QString TSharedSources::insertTable(const QString& statement)
{
    // Captures a name made of one or two parts joined by a dot. Each part is backticked,
    // double-quoted, or bare with no space, parenthesis, quote or dot. Leading blanks and any case
    // of the keywords are allowed.
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+((?:`[^`]+`|\"[^\"]+\"|[^\\s(`\".]+)(?:\\.(?:`[^`]+`|\"[^\"]+\"|[^\\s(`\".]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(statement);
    if (!m.hasMatch())
        return QString();
    QString table = m.captured(1);
    // Strips the schema part and its dot. For example, "HR"."REGIONS" becomes "REGIONS", then the
    // quotes are removed to give REGIONS, and hr.regions becomes regions.
    static const QRegularExpression qualifier(QStringLiteral("^(?:`[^`]+`|\"[^\"]+\"|[^`\".]+)\\."));
    table.remove(qualifier);
    // Drops one quote character from each end of a quoted single name.
    if (table.size() >= 2 && (table.front() == u'`' || table.front() == u'"'))
        table = table.mid(1, table.size() - 2);
    return table;
}

bool TSharedSources::sameTable(const QString& written, const QString& table)
{
    // The whole name is compared, ignoring case only.
    return written.compare(table, Qt::CaseInsensitive) == 0;
}

QStringList TSharedSources::tablesOf(const QString& source) const
{
    // An unknown source gives an empty list.
    QStringList tables;
    const auto found = m_bySource.find(source.toUpper());
    if (found != m_bySource.end())
        for (int entry : found->second)
            tables << createdTable(entry);
    return tables;
}
