#pragma once
// What a table created at the destination takes over from its source besides
// its columns and keys: column defaults, CHECK constraints, the identity
// column and comments, put in the destination's terms into the metadata the
// create statement is made of. What cannot be carried over is described for
// the log, one line each, never guessed.

#include <QString>
#include <QStringList>

struct TCopyOptions;
class TAbsCreateTable;
class TFieldMetadata;
class TFieldMetadataList;
class TIndexMetadataList;
class TStringList;
class TTableMetadata;

// The longest comments MySQL keeps, in characters.
constexpr int kMySqlColumnCommentLength = 1024;
constexpr int kMySqlTableCommentLength = 2048;

// The default and comment of one column. Only a MySQL destination takes them.
void takeOverColumnObjects(const QString& table, const TFieldMetadata& source, TFieldMetadata& dest,
                           const TAbsCreateTable& generator, const TCopyOptions& options, QStringList& reports);

// The table's comment and checks (columns named through fieldMap's
// destination=source lines) and its identity column, which becomes
// AUTO_INCREMENT when it is the first column of the primary key and of an
// integer type.
void takeOverTableObjects(const QString& table, const TFieldMetadataList& source, const TStringList& fieldMap,
                          TFieldMetadataList& dest, const TIndexMetadataList* indexes, TTableMetadata& created,
                          const TAbsCreateTable& generator, const TCopyOptions& options, QStringList& reports);

// Whether any of them was taken over.
bool hasObjects(const TFieldMetadataList& dest, const TTableMetadata& created);
// Takes them out again: a table whose create statement they broke is made without them.
void dropObjects(TFieldMetadataList& dest, TTableMetadata& created);
