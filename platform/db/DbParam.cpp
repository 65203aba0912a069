/*
 * Stores a parameter's row 0 in its own member and rows 1 and up in a vector, so valueAt,
 * setValueAt and resizeValues shift row numbers by one. The typed setters write row 0 only and set
 * the data type to match, leaving the other rows as they are. loadLargeObject decodes raw bytes
 * according to the kind it is given.
 */
#include "platform/db/DbParam.h"

#include "platform/db/DbError.h"

DbParam::DbParam(const QString& name) : m_name(name) {}

bool DbParam::isLargeObject() const
{
    // Nine field types count as large objects; every other type, ftUnknown included, does not.
    switch (m_dataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftTypedBinary:
    case ftOraBlob: case ftOraClob: case ftWideMemo: case ftStream:
        return true;
    default:
        return false;
    }
}

const DbValue& DbParam::valueAt(int row) const
{
    static const DbValue kNull;
    // A read out of range gets a shared static NULL instead of raising: valueAt(5) on a three-row
    // parameter, or valueAt(-1).
    if (row < 0 || row >= valueCount())
        return kNull;
    // Row n above 0 lives at m_more[n - 1]: row 1 is m_more[0].
    return row == 0 ? m_first : m_more[static_cast<size_t>(row - 1)];
}

void DbParam::setValueAt(int row, const DbValue& value)
{
    if (row < 0)
        throw DbError(QStringLiteral("Parameter %1: row %2 out of range").arg(m_name).arg(row));
    // Writing past the end grows the array: setValueAt(4, v) on one row makes five rows, and rows
    // 1 to 3 are default values.
    if (row >= valueCount())
        resizeValues(row + 1);
    (row == 0 ? m_first : m_more[static_cast<size_t>(row - 1)]) = value;
}

// Row 0 always remains: resizeValues(0) still leaves one value, and resizeValues(3) leaves two in
// m_more.
void DbParam::resizeValues(int rows) { m_more.resize(static_cast<size_t>(rows < 1 ? 0 : rows - 1)); }

void DbParam::setNull(TFieldType type) { m_dataType = type; m_first = DbValue(); }
void DbParam::setAsString(const QString& v) { m_dataType = ftWideString; m_first = DbValue::string(v); }
void DbParam::setAsInteger(int32_t v) { m_dataType = ftInteger; m_first = DbValue::integer(v); }
void DbParam::setAsInt64(int64_t v) { m_dataType = ftLargeint; m_first = DbValue::integer(v); }
void DbParam::setAsFloat(double v) { m_dataType = ftFloat; m_first = DbValue::floating(v); }
void DbParam::setAsBoolean(bool v) { m_dataType = ftBoolean; m_first = DbValue::boolean(v); }

void DbParam::setAsDecimalText(const QString& v)
{
    m_first = DbValue::decimal(v);
    m_dataType = ftFMTBcd;
}

void DbParam::setAsDate(const DbTimeStamp& v) { m_dataType = ftDate; m_first = DbValue::date(v); }
void DbParam::setAsTime(const DbTimeStamp& v) { m_dataType = ftTime; m_first = DbValue::time(v); }
void DbParam::setAsDateTime(const DbTimeStamp& v) { m_dataType = ftDateTime; m_first = DbValue::dateTime(v); }
// The value is the same date-time form as setAsDateTime; only the data type tells a timestamp
// apart.
void DbParam::setAsTimeStamp(const DbTimeStamp& v) { m_dataType = ftTimeStamp; m_first = DbValue::dateTime(v); }
void DbParam::setAsBytes(const QByteArray& v) { m_dataType = ftVarBytes; m_first = DbValue::bytes(v); }

void DbParam::loadLargeObject(const QByteArray& bytes, TFieldType kind)
{
    switch (kind) {
    case ftWideMemo:
        // Unit for unit: fromUtf16 would drop a leading U+FEFF as a byte order mark.
        m_first = DbValue::string(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
        break;
    case ftMemo: case ftFmtMemo: case ftOraClob:
        m_first = DbValue::string(QString::fromUtf8(bytes));
        break;
    default:
        m_first = DbValue::bytes(bytes);
        break;
    }
    // The kind becomes the data type even where the switch stored the bytes unchanged.
    m_dataType = kind;
}
