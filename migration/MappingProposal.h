#pragma once
// The table and field choices of a job as the wizard's pages and
// `quenlor-config fill` make them: the table list from the chosen entries,
// proposed and checked destination names, default field matches. No widgets:
// the pages and the command-line tool share every step.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

class IDBConnection;
class TCopyMapping;
class TKwStringsComponent;
class TStringList;

inline const QString kCustomEntryPrefix = QStringLiteral("SQL@");

// Names of the tables a connection lists; empty when it is missing, not
// connected or cannot list them. A lost link raises (DbLinkLost).
QStringList connectionTableNames(IDBConnection* connection);

// A shell-style pattern over table names (*, ?, [...]) in any letter case,
// as `quenlor-config fill --table` and the source page's filter take it.
QRegularExpression tableNamePattern(const QString& pattern);

// The longest table or field name a destination kind takes (MySQL 64,
// Oracle 30), 0 for no limit known.
int nameLengthLimit(int destKind);

// "Config/Tables" becomes one line per chosen entry in order, each keeping
// the destination name its earlier line gave it (letter case ignored); the
// "Config/SQL/" sections become the statements of the chosen "SQL@" entries
// (statements: sections named "SQL@<name>" holding the text).
void applyChosenTables(TCopyMapping& mapping, const QStringList& chosen, const TKwStringsComponent& statements);

// The destination name proposed for a source entry whose current name is
// `current`: a blank name becomes the entry without "SQL@" when the
// destination has no tables, when sameTableName is set, or when the
// destination has a table of that name; otherwise it stays blank.
QString proposedDestName(const QString& source, const QString& current, const QStringList& destTables,
                         bool sameTableName);

// The destination names of the "Config/Tables" lines that hold "=", as proposed.
QStringList proposedDestNames(TCopyMapping& mapping, const QStringList& destTables, bool sameTableName);

// Index of the row whose name is refused (blank, used twice ignoring letter
// case, longer than the destination takes) with the message to show, or -1.
// A later check's message replaces an earlier one of the same row.
int checkDestNames(const QStringList& names, int destKind, QString& message);

// Sets the destination names of the "Config/Tables" lines that hold "=", in order.
void setDestNames(TCopyMapping& mapping, const QStringList& names);

// Writes "Config/FieldMatch/<source>" for every table line: every source
// field under its own name (trimmed). Custom statements get none: their
// columns follow the statement. Returns the "table.field" names longer than
// the destination takes, joined as the message shows them (empty when none).
// Reading a table's fields raises the database's error.
QString writeDefaultFieldMatches(TCopyMapping& mapping, int destKind);

// Deletes every "Config/FieldMatch/" section that belongs to no line of
// "Config/Tables".
void removeStaleFieldMatches(TCopyMapping& mapping);
