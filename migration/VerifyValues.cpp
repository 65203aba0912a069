/*
 * Turns database values into canonical byte forms, one form per comparison class, so that values
 * read from two different servers can be compared by bytes or, for exact numbers, by decimal
 * value. valueClassOf picks the class once per column pair from the two field types.
 * canonicalValue converts each read value into that class's form. compareCanonical orders keys,
 * canonicalText renders values for reports, and fitsNarrowerType tells a cut or rounded
 * destination value apart from a changed one. rowHash folds a row's canonical values into two
 * 64-bit words for hash-based comparison.
 */
#include "migration/VerifyValues.h"

#include "foundation/Exception.h"
#include "platform/db/DbDecimal.h"
#include "platform/db/DbFieldDef.h"
#include "platform/db/DbTimeStamp.h"
#include "platform/db/DbValue.h"
#include "records/ReadDataField.h"

#include <QCryptographicHash>
#include <QDate>

#include <cmath>
#include <cstring>

namespace {

// Exact numeric types, including BCD and currency; floats are kept apart so that a pair with a
// float on either side is compared as doubles rather than as decimal text.
bool isNumberType(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
    case ftShortint: case ftByte: case ftBCD: case ftFMTBcd: case ftCurrency:
        return true;
    default:
        return false;
    }
}

bool isFloatType(TFieldType t) { return t == ftFloat || t == ftExtended; }
bool isDateTimeType(TFieldType t) { return t == ftDate || t == ftDateTime || t == ftTimeStamp || t == ftOraTimeStamp; }
bool isLargeObjectType(TFieldType t)
{
    switch (t) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftOraBlob: case ftOraClob: case ftWideMemo:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}
bool isBytesType(TFieldType t) { return t == ftBytes || t == ftVarBytes; }
bool isFixedTextType(TFieldType t) { return t == ftFixedChar || t == ftFixedWideChar; }

// Days since 0001-01-01 and microseconds of the day as one number, for rounding.
qint64 totalMicroseconds(const DbTimeStamp& t)
{
    // The date part is counted in Julian days, the same count fromTotalMicroseconds turns back
    // into a date, so a round trip keeps the date; for 01:02:03.5 the time part adds
    // (1*60+2)*60,000,000 + 3,000,000 + 500,000.
    const qint64 day = QDate(t.year, t.month, t.day).toJulianDay();
    return ((day * 24 + t.hour) * 60 + t.minute) * 60'000'000LL + qint64(t.second) * 1'000'000 + t.microsecond;
}

