#pragma once
// A MySQL column's whole definition as the server reports it
// (information_schema.COLUMNS), so that an ALTER ... MODIFY that changes one
// part (the NOT NULL, the length) keeps everything else: UNSIGNED, ENUM and
// SET values, character set, collation, DEFAULT, AUTO_INCREMENT, ON UPDATE
// and COMMENT. MODIFY redefines the whole column, so any part left out is lost.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class TDBConnection;

struct TMySqlColumnDefinition {
    QString type;      // COLUMN_TYPE, e.g. "int(10) unsigned", "enum('a','b')"
    QString charset;   // empty for columns without one
    QString collation;
    bool nullable = true;
    QString defaultClause; // "DEFAULT ..." or empty
    QString extra;         // AUTO_INCREMENT, ON UPDATE ..., INVISIBLE; empty when none
    QString comment;

    // The definition for MODIFY, with the type and nullability given.
    QString text(const QString& columnType, bool allowNull) const;
    QString text() const { return text(type, nullable); }
    // Only a text type with a length in characters can be widened (not ENUM, SET or TEXT).
    bool hasCharacterLength() const;
};

// The column of a destination table (name as created, time suffix included);
// none when the server does not list it or it is a generated column, which
// MODIFY cannot rebuild from these parts. Raises when the listing fails.
std::optional<TMySqlColumnDefinition> readMySqlColumnDefinition(TDBConnection& connection, const QString& table,
                                                                const QString& column);
// Every column of the table with its name, in order; generated columns left out.
std::vector<std::pair<QString, TMySqlColumnDefinition>> readMySqlColumnDefinitions(TDBConnection& connection,
                                                                                   const QString& table);
