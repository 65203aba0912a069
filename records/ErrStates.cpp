/*
 * Loads, queries and saves the map of changed error states kept in the error folder. load reads
 * the file line by line under a size cap and a per-line length. It checks the head line and the
 * number=state form of every other line, and keeps the parsed map only when nothing was damaged.
 * save writes the head and then one line per entry, in ascending number order, through the
 * folder's replaceFile.
 */
#include "records/ErrStates.h"

#include "records/AbsDBDumpData.h"

#include <QIODevice>
#include <QRegularExpression>

#include <memory>

namespace {
const QString kFolder = QStringLiteral("error");
const QString kHead = QStringLiteral("QuenlorErrorStates=1");
} // namespace

const QString TErrStates::kFileName = QStringLiteral("error.errstate");

QString TErrStates::load(TAbsDBDumpData* folder)
{
    // Cleared first, so a damaged or missing file leaves none of an earlier load's changes behind.
    m_states.clear();
    QString path = folder->getFolder();
    if (!path.endsWith(u'/'))
        path += u'/';
    path += kFolder + u'/' + kFileName;
    std::unique_ptr<QIODevice> device;
    try {
        device = folder->openFile(kFolder, kFileName);
    } catch (const std::exception& e) {
        return QStringLiteral("The error states file cannot be read (%1); no error state is shown as changed.")
            .arg(QString::fromUtf8(e.what()));
    }
    // A missing file holds no change and gives no warning.
    if (!device)
        return QString();
    // Read line by line: memory stays bounded by the cap, whatever the file holds.
    static const QRegularExpression line(QStringLiteral("^([0-9]{1,9})=([0-9]{1,9})$"));
    // readLine(64) returns at most 63 bytes, while a valid line is at most 9 digits, "=", 9 digits
    // and a newline. A line that fills the limit without a newline is therefore too long.
    constexpr qint64 kLineLimit = 64;
    // Lines are parsed into a local map, so m_states changes only when the whole file is good; a
    // number given twice keeps its last state.
    std::map<int, int> states;
    QString damage;
    // An oversized file is rejected before any line is read.
    if (device->size() > kMaxBytes)
        damage = QStringLiteral("%1 bytes, more than the %2 a states file may hold").arg(device->size()).arg(kMaxBytes);
    for (int number = 1; damage.isEmpty() && !device->atEnd(); ++number) {
        const QByteArray bytes = device->readLine(kLineLimit);
        // A line without a newline either filled the limit or is the file's cut-off last line. For
        // example, a 70-byte line returns 63 bytes and is named as a bad line.
        if (!bytes.endsWith('\n')) {
            damage = bytes.size() >= kLineLimit - 1 ? QStringLiteral("line %1 is not \"number=state\"").arg(number)
                                                     : QStringLiteral("its last line is cut off");
            break;
        }
        const QString text = QString::fromUtf8(bytes.chopped(1));
        if (number == 1) {
            if (text != kHead)
                damage = QStringLiteral("it does not begin with \"%1\"").arg(kHead);
            continue;
        }
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            damage = QStringLiteral("line %1 is not \"number=state\"").arg(number);
        else
            states[match.captured(1).toInt()] = match.captured(2).toInt();
    }
    // An empty file has no head, so it counts as damage rather than as an empty map; a file
    // holding only the head line gives an empty map.
    if (damage.isEmpty() && device->size() == 0)
        damage = QStringLiteral("it is empty");
    if (!damage.isEmpty())
        return QStringLiteral("The error states file \"%1\" is damaged (%2); no error state is shown as changed.")
            .arg(path, damage);
    m_states = std::move(states);
    return QString();
}

int TErrStates::stateOf(int number, int recorded) const
{
    const auto found = m_states.find(number);
    return found == m_states.end() ? recorded : found->second;
}

void TErrStates::save(TAbsDBDumpData* folder) const
{
    // An empty map writes just the head line, which load takes as no change.
    QString text = kHead + u'\n';
    for (const auto& [number, state] : m_states)
        text += QStringLiteral("%1=%2\n").arg(number).arg(state);
    folder->replaceFile(kFolder, kFileName, text.toUtf8());
}
