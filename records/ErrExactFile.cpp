/*
 * Writes and reads the side file that keeps, for each error number, the exact field values the
 * stored record form cannot hold. The writer lays out a mark, a version and an open list when it
 * is built; add appends one entry per error, flush pushes the buffered bytes out, and finish ends
 * the list and closes the file. When a write fails, the writer keeps the device's error text for
 * deviceError and then rethrows. The reader, TErrExactValues::load, fills a map by error number
 * and remembers the last whole entry, so knows can still answer up to the point where a damaged
 * file breaks off; damage is reported through an out string, not by raising.
 */
#include "records/ErrExactFile.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"
#include "records/AbsDBDumpData.h"

#include <QIODevice>

#include <climits>

namespace {
const QString kFolder = QStringLiteral("error");
const QString kMark = QStringLiteral("QuenlorErrorExact");
constexpr int kVersion = 1;
constexpr int kBufferSize = 65536;
} // namespace

// Strips ".errlist" (8 characters) in any letter case and appends ".errexact": "error3.ERRLIST"
// gives "error3.errexact", and a name without that ending, such as "x", gives "x.errexact".
QString exactFileNameOf(const QString& listFileName)
{
    QString name = listFileName;
    if (name.endsWith(QStringLiteral(".errlist"), Qt::CaseInsensitive))
        name.chop(8);
    return name + QStringLiteral(".errexact");
}

TErrExactWriter::TErrExactWriter(TAbsDBDumpData* folder, const QString& listFileName)
    : m_name(exactFileNameOf(listFileName))
{
    m_device = folder->createFile(kFolder, m_name);
    if (!m_device)
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(m_name));
    m_writer = std::make_unique<TWriter>(m_device.get(), kBufferSize);
    m_writer->writeString(kMark);
    m_writer->writeInteger(kVersion);
    // The list stays open until finish writes its end, so a file cut off mid-run still starts with
    // a readable head.
    m_writer->writeListBegin();
}

// finish may raise, and a destructor must not, so its failure is dropped here.
TErrExactWriter::~TErrExactWriter()
{
    try {
        finish();
    } catch (...) {
        // The tracker reports failures of its own finish; a reader keeps the whole entries.
    }
}

void TErrExactWriter::add(int errorNumber, const TExactValues& values)
{
    // After finish both pointers are null, so later adds and flushes do nothing.
    if (!m_writer)
        return;
    try {
        m_writer->writeInteger(errorNumber);
        m_writer->writeListBegin();
        for (const auto& [index, value] : values)
            writeExactValue(*m_writer, index, value);
        m_writer->writeListEnd();
    } catch (...) {
        // m_device is non-null whenever m_writer is, because finish moves both out together.
        m_reason = m_device->errorString();
        throw;
    }
}

void TErrExactWriter::flush()
{
    if (!m_writer)
        return;
    try {
        m_writer->flush();
    } catch (...) {
        m_reason = m_device->errorString();
        throw;
    }
}

void TErrExactWriter::finish()
{
    // Both members are moved out before writing, so a second finish, including the one the
    // destructor makes, returns at once even when this one raised.
    if (!m_writer)
        return;
    // The device is declared first so that the writer, which may still hold
    // bytes when a write fails, is gone before it.
    std::unique_ptr<QIODevice> device = std::move(m_device);
    std::unique_ptr<TWriter> writer = std::move(m_writer);
    try {
        writer->writeListEnd();
        writer->flush();
    } catch (...) {
        m_reason = device->errorString();
        throw;
    }
    // The writer is destroyed before the device it writes to is closed.
    writer.reset();
    device->close();
}

void TErrExactValues::clear()
{
    m_present = false;
    m_whole = false;
    m_readThrough = 0;
    m_values.clear();
}

bool TErrExactValues::load(TAbsDBDumpData* folder, const QString& listFileName, QString* damage)
{
    clear();
    QString broken;
    std::unique_ptr<QIODevice> device;
    try {
        device = folder->openFile(kFolder, exactFileNameOf(listFileName));
    } catch (const std::exception& e) {
        broken = QString::fromUtf8(e.what());
    }
    // Returns false only when openFile gives no device and raises nothing; a raise counts as a
    // present but damaged file.
    if (!device && broken.isEmpty())
        return false;
    // m_present is set even for a damaged file, so knows can still trust the entries read before
    // the break.
    m_present = true;
    if (device && device->size() > kMaxBytes)
        broken = QStringLiteral("%1 bytes, more than the %2 such a file may hold").arg(device->size()).arg(kMaxBytes);
    if (broken.isEmpty()) {
        try {
            {
                // The inner block ends the reader's life before atEnd is checked, which relies on
                // the reader leaving the device right after the last value.
                TReader reader(device.get(), kBufferSize); // leaves the device right after the last value
                if (reader.readString() != kMark || reader.readInteger() != kVersion)
                    throw Exception(QStringLiteral("not an exact-value file of this version"));
                reader.readListBegin();
                while (!reader.endOfList()) {
                    const int number = reader.readInteger();
                    // Entries are written in the order of the errors.
                    if (number <= m_readThrough)
                        throw Exception(QStringLiteral("error %1 follows error %2").arg(number).arg(m_readThrough));
                    TExactValues values;
                    reader.readListBegin();
                    while (!reader.endOfList())
                        values.push_back(readIndexedExactValue(reader, INT_MAX));
                    reader.readListEnd();
                    // The entry is stored and m_readThrough advanced only after its list end has
                    // been read, so a half-written entry is dropped.
                    m_values[number] = std::move(values);
                    m_readThrough = number;
                }
                reader.readListEnd();
            }
            if (!device->atEnd())
                throw Exception(QStringLiteral("bytes after its end"));
            // Only a file read to its exact end, with no trailing bytes, counts as whole.
            m_whole = true;
        } catch (const std::exception& e) {
            broken = QString::fromUtf8(e.what());
        }
    }
    if (damage)
        *damage = broken;
    // Damaged files still return true; callers tell damage apart through the damage string.
    return true;
}

bool TErrExactValues::knows(int errorNumber) const
{
    // If a file broke off after entry 5, knows(5) is true and knows(6) is false; a whole file
    // knows every number, including errors that have no entry and so need no exact values.
    return m_present && (m_whole || errorNumber <= m_readThrough);
}

const TExactValues* TErrExactValues::valuesOf(int errorNumber) const
{
    const auto found = m_values.find(errorNumber);
    return found == m_values.end() ? nullptr : &found->second;
}

bool TErrExactValues::value(int errorNumber, int field, DbValue& out) const
{
    if (const TExactValues* values = valuesOf(errorNumber)) {
        // Linear scan over the error's values; the first one for the field wins.
        for (const auto& [index, value] : *values) {
            if (index == field) {
                out = value;
                return true;
            }
        }
    }
    return false;
}
