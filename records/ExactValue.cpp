/*
 * Writes and reads single field values in a typed stream as index, kind and value, and decides
 * which values of a source row its stored record form cannot give back. dumpStoredValue decodes a
 * stored payload into a DbValue, and storedFormHolds compares that result with the source value.
 * exactValuesOf runs this comparison for each field and keeps the values that fail it.
 * fragileValuesOf picks decimals and sub-millisecond times without decoding anything. TExactRecord
 * keeps the resulting list and answers exactValueAt from it, and writer and reader agree on one
 * order: index, kind, then the kind's payload.
 */
#include "records/ExactValue.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbField.h"
#include "records/BcdValue.h"
#include "records/DateTimeValue.h"
#include "records/ExtendedFloat.h"
#include "records/ReadDataFieldType.h"
#include "records/StoredPayload.h"

#include <QtEndian>

#include <cstring>

namespace {
void writeTimeStamp(TWriter& writer, const DbTimeStamp& t)
{
    // Seven integers go out in a fixed order, and readTimeStamp reads them back in the same order,
    // so the two lists must change together.
    for (int part : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond})
        writer.writeInteger(part);
}

DbTimeStamp readTimeStamp(TReader& reader)
{
    DbTimeStamp t;
    for (int* part : {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second, &t.microsecond})
        *part = reader.readInteger();
    return t;
}
} // namespace

void writeExactValue(TWriter& writer, int index, const DbValue& value)
{
    // The kind goes out as its integer so the reader can choose the payload form;
    // readIndexedExactValue checks both integers before it reads the value.
    writer.writeInteger(index);
    writer.writeInteger(int(value.kind()));
    switch (value.kind()) {
    case DbValue::Kind::Boolean: writer.writeBoolean(value.toBool()); break;
    // Integers travel as decimal text, so -42 is written as "-42" and parsed back with toLongLong.
    case DbValue::Kind::Integer: writer.writeString(QString::number(value.toInt64())); break;
    case DbValue::Kind::Float: {
        const double d = value.toDouble();
        quint64 bits = 0;
        // The double's bit pattern is copied unchanged and put in little-endian order, so the
        // eight bytes are the same on any host, and NaN or negative zero survive the trip.
        std::memcpy(&bits, &d, sizeof bits);
        const quint64 little = qToLittleEndian(bits);
        writer.writeRaw(&little, sizeof little);
        break;
    }
    case DbValue::Kind::Decimal: case DbValue::Kind::String: writer.writeString(value.toString()); break;
    case DbValue::Kind::Bytes: {
        const QByteArray bytes = value.toBytes();
        // A 32-bit length comes before the bytes so the reader knows how many to take.
        writer.writeInteger(int32_t(bytes.size()));
        writer.writeRaw(bytes);
        break;
    }
    case DbValue::Kind::Date: case DbValue::Kind::Time: case DbValue::Kind::DateTime:
        // The three kinds share the seven-part stamp, and the kind written before it tells them
        // apart on reading.
        writeTimeStamp(writer, value.toTimeStamp());
        break;
    // Null has no payload, so only the index and the kind are written.
    case DbValue::Kind::Null: break;
    }
}

DbValue readExactValue(TReader& reader, DbValue::Kind kind)
{
    switch (kind) {
    case DbValue::Kind::Null: return DbValue();
    case DbValue::Kind::Boolean: return DbValue::boolean(reader.readBoolean());
    case DbValue::Kind::Integer: {
        bool ok = false;
        const QString text = reader.readString();
        const qint64 v = text.toLongLong(&ok);
        // Text that is not a 64-bit integer, such as "12x", raises instead of giving 0.
        if (!ok)
            throw Exception(QStringLiteral("bad integer \"%1\"").arg(text));
        return DbValue::integer(v);
    }
    case DbValue::Kind::Float: {
        quint64 little = 0;
        reader.readRaw(&little, sizeof little);
        const quint64 bits = qFromLittleEndian(little);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return DbValue::floating(d);
    }
    case DbValue::Kind::Decimal: return DbValue::decimal(reader.readString());
    case DbValue::Kind::String: return DbValue::string(reader.readString());
    // The length comes first in the stream, so readInteger runs before readPayloadBytes takes that
    // many bytes.
    case DbValue::Kind::Bytes: return DbValue::bytes(readPayloadBytes(reader, reader.readInteger()));
    case DbValue::Kind::Date: return DbValue::date(readTimeStamp(reader));
    case DbValue::Kind::Time: return DbValue::time(readTimeStamp(reader));
    case DbValue::Kind::DateTime: return DbValue::dateTime(readTimeStamp(reader));
    }
    // Reached only for a kind value that matches no case of the switch.
    throw Exception(QStringLiteral("unknown value kind %1").arg(int(kind)));
}

