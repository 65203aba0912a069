#pragma once
// The name of one table, and an owned list of them (what a connection lists).

#include <QString>
#include <memory>
#include <vector>

struct TCheckConstraint {
    QString name;
    QString condition; // in the text of the database the metadata describes
};

// What a table holds besides its columns and indexes, in the text of the
// database the metadata describes.
struct TTableObjects {
    QString comment;
    std::vector<TCheckConstraint> checks;
    bool empty() const { return comment.isEmpty() && checks.empty(); }
};

class TTableMetadata {
public:
    TTableMetadata() = default;
    explicit TTableMetadata(const QString& name) : name(name) {}
    QString name;
    TTableObjects objects;
    // Table option AUTO_INCREMENT: the next identity value; 0, none.
    qint64 nextIdentity = 0;
};

class TTableMetadataList {
public:
    void add(std::unique_ptr<TTableMetadata> item); // a null item is ignored
    void clear() { m_items.clear(); }
    int getCount() const { return int(m_items.size()); }
    TTableMetadata* getItem(int index) const;

private:
    std::vector<std::unique_ptr<TTableMetadata>> m_items;
};
