#pragma once
// What a source table's schema holds besides its columns and keys (checks,
// column defaults, comments, the identity column, foreign keys) that its
// destination table lacks, as the source's catalogue and the destination's
// information_schema tell.

#include <QString>
#include <QStringList>

#include <vector>

class TDBConnection;

struct TMissingObject {
    enum class Kind { Check, Default, Comment, TableComment, Identity, ForeignKey };
    Kind kind = Kind::Check;
    QString name; // the check's or key's name, or the destination column
};

// sourceColumns and destColumns: the copied columns, position by position.
// Raises when a catalogue cannot be read.
std::vector<TMissingObject> missingSchemaObjects(TDBConnection& source, TDBConnection& dest,
                                                 const QString& sourceTable, const QString& destTable,
                                                 const QStringList& sourceColumns, const QStringList& destColumns);
