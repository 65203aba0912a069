/*
 * Captures a record's row in one of two states: its stored record bytes written at once, or, when
 * every value passes keepsAsValue, a layout plus values whose bytes are written only when
 * storedForm is called. ofStoredForm and ofValues each fill one state, and whether m_layout is set
 * tells them apart. storedForm writes the values state afresh through bytesWrittenBy and
 * writeDataSetRow, and memoryBytes estimates the footprint of either state.
 */
#include "records/RecordSnapshot.h"

#include "foundation/TypedStream.h"
#include "platform/db/FieldType.h"
#include "records/BcdValue.h"
#include "records/ReadDataField.h"
#include "records/ReadDataRecord_DataSet.h"
#include "records/StoredPayload.h"

#include <limits>

namespace {
// Small buffers: this may run for every row, and the stored form of a row is short.
constexpr int kRowBufferBytes = 1024;
} // namespace

TRecordSnapshot IReadDataRecord::snapshot() const
{
    // Writes the row through the record's own saveToStream now, so any failure of that write
    // surfaces from snapshot itself.
    return TRecordSnapshot::ofStoredForm(
        bytesWrittenBy([this](TWriter& writer) { saveToStream(writer); }, kRowBufferBytes));
}

TRecordSnapshot TRecordSnapshot::ofStoredForm(QByteArray storedForm)
{
    TRecordSnapshot out;
    out.m_storedForm = std::move(storedForm);
    return out;
}

TRecordSnapshot TRecordSnapshot::ofValues(std::shared_ptr<const TStoredRowLayout> layout, std::vector<DbValue> values)
{
    TRecordSnapshot out;
    out.m_layout = std::move(layout);
    out.m_values = std::move(values);
    return out;
}

// Only pairs of stored kind and value whose conversion cannot raise; every
// other value has its row written at once.
bool TRecordSnapshot::keepsAsValue(const TStoredRowLayout::Field& field, const DbValue& value)
{
    using Kind = DbValue::Kind;
    const Kind kind = value.kind();
    // A NULL carries no payload, so a field of any read type keeps it.
    if (kind == Kind::Null)
        return true;
    const bool boolean = field.columnType == ftBoolean;
    switch (field.readType) {
    case rftUnknown: return false;
    case rftString: case rftMemo: case rftBytes: case rftBlob: return true;
    case rftInteger:
        if (boolean || kind == Kind::Boolean)
            return kind == Kind::Boolean || kind == Kind::Integer || kind == Kind::Float;
        // Example: an Integer of 3000000000 in an rftInteger field exceeds the int32 range, so
        // keepsAsValue refuses it and the row must be written at once instead.
        return kind == Kind::Integer && value.toInt64() >= std::numeric_limits<int32_t>::min()
            && value.toInt64() <= std::numeric_limits<int32_t>::max();
    case rftInt64:
        if (boolean)
            return kind == Kind::Boolean || kind == Kind::Integer || kind == Kind::Float;
        return kind == Kind::Integer || kind == Kind::Boolean;
    case rftBoolean: return kind == Kind::Boolean || kind == Kind::Integer || kind == Kind::Float;
    case rftFloat: case rftExtended: return kind == Kind::Integer || kind == Kind::Float || kind == Kind::Boolean;
    case rftBCD:
        return kind == Kind::Integer || kind == Kind::Boolean || (kind == Kind::Decimal && TBcd::fitsPlainText(value.toString()));
    case rttTimeStamp: case rftDate: case rftTime: case rftDateTime:
        return kind == Kind::Date || kind == Kind::Time || kind == Kind::DateTime;
    }
    return false;
}

QByteArray TRecordSnapshot::storedForm() const
{
    if (!m_layout)
        return m_storedForm;
    // Not cached: each call writes the row again from the kept values.
    return bytesWrittenBy([this](TWriter& writer) { writeDataSetRow(writer, *m_layout, m_values); }, kRowBufferBytes);
}

int64_t TRecordSnapshot::memoryBytes() const
{
    int64_t bytes = m_storedForm.size() + int64_t(sizeof(DbValue)) * int64_t(m_values.size());
    for (const DbValue& value : m_values)
        bytes += value.textSize() * 2 + value.byteSize();
    return bytes;
}