DbTimeStamp fromTotalMicroseconds(qint64 total)
{
    // Microseconds per day, 86,400,000,000; the remainder is then peeled into hours, minutes,
    // seconds and microseconds, e.g. 3,723,500,000 gives 1 h, 2 min, 3 s, 500,000 µs.
    const qint64 perDay = 24LL * 3600 * 1'000'000;
    const QDate date = QDate::fromJulianDay(total / perDay);
    qint64 rest = total % perDay;
    DbTimeStamp t;
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = int(rest / 3'600'000'000LL);
    rest %= 3'600'000'000LL;
    t.minute = int(rest / 60'000'000);
    rest %= 60'000'000;
    t.second = int(rest / 1'000'000);
    t.microsecond = int(rest % 1'000'000);
    return t;
}

// Fixed-width, zero-padded fields, so byte order of two results is chronological order for
// four-digit years.
QByteArray dateTimeBytes(const DbTimeStamp& t)
{
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'))
        .arg(t.microsecond, 6, 10, QLatin1Char('0'))
        .toLatin1();
}

// A text that is no date (a server's zero date) stays itself, marked so that
// it never equals a real date.
QByteArray dateTimeOfText(const QString& text)
{
    // DbTimeStamp::parse raises on text it cannot read; the "?" prefix sorts after every digit, so
    // marked texts order after real dates and never equal one.
    try {
        return dateTimeBytes(DbTimeStamp::parse(text.trimmed()));
    } catch (const std::exception&) {
        return "?" + text.toUtf8();
    }
}

// Ordered like the double: the sign bit flipped for positives, every bit for negatives.
QByteArray doubleBytes(double d)
{
    // -0.0 == 0 is true, so this stores +0 and both zeros get the same bytes.
    if (d == 0)
        d = 0; // -0 is 0
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Positives get the top bit set so they sort above every negative; negatives are fully
    // inverted so larger magnitudes sort lower. E.g. 1.0 (0x3FF0…) becomes 0xBFF0…, while -1.0
    // (0xBFF0…) becomes 0x400F…, which is smaller.
    bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
    QByteArray out(8, '\0');
    // Written most significant byte first so that memcmp order matches numeric order.
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[i] = char(bits & 0xff);
    return out;
}

double doubleOfBytes(const QByteArray& bytes)
{
    quint64 bits = 0;
    for (char c : bytes)
        bits = (bits << 8) | quint8(c);
    // Undoes doubleBytes: a set top bit means the value was positive and only that bit is cleared;
    // otherwise every bit is inverted back.
    bits = (bits >> 63) ? bits & ~(quint64(1) << 63) : ~bits;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Strips only space characters, not tabs; "AB  " becomes "AB", and an all-blank value becomes
// empty.
QByteArray withoutTrailingBlanks(QByteArray bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && bytes.at(n - 1) == ' ')
        --n;
    bytes.truncate(n);
    return bytes;
}

TCanonValue largeObject(const QByteArray& content)
{
    TCanonValue out;
    out.null = false;
    // Only the 16-byte MD5 digest is compared (TCanonValue equality ignores lobSize); the size is
    // kept for reports.
    out.bytes = QCryptographicHash::hash(content, QCryptographicHash::Md5);
    out.lobSize = content.size();
    return out;
}

// Rounds comparable decimal text to `scale` digits after the point, half away from zero.
QString roundDecimal(const QString& text, int scale)
{
    // Text with no point, or with no more than scale fraction digits, is returned as is. E.g.
    // "1.2345" at scale 2: the digit after the kept ones is '4', so the result is "1.23".
    const qsizetype point = text.indexOf(u'.');
    if (point < 0 || text.size() - point - 1 <= scale)
        return text;
    const bool negative = text.startsWith(u'-');
    QString digits = text.mid(negative ? 1 : 0);
    const qsizetype p = digits.indexOf(u'.');
    // Rounding is done on the magnitude, so "-2.5" at scale 0 becomes "-3", away from zero.
    const bool up = digits.at(p + 1 + scale) >= u'5';
    digits.truncate(p + 1 + scale);
    digits.remove(p, 1);
    if (up) {
        qsizetype i = digits.size() - 1;
        // Carries through trailing nines: "9.995" at scale 2 truncates to "999", all digits become
        // '0', and the '1' prepended below makes "1000", which becomes "10.00".
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
    }
    if (scale > 0)
        digits.insert(digits.size() - scale, u'.');
    // Passed through the same normalisation as canonical Number values, so it can be compared by
    // string equality with the destination's canonical text.
    return comparableDecimal(canonicalDecimal((negative ? QStringLiteral("-") : QString()) + digits));
}

} // namespace

TValueClass valueClassOf(TFieldType source, TFieldType destination)
{
    // The order of tests decides ties: a large object on either side wins, then a numeric pair,
    // then date-time before time, so ftTime against ftDateTime compares as DateTime, and ftInteger
    // against a string type falls through to Text.
    if (isLargeObjectType(source) || isLargeObjectType(destination))
        return TValueClass::LargeObject;
    const bool sourceNumeric = isNumberType(source) || isFloatType(source) || source == ftBoolean;
    const bool destNumeric = isNumberType(destination) || isFloatType(destination) || destination == ftBoolean;
    if (sourceNumeric && destNumeric) {
        if (isFloatType(source) || isFloatType(destination))
            return TValueClass::Float;
        // Boolean only when both sides are boolean; a boolean against an integer compares as
        // Number.
        if (source == ftBoolean && destination == ftBoolean)
            return TValueClass::Boolean;
        return TValueClass::Number;
    }
    if (isDateTimeType(source) || isDateTimeType(destination))
        return TValueClass::DateTime;
    if (source == ftTime || destination == ftTime)
        return TValueClass::Time;
    if (isBytesType(source) || isBytesType(destination))
        return TValueClass::Bytes;
    if (isFixedTextType(source) || isFixedTextType(destination))
        return TValueClass::FixedText;
    return TValueClass::Text;
}

QString valueClassName(TValueClass valueClass)
{
    switch (valueClass) {
    case TValueClass::Number: return QStringLiteral("number");
    case TValueClass::Float: return QStringLiteral("double");
    case TValueClass::Text: return QStringLiteral("text");
    case TValueClass::FixedText: return QStringLiteral("fixed text");
    case TValueClass::Bytes: return QStringLiteral("bytes");
    case TValueClass::DateTime: return QStringLiteral("date-time");
    case TValueClass::Time: return QStringLiteral("time");
    case TValueClass::Boolean: return QStringLiteral("boolean");
    case TValueClass::LargeObject: return QStringLiteral("large object");
    }
    // Reached only for a value outside the enum.
    return QString();
}

