#pragma once
// The grid of a run's errors filtered by table, message text and state, and
// sorted by any column by its own value (numbers as numbers).

#include <QSortFilterProxyModel>

class TErrorGridModel;

class TErrorGridFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // model: not owned, outlives the filter.
    TErrorGridFilter(TErrorGridModel* model, QObject* parent = nullptr);

    // -1: any table; -2: errors without a table; else the index's table.
    void setTable(int table);
    // Part of the message or of the leading values, any letter case; blank: any.
    void setText(const QString& text);
    // -1: any state.
    void setState(int state);
    int table() const { return m_table; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    TErrorGridModel* m_model; // not owned
    int m_table = -1;
    QString m_text;
    int m_state = -1;
};
