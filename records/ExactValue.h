#pragma once
// Values exactly as the source gave them, beside the stored value form that
// error files and dump members keep: the stored form holds thousandths of a
// second, decimals within the BCD range and no value of another kind, so a
// value it cannot give back unchanged travels as an exact value too.
//
// An exact value in a typed value stream: the field index, the value kind and
// the value (text for decimals and texts, the seven parts of a timestamp, the
// raw bytes, the double's eight bytes).

#include "platform/db/DbValue.h"
#include "records/ReadDataRecord_Hash.h"

#include <QByteArray>

#include <utility>
#include <vector>

class TReader;
class TWriter;

using TExactValues = std::vector<std::pair<int, DbValue>>; // field index, value

void writeExactValue(TWriter& writer, int index, const DbValue& value);
// Reads the value of a kind whose index and kind were read already.
DbValue readExactValue(TReader& reader, DbValue::Kind kind);
// Reads index, kind and value; raises on an index outside 0..fieldCount-1 or an unknown kind.
std::pair<int, DbValue> readIndexedExactValue(TReader& reader, int fieldCount);

// The value the stored form gives back for a payload of a field type.
DbValue dumpStoredValue(int fieldType, const QByteArray& payload);
// Whether the stored form of the payload gives back exactly the value.
bool storedFormHolds(int fieldType, const QByteArray& payload, const DbValue& value);

// The exact values of the source row that its stored copy does not hold.
TExactValues exactValuesOf(const TReadDataRecord_Hash& stored, const IReadDataRecord& source);

// Values of a source row that its stored form may not hold (decimals, times
// with microseconds), taken cheaply for every row of a batch: only from a row
// that reads its source, never from a stored row.
TExactValues fragileValuesOf(const IReadDataRecord& row);

// A stored row that also carries values of its source row, so that a row read
// back from its stored form is recorded as exactly as the source row was.
class TExactRecord : public TReadDataRecord_Hash {
public:
    explicit TExactRecord(const TDatasetFieldDefList* definitions) : TReadDataRecord_Hash(definitions) {}
    void setExactValues(TExactValues values) { m_exact = std::move(values); }
    const TExactValues& exactValues() const { return m_exact; }
    const DbValue* exactValueAt(int index) const override;

private:
    TExactValues m_exact;
};
