/*
 * Filters and sorts the error model's rows. Each setter stores one criterion and refilters only
 * when the value actually changes. filterAcceptsRow checks the table, state and text of the row's
 * run-index entry, and lessThan compares the sort-role values.
 */
#include "migration/windows/ErrorGridFilter.h"

#include "migration/windows/ErrorGridModel.h"

TErrorGridFilter::TErrorGridFilter(TErrorGridModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    setSortRole(TErrorGridModel::kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void TErrorGridFilter::setTable(int table)
{
    // An unchanged value returns early, so the rows are not filtered again.
    if (table == m_table)
        return;
    m_table = table;
    invalidateRowsFilter();
}

void TErrorGridFilter::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

void TErrorGridFilter::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    invalidateRowsFilter();
}

bool TErrorGridFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const TErrRunIndex& index = m_model->runIndex();
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return false;
    const TErrRunEntry& entry = index.at(sourceRow);
    // A table of -2 keeps only entries whose table is negative, and a table of 0 or more keeps
    // only that table. Other values keep every entry. For example, with a table of 3, an entry
    // with table 5 is rejected.
    if (m_table == -2 ? entry.table >= 0 : m_table >= 0 && entry.table != m_table)
        return false;
    if (m_state >= 0 && entry.state != m_state)
        return false;
    // The text matches when it occurs in the message from the index or in the entry's keys,
    // ignoring case.
    return m_text.isEmpty() || index.messageOf(entry).contains(m_text, Qt::CaseInsensitive)
           || entry.keys.contains(m_text, Qt::CaseInsensitive);
}

bool TErrorGridFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Two integers compare as numbers, so 10 sorts after 9 rather than before it as text would.
    if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int)
        return a.toInt() < b.toInt();
    const int order = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (order != 0)
        return order < 0;
    // Equal texts keep the run's order.
    return left.row() < right.row();
}
