/*
 * Implements DbValue. The static factories tag a Kind and store one alternative of the variant,
 * and each conversion switches on that Kind to read the alternative back as the requested type.
 * Decimal and String share the QString alternative, and Date, Time and DateTime share DbTimeStamp,
 * so the Kind decides how a held value is read. Failed conversions go through conversionError,
 * whose message embeds the value's toString().
 */
#include "platform/db/DbValue.h"

#include "foundation/Exception.h"
#include "platform/db/DbDecimal.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// The message is built from toString(), so a NULL appears as '' and bytes appear as their UTF-8
// reading.
Exception conversionError(const DbValue& v, const char* target)
{
    return Exception(QStringLiteral("'%1' is not a valid %2 value").arg(v.toString(), QLatin1String(target)));
}

// Surrounding whitespace is ignored. On failure out holds whatever toLongLong gave (0), so callers
// must check the returned flag.
bool parseInt64Text(const QString& text, int64_t& out)
{
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

DbValue DbValue::boolean(bool v) { DbValue r; r.m_kind = Kind::Boolean; r.m_data = v; return r; }
DbValue DbValue::integer(int64_t v) { DbValue r; r.m_kind = Kind::Integer; r.m_data = v; return r; }
DbValue DbValue::floating(double v) { DbValue r; r.m_kind = Kind::Float; r.m_data = v; return r; }
DbValue DbValue::string(const QString& v) { DbValue r; r.m_kind = Kind::String; r.m_data = v; return r; }
DbValue DbValue::bytes(const QByteArray& v) { DbValue r; r.m_kind = Kind::Bytes; r.m_data = v; return r; }

// Text that is already canonical is stored as given, other plain decimal text is rewritten by
// canonicalDecimal before it is stored, and anything else throws.
DbValue DbValue::decimal(const QString& digits)
{
    if (isCanonicalDecimal(digits)) {
        DbValue r;
        r.m_kind = Kind::Decimal;
        r.m_data = digits;
        return r;
    }
    if (!isPlainDecimal(digits))
        throw Exception(QStringLiteral("'%1' is not a valid decimal number").arg(digits));
    DbValue r;
    r.m_kind = Kind::Decimal;
    r.m_data = canonicalDecimal(digits);
    return r;
}

// The time fields are zeroed so that two dates compare equal under operator== whatever time of day
// the input carried.
DbValue DbValue::date(const DbTimeStamp& v)
{
    DbValue r;
    r.m_kind = Kind::Date;
    r.m_data = DbTimeStamp{v.year, v.month, v.day, 0, 0, 0, 0};
    return r;
}

DbValue DbValue::time(const DbTimeStamp& v)
{
    DbValue r;
    r.m_kind = Kind::Time;
    r.m_data = DbTimeStamp{1899, 12, 30, v.hour, v.minute, v.second, v.microsecond};
    return r;
}

DbValue DbValue::dateTime(const DbTimeStamp& v)
{
    DbValue r;
    r.m_kind = Kind::DateTime;
    r.m_data = v;
    return r;
}

QString DbValue::toString() const
{
    switch (m_kind) {
    case Kind::Null: return QString();
    case Kind::Boolean: return std::get<bool>(m_data) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer: return QString::number(std::get<int64_t>(m_data));
    case Kind::Float: return QString::number(std::get<double>(m_data), 'g', QLocale::FloatingPointShortest);
    case Kind::Decimal:
    case Kind::String: return std::get<QString>(m_data);
    case Kind::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_data));
    case Kind::Date: return std::get<DbTimeStamp>(m_data).dateText();
    case Kind::Time: return std::get<DbTimeStamp>(m_data).timeText();
    case Kind::DateTime: return std::get<DbTimeStamp>(m_data).toString();
    }
    return QString();
}

