/*
 * Reads values from the current row of a query it owns, and writes rows in the stored record form
 * that the hash record reads back. The record makes one field reader for each query column. Each
 * reader keeps the raw query pointer and its column index, so every getter reads whatever row the
 * query is on now and a reader must not outlive its record. Conversions are free functions over a
 * DbValue and its column type, shared by the live getters and by writeDataSetValue, which encodes
 * a value in the payload layout of its read kind. snapshot caches the row layout and keeps the
 * values themselves only when every one of them can be kept.
 */
#include "records/ReadDataRecord_DataSet.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbQuery.h"
#include "records/DateTimeValue.h"
#include "records/ReadDataRecord_Hash.h"
#include "records/StoredPayload.h"

namespace {
// The getters as functions of a value and its column's layer type, shared by
// the current row and the rows a snapshot keeps.
int32_t integerOf(const DbValue& v, int columnType)
{
    // Boolean columns read as 0 or 1; all other columns use the value's own 32-bit conversion.
    return columnType == ftBoolean ? (v.toBool() ? 1 : 0) : v.toInt32();
}

int64_t int64Of(const DbValue& v, int columnType)
{
    // The whole value for every kind: exact numbers beyond 32 bits stay readable.
    return columnType == ftBoolean ? (v.toBool() ? 1 : 0) : v.toInt64();
}

TBcd bcdOf(const DbValue& v)
{
    if (v.isNull())
        return TBcd();
    // Float values go through fromDouble; all other kinds go through their exact decimal text with
    // '.', independent of the locale.
    if (v.kind() == DbValue::Kind::Float) {
        TBcd out;
        if (!TBcd::fromDouble(v.toDouble(), &out))
            throw Exception(QStringLiteral("'%1' is not a valid BCD value").arg(v.toString()));
        return out;
    }
    const QString digits = v.toDecimalText();
    TBcd out;
    if (!TBcd::fromPlainText(digits, u'.', &out))
        throw Exception(QStringLiteral("'%1' is not a valid BCD value").arg(digits));
    return out;
}

TExtended extendedOf(const DbValue& v)
{
    if (v.isNull())
        return TExtended();
    // Integers keep all 64 bits; anything else goes through a double.
    if (v.kind() == DbValue::Kind::Integer)
        return TExtended::fromInt64(v.toInt64());
    return TExtended::fromDouble(v.toDouble());
}

double dateTimeOf(const DbValue& v)
{
    if (v.isNull())
        return 0.0;
    // A number read as a date-time is that number of days.
    switch (v.kind()) {
    case DbValue::Kind::Integer: case DbValue::Kind::Float: case DbValue::Kind::Decimal: return v.toDouble();
    // Any other kind is read as a timestamp and turned into a day number.
    default: return dateTimeFromDbTimeStamp(v.toTimeStamp());
    }
}

DbTimeStamp timeStampOf(const DbValue& v)
{
    return v.isNull() ? DbTimeStamp() : v.toTimeStamp();
}

// One stored value: the form TReadDataField_DataSet::saveToStream writes.
void writeDataSetValue(TWriter& writer, int index, const TStoredRowLayout::Field& field, const DbValue& v,
                       TReadDataFieldType readType)
{
    // A NULL value writes only the flag, with the stored type.
    if (v.isNull()) {
        writeStoredValue(writer, index, field.storedType, true, QByteArray());
        return;
    }
    QByteArray payload;
    // The read kind picks the payload layout, while the header carries storedType, which can be
    // another column's type when metadata names one.
    switch (readType) {
    case rftString: payload = textPayload(v.toString()); break;
    case rftInteger: payload = int32Payload(integerOf(v, field.columnType)); break;
    case rftInt64: payload = int64Payload(int64Of(v, field.columnType)); break;
    case rftBoolean: payload = booleanPayload(v.toBool()); break;
    case rftFloat: payload = doublePayload(v.toDouble()); break;
    case rftExtended: payload = extendedOf(v).toByteArray(); break;
    case rftBCD: payload = bcdOf(v).toByteArray(); break;
    case rttTimeStamp: payload = TStoredTimeStamp::fromDbTimeStamp(timeStampOf(v)).toByteArray(); break;
    case rftDate: case rftTime: case rftDateTime: payload = doublePayload(dateTimeOf(v)); break;
    case rftMemo:
        // Text memos go as UTF-16LE, which is how every reader decodes them.
        payload = v.kind() == DbValue::Kind::String ? textPayload(v.toString()) : v.toBytes();
        break;
    // Bytes and blobs are written as their raw bytes.
    default: payload = v.toBytes(); break; // rftBytes, rftBlob
    }
    writeStoredValue(writer, index, field.storedType, false, payload);
}

TStoredRowLayout::Field layoutFieldOf(const DbQuery& query, const DbField& f, const TFieldMetadata* metadata)
{
    // The type of the query field that carries the metadata's name.
    const DbField* named = metadata ? query.findField(metadata->getName()) : nullptr;
    TStoredRowLayout::Field out;
    out.columnType = f.dataType();
    // Falls back to this column's own type when there is no metadata or the query has no field
    // with the metadata's name.
    out.storedType = named ? named->dataType() : f.dataType();
    out.readType = readDataFieldTypeOf(f.dataType());
    return out;
}
} // namespace

void writeDataSetRow(TWriter& writer, const TStoredRowLayout& layout, const std::vector<DbValue>& values)
{
    // The same framing a hash record reads: class header, version 1, one value for each layout
    // field, then the end marker. values needs at least as many entries as the layout has fields.
    writeClassHeader(writer, TReadDataRecord_Hash::kClassId);
    writer.writeInteger(1);
    for (size_t i = 0; i < layout.fields.size(); ++i)
        writeDataSetValue(writer, int(i), layout.fields[i], values[i], layout.fields[i].readType);
    writeClassEnd(writer);
}

