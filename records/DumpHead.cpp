/*
 * Reads and writes a dump package's head as a typed value stream. saveToStream and loadFromStream
 * walk the same field order, table by table, through writeTable and readTable, which use the
 * number, count, line and index helpers; a change to one side must be mirrored on the other.
 * Loading checks every count for sign, refuses later format versions and passes each member name
 * through checkedMemberName. Any exception caught as std::exception clears the tables and is
 * raised again with a "Damaged dump head" prefix. findTable looks tables up by name, and
 * cloneIndexList builds a new index list field by field.
 */
#include "records/DumpHead.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"

#include <QIODevice>

namespace {

// Written by writeClassHeader and required by readClassHeader; kHeadClassName names the class in
// read errors.
const QUuid kHeadClassId{0x5B0E3C1A, 0x8F41, 0x4D6B, 0x9A, 0x77, 0x2C, 0x1D, 0x9E, 0x4F, 0x6A, 0x03};
const QString kHeadClassName = QStringLiteral("TDumpHead");

// Counts that may pass 32 bits go as decimal text: 5000000000 is written as "5000000000".
void writeNumber(TWriter& writer, qint64 value) { writer.writeString(QString::number(value)); }

qint64 readNumber(TReader& reader)
{
    bool ok = false;
    const QString text = reader.readString();
    // Text that is not a whole number, or is negative, raises instead of reading as 0.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        throw Exception(QStringLiteral("bad count \"%1\"").arg(text));
    return value;
}

// For counts stored as 32-bit integers. A negative count would otherwise read as an empty list;
// here it raises.
int readCount(TReader& reader)
{
    const int n = reader.readInteger();
    if (n < 0)
        throw Exception(QStringLiteral("bad count %1").arg(n));
    return n;
}

// A member name is a path below "ExportData" and nothing else: no root, no
// drive, no part that climbs or stands for the folder itself.
QString checkedMemberName(const QString& name)
{
    // Backslashes are treated as separators for the check: "a\\b.rows" passes, while "", "/x",
    // "C:x", "a//b", "a/", "./a" and "a/../b" all raise.
    QString path = name;
    path.replace(u'\\', u'/');
    const bool drive = path.size() >= 2 && path.at(1) == u':';
    bool climbs = path.isEmpty() || path.startsWith(u'/') || drive;
    for (const QString& part : path.split(u'/'))
        climbs = climbs || part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral("..");
    if (climbs)
        throw Exception(QStringLiteral("the member name \"%1\" does not name a file inside the package").arg(name));
    // The name is returned as stored, backslashes included; only the check uses the normalized
    // copy.
    return name;
}

void writeLines(TWriter& writer, const QStringList& lines)
{
    // The count goes as a 32-bit integer, so readLines reads it back with readCount.
    writer.writeInteger(int32_t(lines.size()));
    for (const QString& line : lines)
        writer.writeString(line);
}

QStringList readLines(TReader& reader)
{
    QStringList lines;
    for (int i = readCount(reader); i > 0; --i)
        lines << reader.readString();
    return lines;
}

void writeIndexes(TWriter& writer, const TIndexMetadataList& indexes)
{
    // Indexes and their columns keep their order; readIndexes rebuilds them in the same order
    // through createIndex and addField.
    writer.writeInteger(indexes.count());
    for (int i = 0; i < indexes.count(); ++i) {
        const IIndexMetadata& index = *indexes.indexAt(i);
        writer.writeString(index.name);
        writer.writeBoolean(index.isPrimary);
        writer.writeBoolean(index.isUnique);
        writer.writeBoolean(index.skipped);
        writer.writeInteger(index.fieldCount());
        for (int c = 0; c < index.fieldCount(); ++c) {
            writer.writeString(index.fieldAt(c)->sourceName);
            writer.writeBoolean(index.fieldAt(c)->descending);
        }
    }
}

std::unique_ptr<TIndexMetadataList> readIndexes(TReader& reader)
{
    auto list = std::make_unique<TIndexMetadataList>();
    for (int i = readCount(reader); i > 0; --i) {
        // Each index is created by the list, filled with its fields, and only then handed back to
        // it with add.
        std::unique_ptr<IIndexMetadata> index = list->createIndex();
        index->name = reader.readString();
        index->isPrimary = reader.readBoolean();
        index->isUnique = reader.readBoolean();
        index->skipped = reader.readBoolean();
        for (int c = readCount(reader); c > 0; --c) {
            IIndexField* field = index->addField();
            field->sourceName = reader.readString();
            field->descending = reader.readBoolean();
        }
        list->add(std::move(index));
    }
    return list;
}

void writeTable(TWriter& writer, const TDumpTable& table)
{
    writer.writeString(table.sourceName);
    writer.writeString(table.destName);
    writer.writeBoolean(table.custom);
    writer.writeBoolean(table.complete);
    writer.writeInteger(table.sourceKind);
    // The flag decides whether the whole block below is present; readTable reads that block only
    // when the flag is true.
    writer.writeBoolean(table.hasMetadata());
    if (table.hasMetadata()) {
        table.fieldDefs->saveToStream(writer);
        table.fields->saveToStream(writer);
        // Each column is written as name, type, size, precision, scale, required flag and native
        // type, the seven values readTable reads back in the same order.
        writer.writeInteger(int32_t(table.columns.size()));
        for (const DbFieldDef& column : table.columns) {
            writer.writeString(column.name);
            writer.writeInteger(int(column.dataType));
            writer.writeInteger(column.size);
            writer.writeInteger(column.precision);
            writer.writeInteger(column.scale);
            writer.writeBoolean(column.required);
            writer.writeString(column.nativeType);
        }
        writeLines(writer, table.selectedFields);
        writeLines(writer, table.fieldMap);
        // A null index list writes false and reads back as null, while an empty list writes true
        // and a count of 0, so the two stay distinct.
        writer.writeBoolean(table.indexes != nullptr);
        if (table.indexes)
            writeIndexes(writer, *table.indexes);
    }
    // Rows, member rows and member sizes go through writeNumber, since they may pass 32 bits.
    writeNumber(writer, table.rows);
    writer.writeInteger(int32_t(table.members.size()));
    for (const TDumpMember& member : table.members) {
        writer.writeString(member.name);
        writeNumber(writer, member.rows);
        writeNumber(writer, member.size);
        writer.writeString(member.checksum);
    }
}

std::unique_ptr<TDumpTable> readTable(TReader& reader)
{
    auto table = std::make_unique<TDumpTable>();
    table->sourceName = reader.readString();
    table->destName = reader.readString();
    table->custom = reader.readBoolean();
    table->complete = reader.readBoolean();
    table->sourceKind = reader.readInteger();
    if (reader.readBoolean()) {
        table->fieldDefs = std::make_unique<TDatasetFieldDefList>();
        table->fieldDefs->loadFromStream(reader, false);
        table->fields = std::make_unique<TFieldMetadataList>();
        table->fields->loadFromStream(reader, false);
        for (int i = readCount(reader); i > 0; --i) {
            DbFieldDef column;
            column.name = reader.readString();
            column.dataType = TFieldType(reader.readInteger());
            column.size = reader.readInteger();
            column.precision = reader.readInteger();
            column.scale = reader.readInteger();
            column.required = reader.readBoolean();
            column.nativeType = reader.readString();
            table->columns.push_back(column);
        }
        table->selectedFields = readLines(reader);
        table->fieldMap = readLines(reader);
        if (reader.readBoolean())
            table->indexes = readIndexes(reader);
    }
    table->rows = readNumber(reader);
    for (int i = readCount(reader); i > 0; --i) {
        TDumpMember member;
        // Every member name passes checkedMemberName before it is kept, so a head naming a path
        // outside the package fails to load.
        member.name = checkedMemberName(reader.readString());
        member.rows = readNumber(reader);
        member.size = readNumber(reader);
        member.checksum = reader.readString();
        table->members.push_back(member);
    }
    return table;
}

} // namespace

