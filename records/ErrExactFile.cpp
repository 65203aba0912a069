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

QString exactFileNameOf(const QString& listFileName)
{
    QString name = listFileName;
    if (name.endsWith(QStringLiteral(".errlist"), Qt::CaseInsensitive))
        name.chop(8);
    return name + QStringLiteral(".errexact");
}

TErrExactWriter::TErrExactWriter(TAbsDBDumpData* folder, const QString& listFileName)
{
    m_device = folder->createFile(kFolder, exactFileNameOf(listFileName));
    if (!m_device)
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(exactFileNameOf(listFileName)));
    m_writer = std::make_unique<TWriter>(m_device.get(), kBufferSize);
    m_writer->writeString(kMark);
    m_writer->writeInteger(kVersion);
    m_writer->writeListBegin();
}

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
    if (!m_writer)
        return;
    m_writer->writeInteger(errorNumber);
    m_writer->writeListBegin();
    for (const auto& [index, value] : values)
        writeExactValue(*m_writer, index, value);
    m_writer->writeListEnd();
}

void TErrExactWriter::flush()
{
    if (m_writer)
        m_writer->flush();
}

void TErrExactWriter::finish()
{
    if (!m_writer)
        return;
    std::unique_ptr<TWriter> writer = std::move(m_writer);
    std::unique_ptr<QIODevice> device = std::move(m_device);
    writer->writeListEnd();
    writer->flush();
    writer.reset();
    device->close();
}

void TErrExactValues::clear()
{
    m_present = false;
    m_values.clear();
}

bool TErrExactValues::load(TAbsDBDumpData* folder, const QString& listFileName, QString* damage)
{
    clear();
    std::unique_ptr<QIODevice> device = folder->openFile(kFolder, exactFileNameOf(listFileName));
    if (!device)
        return false;
    m_present = true;
    try {
        TReader reader(device.get(), kBufferSize);
        if (reader.readString() != kMark || reader.readInteger() != kVersion)
            throw Exception(QStringLiteral("not an exact-value file of this version"));
        reader.readListBegin();
        while (!reader.endOfList()) {
            const int number = reader.readInteger();
            TExactValues values;
            reader.readListBegin();
            while (!reader.endOfList())
                values.push_back(readIndexedExactValue(reader, INT_MAX));
            reader.readListEnd();
            m_values[number] = std::move(values);
        }
        reader.readListEnd();
    } catch (const std::exception& e) {
        if (damage)
            *damage = QString::fromUtf8(e.what());
    }
    return true;
}

const TExactValues* TErrExactValues::valuesOf(int errorNumber) const
{
    const auto found = m_values.find(errorNumber);
    return found == m_values.end() ? nullptr : &found->second;
}

bool TErrExactValues::value(int errorNumber, int field, DbValue& out) const
{
    if (const TExactValues* values = valuesOf(errorNumber)) {
        for (const auto& [index, value] : *values) {
            if (index == field) {
                out = value;
                return true;
            }
        }
    }
    return false;
}
