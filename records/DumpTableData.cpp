/*
 * Writes query rows into checksummed row members of a dump package and reads them back.
 * TDumpMemberWriter lays each row out in a memory buffer through a TWriter, and emitBuffered moves
 * those bytes into the current member file and its SHA-256 hash. A member opens on its first row
 * and closes at the row or byte limit or on finish, and each closed member is recorded with path,
 * rows, size and checksum. A member holds the mark and version, a list of rows, then its row count
 * as text. TDumpRowCursor walks the member files in order, checks each against both counts, and
 * turns every read failure into a "Damaged dump member" error.
 */
#include "records/DumpTableData.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbField.h"
#include "records/AbsDBDumpData.h"
#include "records/DateTimeValue.h"
#include "records/ExactValue.h"
#include "records/ReadDataFieldType.h"
#include "records/ReadDataRecord_Hash.h"
#include "records/StoredPayload.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>


namespace {

// Written first in every member and compared on open, together with kMemberVersion.
const QString kMemberMark = QStringLiteral("QuenlorDumpRows");
constexpr int kMemberVersion = 1;
// Read buffer size for member files, 1 MiB.
constexpr int kBufferSize = 1 << 20;

// The payload the error files store for a value: the same rules as a query
// row's stored form.
QByteArray storedPayload(const IReadDataField& field, const DbValue& value)
{
    // The switch uses the read field's type, not the column type written beside the payload. A
    // value it cannot encode raises, which writeRow catches.
    switch (field.dataType()) {
    case rftString: return textPayload(field.asString());
    case rftInteger: return int32Payload(field.asInteger());
    case rftInt64: return int64Payload(field.asInt64());
    case rftBoolean: return booleanPayload(field.asBoolean());
    case rftFloat: return doublePayload(field.asFloat());
    case rftExtended: return field.asExtended().toByteArray();
    case rftBCD: return field.asBCD().toByteArray();
    case rttTimeStamp: return TStoredTimeStamp::fromDbTimeStamp(field.asTimeStamp()).toByteArray();
    case rftDate: case rftTime: case rftDateTime: return doublePayload(field.asDateTime());
    // A memo holding a string is stored as text; any other memo value is stored as its raw bytes.
    case rftMemo: return value.kind() == DbValue::Kind::String ? textPayload(field.asString()) : field.asBytes();
    default: return field.asBytes();
    }
}

QString memberName(int table, int member)
{
    // memberName(3, 12) gives "0003-0012.rows"; numbers above 9999 take more digits rather than
    // being cut.
    return QStringLiteral("%1-%2.rows").arg(table, 4, 10, QLatin1Char('0')).arg(member, 4, 10, QLatin1Char('0'));
}

} // namespace

// The hash is read from the file in chunks through addData. An empty result with the failure text
// set means the file could not be opened or read; success gives lower-case hex.
QString dumpChecksumOfFile(const QString& path, QString* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = file.errorString();
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (failure)
            *failure = file.errorString();
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

// ---------------------------------------------------------------- writer

TDumpMemberWriter::TDumpMemberWriter(TAbsDBDumpData* folder, int tableNumber, qint64 maxRows, qint64 maxBytes)
    : m_folder(folder), m_tableNumber(tableNumber), m_maxRows(qMax<qint64>(1, maxRows)), m_maxBytes(maxBytes)
{
    // Rows are first laid out in this in-memory buffer. Only emitBuffered moves bytes to the
    // member, so the hash and byte count cover exactly what was written.
    m_rowDevice = std::make_unique<QBuffer>();
    m_rowDevice->open(QIODevice::ReadWrite);
    m_rowWriter = std::make_unique<TWriter>(m_rowDevice.get(), 1 << 16);
}

TDumpMemberWriter::~TDumpMemberWriter()
{
    // An unfinished member is left as it is; it is named in no head.
    m_device.reset();
    m_rowWriter.reset();
}

void TDumpMemberWriter::openMember()
{
    // Members are numbered from 1 in order of opening: table 2's third member is
    // "Data/0002-0003.rows", the path recorded relative to ExportData.
    const QString name = memberName(m_tableNumber, int(m_members.size()) + 1);
    m_device = m_folder->createFile(QStringLiteral("ExportData/Data"), name);
    m_path = QStringLiteral("Data/") + name;
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_memberRows = 0;
    m_memberBytes = 0;
    // The member prefix goes through the same buffer, so the checksum and byte count include it.
    m_rowWriter->writeString(kMemberMark);
    m_rowWriter->writeInteger(kMemberVersion);
    m_rowWriter->writeListBegin();
    emitBuffered();
}

// What the row writer laid out goes to the member and into its checksum.
void TDumpMemberWriter::emitBuffered()
{
    m_rowWriter->flush();
    QByteArray& bytes = m_rowDevice->buffer();
    // A short write raises before the hash and count take the bytes.
    if (m_device->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write the dump member \"%1\": %2").arg(m_path, m_device->errorString()));
    m_hash->addData(bytes);
    m_memberBytes += bytes.size();
    // Emptied and rewound so the next row's bytes start at the beginning of the buffer.
    bytes.clear();
    m_rowDevice->seek(0);
}

