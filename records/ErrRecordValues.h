#pragma once
// The values of a recorded error's row as the source gave them: the exact
// value where the error folder kept one beside the list file, else what the
// stored record form gives back.

#include "platform/db/DbValue.h"

#include <QString>
#include <QStringList>

class TErrInfo;
class TErrTrack;

struct TErrFieldValue {
    DbValue value;
    // The stored form may have lost part of the value and no exact value is
    // known (a folder written before exact values were kept, or a damaged
    // file of exact values).
    bool exactUnknown = false;
};

// Field index of the error's record; raises when the stored value cannot be read.
TErrFieldValue errorFieldValue(const TErrTrack& track, int errorNumber, const TErrInfo& error, int index);
// The names of the error's fields whose exact value is unknown.
QStringList fieldsOfUnknownExactValue(const TErrTrack& track, int errorNumber, const TErrInfo& error);

// ISO 8601 date-times with their fraction, doubles in the shortest form that
// reads back the same, decimals in full, bytes as 0x and hex digits, NULL as NULL.
QString valueReportText(const DbValue& value);
