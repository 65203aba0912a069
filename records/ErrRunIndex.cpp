/*
 * Builds a run-wide index one list file at a time. Each readNextFile call reads the tracker's next
 * file into a throwaway TErrInfoList and checks that its numbers continue after the last file
 * read. It then turns every error into a small entry with interned table and message ids and cut
 * key text. Tables are keyed by lower-case name so their counts gather across files, and each
 * distinct message text is stored once. A file that cannot be read, is out of order or is cut
 * becomes a note instead of stopping the reading, and entries stay in ascending number order for
 * rowOf's binary search.
 */
#include "records/ErrRunIndex.h"

#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"

#include <algorithm>
#include <climits>

namespace {
// A text up to most characters is kept as it is; a longer one keeps most - 1 characters plus an
// ellipsis, so the result is exactly most long. For example, with most 5, "abcdefg" becomes
// "abcd…".
QString cut(const QString& text, int most)
{
    return text.size() <= most ? text : text.left(most - 1) + QChar(0x2026);
}
} // namespace

// Without a tracker the file count is 0, so complete() holds at once (m_nextFile starts at 1) and
// readNextFile never touches the null tracker.
TErrRunIndex::TErrRunIndex(const TErrTrack* track) : m_track(track), m_fileCount(track ? track->fileCount() : 0) {}

void TErrRunIndex::readAll()
{
    // readNextFile returns false once every file was taken, whether the last one was read or only
    // noted.
    while (readNextFile()) {
    }
}

bool TErrRunIndex::readNextFile()
{
    if (complete())
        return false;
    // Files are numbered from 1. The post-increment moves past this file before reading it, so a
    // file that fails is not tried again.
    const int file = m_nextFile++;
    // The path only goes into notes; the file itself is read through the tracker.
    QString path = m_track->folderPath();
    if (!path.endsWith(u'/'))
        path += u'/';
    path += QStringLiteral("error/") + m_track->fileName(file);
    // The list has no folder and lives only for this call, so rows are never held past building
    // the entries; its own tracker is what errorFieldValue consults below.
    TErrInfoList list(nullptr);
    QString damage;
    // When the file is cut, the break is reported in damage; anything that still raises becomes an
    // Unreadable note, and no entry of that file is kept.
    try {
        m_track->readErrorFile(file, list, damage);
    } catch (const std::exception& e) {
        m_notes.push_back({TErrRunNote::Unreadable, path, exceptionMessage(e)});
        return !complete();
    }
    const int errors = list.errorCount();
    // Numbers come from the file: they must follow the file before, and fit.
    if (errors > 0 && (list.firstNumber() <= m_lastNumber || list.firstNumber() > INT_MAX - errors)) {
        TErrRunNote note;
        note.kind = TErrRunNote::OutOfOrder;
        note.path = path;
        note.first = list.firstNumber();
        note.after = m_lastNumber;
        m_notes.push_back(note);
        return !complete();
    }
    // A cut file still lists the errors before its break, and the note counts them.
    if (!damage.isEmpty())
        m_notes.push_back({TErrRunNote::Cut, path, damage, errors});
    m_entries.reserve(m_entries.size() + size_t(errors));
    for (int i = 0; i < errors; ++i) {
        const TErrInfo& error = *list.errorAt(i);
        TErrRunEntry entry;
        entry.number = list.errorNumber(i);
        entry.file = file;
        // Type and state are kept in 16 bits: negatives become 0 and anything above SHRT_MAX
        // becomes SHRT_MAX.
        entry.errorType = qint16(std::clamp(error.errorType, 0, int(SHRT_MAX)));
        entry.state = qint16(std::clamp(error.state, 0, int(SHRT_MAX)));
        // A group whose name is blank counts as without a table.
        if (error.group && !error.group->name.trimmed().isEmpty()) {
            entry.table = internTable(error.group->name, error.group->displayName());
            ++m_tables[size_t(entry.table)].count;
        } else {
            ++m_withoutTable;
        }
        // The message's first line: the lines after it name fields stored as NULL.
        entry.message = internMessage(cut(error.message.section(QStringLiteral("\r\n"), 0, 0).trimmed(), kMessageChars));
        QStringList keys;
        const IReadDataRecord* record = error.record();
        entry.hasRow = record != nullptr;
        // Only the first kKeyFields fields are used. Each value is cut before joining, and the
        // joined text is cut again, so keys never exceeds kKeyChars.
        for (int f = 0; record && f < record->fieldCount() && f < kKeyFields; ++f) {
            QString value;
            try {
                value = valueReportText(errorFieldValue(list.tracker(), entry.number, error, f).value);
            } catch (const std::exception&) {
                // A value that cannot be read shows as "?" instead of losing the entry.
                value = QStringLiteral("?");
            }
            keys << record->fieldAt(f)->fieldName() + u'=' + cut(value, kKeyChars);
        }
        entry.keys = cut(keys.join(QStringLiteral(", ")), kKeyChars);
        m_entries.push_back(std::move(entry));
    }
    // A file without errors leaves m_lastNumber as it was, so the next file is checked against the
    // last file that had errors.
    if (errors > 0)
        m_lastNumber = list.errorNumber(errors - 1);
    return !complete();
}

// Ids are positions in m_tables in first-seen order. Lookup is by lower-case name, so "Orders" and
// "ORDERS" share one id and keep the first spelling, with each name cut to 256 characters.
int TErrRunIndex::internTable(const QString& name, const QString& displayName)
{
    const QString key = name.toLower();
    if (const auto found = m_tableIds.constFind(key); found != m_tableIds.constEnd())
        return found.value();
    m_tables.push_back({cut(name, 256), cut(displayName, 256), 0});
    const int id = int(m_tables.size()) - 1;
    m_tableIds.insert(key, id);
    return id;
}

int TErrRunIndex::internMessage(const QString& message)
{
    // Lookup is by exact text: an equal message reuses the id of the first one.
    if (const auto found = m_messageIds.constFind(message); found != m_messageIds.constEnd())
        return found.value();
    m_messages.push_back(message);
    const int id = int(m_messages.size()) - 1;
    m_messageIds.insert(message, id);
    return id;
}

int TErrRunIndex::rowOf(int number) const
{
    // This binary search relies on m_entries being in ascending number order, which the
    // out-of-order check in readNextFile keeps.
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), number,
                                        [](const TErrRunEntry& e, int n) { return e.number < n; });
    return found != m_entries.end() && found->number == number ? int(found - m_entries.begin()) : -1;
}

int TErrRunIndex::tableOf(const QString& name) const { return m_tableIds.value(name.toLower(), -1); }

void TErrRunIndex::setState(int number, int state)
{
    // Numbers that were not read are ignored, and the new state is clamped like the ones that were
    // read.
    if (const int row = rowOf(number); row >= 0)
        m_entries[size_t(row)].state = qint16(std::clamp(state, 0, int(SHRT_MAX)));
}