void TDumpMemberWriter::closeMember()
{
    // No member is open when no row was written since the last one closed, so finish on an empty
    // table records no member.
    if (!m_device)
        return;
    m_rowWriter->writeListEnd();
    // The row count follows the list end as text; the cursor compares it with the rows it read.
    m_rowWriter->writeString(QString::number(m_memberRows));
    emitBuffered();
    m_device->close();
    m_device.reset();
    // The record takes the path, row count, byte count and hex checksum. The hash covers every
    // byte of the member, trailer included.
    m_members.push_back({m_path, m_memberRows, m_memberBytes, QString::fromLatin1(m_hash->result().toHex())});
    m_hash.reset();
}

void TDumpMemberWriter::writeRow(const IReadDataRecord& record)
{
    const std::vector<DbFieldDef>* columns = record.sourceFieldDefs();
    if (!columns)
        throw Exception(QStringLiteral("A dump package stores rows read from a query only"));
    if (!m_device)
        openMember();
    TWriter& writer = *m_rowWriter;
    // Each row is a record frame: the class header, version 1, then one stored value per column,
    // in column order.
    writeClassHeader(writer, TReadDataRecord_Hash::kClassId);
    writer.writeInteger(1);
    std::vector<std::pair<int, const DbValue*>> exact;
    const int n = int(columns->size());
    for (int i = 0; i < n; ++i) {
        const IReadDataField& source = *record.fieldAt(i);
        const DbField* field = source.sourceField();
        if (!field)
            throw Exception(QStringLiteral("A dump package stores rows read from a query only"));
        const DbValue& value = field->value();
        const int type = field->dataType();
        // A null is written with the null flag and an empty payload, and never needs an exact
        // value.
        if (value.isNull()) {
            writeStoredValue(writer, i, type, true, QByteArray());
            continue;
        }
        QByteArray payload;
        bool stored = true;
        try {
            payload = storedPayload(source, value);
        } catch (const std::exception&) {
            stored = false; // the stored form cannot hold it: the exact value does
        }
        writeStoredValue(writer, i, type, !stored, payload);
        // The exact value is kept when the stored form failed or cannot hold the value as it is.
        // The list after the record holds only those columns, each by index.
        if (!stored || !storedFormHolds(type, payload, value))
            exact.emplace_back(i, &value);
    }
    writeClassEnd(writer);
    writer.writeListBegin();
    // The pointers refer to the fields' values and are used only within this call.
    for (const auto& [i, value] : exact)
        writeExactValue(writer, i, *value);
    writer.writeListEnd();
    // Each row is emitted on its own, so the byte limit is checked against bytes already written;
    // a member may pass maxBytes by up to one row.
    emitBuffered();
    ++m_memberRows;
    ++m_rows;
    // With maxRows 1000, the member closes after its 1000th row and the next row opens a new
    // member. maxBytes of 0 or less means no byte limit, and m_maxRows is at least 1.
    if (m_memberRows >= m_maxRows || (m_maxBytes > 0 && m_memberBytes >= m_maxBytes))
        closeMember();
}

// Without this call the last open member is not added to the member list.
void TDumpMemberWriter::finish() { closeMember(); }

// ---------------------------------------------------------------- reader

TDumpRowCursor::TDumpRowCursor(std::vector<DbFieldDef> defs, QStringList memberPaths,
                               std::vector<qint64> declaredRows)
    : m_defs(std::move(defs)), m_paths(std::move(memberPaths)), m_declaredRows(std::move(declaredRows))
{
}

TDumpRowCursor::~TDumpRowCursor() { closeMember(); }

void TDumpRowCursor::damaged(const QString& reason) const
{
    // Always raises, with the "Damaged dump member" prefix and the member path. The catch blocks
    // below pass such messages on unchanged and wrap all others.
    throw Exception(QStringLiteral("Damaged dump member \"%1\": %2").arg(m_current, reason));
}

