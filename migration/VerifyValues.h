#pragma once
// The canonical form of a value for verification: one form per kind of
// column pair, so that a representation (50 and 50.000, a DATE read as
// DATETIME, CHAR padding) is never taken for a change. Canonical forms of
// text, date-times, bytes and doubles sort by plain byte comparison (text by
// code points); exact numbers sort by value.

#include "platform/db/FieldType.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

class DbValue;
class IReadDataField;
struct DbFieldDef;

enum class TValueClass { Number, Float, Text, FixedText, Bytes, DateTime, Time, Boolean, LargeObject };

// The class a source and a destination column are compared in.
TValueClass valueClassOf(TFieldType source, TFieldType destination);
QString valueClassName(TValueClass valueClass);
// Whether the class can be ordered by both servers alike (numbers and
// date-times); text and bytes are ordered on the client, by code points.
bool serverOrderable(TValueClass valueClass);

struct TCanonValue {
    bool null = true;
    QByteArray bytes;   // the canonical form; a large object's 128-bit digest
    qint64 lobSize = 0; // a large object's size in bytes
    bool operator==(const TCanonValue& other) const { return null == other.null && bytes == other.bytes; }
};

// Raises (the layer's conversion error) for a value the class cannot read.
TCanonValue canonicalValue(TValueClass valueClass, const DbValue& value);
// A value stored in an error file as the layer's value, so that the keys of
// refused rows take the canonical form of the column they belong to.
DbValue storedFieldValue(const IReadDataField& field);
// The value as a report shows it.
QString canonicalText(TValueClass valueClass, const TCanonValue& value);
// Key order: NULL first, exact numbers by value, everything else by bytes.
int compareCanonical(TValueClass valueClass, const TCanonValue& a, const TCanonValue& b);

// Whether a destination value that differs from the source value is the
// source value fitted to a narrower destination type (cut text or bytes,
// rounded decimals or fractions of seconds, a double kept as a float): the
// type cannot hold the source value, which is not a changed value.
bool fitsNarrowerType(TValueClass valueClass, const TCanonValue& source, const TCanonValue& destination,
                      const DbFieldDef& destinationDef);

// Order of two comparable decimal texts (platform/db/DbDecimal.h) by value.
int compareDecimal(const QString& a, const QString& b);

// The 128-bit hash of a row's canonical values, and sums of them.
using TRowHash = std::array<quint64, 2>;
TRowHash rowHash(const std::vector<TCanonValue>& values);
