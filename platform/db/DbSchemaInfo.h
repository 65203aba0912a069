#pragma once
// What a table's schema holds besides its columns and indexes, as typed
// records from the session's catalogue: foreign keys, CHECK conditions,
// identity columns and comments, each in the source's own text.

#include <QString>
#include <QStringList>

#include <vector>

struct DbForeignKeyInfo {
    QString name;
    QStringList columns;      // in key order
    QString parentOwner;
    QString parentTable;
    QStringList parentColumns; // of the parent's key, in the same order
    QString deleteRule;       // "CASCADE", "SET NULL" or "NO ACTION"
};

struct DbCheckInfo {
    QString name;
    QString condition; // as the catalogue keeps it
};

struct DbIdentityInfo {
    QString column;
    bool always = false; // GENERATED ALWAYS; otherwise BY DEFAULT
    QString sequence;
};

struct DbCommentInfo {
    QString column; // empty: the table's own comment
    QString text;
};

// A schema object that is no table: a view, trigger, procedure, function,
// package, sequence or synonym, as the catalogue names its kind.
struct DbObjectInfo {
    QString type;
    QString name;
};

struct DbSchemaInfo {
    std::vector<DbForeignKeyInfo> foreignKeys;
    std::vector<DbCheckInfo> checks; // without the ones the catalogue makes for NOT NULL
    std::vector<DbIdentityInfo> identities;
    std::vector<DbCommentInfo> comments;
};
