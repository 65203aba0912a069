/*
 * Serves an open query's rows to a table view a block at a time. The constructor takes the column
 * names and the first block of up to kBlockRows rows. As the view scrolls it calls canFetchMore
 * and fetchMore, and each call appends one more block inside beginInsertRows/endInsertRows. Values
 * are kept as display strings. A null flag is kept for every cell in m_nulls, row for row with
 * m_rows, so data() can grey out nulls that display as empty text.
 */
#include "migration/windows/SQLResultModel.h"

#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"

#include <QColor>

TSQLResultModel::TSQLResultModel(std::unique_ptr<DbQuery> query, QObject* parent)
    : QAbstractTableModel(parent), m_query(std::move(query))
{
    // A null query leaves no columns, and readBlock's guard then leaves no rows, so the view shows
    // an empty grid.
    for (int i = 0; m_query && i < m_query->fieldCount(); ++i)
        m_columns << m_query->field(i).name();
    m_rows = readBlock();
}

TSQLResultModel::~TSQLResultModel() = default;

std::vector<QStringList> TSQLResultModel::readBlock()
{
    std::vector<QStringList> rows;
    // Stops after 100 rows or at eof. The null flags go straight into m_nulls, but the strings are
    // only returned, so every caller must put them into m_rows to keep both vectors the same
    // length. The constructor assigns them and fetchMore appends them.
    for (int n = 0; m_query && n < kBlockRows && !m_query->eof(); ++n) {
        QStringList row;
        std::vector<bool> nulls;
        for (int i = 0; i < m_query->fieldCount(); ++i) {
            const DbField& field = m_query->field(i);
            nulls.push_back(field.isNull());
            // Long texts show whole, as any other value.
            row << (field.isNull() ? QString() : field.asString());
        }
        rows.push_back(row);
        m_nulls.push_back(std::move(nulls));
        m_query->next();
    }
    return rows;
}

int TSQLResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TSQLResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns.size(); }

QVariant TSQLResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[size_t(index.row())].value(index.column());
    // Only the foreground of null cells is set (grey); every other role for them falls through to
    // an empty variant.
    if (role == Qt::ForegroundRole && m_nulls[size_t(index.row())][size_t(index.column())])
        return QColor(Qt::gray);
    return {};
}

QVariant TSQLResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    // Row headers count from 1, so section 0 reads "1".
    return section + 1;
}

bool TSQLResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_query && !m_query->eof();
}

void TSQLResultModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<QStringList> block = readBlock();
    if (block.empty())
        return;
    const int first = int(m_rows.size());
    // With 100 rows held and a block of 40 read, rows 100 to 139 are announced and then appended.
    beginInsertRows(QModelIndex(), first, first + int(block.size()) - 1);
    for (QStringList& row : block)
        m_rows.push_back(std::move(row));
    endInsertRows();
}