int64_t DbValue::toInt64() const
{
    switch (m_kind) {
    case Kind::Null: return 0;
    case Kind::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case Kind::Integer: return std::get<int64_t>(m_data);
    case Kind::Float: {
        const double d = std::get<double>(m_data);
        // Only whole numbers in int64 range pass. NaN fails the trunc comparison and infinities
        // fail the bounds. The bound is 2^63, which a double holds exactly, so -2^63 is allowed
        // and 2^63 is refused.
        if (std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            throw conversionError(*this, "integer");
        return static_cast<int64_t>(d);
    }
    case Kind::Decimal:
    case Kind::String: {
        const QString t = std::get<QString>(m_data).trimmed();
        int64_t v = 0;
        if (parseInt64Text(t, v))
            return v;
        // "12.000" is an integer; "12.5" is not.
        if (isPlainDecimal(t)) {
            // The value is parsed only when the canonical form has a fraction and
            // comparableDecimal's form of it has none. A whole value beyond int64 still fails
            // parseInt64Text and throws.
            const QString n = canonicalDecimal(t);
            const QString whole = comparableDecimal(n);
            if (n.contains(u'.') && !whole.contains(u'.') && parseInt64Text(whole, v))
                return v;
        }
        throw conversionError(*this, "integer");
    }
    default: throw conversionError(*this, "integer");
    }
}

int32_t DbValue::toInt32() const
{
    const int64_t v = toInt64();
    // The value is narrowed after toInt64, so 3000000000 throws while -2147483648 passes.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw conversionError(*this, "integer");
    return static_cast<int32_t>(v);
}

double DbValue::toDouble() const
{
    switch (m_kind) {
    case Kind::Null: return 0.0;
    case Kind::Boolean: return std::get<bool>(m_data) ? 1.0 : 0.0;
    case Kind::Integer: return static_cast<double>(std::get<int64_t>(m_data));
    case Kind::Float: return std::get<double>(m_data);
    case Kind::Decimal:
    case Kind::String: {
        bool ok = false;
        const double d = std::get<QString>(m_data).trimmed().toDouble(&ok);
        if (!ok)
            throw conversionError(*this, "floating point");
        return d;
    }
    case Kind::Date:
    case Kind::Time:
    // A Date yields whole days, a Time only the fraction and a DateTime both.
    case Kind::DateTime: return std::get<DbTimeStamp>(m_data).toDays();
    case Kind::Bytes: break;
    }
    throw conversionError(*this, "floating point");
}

bool DbValue::toBool() const
{
    switch (m_kind) {
    case Kind::Null: return false;
    case Kind::Boolean: return std::get<bool>(m_data);
    case Kind::Integer: return std::get<int64_t>(m_data) != 0;
    case Kind::Float: return std::get<double>(m_data) != 0.0;
    case Kind::Decimal:
    case Kind::String: {
        const QString t = std::get<QString>(m_data).trimmed();
        // "true" and "false" are matched in any case. Other text must read as a number, so "0.0"
        // is false, "2" is true and "yes" throws.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d != 0.0;
        break;
    }
    default: break;
    }
    throw conversionError(*this, "boolean");
}

QString DbValue::toDecimalText() const
{
    switch (m_kind) {
    case Kind::Null: return QString();
    case Kind::Boolean: return std::get<bool>(m_data) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer: return QString::number(std::get<int64_t>(m_data));
    case Kind::Float: {
        const double d = std::get<double>(m_data);
        if (!std::isfinite(d))
            throw conversionError(*this, "decimal");
        // The shortest form that reads back to the same double is used, so 0.1 becomes "0.1" and
        // not its long binary expansion. Non-finite values have no digits and throw above.
        return canonicalDecimal(QString::number(d, 'f', QLocale::FloatingPointShortest));
    }
    case Kind::Decimal: return std::get<QString>(m_data);
    case Kind::String: {
        const QString t = std::get<QString>(m_data).trimmed();
        if (!isPlainDecimal(t))
            throw conversionError(*this, "decimal");
        return canonicalDecimal(t);
    }
    default: throw conversionError(*this, "decimal");
    }
}

DbTimeStamp DbValue::toTimeStamp() const
{
    switch (m_kind) {
    case Kind::Null: return DbTimeStamp();
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime: return std::get<DbTimeStamp>(m_data);
    case Kind::String: return DbTimeStamp::parse(std::get<QString>(m_data));
    case Kind::Integer:
    case Kind::Float:
    case Kind::Decimal: return DbTimeStamp::fromDays(toDouble());
    default: throw conversionError(*this, "date and time");
    }
}

QByteArray DbValue::toBytes() const
{
    switch (m_kind) {
    case Kind::Null: return QByteArray();
    case Kind::Bytes: return std::get<QByteArray>(m_data);
    // Every other kind goes through toString(), so Integer 42 gives "42" and a Date gives its
    // "YYYY-MM-DD" text.
    default: return toString().toUtf8();
    }
}

bool DbValue::operator==(const DbValue& other) const
{
    // The Kind is compared as well, because alternatives are shared: Decimal "1" and String "1"
    // hold equal data but are not equal.
    return m_kind == other.m_kind && m_data == other.m_data;
}

qsizetype DbValue::textSize() const
{
    // Only String and Decimal hold a QString, so every other kind reports 0.
    const QString* text = std::get_if<QString>(&m_data);
    return text ? text->size() : 0;
}

qsizetype DbValue::byteSize() const
{
    // Only Bytes holds a QByteArray, so every other kind reports 0.
    const QByteArray* bytes = std::get_if<QByteArray>(&m_data);
    return bytes ? bytes->size() : 0;
}
