/*
 * Builds, copies, renders and streams ordered lists of column descriptions. A list is filled from
 * an open query's field definitions, from the rows of a column-metadata query, or from a stream.
 * saveToStream writes a class header, the item count, each item's six fields and a class end, and
 * loadFromStream reads that same shape back. The list owns its items through unique pointers, and
 * clone copies each item plus the table objects. The catalogue-only fields of an item and the
 * table objects never enter the stream form.
 */
#include "records/FieldMetadata.h"

#include "foundation/DbKind.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "foundation/TypedStream.h"
#include "platform/db/DbQuery.h"

#include <QtEndian>

const QUuid TFieldMetadataList::kClassId{0xA190D2EB, 0x0D12, 0x4E80, 0x93, 0x90, 0x4C, 0x5E, 0x64, 0xE7, 0x68, 0xBF};

namespace {
// These scope classes from TFieldScopeLookup say which part of a type's parenthesised suffix
// applyMySqlType reads; any other class changes nothing.
constexpr int kScopeLength = 2;
constexpr int kScopeInteger = 3;
constexpr int kScopeScope = 4;

// The two texts of a field always go in the UTF-16 form.
void writeWideString(TWriter& writer, const QString& text)
{
    // The layout is one tag byte, then the length in UTF-16 code units as a little-endian 32-bit
    // number, then each code unit in little-endian order, so "ab" gives 5 header bytes and 4 text
    // bytes.
    uint8_t head[5];
    head[0] = ValueTag::WString;
    qToLittleEndian<uint32_t>(uint32_t(text.size()), head + 1);
    writer.writeRaw(head, 5);
    QByteArray utf16(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), utf16.data());
    writer.writeRaw(utf16);
}

int intOrMinusOne(const DbField& field)
{
    // A null catalogue value becomes -1, the mark for an absent size part.
    return field.isNull() ? -1 : field.asInteger();
}

// The integer of text, or fallback when it is not one.
int integerOr(const QString& text, int fallback)
{
    qint64 value = 0;
    // Text that is not an integer, such as "max", keeps the fallback, so a value already set
    // survives.
    if (!isIntegerText(text) || !parseIntegerText(text, &value))
        return fallback;
    return int(value);
}

void applyMySqlType(TFieldMetadata& item, int scope, const QString& mysqlType)
{
    const qsizetype open = mysqlType.indexOf(u'(');
    const qsizetype close = mysqlType.indexOf(u')');
    // Only the text between the first '(' and the first ')' counts; without such a pair in that
    // order, the inner text is empty.
    const QString inner = (open >= 0 && close > open) ? mysqlType.mid(open + 1, close - open - 1) : QString();
    switch (scope) {
    // For example, "varchar(255)" with the length scope sets length 255, and "int(11)" with the
    // integer scope sets precision 11.
    case kScopeLength: item.setLength(integerOr(inner, item.getLength())); break;
    case kScopeInteger: item.setPrecision(integerOr(inner, item.getPrecision())); break;
    case kScopeScope: {
        // For example, "decimal(10,2)" gives precision 10 and scale 2; a suffix without a comma
        // leaves both as they were.
        const qsizetype comma = inner.indexOf(u',');
        if (comma < 0)
            break;
        item.setPrecision(integerOr(inner.left(comma), item.getPrecision()));
        item.setScale(integerOr(inner.mid(comma + 1), item.getScale()));
        break;
    }
    default: break;
    }
}
} // namespace

// ---- TFieldMetadata ----

void TFieldMetadata::loadFromStream(TReader& reader)
{
    *this = TFieldMetadata();
    // The reads follow saveToStream's write order exactly: name, type name, not-null, precision,
    // length, scale. Neither side can change without the other.
    m_name = reader.readString();
    m_typeName = reader.readString();
    m_notNull = reader.readBoolean();
    m_precision = reader.readInteger();
    m_length = reader.readInteger();
    m_scale = reader.readInteger();
}

void TFieldMetadata::saveToStream(TWriter& writer) const
{
    writeWideString(writer, m_name);
    writeWideString(writer, m_typeName);
    writer.writeBoolean(m_notNull);
    writer.writeInteger(m_precision);
    writer.writeInteger(m_length);
    writer.writeInteger(m_scale);
}

std::unique_ptr<TFieldMetadata> TFieldMetadata::clone() const
{
    // The copy constructor takes every member, so the type text and the catalogue fields outside
    // the stream form are copied too.
    return std::make_unique<TFieldMetadata>(*this);
}

// ---- TFieldMetadataList ----

TFieldMetadataList::TFieldMetadataList(const DbQuery& query, const TStringList& typeNameMap)
{
    for (const DbFieldDef& def : query.fieldDefs()) {
        auto item = std::make_unique<TFieldMetadata>();
        item->setName(def.name);
        item->setTypeName(typeNameMap.value(fieldTypeName(def.dataType)));
        item->setNotNull(def.required);
        // Length and scale are set to -1, meaning absent, because only the precision is taken from
        // the query's field definition.
        item->setLength(-1);
        item->setPrecision(def.precision);
        item->setScale(-1);
        add(std::move(item));
    }
}

