/*
 * Writes and reads the notes file that ties each error number to the entry that recorded it, but
 * only for entries whose source another entry also reads. The constructor finds those entries from
 * the plan. note appends one flushed line per error and stops for good after its first failure.
 * The static read turns a folder's file back into a map, bounded both in bytes read and in line
 * length.
 */
#include "migration/EntryErrorNotes.h"

#include "foundation/LogUtils.h"
#include "foundation/RegularFile.h"
#include "migration/RunPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString TEntryErrorNotes::kFileName = QStringLiteral("entry-errors.txt");

namespace {
// A note is about a dozen bytes; millions of errors stay far below this.
constexpr qint64 kMostNoteBytes = 256LL * 1024 * 1024;
// "number entry": two numbers of ten digits at most.
constexpr qint64 kLongestLine = 24;
} // namespace

// With an empty folder, m_path stays empty and note then writes nothing.
TEntryErrorNotes::TEntryErrorNotes(const QString& folder, const std::vector<TPlanChunk>& chunks)
    : m_path(folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName))
{
    // Sources are grouped ignoring case: chunks reading "Orders" and "ORDERS" count as one source,
    // so both entries are noted. An entry alone on its source is left out of m_shared.
    std::map<QString, std::set<int>> bySource;
    for (const TPlanChunk& chunk : chunks)
        bySource[chunk.source.toUpper()].insert(chunk.entry);
    for (const auto& [source, entries] : bySource)
        if (entries.size() > 1)
            m_shared.insert(entries.begin(), entries.end());
}

TEntryErrorNotes::~TEntryErrorNotes() = default;

void TEntryErrorNotes::note(int number, int entry)
{
    // m_failed makes a failure final: after the first open or write error no later note is tried,
    // so the warning is logged once.
    if (!notes(entry) || m_failed || m_path.isEmpty())
        return;
    if (!m_file) {
        m_file = std::make_unique<QFile>(m_path);
        // Append keeps the lines of an earlier run in the same folder; read then lets the last
        // line for a number win.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            m_failed = true;
            appLog().logWarning(QStringLiteral("The notes of whose errors are whose cannot be written to \"%1\" (%2)")
                                    .arg(m_path, m_file->errorString()));
            return;
        }
    }
    // Flushed at once: the note reaches the file before its error can.
    const QByteArray line = QByteArray::number(number) + ' ' + QByteArray::number(entry) + '\n';
    // A short write or a failed flush counts as a failure as well.
    if (m_file->write(line) != line.size() || !m_file->flush()) {
        m_failed = true;
        appLog().logWarning(QStringLiteral("The notes of whose errors are whose cannot be written to \"%1\" (%2)")
                                .arg(m_path, m_file->errorString()));
    }
}

std::map<int, int> TEntryErrorNotes::read(const QString& folder, QString* note, int mostNumber)
{
    std::map<int, int> entries;
    if (folder.isEmpty())
        return entries;
    const QString path = QDir(folder).filePath(kFileName);
    // A dangling symbolic link is not taken as a missing file; it is passed on, so that
    // openRegularFile gives its reason and that reason ends in note.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return entries; // an older folder, or no entry shared its source
    QString reason;
    const std::unique_ptr<QFile> file = openRegularFile(path, &reason);
    if (!file) {
        if (note)
            *note = QStringLiteral("The notes of whose errors are whose \"%1\" are not read: %2").arg(path, reason);
        return entries;
    }
    qint64 read = 0;
    int damaged = 0;
    // read sums bytes over both this loop and the inner one, so kMostNoteBytes caps the whole
    // file, including the skipped tails of overlong lines.
    while (!file->atEnd() && read < kMostNoteBytes) {
        QByteArray line = file->readLine(kLongestLine + 2);
        read += line.size();
        // A line without a newline that is not the file's last is longer than any note. Its tail
        // is drained in 4096-byte pieces, and the whole line counts once as damaged.
        if (!line.endsWith('\n') && !file->atEnd()) {
            // Longer than any note: the rest of it is no note either.
            ++damaged;
            while (!line.endsWith('\n') && !file->atEnd() && read < kMostNoteBytes) {
                line = file->readLine(4096);
                read += line.size();
            }
            continue;
        }
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool numberOk = false;
        bool entryOk = false;
        const int number = fields.value(0).toInt(&numberOk);
        const int entry = fields.value(1).toInt(&entryOk);
        // Zero, negative numbers and numbers above mostNumber are refused, as is any third field.
        // For example, "7 2" maps error 7 to entry 2, while "7 2 9" or "7  2" (two spaces, so an
        // empty middle field) count as damaged.
        if (fields.size() == 2 && numberOk && entryOk && number > 0 && number <= mostNumber && entry >= 0)
            entries[number] = entry; // a later run numbering again wins
        else if (!line.trimmed().isEmpty())
            ++damaged;
    }
    // Reaching the size cap is reported in preference to damaged lines; only one note is given.
    if (note && read >= kMostNoteBytes && !file->atEnd())
        *note = QStringLiteral("The notes of whose errors are whose \"%1\" are read only up to %2 bytes").arg(path).arg(kMostNoteBytes);
    else if (note && damaged > 0)
        *note = QStringLiteral("The notes of whose errors are whose \"%1\" are damaged: %2 lines are skipped").arg(path).arg(damaged);
    return entries;
}
