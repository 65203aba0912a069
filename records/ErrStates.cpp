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
    m_states.clear();
    std::unique_ptr<QIODevice> device;
    try {
        device = folder->openFile(kFolder, kFileName);
    } catch (const std::exception& e) {
        return QStringLiteral("The error states file cannot be read (%1); no error state is shown as changed.")
            .arg(QString::fromUtf8(e.what()));
    }
    if (!device)
        return QString();
    const QString path = folder->getFolder() + u'/' + kFolder + u'/' + kFileName;
    const QByteArray bytes = device->readAll();
    const QString text = QString::fromUtf8(bytes);
    static const QRegularExpression line(QStringLiteral("^([0-9]{1,9})=([0-9]{1,9})$"));
    QStringList lines = text.split(u'\n');
    QString damage;
    if (!text.endsWith(u'\n'))
        damage = QStringLiteral("its last line is cut off");
    else if (lines.first() != kHead)
        damage = QStringLiteral("it does not begin with \"%1\"").arg(kHead);
    lines.removeLast();
    std::map<int, int> states;
    for (qsizetype i = 1; damage.isEmpty() && i < lines.size(); ++i) {
        const QRegularExpressionMatch match = line.match(lines.at(i));
        if (!match.hasMatch())
            damage = QStringLiteral("line %1 is not \"number=state\"").arg(i + 1);
        else
            states[match.captured(1).toInt()] = match.captured(2).toInt();
    }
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
    QString text = kHead + u'\n';
    for (const auto& [number, state] : m_states)
        text += QStringLiteral("%1=%2\n").arg(number).arg(state);
    folder->replaceFile(kFolder, kFileName, text.toUtf8());
}
