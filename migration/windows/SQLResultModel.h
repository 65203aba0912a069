#pragma once
// The rows of an open query for a QTableView, read block by block as the
// view scrolls: a statement of millions of rows holds only what was shown.

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class DbQuery;

class TSQLResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBlockRows = 100;

    // query: open, owned; the first block is read at once.
    explicit TSQLResultModel(std::unique_ptr<DbQuery> query, QObject* parent = nullptr);
    ~TSQLResultModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // Reads up to kBlockRows rows into m_rows.
    std::vector<QStringList> readBlock();

    std::unique_ptr<DbQuery> m_query;
    QStringList m_columns;
    std::vector<QStringList> m_rows;
    std::vector<std::vector<bool>> m_nulls;
};
