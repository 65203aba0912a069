#pragma once
// Every error of a run as rows of a grid (number, table, leading values,
// message, state), read from the list files one file at a time: at once for
// the first, then as the view scrolls or as the window finds time, so that a
// run of any size opens at once and its rows stay in the files.

#include "records/ErrRunIndex.h"

#include <QAbstractTableModel>

class TErrTrack;

class TErrorGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, TableColumn, KeysColumn, MessageColumn, StateColumn, ColumnCount };
    // The value a column sorts by.
    static constexpr int kSortRole = Qt::UserRole;

    // track: not owned, opened, outlives the model; the first file is read at once.
    explicit TErrorGridModel(const TErrTrack* track, QObject* parent = nullptr);

    const TErrRunIndex& runIndex() const { return m_index; }
    // Reads the next file and adds its rows; false when every file was read.
    bool readMore();
    void setState(int number, int state);
    // The texts of the headers and states follow the language.
    void retranslate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A file was read: counts per table and notes may have changed.
    void filesRead();

private:
    TErrRunIndex m_index;
    int m_rows = 0; // the index's rows the views were told of
};