TFieldMetadata* TFieldMetadataList::getItem(int index) const
{
    // An out-of-range index raises instead of returning null, unlike findByName.
    if (index < 0 || index >= getCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TFieldMetadata* TFieldMetadataList::findByName(const QString& name) const
{
    // The first case-insensitive match wins, so of two fields that differ only in case, the
    // earlier one is found.
    for (const auto& item : m_items)
        if (item->getName().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

void TFieldMetadataList::add(std::unique_ptr<TFieldMetadata> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

std::unique_ptr<TFieldMetadataList> TFieldMetadataList::clone() const
{
    auto copy = std::make_unique<TFieldMetadataList>();
    for (const auto& item : m_items)
        copy->add(item->clone());
    // The table objects are copied alongside the items, because the stream form does not carry
    // them.
    copy->tableObjects = tableObjects;
    return copy;
}

QString TFieldMetadataList::ToString() const
{
    QString out;
    for (const auto& item : m_items) {
        // Each field gives one line of tab-separated key=value pairs ending in CR LF; an empty
        // list gives empty text.
        out += QStringLiteral("fieldname=") + item->getName() + QStringLiteral("\ttype=") + item->getTypeName() +
               QStringLiteral("\tlength=") + QString::number(item->getLength()) + QStringLiteral("\tprecision=") +
               QString::number(item->getPrecision()) + QStringLiteral("\tscale=") +
               QString::number(item->getScale()) + QStringLiteral("\tnotNull=") +
               (item->getNotNull() ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("\r\n");
    }
    return out;
}

void TFieldMetadataList::saveToStream(TWriter& writer) const
{
    // The class id lets loadFromStream check that it is reading a field list before it reads the
    // count.
    writeClassHeader(writer, kClassId);
    writer.writeInteger(getCount());
    for (const auto& item : m_items)
        item->saveToStream(writer);
    writeClassEnd(writer);
}

void TFieldMetadataList::loadFromStream(TReader& reader, bool headerAlreadyRead)
{
    // Loading replaces the list instead of appending to it.
    clear();
    // A caller that has already consumed the header, to see which class follows, passes true.
    if (!headerAlreadyRead)
        readClassHeader(reader, kClassId);
    const int count = reader.readInteger();
    // A count of zero or less yields an empty list.
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TFieldMetadata>();
        item->loadFromStream(reader);
        add(std::move(item));
    }
    readClassEnd(reader, QStringLiteral("TFieldMetadataList"));
}

void TFieldMetadataList::loadFromMetadataRows(DbQuery& rows, int kind, const TypeNameMapper& mapper,
                                              const TFieldScopeLookup& scopeOf)
{
    // The optional columns are looked up once, while the required columns are read by name for
    // each row.
    const bool hasMySqlType = rows.findField(QStringLiteral("MySQL_Type")) != nullptr;
    const bool hasDefault = rows.findField(QStringLiteral("DEFAULT_VALUE")) != nullptr;
    while (!rows.eof()) {
        auto item = std::make_unique<TFieldMetadata>();
        item->setName(rows.fieldByName(QStringLiteral("Column_Name")).asString());
        const QString rawType = rows.fieldByName(QStringLiteral("Data_Type")).asString();
        // Without a mapper, the raw catalogue type is stored as it is.
        item->setTypeName(mapper ? mapper(kind, rawType) : rawType);
        item->setLength(intOrMinusOne(rows.fieldByName(QStringLiteral("Data_Length"))));
        item->setPrecision(intOrMinusOne(rows.fieldByName(QStringLiteral("Data_Precision"))));
        item->setScale(intOrMinusOne(rows.fieldByName(QStringLiteral("Data_Scale"))));
        // An Excel NUMBER column with no reported scale gets scale 0.
        if (kind == dbkind::Excel && item->getTypeName().compare(QStringLiteral("NUMBER"), Qt::CaseInsensitive) == 0 &&
            item->getScale() == -1)
            item->setScale(0);
        const int nullable = rows.fieldByName(QStringLiteral("NullAble")).asInteger();
        // Access reports the flag the other way round.
        item->setNotNull(kind == dbkind::Access ? nullable == 1 : nullable == 0);
        if (hasDefault) {
            const DbField& value = rows.fieldByName(QStringLiteral("DEFAULT_VALUE"));
            // A null default becomes empty text, meaning no default; any other default is trimmed.
            item->defaultText = value.isNull() ? QString() : value.asString().trimmed();
        }
        // The scope comes from the mapped type name, not the raw one, and is looked up only when
        // both the MySQL_Type column and scopeOf exist.
        if (hasMySqlType && scopeOf)
            applyMySqlType(*item, scopeOf(kind, item->getTypeName()),
                           rows.fieldByName(QStringLiteral("MySQL_Type")).asString());
        add(std::move(item));
        // The query's cursor ends at eof, so the rows cannot be read again without repositioning
        // it.
        rows.next();
    }
}
