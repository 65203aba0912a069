#pragma once
// The side file of an error list file: the exact values of its errors' rows
// that the stored record form cannot hold (microseconds, decimals beyond the
// BCD range, values stored as NULL), keyed by error number and field. Readers
// of the list files pass it by: its name does not end in ".errlist".
//
// Layout, as typed values: "QuenlorErrorExact", version 1, a list of entries
// (error number, then a list of exact values), the end of the list. It is
// written beside its list file and flushed with it, so a killed run leaves
// the entries of its readable errors.

#include "records/ExactValue.h"

#include <QString>

#include <map>
#include <memory>

class QIODevice;
class TAbsDBDumpData;

// "error3.errlist" -> "error3.errexact".
QString exactFileNameOf(const QString& listFileName);

class TErrExactWriter {
public:
    // Creates the side file in the folder's "error" subfolder; raises when it cannot.
    TErrExactWriter(TAbsDBDumpData* folder, const QString& listFileName);
    ~TErrExactWriter();
    TErrExactWriter(const TErrExactWriter&) = delete;
    TErrExactWriter& operator=(const TErrExactWriter&) = delete;

    void add(int errorNumber, const TExactValues& values);
    void flush();
    void finish(); // ends the list and closes the file; raises on a failed write

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<TWriter> m_writer; // declared after the device: goes first
};

class TErrExactValues {
public:
    // Reads the side file of a list file, each entry up to the last whole
    // one; false when there is none (a folder written before side files).
    // damage says why reading broke off.
    bool load(TAbsDBDumpData* folder, const QString& listFileName, QString* damage = nullptr);
    void clear();
    bool present() const { return m_present; }
    // The exact values of an error's row, none when it needs none.
    const TExactValues* valuesOf(int errorNumber) const;
    bool value(int errorNumber, int field, DbValue& out) const;

private:
    bool m_present = false;
    std::map<int, TExactValues> m_values;
};