std::pair<int, DbValue> readIndexedExactValue(TReader& reader, int fieldCount)
{
    const int index = reader.readInteger();
    const int kind = reader.readInteger();
    // Both integers are checked before any value is read, so a bad index or kind raises without
    // consuming the payload; the kind must lie between 0 and the integer of DateTime.
    if (index < 0 || index >= fieldCount || kind < 0 || kind > int(DbValue::Kind::DateTime))
        throw Exception(QStringLiteral("exact value of field %1 of kind %2").arg(index).arg(kind));
    return {index, readExactValue(reader, DbValue::Kind(kind))};
}

DbValue dumpStoredValue(int fieldType, const QByteArray& payload)
{
    const TReadDataFieldType kind = readDataFieldTypeOf(fieldType);
    // A nonnegative size demands exactly that payload length, so a 7-byte payload for an 8-byte
    // value raises; a negative size skips the check.
    const int need = fixedPayloadSize(kind);
    if (need >= 0 && payload.size() != need)
        throw Exception(QStringLiteral("payload of %1 bytes for a value of %2 bytes").arg(payload.size()).arg(need));
    switch (kind) {
    case rftString: case rftMemo: return DbValue::string(textFromPayload(payload));
    case rftInteger: return DbValue::integer(int32FromPayload(payload));
    case rftInt64: return DbValue::integer(int64FromPayload(payload));
    // Any nonzero first byte gives true.
    case rftBoolean: return DbValue::boolean(payload.at(0) != 0);
    case rftFloat: return DbValue::floating(doubleFromPayload(payload));
    case rftExtended: return DbValue::floating(TExtended::fromBytes(payload.constData()).toDouble());
    case rftBCD: {
        const TBcd bcd = TBcd::fromBytes(payload.constData());
        if (!bcd.isValid())
            throw Exception(QStringLiteral("damaged decimal"));
        return DbValue::decimal(bcd.toPlainText(u'.'));
    }
    case rttTimeStamp: return DbValue::dateTime(TStoredTimeStamp::fromBytes(payload.constData()).toDbTimeStamp());
    case rftDate: return DbValue::date(DbTimeStamp::fromDays(doubleFromPayload(payload)));
    case rftTime: return DbValue::time(DbTimeStamp::fromDays(doubleFromPayload(payload)));
    case rftDateTime: return DbValue::dateTime(DbTimeStamp::fromDays(doubleFromPayload(payload)));
    default: return DbValue::bytes(payload);
    }
}

bool storedFormHolds(int fieldType, const QByteArray& payload, const DbValue& value)
{
    try {
        // A payload that fails to decode, whether by its size or as a damaged decimal, counts as
        // not holding the value instead of raising.
        return dumpStoredValue(fieldType, payload) == value;
    } catch (const std::exception&) {
        return false;
    }
}

const DbValue* TExactRecord::exactValueAt(int index) const
{
    // This is a linear search that returns the first match. The pointer points into m_exact and
    // stays valid only until setExactValues replaces the list.
    for (const auto& [i, v] : m_exact)
        if (i == index)
            return &v;
    return nullptr;
}

TExactValues exactValuesOf(const TReadDataRecord_Hash& stored, const IReadDataRecord& source)
{
    TExactValues exact;
    const TDatasetFieldDefList* defs = stored.definitions();
    // Fields are visited up to the smaller of the record's field count and the definition count;
    // without definitions nothing is compared.
    for (int i = 0; defs && i < stored.fieldCount() && i < defs->defCount(); ++i) {
        const DbValue* value = source.exactValueAt(i);
        // A source field with no exact value, or with a null one, needs no extra copy.
        if (!value || value->isNull())
            continue;
        const TReadDataField_Hash* field = stored.hashFieldAt(i);
        // The value is kept when the stored field is null against a non-null source, or when the
        // stored form decodes to something else. For example, a time with microsecond 123456,
        // stored to the thousandth, no longer compares equal.
        if (field->isNull() || !storedFormHolds(defs->defAt(i).dataType, field->asBytes(), *value))
            exact.emplace_back(i, *value);
    }
    return exact;
}

TExactValues fragileValuesOf(const IReadDataRecord& row)
{
    TExactValues values;
    const int n = row.fieldCount();
    for (int i = 0; i < n; ++i) {
        // A row field without a source field gives nothing, so stored rows add no values here.
        const DbField* field = row.fieldAt(i)->sourceField();
        if (!field)
            continue;
        const DbValue& value = field->value();
        switch (value.kind()) {
        case DbValue::Kind::Decimal: values.emplace_back(i, value); break;
        case DbValue::Kind::Time: case DbValue::Kind::DateTime:
            // Only times that do not fit in thousandths are kept: microsecond 123456 leaves 456
            // and is taken, while 123000 leaves 0 and is skipped. Decimals are always taken, since
            // nothing here decodes them.
            if (value.toTimeStamp().microsecond % 1000 != 0)
                values.emplace_back(i, value);
            break;
        default: break;
        }
    }
    return values;
}
