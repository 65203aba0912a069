/*
 * Shows a run's error entries from a TErrRunIndex as a five-column table that grows as the index
 * reads its list files one at a time. The constructor reads the first file. Each later call to
 * readMore, made directly or through fetchMore, reads the next file and announces only the rows
 * that file added, so m_rows always equals the count the views were told of. data returns display
 * and tooltip text, and under kSortRole it returns raw values instead. setState and retranslate
 * emit change signals so views repaint the state column and the headers.
 */
#include "migration/windows/ErrorGridModel.h"

#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "records/ErrInfo.h"

namespace {
const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("ErrorListViewForm");
const char* const kHeaderKeys[] = {"Grid_Number", "Grid_Table", "Grid_Keys", "Grid_Message", "Grid_State"};
} // namespace

TErrorGridModel::TErrorGridModel(const TErrTrack* track, QObject* parent) : QAbstractTableModel(parent), m_index(track)
{
    m_index.readNextFile();
    // No view is attached yet, so the first file's rows are taken without insert signals.
    m_rows = m_index.count();
}

bool TErrorGridModel::readMore()
{
    if (m_index.complete())
        return false;
    // The rows are known only once the file is read; the view sees them from endInsertRows on.
    m_index.readNextFile();
    // A file can add no rows, for example when it is empty or cannot be read; then no insert is
    // announced.
    if (m_index.count() > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, m_index.count() - 1);
        m_rows = m_index.count();
        endInsertRows();
    }
    // Emitted even when no rows were added, since the file may still have changed per-table counts
    // or notes.
    emit filesRead();
    return !m_index.complete();
}

void TErrorGridModel::setState(int number, int state)
{
    // A negative row means the number is not among the rows read so far, so nothing is stored or
    // repainted.
    const int row = m_index.rowOf(number);
    if (row < 0)
        return;
    m_index.setState(number, state);
    emit dataChanged(index(row, StateColumn), index(row, StateColumn));
}

void TErrorGridModel::retranslate()
{
    // Covers all five headers, because each header text comes from the string resources.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, StateColumn), index(rowCount() - 1, StateColumn));
}

int TErrorGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TErrorGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TErrorGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const TErrRunEntry& entry = m_index.at(index.row());
    // A table index of -1 marks an entry with no table; it shows as empty text.
    const auto tableName = [&] { return entry.table < 0 ? QString() : m_index.tables()[size_t(entry.table)].name; };
    // Raw values make sorting follow their type: numbers 9 and 10 sort as 9 before 10 rather than
    // as text, and states sort by their code.
    if (role == kSortRole) {
        switch (index.column()) {
        case NumberColumn: return entry.number;
        case StateColumn: return int(entry.state);
        case TableColumn: return tableName();
        case KeysColumn: return entry.keys;
        case MessageColumn: return m_index.messageOf(entry);
        default: return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case NumberColumn: return errorNumberText(entry.number);
    case TableColumn: return tableName();
    case KeysColumn: return entry.keys;
    case MessageColumn: return m_index.messageOf(entry);
    case StateColumn: return errorStateName(entry.state);
    default: return {};
    }
}

QVariant TErrorGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headers come from the resource keys in column order, so kHeaderKeys must list exactly
    // ColumnCount keys.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return resourceText(kModule, kSection, QString::fromLatin1(kHeaderKeys[section]));
}

bool TErrorGridModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_index.complete(); }

void TErrorGridModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        readMore();
}
