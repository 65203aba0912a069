#pragma once
// A source table entry that may name its owner: "OWNER.TABLE". A dot outside
// double quotes separates the owner from the table; a part in double quotes is
// taken as it stands (a doubled quote inside is one quote), so HR."A.B" and
// "A.B" name a table whose own name holds a dot.

#include <QString>

struct TQualifiedTableName {
    QString owner; // empty: the connection's schema
    QString table;
    bool ownerQuoted = false;
};

TQualifiedTableName splitQualifiedTableName(const QString& entry);

// An owner as the dictionary stores it: an unquoted Oracle user name is kept
// in upper case, a quoted one as written.
QString storedOwnerName(const QString& owner, bool quoted);