// ---- TReadDataField_DataSet ----

TReadDataField_DataSet::TReadDataField_DataSet(const DbQuery* query, int index, const TFieldMetadata* metadata)
    : m_query(query), m_index(index), m_metadata(metadata)
{
    // The index is checked once here; field() relies on it later.
    if (index < 0 || index >= query->fieldCount())
        throw Exception(QStringLiteral("not found field,filed index=\"%1\"").arg(index));
}

const DbField& TReadDataField_DataSet::field() const
{
    // Looks the field up on every call, so each read follows the query's current row.
    return m_query->field(m_index);
}

bool TReadDataField_DataSet::isNull() const { return field().isNull(); }
QString TReadDataField_DataSet::asString() const { return field().asString(); }
QByteArray TReadDataField_DataSet::asAnsiString() const { return field().asString().toUtf8(); }
bool TReadDataField_DataSet::asBoolean() const { return field().asBoolean(); }
QByteArray TReadDataField_DataSet::asBytes() const { return field().asBytes(); }
double TReadDataField_DataSet::asFloat() const { return field().asFloat(); }
QString TReadDataField_DataSet::fieldName() const { return field().name(); }
bool TReadDataField_DataSet::isBlob() const { return field().isLargeObject(); }

TReadDataFieldType TReadDataField_DataSet::dataType() const
{
    return requireReadDataFieldType(field().name(), field().dataType());
}

int32_t TReadDataField_DataSet::asInteger() const { return integerOf(field().value(), field().dataType()); }
int64_t TReadDataField_DataSet::asInt64() const { return int64Of(field().value(), field().dataType()); }
TBcd TReadDataField_DataSet::asBCD() const { return bcdOf(field().value()); }
TExtended TReadDataField_DataSet::asExtended() const { return extendedOf(field().value()); }
double TReadDataField_DataSet::asDateTime() const { return dateTimeOf(field().value()); }
DbTimeStamp TReadDataField_DataSet::asTimeStamp() const { return timeStampOf(field().value()); }

// Empty text in a string or memo column, or empty bytes in a binary or large-object column, count
// as no value; any other non-NULL value counts as one.
bool TReadDataField_DataSet::hasValue() const
{
    const DbField& f = field();
    if (f.isNull())
        return false;
    const int t = f.dataType();
    if (isStringFieldType(t) || isMemoFieldType(t))
        return !f.asString().isEmpty();
    if (f.isLargeObject() || isBytesFieldType(t) || isBinaryBlobFieldType(t))
        return !f.asBytes().isEmpty();
    return true;
}

void TReadDataField_DataSet::saveToStream(TWriter& writer, int index) const
{
    const DbField& f = field();
    const TStoredRowLayout::Field layout = layoutFieldOf(*m_query, f, m_metadata);
    // A NULL value passes rftUnknown, which is harmless because writeDataSetValue handles NULL
    // before it looks at the kind.
    writeDataSetValue(writer, index, layout, f.value(), f.isNull() ? rftUnknown : dataType());
}

// ---- TReadDataRecord_DataSet ----

TReadDataRecord_DataSet::TReadDataRecord_DataSet(std::unique_ptr<DbQuery> query,
                                                 std::unique_ptr<TFieldMetadataList> metadata)
    : m_query(std::move(query)), m_metadata(std::move(metadata))
{
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        // Metadata is matched by column name and may be absent, in which case fieldByName cannot
        // find that column.
        const TFieldMetadata* meta = m_metadata ? m_metadata->findByName(m_query->field(i).name()) : nullptr;
        m_fields.push_back(std::make_unique<TReadDataField_DataSet>(m_query.get(), i, meta));
    }
}

TReadDataRecord_DataSet::~TReadDataRecord_DataSet() = default;

IReadDataField* TReadDataRecord_DataSet::fieldByName(const QString& name) const
{
    // Only columns with metadata can be found, and the first name that matches wins.
    for (const auto& field : m_fields)
        if (field->metadata() && field->metadata()->getName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

// The layout is found once per record: the query's columns stay as they are while it reads.
TRecordSnapshot TReadDataRecord_DataSet::snapshot() const
{
    // The cache is rebuilt when it is missing or its field count no longer matches; it is mutable
    // because snapshot is const.
    if (!m_layout || m_layout->fields.size() != m_fields.size()) {
        auto layout = std::make_shared<TStoredRowLayout>();
        for (const auto& field : m_fields)
            layout->fields.push_back(layoutFieldOf(*m_query, m_query->field(field->index()), field->metadata()));
        m_layout = std::move(layout);
    }
    std::vector<DbValue> values;
    values.reserve(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Position i is the column index, since the constructor gives field i index i.
        const DbValue& value = m_query->currentValue(int(i));
        if (!TRecordSnapshot::keepsAsValue(m_layout->fields[i], value))
            return IReadDataRecord::snapshot();
        values.push_back(value);
    }
    return TRecordSnapshot::ofValues(m_layout, std::move(values));
}

const DbValue* TReadDataRecord_DataSet::exactValueAt(int index) const
{
    // Returns null for an out-of-range index, whereas fieldAt throws.
    if (index < 0 || index >= m_query->fieldCount())
        return nullptr;
    return &m_query->field(index).value();
}

const std::vector<DbFieldDef>* TReadDataRecord_DataSet::sourceFieldDefs() const { return &m_query->fieldDefs(); }

IReadDataField* TReadDataRecord_DataSet::fieldAt(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[size_t(index)].get();
}
