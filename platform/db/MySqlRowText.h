#pragma once
// Rows as the text LOAD DATA LOCAL INFILE reads: a tab between fields, a
// line per row, \N for NULL, backslash escapes for backslash, tab, newline
// and NUL, binary values in hex that the statement turns back into bytes.
// A value is written only where the server makes of its text what it makes
// of the bound value (an integer into a number or a text column, a date into
// a DATE or DATETIME); any other pairing (a float into a DECIMAL, an empty
// text into a number, a date-time into a DATE, NULL into a NOT NULL column)
// is left to the bound path.

#include <QByteArray>
#include <vector>

class MySqlLink;
class QString;
struct DbRowLoad;

class MySqlRowText {
public:
    // Both not owned; the link encodes text as the connection's character set.
    MySqlRowText(const DbRowLoad& load, const MySqlLink& link);

    // "LOAD DATA LOCAL INFILE '<fileName>' INTO TABLE ..." in that character set.
    QByteArray statement(const char* fileName, const char* charset) const;
    // Appends every row of the load; false when one value cannot go as text
    // (what was appended is then of no use).
    bool write(QByteArray& out) const;

    enum class TClass { None, Text, Binary, Integer, Decimal, Float, Date, DateTime, Time };
    // The class of a MySQL column type as DbFieldDef::nativeType names it.
    static TClass classOf(const QString& nativeType);

private:
    void appendText(const QString& text, QByteArray& out) const;

    const DbRowLoad& m_load;
    const MySqlLink& m_link;
    std::vector<TClass> m_classes;
};
