#pragma once
// The current row of a record, kept so that its stored record form can be
// written later, and only when it is asked for: a writer keeps every row of a
// batch in case the batch fails, and most batches never do. A row whose
// stored form could fail to be written keeps that form, written at once, so
// that the failure comes where it always came.

#include "platform/db/DbValue.h"
#include "records/ReadDataFieldType.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

// How the values of a query's row are stored, field by field.
struct TStoredRowLayout {
    struct Field {
        int columnType = 0;    // the query column's layer type
        int storedType = 0;    // the type the stored value carries
        TReadDataFieldType readType = rftUnknown; // rftUnknown: no stored form for a value
    };
    std::vector<Field> fields;
};

class TRecordSnapshot {
public:
    TRecordSnapshot() = default; // no row: an empty stored form

    static TRecordSnapshot ofStoredForm(QByteArray storedForm);
    // Values laid out by layout; take ofStoredForm for a row that
    // keepsAsValues refuses.
    static TRecordSnapshot ofValues(std::shared_ptr<const TStoredRowLayout> layout, std::vector<DbValue> values);
    // Whether the stored form of this value is sure to be written without failure.
    static bool keepsAsValue(const TStoredRowLayout::Field& field, const DbValue& value);

    // The stored record form, as the record would have written it.
    QByteArray storedForm() const;
    // What the snapshot holds in memory, roughly.
    int64_t memoryBytes() const;

private:
    std::shared_ptr<const TStoredRowLayout> m_layout; // none: m_storedForm holds the row
    std::vector<DbValue> m_values;
    QByteArray m_storedForm;
};
