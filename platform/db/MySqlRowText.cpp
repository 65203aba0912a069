/*
 * Turns a DbRowLoad's rows into the tab-separated text that LOAD DATA LOCAL INFILE reads, and
 * builds that statement. The constructor sorts each column's native type into a class once, and
 * keeps the classes in m_classes. write checks each value's kind against its column's class and
 * appends it, returning false at the first pairing it does not take. statement lists the columns
 * and sends binary ones through @b variables and unhex, so the hex that write emits becomes bytes
 * again. Both calls index columns by the same position, so they must describe the same load.
 */
#include "platform/db/MySqlRowText.h"

#include "platform/db/DbParamList.h"
#include "platform/db/DbRowLoad.h"
#include "platform/db/MySqlLink.h"

#include <charconv>
#include <cmath>

namespace {

using TClass = MySqlRowText::TClass;

// Escapes exactly the four characters the statement treats as special: backslash as the escape,
// tab and newline as separators, and NUL. Every other byte, including the bytes of multibyte
// characters, is copied unchanged.
void appendEscaped(const char* data, qsizetype size, QByteArray& out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\0': out.append("\\0", 2); break;
        default: out.append(c);
        }
    }
}

// Writes value in decimal, left-padded with zeros to width. Digits are collected lowest first and
// then appended in reverse. For example, 7 with width 2 gives "07", and a number longer than width
// is written whole.
void appendDigits(int value, int width, QByteArray& out)
{
    char digits[16];
    int n = 0;
    unsigned v = static_cast<unsigned>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 16);
    for (int i = n; i < width; ++i)
        out.append('0');
    while (n > 0)
        out.append(digits[--n]);
}

void appendDate(const DbTimeStamp& t, QByteArray& out)
{
    appendDigits(t.year, 4, out);
    out.append('-');
    appendDigits(t.month, 2, out);
    out.append('-');
    appendDigits(t.day, 2, out);
}

void appendTime(const DbTimeStamp& t, QByteArray& out)
{
    appendDigits(t.hour, 2, out);
    out.append(':');
    appendDigits(t.minute, 2, out);
    out.append(':');
    appendDigits(t.second, 2, out);
    // Microseconds are written only when nonzero, always as six digits: 5000 gives ".005000".
    if (t.microsecond != 0) {
        out.append('.');
        appendDigits(t.microsecond, 6, out);
    }
}

// The column classes that can take a boolean or an integer written as plain digits.
bool isNumberClass(TClass c) { return c == TClass::Integer || c == TClass::Decimal || c == TClass::Float; }

// A decimal's text that an integer column reads as the same number: no point.
bool isWholeDecimal(const QString& text) { return !text.contains(u'.'); }

} // namespace

// m_classes[i] is the class of load.columns[i]; both write and statement look classes up by that
// index.
MySqlRowText::MySqlRowText(const DbRowLoad& load, const MySqlLink& link) : m_load(load), m_link(link)
{
    m_classes.reserve(load.columns.size());
    for (const DbLoadColumn& column : load.columns)
        m_classes.push_back(classOf(column.nativeType));
}

MySqlRowText::TClass MySqlRowText::classOf(const QString& nativeType)
{
    // Trimming and upper-casing lets "int unsigned" match too. The nine chopped characters are "
    // UNSIGNED" with its leading space, so signedness never changes the class.
    QString type = nativeType.trimmed().toUpper();
    if (type.endsWith(QLatin1String(" UNSIGNED")))
        type.chop(9);
    if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR") || type == QLatin1String("TEXT"))
        return TClass::Text;
    if (type == QLatin1String("BINARY") || type == QLatin1String("VARBINARY") || type == QLatin1String("BLOB"))
        return TClass::Binary;
    if (type == QLatin1String("TINYINT") || type == QLatin1String("SMALLINT") || type == QLatin1String("MEDIUMINT")
        || type == QLatin1String("INT") || type == QLatin1String("BIGINT"))
        return TClass::Integer;
    if (type == QLatin1String("DECIMAL"))
        return TClass::Decimal;
    if (type == QLatin1String("FLOAT") || type == QLatin1String("DOUBLE"))
        return TClass::Float;
    if (type == QLatin1String("DATE"))
        return TClass::Date;
    if (type == QLatin1String("DATETIME") || type == QLatin1String("TIMESTAMP"))
        return TClass::DateTime;
    if (type == QLatin1String("TIME"))
        return TClass::Time;
    // ENUM, SET, BIT, YEAR, JSON, GEOMETRY...: the server reads their text its own way.
    return TClass::None;
}

QByteArray MySqlRowText::statement(const char* fileName, const char* charset) const
{
    QString columns;
    QString unhex;
    for (size_t i = 0; i < m_load.columns.size(); ++i) {
        if (i > 0)
            columns += u',';
        const QString& name = m_load.columns[i].name;
        // Non-binary columns are named as they are. Binary column i is read into @b<i>, and a SET
        // clause stores unhex of it. For example, columns a and a BLOB b give "(a,@b1) set
        // b=unhex(@b1)".
        if (m_classes[i] != TClass::Binary) {
            columns += name;
            continue;
        }
        const QString variable = QStringLiteral("@b") + QString::number(i);
        columns += variable;
        unhex += (unhex.isEmpty() ? QStringLiteral(" set ") : QStringLiteral(",")) + name
                 + QStringLiteral("=unhex(") + variable + u')';
    }
    // The separators and escape named here must match what appendEscaped and write produce.
    return QByteArray("load data local infile '") + fileName + "' into table " + m_link.encode(m_load.table)
           + " character set " + charset
           + " fields terminated by '\\t' escaped by '\\\\' lines terminated by '\\n' (" + m_link.encode(columns)
           + ')' + m_link.encode(unhex);
}

