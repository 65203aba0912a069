#include "records/ErrRecordValues.h"

#include "records/ErrExactFile.h"
#include "records/ErrInfo.h"
#include "records/ErrTrack.h"
#include "records/ExactValue.h"
#include "records/ReadDataRecord_Hash.h"

namespace {
// Kinds whose stored form keeps thousandths of a second only.
bool mayLoseFraction(TReadDataFieldType type)
{
    return type == rttTimeStamp || type == rftDateTime || type == rftTime;
}
} // namespace

TErrFieldValue errorFieldValue(const TErrTrack& track, int errorNumber, const TErrInfo& error, int index)
{
    TErrFieldValue result;
    const auto* record = dynamic_cast<const TReadDataRecord_Hash*>(error.record());
    if (!record || index < 0 || index >= record->fieldCount())
        return result;
    if (track.exactValues().value(errorNumber, index, result.value))
        return result;
    const TReadDataField_Hash* field = record->hashFieldAt(index);
    // A folder written before exact values were kept, or a damaged side file
    // that does not reach this error.
    const bool oldFolder = !track.exactValues().knows(errorNumber);
    if (field->isNull()) {
        // A value that could not be stored was kept as NULL and named in the message.
        result.exactUnknown = oldFolder && error.message.contains(QStringLiteral("Field ") + field->fieldName())
                              && error.message.contains(QStringLiteral("stored as NULL"));
        return result;
    }
    result.value = dumpStoredValue(field->definition()->dataType, field->asBytes());
    result.exactUnknown = oldFolder && mayLoseFraction(field->dataType());
    return result;
}

QStringList fieldsOfUnknownExactValue(const TErrTrack& track, int errorNumber, const TErrInfo& error)
{
    QStringList names;
    const IReadDataRecord* record = error.record();
    for (int i = 0; record && i < record->fieldCount(); ++i) {
        try {
            if (errorFieldValue(track, errorNumber, error, i).exactUnknown)
                names << record->fieldAt(i)->fieldName();
        } catch (const std::exception&) {
            names << record->fieldAt(i)->fieldName();
        }
    }
    return names;
}

QString valueReportText(const DbValue& value)
{
    switch (value.kind()) {
    case DbValue::Kind::Null: return QStringLiteral("NULL");
    case DbValue::Kind::Bytes: return QStringLiteral("0x") + QString::fromLatin1(value.toBytes().toHex().toUpper());
    case DbValue::Kind::DateTime: {
        const DbTimeStamp stamp = value.toTimeStamp();
        return stamp.dateText() + u'T' + stamp.timeText();
    }
    default: return value.toString();
    }
}
