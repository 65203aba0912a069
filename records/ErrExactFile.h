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
#include <QtGlobal>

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
    QString fileName() const { return m_name; }
    // Why the last write failed, as the device knows it (blank when it does not).
    QString deviceError() const { return m_reason; }

private:
    QString m_name;
    QString m_reason;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<TWriter> m_writer; // declared after the device: goes first
};

class TErrExactValues {
public:
    // A larger side file is taken as damaged: 300 errors of rows as wide as a
    // MySQL table may be (4,096 columns) need far less for the values the
    // stored form cannot hold (decimals and time stamps, some bytes each);
    // and reading stays within bounded memory.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    // Reads the side file of a list file, each entry up to the last whole
    // one; false when there is none (a folder written before side files).
    // damage says why the file is not whole (cut off, garbage, too large,
    // not a regular file); blank when it is.
    bool load(TAbsDBDumpData* folder, const QString& listFileName, QString* damage = nullptr);
    void clear();
    bool present() const { return m_present; }
    // Whether the file tells the error's exact values: it is there and whole,
    // or its entries reached beyond the error before it broke off.
    bool knows(int errorNumber) const;
    // The exact values of an error's row, none when it needs none.
    const TExactValues* valuesOf(int errorNumber) const;
    bool value(int errorNumber, int field, DbValue& out) const;

private:
    bool m_present = false;
    bool m_whole = false;
    int m_readThrough = 0; // the number of the last whole entry
    std::map<int, TExactValues> m_values;
};
