/*
 * Turns a field's raw stored payload and NULL flag into whatever form a caller asks for, at the
 * moment it asks, and also provides the locale-aware text formatting and parsing helpers those
 * conversions use. Each getter returns a default for NULL, sends string and memo payloads through
 * a parse helper, then switches on the stored kind taken from the definition. Numeric kinds meet
 * in numberOf and integralOf. Any pair outside the allowed conversions ends in conversionError,
 * whose message shows the value as errorValueText renders it. setValue and loadFromStream set the
 * state, and loadFromStream validates everything before it assigns, so a failed read keeps the
 * previous value.
 */
#include "records/ReadDataField_Hash.h"

#include "foundation/Exception.h"
#include "foundation/TextFormat.h"
#include "foundation/TypedStream.h"
#include "records/DateTimeValue.h"
#include "records/StoredPayload.h"

#include <QLocale>
#include <cmath>

namespace {
QString typeNameOrNumber(int fieldType)
{
    const QString name = fieldTypeName(fieldType);
    // A type without a registered name still shows in error messages, as its plain number.
    return name.isEmpty() ? QString::number(fieldType) : name;
}

bool isTextKind(TReadDataFieldType t) { return t == rftString || t == rftMemo; }
} // namespace

// ---- text forms and parsing ----

QChar localeDecimalSeparator()
{
    // The first character of the default locale's separator, with '.' if the locale reports none.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

QString floatText(double value)
{
    // Uses the default locale and 15 significant digits without grouping, so 1234567.5 becomes
    // "1234567.5" with the locale's separator and never "1,234,567.5".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

int32_t parseIntegerValue(const QString& text)
{
    bool ok = false;
    // Leading and trailing blanks are accepted; base 10 only, and text outside the 32-bit range
    // fails like any other bad text.
    const int32_t value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

double parseFloatValue(const QString& text)
{
    bool ok = false;
    // Parsed with the default locale's separators, the same ones floatText writes, so a field's
    // own text form reads back.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool parseBooleanValue(const QString& text)
{
    const QString t = text.trimmed();
    // "true" and "FALSE" match in any case; anything else must be a number, where any nonzero
    // value is true, so "2" gives true and "0.0" gives false.
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = QLocale().toDouble(t, &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return number != 0;
}

TBcd parseBcdValue(const QString& text)
{
    TBcd out;
    // Uses the locale separator that asString writes for BCD, so the text form of a BCD field
    // parses back.
    if (!TBcd::fromPlainText(text.trimmed(), localeDecimalSeparator(), &out))
        throw Exception(QStringLiteral("'%1' is not a valid BCD value").arg(text));
    return out;
}

double parseDateTimeValue(const QString& text)
{
    double out = 0;
    if (!parseDateTimeText(text, &out))
        throw Exception(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return out;
}

// ---- TReadDataField_Hash ----

TReadDataField_Hash::TReadDataField_Hash(const TDatasetFieldDef* definition) : m_definition(definition)
{
}

TReadDataFieldType TReadDataField_Hash::dataType() const
{
    // The kind always comes from the definition on each call and never from the payload, so the
    // payload must be laid out for that kind.
    return requireReadDataFieldType(m_definition->name, m_definition->dataType);
}

void TReadDataField_Hash::setValue(bool isNull, const QByteArray& payload)
{
    m_null = isNull;
    // A NULL value drops its bytes, so asBytes returns an empty array and hasValue returns false.
    m_payload = isNull ? QByteArray() : payload;
}

void TReadDataField_Hash::saveToStream(TWriter& writer, int index) const
{
    // Writes the definition's raw type next to the value; loadFromStream demands that same type
    // when reading it back.
    writeStoredValue(writer, index, m_definition->dataType, m_null, m_payload);
}

void TReadDataField_Hash::loadFromStream(TReader& reader, int index)
{
    // Only stream version 1 is accepted for this class.
    readStreamVersion(reader, QStringLiteral("TReadDataField_Hash"), 1);
    const int foundIndex = reader.readInteger();
    // A different index means the stream is out of step with the field order, so reading stops
    // before any later field is misread.
    if (foundIndex != index)
        throw Exception(formatText(
            QStringLiteral("TReadDataField_Hash.loadFromStream read index flage error! need=%d found=%d"),
            {index, foundIndex}));
    const int foundType = reader.readInteger();
    if (foundType != m_definition->dataType)
        throw Exception(formatText(
            QStringLiteral("TReadDataField_Hash.loadFromStream read datatype error! need=%s found=%s"),
            {typeNameOrNumber(m_definition->dataType), typeNameOrNumber(foundType)}));
    const bool isNull = reader.readBoolean();
    QByteArray payload;
    if (!isNull) {
        // The length comes first in the stream, then that many bytes.
        payload = readPayloadBytes(reader, reader.readInteger());
        // A fixed-width kind with another size cannot come from our writer:
        // refuse it here rather than read past the buffer later.
        const int need = fixedPayloadSize(readDataFieldTypeOf(foundType));
        // A negative need marks a kind without a fixed width, such as text or bytes, whose length
        // is not checked.
        if (need >= 0 && payload.size() != need)
            throw Exception(formatText(
                QStringLiteral("TReadDataField_Hash.loadFromStream read data size error! "
                               "field=%s type=%s need=%d found=%d"),
                {m_definition->name, typeNameOrNumber(foundType), need, int(payload.size())}));
    }
    // State is replaced only after every check has passed.
    m_null = isNull;
    m_payload = payload;
}

void TReadDataField_Hash::conversionError(TReadDataFieldType requested) const
{
    // The message carries both kind names and the value's text; the header declares this
    // [[noreturn]], which is why the getters' default branches need no return.
    throw Exception(formatText(QStringLiteral("Error field data,source type=%s dest type=%s value=\"%s\""),
                               {readDataFieldTypeName(dataType()), readDataFieldTypeName(requested),
                                errorValueText()}));
}

void TReadDataField_Hash::requireSize(int size, TReadDataFieldType requested) const
{
    // The length must match exactly; for example, a 3-byte blob read as an integer fails here.
    if (m_payload.size() != size)
        conversionError(requested);
}

QString TReadDataField_Hash::errorValueText() const
{
    // Renders the payload directly rather than through the getters, so a failing getter can build
    // its message without calling back into itself.
    const TReadDataFieldType t = dataType();
    QString text;
    switch (t) {
    case rftInteger: return QString::number(int32FromPayload(m_payload));
    case rftInt64: return QString::number(int64FromPayload(m_payload));
    case rftFloat: return floatText(doubleFromPayload(m_payload));
    case rftExtended: return floatText(TExtended::fromBytes(m_payload.constData()).toDouble());
    case rftBCD: {
        const TBcd bcd = TBcd::fromBytes(m_payload.constData());
        // An invalid BCD renders as empty text rather than throwing, since this text goes into an
        // error message.
        return bcd.isValid() ? bcd.toPlainText(localeDecimalSeparator()) : QString();
    }
    case rftBoolean: return m_payload.at(0) ? QStringLiteral("True") : QStringLiteral("False");
    case rftDate:
        // A date the formatter rejects falls back to its raw day number as float text.
        return formatDateText(doubleFromPayload(m_payload), &text) ? text : floatText(doubleFromPayload(m_payload));
    case rftTime:
        return formatTimeText(doubleFromPayload(m_payload), &text) ? text : floatText(doubleFromPayload(m_payload));
    case rftDateTime:
        return formatFullDateTimeText(doubleFromPayload(m_payload), &text) ? text
                                                                           : floatText(doubleFromPayload(m_payload));
    case rttTimeStamp: {
        double value = 0;
        if (timeStampToDateTime(TStoredTimeStamp::fromBytes(m_payload.constData()), &value) &&
            formatFullDateTimeText(value, &text))
            return text;
        // A timestamp that cannot be converted or formatted gives empty text.
        return QString();
    }
    // Strings, memos, bytes and blobs all show as their payload decoded as text.
    default: return textFromPayload(m_payload);
    }
}

// The shared path to a double for the numeric and date kinds; a 64-bit integer above 2^53 can lose
// low digits here.
double TReadDataField_Hash::numberOf(TReadDataFieldType t) const
{
    switch (t) {
    case rftInteger: return int32FromPayload(m_payload);
    case rftInt64: return double(int64FromPayload(m_payload));
    case rftExtended: return TExtended::fromBytes(m_payload.constData()).toDouble();
    case rftBCD: {
        const TBcd bcd = TBcd::fromBytes(m_payload.constData());
        if (!bcd.isValid())
            throw Exception(QStringLiteral("Invalid BCD value in field %1").arg(fieldName()));
        return bcd.toDouble();
    }
    // rftFloat and the date kinds all store an 8-byte double.
    default: return doubleFromPayload(m_payload); // rftFloat and the date kinds
    }
}

// Produces a whole number within [low, high]. Extended values use an exact conversion; every other
// kind goes through a double that must be finite, whole and in range. For 32-bit bounds, 7.0 gives
// 7, while 7.25 and 3e9 fail.
int64_t TReadDataField_Hash::integralOf(TReadDataFieldType requested, int64_t low, int64_t high) const
{
    const TReadDataFieldType t = dataType();
    int64_t value = 0;
    if (t == rftExtended) {
        if (!TExtended::fromBytes(m_payload.constData()).toInt64Exact(&value))
            conversionError(requested);
    } else {
        const double d = numberOf(t);
        // The upper test is d < high + 1 rather than d <= high because double(INT64_MAX) rounds up
        // to 2^63. Comparing with <= would accept 2^63 itself, which int64_t(d) cannot hold.
        if (!std::isfinite(d) || d != std::trunc(d) || !(d >= double(low) && d < double(high) + 1.0))
            conversionError(requested);
        value = int64_t(d);
    }
    // The extended path has no range test of its own, so this bound check is still needed after
    // it.
    if (value < low || value > high)
        conversionError(requested);
    return value;
}

// A stored timestamp as a day-number date-time; a timestamp that cannot convert reports the kind
// the caller asked for.
double TReadDataField_Hash::storedDateTime(TReadDataFieldType requested) const
{
    double value = 0;
    if (!timeStampToDateTime(TStoredTimeStamp::fromBytes(m_payload.constData()), &value))
        conversionError(requested);
    return value;
}

QString TReadDataField_Hash::asString() const
{
    // NULL reads as empty text.
    if (m_null)
        return QString();
    const TReadDataFieldType t = dataType();
    QString text;
    switch (t) {
    case rftBoolean: return m_payload.at(0) ? QStringLiteral("True") : QStringLiteral("False");
    case rftDate: case rftTime: case rftDateTime: {
        const double v = doubleFromPayload(m_payload);
        const bool ok = t == rftDate ? formatDateText(v, &text)
                        : t == rftTime ? formatTimeText(v, &text) : formatDateTimeText(v, &text);
        return ok ? text : floatText(v);
    }
    case rttTimeStamp: {
        const TStoredTimeStamp s = TStoredTimeStamp::fromBytes(m_payload.constData());
        double v = 0;
        if (timeStampToDateTime(s, &v) && formatLongDateText(v, &text))
            return text;
        // The fallback pads month and day to two digits and leaves the year unpadded.
        return QStringLiteral("%1-%2-%3").arg(s.year).arg(s.month, 2, 10, QChar(u'0')).arg(s.day, 2, 10, QChar(u'0'));
    }
    case rftBCD: {
        const TBcd bcd = TBcd::fromBytes(m_payload.constData());
        if (!bcd.isValid())
            throw Exception(QStringLiteral("Invalid BCD value in field %1").arg(fieldName()));
        // Unlike errorValueText, an invalid BCD throws here.
        return bcd.toPlainText(localeDecimalSeparator());
    }
    // Integers, floats, extended values and payload texts share errorValueText's rendering.
    default: return errorValueText(); // numbers and payload texts
    }
}

QByteArray TReadDataField_Hash::asAnsiString() const
{
    // The UTF-8 bytes of asString.
    return asString().toUtf8();
}

int32_t TReadDataField_Hash::asInteger() const
{
    // NULL reads as 0.
    if (m_null)
        return 0;
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseIntegerValue(textFromPayload(m_payload));
    switch (t) {
    case rftInteger: return int32FromPayload(m_payload);
    case rftInt64: case rftFloat: case rftExtended: case rftBCD:
        // A 64-bit value beyond 32 bits fails instead of keeping its low bits.
        return int32_t(integralOf(rftInteger, INT32_MIN, INT32_MAX));
    case rftBoolean: return m_payload.at(0) ? 1 : 0;
    // Raw bytes must be exactly 4 long to be taken as an integer.
    case rftBytes: case rftBlob: requireSize(4, rftInteger); return int32FromPayload(m_payload);
    // Dates, times and timestamps cannot be read as an integer.
    default: conversionError(rftInteger);
    }
}

int64_t TReadDataField_Hash::asInt64() const
{
    if (m_null)
        return 0;
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseIntegerValue(textFromPayload(m_payload));
    switch (t) {
    case rftInteger: return int32FromPayload(m_payload);
    case rftInt64: return int64FromPayload(m_payload);
    // Floats, extended values and BCD must hold a whole number within the 64-bit range.
    case rftFloat: case rftExtended: case rftBCD: return integralOf(rftInt64, INT64_MIN, INT64_MAX);
    case rftBoolean: return m_payload.at(0) ? 1 : 0;
    // Raw bytes must be exactly 8 long.
    case rftBytes: case rftBlob: requireSize(8, rftInt64); return int64FromPayload(m_payload);
    default: conversionError(rftInt64);
    }
}

bool TReadDataField_Hash::asBoolean() const
{
    if (m_null)
        return false;
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseBooleanValue(textFromPayload(m_payload));
    switch (t) {
    case rftInteger: case rftInt64: case rftFloat: case rftExtended: case rftBCD: {
        // Numbers must be exactly 0 or 1; 1.0 reads as true, while 2 or 0.5 fails.
        const int64_t v = t == rftInteger ? int32FromPayload(m_payload)
                          : t == rftInt64 ? int64FromPayload(m_payload)
                                          : integralOf(rftBoolean, INT64_MIN, INT64_MAX);
        if (v != 0 && v != 1)
            conversionError(rftBoolean);
        return v == 1;
    }
    case rftBoolean: return m_payload.at(0) != 0;
    // A one-byte payload is true when that byte is nonzero.
    case rftBytes: case rftBlob: requireSize(1, rftBoolean); return m_payload.at(0) != 0;
    default: conversionError(rftBoolean);
    }
}

double TReadDataField_Hash::asFloat() const
{
    if (m_null)
        return 0.0;
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseFloatValue(textFromPayload(m_payload));
    switch (t) {
    case rftBoolean: return m_payload.at(0) ? 1.0 : 0.0;
    // A timestamp reads as its day-number date-time.
    case rttTimeStamp: return storedDateTime(rftFloat);
    // Raw bytes must be the 8 bytes of a double.
    case rftBytes: case rftBlob: requireSize(8, rftFloat); return doubleFromPayload(m_payload);
    default: return numberOf(t);
    }
}

TExtended TReadDataField_Hash::asExtended() const
{
    if (m_null)
        return TExtended();
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return TExtended::fromDouble(parseFloatValue(textFromPayload(m_payload)));
    switch (t) {
    case rftExtended: return TExtended::fromBytes(m_payload.constData());
    // Integer kinds go in through fromInt64, so 64-bit values skip the double path.
    case rftInteger: return TExtended::fromInt64(int32FromPayload(m_payload));
    case rftInt64: return TExtended::fromInt64(int64FromPayload(m_payload));
    case rftBoolean: return TExtended::fromInt64(m_payload.at(0) ? 1 : 0);
    case rttTimeStamp: return TExtended::fromDouble(storedDateTime(rftExtended));
    case rftBytes: case rftBlob:
        // Raw bytes must be exactly the size of the extended layout.
        requireSize(TExtended::kSize, rftExtended);
        return TExtended::fromBytes(m_payload.constData());
    default: return TExtended::fromDouble(numberOf(t));
    }
}

TBcd TReadDataField_Hash::asBCD() const
{
    if (m_null)
        return TBcd();
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseBcdValue(textFromPayload(m_payload));
    TBcd out;
    switch (t) {
    case rftBCD: return TBcd::fromBytes(m_payload.constData());
    case rftInteger: return TBcd::fromInt64(int32FromPayload(m_payload));
    // The whole 64-bit value: a BCD holds it exactly.
    case rftInt64: return TBcd::fromInt64(int64FromPayload(m_payload));
    case rftBoolean: return TBcd::fromInt64(m_payload.at(0) ? 1 : 0);
    case rttTimeStamp:
        // A date-time that fromDouble cannot represent is a conversion error.
        if (!TBcd::fromDouble(storedDateTime(rftBCD), &out))
            conversionError(rftBCD);
        return out;
    case rftBytes: case rftBlob:
        requireSize(TBcd::kSize, rftBCD);
        return TBcd::fromBytes(m_payload.constData());
    default:
        // Floats, extended values and date kinds go through a double; fromDouble may refuse a
        // value, such as one out of BCD range.
        if (!TBcd::fromDouble(numberOf(t), &out))
            conversionError(rftBCD);
        return out;
    }
}

double TReadDataField_Hash::asDateTime() const
{
    if (m_null)
        return 0.0;
    const TReadDataFieldType t = dataType();
    if (isTextKind(t))
        return parseDateTimeValue(textFromPayload(m_payload));
    switch (t) {
    // A boolean has no date meaning.
    case rftBoolean: conversionError(rftDateTime);
    case rttTimeStamp: return storedDateTime(rftDateTime);
    case rftBytes: case rftBlob: requireSize(8, rftDateTime); return doubleFromPayload(m_payload);
    // Numeric and date kinds read as a day count, so 1.5 gives 1.5.
    default: return numberOf(t);
    }
}

DbTimeStamp TReadDataField_Hash::asTimeStamp() const
{
    if (m_null)
        return DbTimeStamp();
    const TReadDataFieldType t = dataType();
    switch (t) {
    case rttTimeStamp: return TStoredTimeStamp::fromBytes(m_payload.constData()).toDbTimeStamp();
    case rftBytes: case rftBlob:
        // Raw bytes must match the stored timestamp layout; a mismatch reports rftDateTime as the
        // requested kind.
        requireSize(TStoredTimeStamp::kSize, rftDateTime);
        return TStoredTimeStamp::fromBytes(m_payload.constData()).toDbTimeStamp();
    default: {
        DbTimeStamp out;
        // Every other kind goes through asDateTime, so texts are parsed, and a date-time that the
        // timestamp form cannot hold fails.
        if (!dateTimeToDbTimeStamp(asDateTime(), &out))
            conversionError(rftDateTime);
        return out;
    }
    }
}