bool serverOrderable(TValueClass valueClass)
{
    return valueClass == TValueClass::Number || valueClass == TValueClass::Float || valueClass == TValueClass::DateTime
        || valueClass == TValueClass::Time || valueClass == TValueClass::Boolean;
}

int compareDecimal(const QString& a, const QString& b)
{
    // Expects comparable decimal text: an optional '-', an integer part and an optional fraction.
    // Sign decides first.
    const bool na = a.startsWith(u'-');
    const bool nb = b.startsWith(u'-');
    if (na != nb)
        return na ? -1 : 1;
    const QStringView ma = QStringView(a).mid(na ? 1 : 0);
    const QStringView mb = QStringView(b).mid(nb ? 1 : 0);
    const qsizetype ia = ma.indexOf(u'.') < 0 ? ma.size() : ma.indexOf(u'.');
    const qsizetype ib = mb.indexOf(u'.') < 0 ? mb.size() : mb.indexOf(u'.');
    // A longer integer part means a larger magnitude ("12.5" beats "9.75"); equal lengths fall
    // back to character order ("12.5" beats "12.45"), and the result is negated for two negatives.
    int magnitude = ia != ib ? (ia < ib ? -1 : 1) : 0;
    if (magnitude == 0) {
        const int c = ma.compare(mb);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return na ? -magnitude : magnitude;
}

TCanonValue canonicalValue(TValueClass valueClass, const DbValue& value)
{
    TCanonValue out;
    // A null value keeps the default form: null set and empty bytes.
    if (value.isNull())
        return out;
    out.null = false;
    switch (valueClass) {
    case TValueClass::Number:
        out.bytes = comparableDecimal(value.toDecimalText()).toLatin1();
        break;
    case TValueClass::Float:
        // Non-float values are read through their decimal text, so an exact number on one side and
        // a double on the other meet as doubles.
        out.bytes = doubleBytes(value.kind() == DbValue::Kind::Float ? value.toDouble()
                                                                     : value.toDecimalText().toDouble());
        break;
    case TValueClass::Boolean:
        out.bytes = value.toBool() ? "1" : "0";
        break;
    case TValueClass::DateTime:
    case TValueClass::Time:
        if (value.kind() == DbValue::Kind::String) {
            out.bytes = dateTimeOfText(value.toString());
        } else {
            const DbTimeStamp t = value.toTimeStamp();
            // A value whose kind is Time gives time text even in the DateTime class.
            out.bytes = valueClass == TValueClass::Time || value.kind() == DbValue::Kind::Time
                ? t.timeText().toLatin1()
                : dateTimeBytes(t);
        }
        break;
    case TValueClass::Text:
        // Values already held as bytes are taken raw; others are encoded as UTF-8, whose byte
        // order is code-point order.
        out.bytes = value.kind() == DbValue::Kind::Bytes ? value.toBytes() : value.toString().toUtf8();
        break;
    case TValueClass::FixedText:
        out.bytes = withoutTrailingBlanks(value.kind() == DbValue::Kind::Bytes ? value.toBytes()
                                                                              : value.toString().toUtf8());
        break;
    case TValueClass::Bytes:
        out.bytes = value.toBytes();
        break;
    case TValueClass::LargeObject:
        return largeObject(value.toBytes());
    }
    return out;
}

DbValue storedFieldValue(const IReadDataField& field)
{
    if (field.isNull())
        return DbValue::null();
    // Bytes and blobs stay bytes and floats stay doubles; every other stored field is handed on as
    // text, which canonicalValue then parses for the column's class.
    switch (field.dataType()) {
    case rftBytes:
    case rftBlob:
        return DbValue::bytes(field.asBytes());
    case rftFloat:
    case rftExtended:
        return DbValue::floating(field.asFloat());
    default:
        return DbValue::string(field.asString());
    }
}

QString canonicalText(TValueClass valueClass, const TCanonValue& value)
{
    if (value.null)
        return QStringLiteral("NULL");
    switch (valueClass) {
    case TValueClass::Float:
        // 17 significant digits are enough to print a double that reads back as the same value.
        return QString::number(doubleOfBytes(value.bytes), 'g', 17);
    case TValueClass::Bytes:
        return QStringLiteral("0x") + QString::fromLatin1(value.bytes.toHex().toUpper());
    case TValueClass::LargeObject:
        return QStringLiteral("(%1 bytes, MD5 %2)").arg(value.lobSize).arg(QString::fromLatin1(value.bytes.toHex()));
    default:
        return QString::fromUtf8(value.bytes);
    }
}

int compareCanonical(TValueClass valueClass, const TCanonValue& a, const TCanonValue& b)
{
    // NULL sorts before every value and two NULLs are equal.
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null ? -1 : 1);
    // Canonical number text is compared by value, since bytewise "10" would sort before "9".
    if (valueClass == TValueClass::Number)
        return compareDecimal(QString::fromLatin1(a.bytes), QString::fromLatin1(b.bytes));
    // Unsigned byte comparison of the common prefix, then the shorter sorts first: "AB" before
    // "ABC".
    const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(std::min(a.bytes.size(), b.bytes.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.bytes.size() == b.bytes.size() ? 0 : (a.bytes.size() < b.bytes.size() ? -1 : 1);
}

bool fitsNarrowerType(TValueClass valueClass, const TCanonValue& source, const TCanonValue& destination,
                      const DbFieldDef& destinationDef)
{
    // A NULL on either side is never a narrowed value.
    if (source.null || destination.null)
        return false;
    switch (valueClass) {
    case TValueClass::Number: {
        const QString s = QString::fromLatin1(source.bytes);
        const QString d = QString::fromLatin1(destination.bytes);
        // The scale applies only when the destination reports a precision; a negative scale counts
        // as 0, and no precision makes this false. E.g. source "1.235", scale 2, destination
        // "1.24" is narrowed.
        const int scale = destinationDef.precision > 0 ? std::max(destinationDef.scale, 0) : -1;
        return scale >= 0 && roundDecimal(s, scale) == d;
    }
    case TValueClass::Float: {
        const double s = doubleOfBytes(source.bytes);
        // True when the destination holds the source double after a round trip through float.
        return double(float(s)) == doubleOfBytes(destination.bytes);
    }
    case TValueClass::Text:
    case TValueClass::FixedText: {
        const int size = destinationDef.size;
        const QList<uint> s = QString::fromUtf8(source.bytes).toUcs4();
        // Lengths are in code points; an unknown size, or a source that already fits, is not
        // narrowing. With size 3, "ABCDE" is cut to "ABC".
        if (size <= 0 || s.size() <= size)
            return false;
        QByteArray cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData()), size).toUtf8();
        if (valueClass == TValueClass::FixedText)
            cut = withoutTrailingBlanks(cut);
        return cut == destination.bytes;
    }
    case TValueClass::Bytes:
        return destinationDef.size > 0 && source.bytes.size() > destinationDef.size
            && source.bytes.left(destinationDef.size) == destination.bytes;
    case TValueClass::DateTime: {
        if (source.bytes.startsWith('?') || destination.bytes.startsWith('?'))
            return false;
        try {
            const qint64 s = totalMicroseconds(DbTimeStamp::parse(QString::fromLatin1(source.bytes)));
            qint64 unit = 1;
            // Tries keeping 5 down to 0 fraction digits (units 10 to 1,000,000 µs), each truncated
            // and rounded half up: .123456 against .123 matches by truncation at 1,000 µs, .123789
            // against .124 by rounding.
            for (int digits = 5; digits >= 0; --digits) {
                unit *= 10;
                const qint64 cut = s - s % unit;
                const qint64 rounded = s % unit >= unit / 2 ? cut + unit : cut;
                if (dateTimeBytes(fromTotalMicroseconds(cut)) == destination.bytes
                    || dateTimeBytes(fromTotalMicroseconds(rounded)) == destination.bytes)
                    return true;
            }
        } catch (const std::exception&) {
        }
        return false;
    }
    default:
        return false;
    }
}

TRowHash rowHash(const std::vector<TCanonValue>& values)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const TCanonValue& value : values) {
        // Each value is framed: a 0 byte for NULL, else a 1 byte, a four-byte big-endian length
        // and the bytes, so ("AB","C") and ("A","BC") differ, as do NULL and an empty value.
        if (value.null) {
            hash.addData(QByteArrayView("\0", 1));
            continue;
        }
        const quint32 n = quint32(value.bytes.size());
        const char header[5] = {'\1', char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        hash.addData(QByteArrayView(header, 5));
        hash.addData(value.bytes);
    }
    const QByteArray digest = hash.result();
    TRowHash out{0, 0};
    // The 16-byte digest is read big-endian: the first eight bytes form out[0], the rest out[1].
    for (int i = 0; i < 16; ++i)
        out[size_t(i / 8)] = (out[size_t(i / 8)] << 8) | quint8(digest.at(i));
    return out;
}
