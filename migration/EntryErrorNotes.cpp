#include "migration/EntryErrorNotes.h"

#include "foundation/LogUtils.h"
#include "migration/RunPlan.h"

#include <QDir>
#include <QFile>

const QString TEntryErrorNotes::kFileName = QStringLiteral("entry-errors.txt");

namespace {
// A note is about a dozen bytes; millions of errors stay far below this.
constexpr qint64 kMostNoteBytes = 256LL * 1024 * 1024;
} // namespace

TEntryErrorNotes::TEntryErrorNotes(const QString& folder, const std::vector<TPlanChunk>& chunks)
    : m_path(folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName))
{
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
    if (!notes(entry) || m_failed || m_path.isEmpty())
        return;
    if (!m_file) {
        m_file = std::make_unique<QFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            m_failed = true;
            appLog().logWarning(QStringLiteral("The notes of whose errors are whose cannot be written to \"%1\" (%2)")
                                    .arg(m_path, m_file->errorString()));
            return;
        }
    }
    // Flushed at once: the note reaches the file before its error can.
    const QByteArray line = QByteArray::number(number) + ' ' + QByteArray::number(entry) + '\n';
    if (m_file->write(line) != line.size() || !m_file->flush()) {
        m_failed = true;
        appLog().logWarning(QStringLiteral("The notes of whose errors are whose cannot be written to \"%1\" (%2)")
                                .arg(m_path, m_file->errorString()));
    }
}

std::map<int, int> TEntryErrorNotes::read(const QString& folder)
{
    std::map<int, int> entries;
    QFile file(QDir(folder).filePath(kFileName));
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return entries;
    qint64 read = 0;
    while (!file.atEnd() && read < kMostNoteBytes) {
        const QByteArray line = file.readLine(64);
        read += line.size();
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool numberOk = false;
        bool entryOk = false;
        const int number = fields.value(0).toInt(&numberOk);
        const int entry = fields.value(1).toInt(&entryOk);
        if (fields.size() == 2 && numberOk && entryOk && number > 0 && entry >= 0)
            entries[number] = entry; // a later run numbering again wins
    }
    return entries;
}
