#pragma once
// The rows of one table inside a dump package: data members written while the
// source is read, and a cursor that reads them back as the rows of a query.
//
// A data member is a typed value stream:
//   "QuenlorDumpRows", version 1, then a list of rows, then the row count.
// Each row is the stored record form of the error files (class header, version,
// one stored value per field), followed by a list of exact values: for every
// field whose value that form does not give back unchanged (microseconds,
// decimals beyond the BCD range or with trailing zeros, values the form cannot
// hold at all), the field index, the value kind and the value itself (text for
// decimals and texts, the seven parts of a timestamp, the raw bytes). The
// reader takes the stored form and lets the exact value replace it, so an
// imported row holds exactly what the source gave.

#include "platform/db/DbCursor.h"
#include "platform/db/DbQuery.h"
#include "records/ExactValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IReadDataRecord;
class QBuffer;
class QCryptographicHash;
class QIODevice;
class TAbsDBDumpData;
class TReader;
class TWriter;

// One written data member: its path below the package folder, rows and checksum.
struct TDumpMember {
    QString name;       // e.g. "Data/0001-0001.rows", relative to "ExportData"
    qint64 rows = 0;
    qint64 size = 0;
    QString checksum;   // SHA-256 of the file, lower-case hex
};

// The checksum a member is recorded with.
QString dumpChecksumOfFile(const QString& path, QString* failure = nullptr);

// Writes the rows of one table into members of at most maxRows rows or about
// maxBytes bytes, whichever comes first, so that no table is held in memory.
class TDumpMemberWriter {
public:
    // folder: the package's work folder (not owned); members go to
    // "ExportData/Data/<table>-<member>.rows".
    TDumpMemberWriter(TAbsDBDumpData* folder, int tableNumber, qint64 maxRows, qint64 maxBytes);
    ~TDumpMemberWriter();
    TDumpMemberWriter(const TDumpMemberWriter&) = delete;
    TDumpMemberWriter& operator=(const TDumpMemberWriter&) = delete;

    // Raises when the member cannot be written.
    void writeRow(const IReadDataRecord& record);
    // Closes the last member; raises when it cannot be written.
    void finish();

    const std::vector<TDumpMember>& members() const { return m_members; }
    qint64 rows() const { return m_rows; }

private:
    void openMember();
    void emitBuffered();
    void closeMember();

    TAbsDBDumpData* m_folder; // not owned
    int m_tableNumber;
    qint64 m_maxRows;
    qint64 m_maxBytes;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QCryptographicHash> m_hash;
    QString m_path;
    qint64 m_memberRows = 0;
    qint64 m_rows = 0;
    std::vector<TDumpMember> m_members;
    // Each row is laid out here first, so that the member's size is known.
    std::unique_ptr<QBuffer> m_rowDevice;
    std::unique_ptr<TWriter> m_rowWriter;
    qint64 m_memberBytes = 0;
};

// Reads the rows of the given member files (full paths, in order) laid out by
// the field definitions. A damaged member raises naming the member, and so
// does one whose row count is not the one declared for it (when given: one
// count per member, as the package's head records them).
class TDumpRowCursor : public DbCursor {
public:
    TDumpRowCursor(std::vector<DbFieldDef> defs, QStringList memberPaths, std::vector<qint64> declaredRows = {});
    ~TDumpRowCursor() override;

    const std::vector<DbFieldDef>& fieldDefs() const override { return m_defs; }
    bool fetch(std::vector<DbValue>& row) override;

private:
    bool openNext();
    void closeMember();
    [[noreturn]] void damaged(const QString& reason) const;

    std::vector<DbFieldDef> m_defs;
    QStringList m_paths;
    std::vector<qint64> m_declaredRows;
    qint64 m_declared = -1; // of the current member; -1: not declared
    int m_next = 0;
    QString m_current;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<TReader> m_reader;
    qint64 m_memberRows = 0;
};

// A forward-only query over the rows of a cursor, without a connection.
class TDumpRowQuery : public DbQuery {
public:
    explicit TDumpRowQuery(std::unique_ptr<DbCursor> cursor);
};