// As the bound path sends it: the connection's encoding of the text.
void MySqlRowText::appendText(const QString& text, QByteArray& out) const
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Finds the first code unit outside ASCII. If there is none, the text is copied unit by unit
    // without calling the link's encoder.
    while (i < size && data[i] < 0x80)
        ++i;
    if (i == size) {
        out.reserve(out.size() + size);
        for (qsizetype j = 0; j < size; ++j) {
            const char c = char(data[j]);
            if (c == '\\' || c == '\t' || c == '\n' || c == '\0')
                appendEscaped(&c, 1, out);
            else
                out.append(c);
        }
        return;
    }
    // Otherwise the whole text is encoded first and escaped afterwards, so the escaping acts on
    // the bytes the server reads.
    const QByteArray encoded = m_link.encode(text);
    appendEscaped(encoded.constData(), encoded.size(), out);
}

bool MySqlRowText::write(QByteArray& out) const
{
    const size_t columns = m_load.columns.size();
    char number[64];
    for (const DbParamList* row : m_load.rows) {
        // A missing row, or one whose value count differs from the column count, stops the write.
        if (!row || size_t(row->count()) != columns)
            return false;
        for (size_t i = 0; i < columns; ++i) {
            if (i > 0)
                out.append('\t');
            const TClass c = m_classes[i];
            const DbValue& v = row->at(int(i)).value();
            switch (v.kind()) {
            case DbValue::Kind::Null:
                // \N is how the declared escape marks NULL.
                if (m_load.columns[i].notNull)
                    return false;
                out.append("\\N", 2);
                break;
            case DbValue::Kind::Boolean:
                if (c != TClass::Text && !isNumberClass(c))
                    return false;
                out.append(v.toBool() ? '1' : '0');
                break;
            case DbValue::Kind::Integer: {
                if (c != TClass::Text && !isNumberClass(c))
                    return false;
                // 64 bytes hold any int64 in decimal, which takes at most 20 characters.
                const auto end = std::to_chars(number, number + sizeof number, v.toInt64()).ptr;
                out.append(number, end - number);
                break;
            }
            case DbValue::Kind::Float: {
                const double d = v.toDouble();
                // A float goes only into FLOAT or DOUBLE columns; NaN and infinity have no text
                // form here.
                if (c != TClass::Float || !std::isfinite(d))
                    return false;
                // The shortest text that reads back as the same double.
                const auto end = std::to_chars(number, number + sizeof number, d).ptr;
                out.append(number, end - number);
                break;
            }
            case DbValue::Kind::Decimal: {
                const QString text = v.toString();
                // A decimal goes into a DECIMAL column, or into an integer column only when its
                // text has no point: "12" passes, "12.0" is refused.
                if (c != TClass::Decimal && !(c == TClass::Integer && isWholeDecimal(text)))
                    return false;
                appendText(text, out);
                break;
            }
            case DbValue::Kind::String: {
                const QString text = v.toString();
                // An empty field is read as 0 or a zero date, not as the empty text.
                if (c == TClass::None || c == TClass::Binary || (c != TClass::Text && text.isEmpty()))
                    return false;
                // Non-empty text is also accepted for number and date columns, where the server
                // reads it.
                appendText(text, out);
                break;
            }
            case DbValue::Kind::Bytes: {
                if (c != TClass::Binary)
                    return false;
                // Each byte becomes two hex digits, none of which need escaping; the statement's
                // unhex turns them back into bytes.
                const QByteArray hex = v.toBytes().toHex();
                out.append(hex);
                break;
            }
            case DbValue::Kind::Date: {
                const DbTimeStamp t = v.toTimeStamp();
                // A date on its own may fill a DATETIME or TIMESTAMP column as well as a DATE.
                if ((c != TClass::Date && c != TClass::DateTime) || !t.isValid())
                    return false;
                appendDate(t, out);
                break;
            }
            case DbValue::Kind::DateTime: {
                const DbTimeStamp t = v.toTimeStamp();
                if (c != TClass::DateTime || !t.isValid())
                    return false;
                appendDate(t, out);
                out.append(' ');
                appendTime(t, out);
                break;
            }
            case DbValue::Kind::Time: {
                const DbTimeStamp t = v.toTimeStamp();
                // Only TIME columns take a time value, written as hh:mm:ss with a fraction when
                // there are microseconds.
                if (c != TClass::Time || !t.isValidTime())
                    return false;
                appendTime(t, out);
                break;
            }
            }
        }
        // Each row ends with a newline, as the statement's "lines terminated by" expects. After a
        // false return, out may end in a partial row.
        out.append('\n');
    }
    // Reached once every row is written. With no rows, nothing is appended and the result is still
    // true.
    return true;
}