TDumpTable* TDumpHead::findTable(const QString& sourceName, const QString& destName) const
{
    TDumpTable* first = nullptr;
    for (const auto& table : tables) {
        // With tables A→X and A→Y, findTable("a", "y") returns the second. With a destination that
        // matches neither, it returns the first.
        if (table->sourceName.compare(sourceName, Qt::CaseInsensitive) != 0)
            continue;
        // One source may be copied into two destinations.
        if (table->destName.compare(destName, Qt::CaseInsensitive) == 0)
            return table.get();
        if (!first)
            first = table.get();
    }
    return first;
}

void TDumpHead::saveToStream(QIODevice& device) const
{
    // Writes go through a 64 KiB buffer, so the flush at the end is needed for the last bytes to
    // reach the device.
    TWriter writer(&device, 1 << 16);
    writeClassHeader(writer, kHeadClassId);
    // Stream version 1, which readStreamVersion requires on load.
    writer.writeInteger(1);
    writer.writeInteger(formatVersion);
    writer.writeString(programVersion);
    writer.writeString(exportTime);
    writer.writeString(guid);
    writer.writeInteger(sourceKind);
    writer.writeString(sourceSettings);
    writer.writeInteger(int32_t(tables.size()));
    for (const auto& table : tables)
        writeTable(writer, *table);
    writeClassEnd(writer);
    writer.flush();
}

void TDumpHead::loadFromStream(QIODevice& device)
{
    // Cleared first, so a load never appends to tables from an earlier load.
    tables.clear();
    TReader reader(&device, 1 << 16);
    try {
        readClassHeader(reader, kHeadClassId);
        readStreamVersion(reader, kHeadClassName, 1);
        formatVersion = reader.readInteger();
        // A later format is refused; this format and earlier ones are read with the same field
        // order.
        if (formatVersion > kFormatVersion)
            throw Exception(QStringLiteral("the package has format %1; this program reads format %2 and earlier")
                                .arg(formatVersion)
                                .arg(kFormatVersion));
        programVersion = reader.readString();
        exportTime = reader.readString();
        guid = reader.readString();
        sourceKind = reader.readInteger();
        sourceSettings = reader.readString();
        for (int i = readCount(reader); i > 0; --i)
            tables.push_back(readTable(reader));
        readClassEnd(reader, kHeadClassName);
    } catch (const std::exception& e) {
        // The tables read so far are dropped, so a failed load leaves the head with no tables. The
        // version and member-name errors raised above get the same prefix.
        tables.clear();
        throw Exception(QStringLiteral("Damaged dump head: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Builds a new list with its own index and field objects, copying names, flags and column order
// from the source.
std::unique_ptr<TIndexMetadataList> cloneIndexList(const TIndexMetadataList& indexes)
{
    auto list = std::make_unique<TIndexMetadataList>();
    for (int i = 0; i < indexes.count(); ++i) {
        const IIndexMetadata& from = *indexes.indexAt(i);
        std::unique_ptr<IIndexMetadata> index = list->createIndex();
        index->name = from.name;
        index->isPrimary = from.isPrimary;
        index->isUnique = from.isUnique;
        index->skipped = from.skipped;
        for (int c = 0; c < from.fieldCount(); ++c) {
            IIndexField* field = index->addField();
            field->sourceName = from.fieldAt(c)->sourceName;
            field->descending = from.fieldAt(c)->descending;
        }
        list->add(std::move(index));
    }
    return list;
}