void TDumpRowCursor::closeMember()
{
    m_reader.reset();
    m_device.reset();
}

bool TDumpRowCursor::openNext()
{
    closeMember();
    // Returns false once every member has been opened.
    if (m_next >= m_paths.size())
        return false;
    // A member with no declared count gets -1, which turns the declared-count check off.
    m_declared = size_t(m_next) < m_declaredRows.size() ? m_declaredRows[size_t(m_next)] : -1;
    m_current = m_paths.at(m_next++);
    auto file = std::make_unique<QFile>(m_current);
    if (!file->open(QIODevice::ReadOnly))
        damaged(file->errorString());
    m_device = std::move(file);
    m_reader = std::make_unique<TReader>(m_device.get(), kBufferSize);
    try {
        // The mark and the version must both match before the row list is read.
        if (m_reader->readString() != kMemberMark || m_reader->readInteger() != kMemberVersion)
            damaged(QStringLiteral("not a row member of this version"));
        m_reader->readListBegin();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // An error raised by damaged passes unchanged; reader errors get wrapped with the member
        // path.
        if (message.startsWith(QStringLiteral("Damaged dump member")))
            throw;
        damaged(message);
    }
    m_memberRows = 0;
    return true;
}

bool TDumpRowCursor::fetch(std::vector<DbValue>& row)
{
    const int n = int(m_defs.size());
    for (;;) {
        // Opens the next member when none is open, so a member with no rows is checked and passed
        // over by the loop.
        if (!m_reader && !openNext())
            return false;
        try {
            TReader& reader = *m_reader;
            // At the end of the row list, the text count must equal the rows read, and so must the
            // declared count when there is one.
            if (reader.endOfList()) {
                reader.readListEnd();
                const QString count = reader.readString();
                if (count != QString::number(m_memberRows))
                    damaged(QStringLiteral("%1 rows read, %2 written").arg(m_memberRows).arg(count));
                if (m_declared >= 0 && m_memberRows != m_declared)
                    damaged(QStringLiteral("%1 rows read, %2 declared").arg(m_memberRows).arg(m_declared));
                closeMember();
                continue;
            }
            // Checked before a row is read, so a member with more rows than declared fails at its
            // first extra row.
            if (m_declared >= 0 && m_memberRows >= m_declared)
                damaged(QStringLiteral("more rows than the %1 declared").arg(m_declared));
            // Every column starts as a default DbValue, which is what a null column keeps.
            row.assign(size_t(n), DbValue());
            readClassHeader(reader, TReadDataRecord_Hash::kClassId);
            if (reader.readInteger() != 1)
                damaged(QStringLiteral("record version"));
            for (int i = 0; i < n; ++i) {
                // Each value starts with version 1 and its own index, which must be i; its type
                // must match the column definition.
                if (reader.readInteger() != 1 || reader.readInteger() != i)
                    damaged(QStringLiteral("value %1 of row %2").arg(i).arg(m_memberRows + 1));
                const int type = reader.readInteger();
                if (type != int(m_defs[size_t(i)].dataType))
                    damaged(QStringLiteral("type of value %1 of row %2").arg(i).arg(m_memberRows + 1));
                // True means null: no payload follows.
                if (reader.readBoolean())
                    continue;
                const QByteArray payload = readPayloadBytes(reader, reader.readInteger());
                try {
                    row[size_t(i)] = dumpStoredValue(type, payload);
                } catch (const std::exception& e) {
                    damaged(QStringLiteral("value %1 of row %2: %3")
                                .arg(i)
                                .arg(m_memberRows + 1)
                                .arg(QString::fromUtf8(e.what())));
                }
            }
            readClassEnd(reader, QStringLiteral("TReadDataRecord_Hash"));
            reader.readListBegin();
            // Exact values replace the stored ones at their index; n bounds the index
            // readIndexedExactValue accepts.
            while (!reader.endOfList()) {
                auto [index, value] = readIndexedExactValue(reader, n);
                row[size_t(index)] = std::move(value);
            }
            reader.readListEnd();
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            if (message.startsWith(QStringLiteral("Damaged dump member")))
                throw;
            damaged(message);
        }
        // Counted only after the whole row, exact values included, has been read.
        ++m_memberRows;
        return true;
    }
}

TDumpRowQuery::TDumpRowQuery(std::unique_ptr<DbCursor> cursor) : DbQuery(nullptr)
{
    // The query reads forward only; openCursor takes ownership of the cursor.
    setForwardOnly(true);
    openCursor(std::move(cursor));
}
