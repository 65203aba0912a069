/*
 * Works out, from the source dictionary before any table is made, per-column type rules and the
 * foreign keys to plan. build reads each table line of the mapping into a TEntryFacts with
 * readEntry, plans foreign keys and links their column pairs in a TJoins union, gives NUMBER
 * columns a TShape (profiled by one aggregate query when the options ask), widens each joined
 * group to one shape, and finally turns shapes, national text and key text into TColumnTypeRules.
 * TShape is the common currency: ruleOfShape, shapeOfRule and widerShape convert and merge it.
 * typeRules and foreignKeys only return what the last build left.
 */
#include "migration/SchemaRules.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/QualifiedTableName.h"
#include "foundation/CommonUtils.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSchemaInfo.h"
#include "platform/db/DbSession.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Bounds for every DECIMAL made here; a Wide shape becomes DECIMAL(kMostDigits,kMostScale), and
// any sum of digits and scale above these falls back to Wide.
constexpr int kMostDigits = 65; // MySQL DECIMAL
constexpr int kMostScale = 30;

QString rulesText(const QString& key, const QVariantList& args = {}) { return schemaRulesText(key, args); }

// Case-insensitive, so "number" and "NUMBER" both match.
bool isType(const QString& type, const char* name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

bool isNumber(const TFieldMetadata& field) { return isType(field.getTypeName(), "NUMBER"); }
bool isNational(const TFieldMetadata& field)
{
    return isType(field.getTypeName(), "NVARCHAR2") || isType(field.getTypeName(), "NCHAR");
}
// Includes the national types, so key collation below also applies to NVARCHAR2 and NCHAR columns.
bool isText(const TFieldMetadata& field)
{
    for (const char* name : {"VARCHAR2", "VARCHAR", "CHAR", "NVARCHAR2", "NCHAR"})
        if (isType(field.getTypeName(), name))
            return true;
    return false;
}
// NUMBER or INTEGER (NUMBER(*,0)): no precision of its own.
bool hasNoPrecision(const TFieldMetadata& field) { return isNumber(field) && field.getPrecision() <= 0; }

// Digits before the point of a decimal text, without sign and leading zeros.
int integerDigits(const QString& text)
{
    // Example: "-000123.45" loses its sign, then ".45", then its zeros, giving "123" and 3; "0.5"
    // ends as an empty string and 0.
    QString whole = text.trimmed();
    if (whole.startsWith(u'-') || whole.startsWith(u'+'))
        whole.remove(0, 1);
    whole = whole.section(u'.', 0, 0);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    return int(whole.size());
}

// A number's exact shape: a 32-bit or 64-bit integer, or a decimal with so
// many digits before and after the point. Wide: no exact MySQL type is narrower than DECIMAL(65,30).
struct TShape {
    // A default-built TShape is Wide, which the helpers return to mean "no exact shape".
    enum Kind { Int, BigInt, Decimal, Wide } kind = Wide;
    // Int counts as 10 and BigInt as 19 digits, so widening one with a Decimal keeps room for the
    // integer's full range.
    int digits = 0; // before the point
    int scale = 0;
};

// Reads back a rule made by ruleOfShape: DECIMAL(12,2) becomes Decimal with 10 digits and scale 2;
// any other type name gives Wide.
TShape shapeOfRule(const TColumnTypeRule& rule)
{
    if (isType(rule.typeName, "INT"))
        return {TShape::Int, 10, 0};
    if (isType(rule.typeName, "BIGINT"))
        return {TShape::BigInt, 19, 0};
    if (isType(rule.typeName, "DECIMAL"))
        return {TShape::Decimal, rule.precision - rule.scale, rule.scale};
    return {};
}

// Int and BigInt are marked bare, so ruleTypeText prints the name without precision.
TColumnTypeRule ruleOfShape(const TShape& shape)
{
    TColumnTypeRule rule;
    switch (shape.kind) {
    case TShape::Int:
        rule.typeName = QStringLiteral("INT");
        rule.bare = true;
        break;
    case TShape::BigInt:
        rule.typeName = QStringLiteral("BIGINT");
        rule.bare = true;
        break;
    case TShape::Decimal:
        rule.typeName = QStringLiteral("DECIMAL");
        // A shape with no digits and no scale still yields DECIMAL(1,0).
        rule.precision = std::max(1, shape.digits + shape.scale);
        rule.scale = shape.scale;
        break;
    case TShape::Wide:
        rule.typeName = QStringLiteral("DECIMAL");
        rule.precision = kMostDigits;
        rule.scale = kMostScale;
        break;
    }
    return rule;
}

// The shape that holds both.
TShape widerShape(const TShape& a, const TShape& b)
{
    // Wide absorbs anything, so one unbounded column makes the whole merge Wide.
    if (a.kind == TShape::Wide || b.kind == TShape::Wide)
        return {};
    // Two integer kinds stay integers: Int with Int stays Int, and either side BigInt gives
    // BigInt.
    if (a.scale == 0 && b.scale == 0 && a.kind != TShape::Decimal && b.kind != TShape::Decimal)
        return a.kind == TShape::BigInt || b.kind == TShape::BigInt ? TShape{TShape::BigInt, 19, 0} : a;
    // Otherwise each side keeps its room: Int (10,0) with Decimal (5,2) gives Decimal 10 digits,
    // scale 2, written DECIMAL(12,2).
    const int digits = std::max(a.digits, b.digits);
    const int scale = std::max(a.scale, b.scale);
    // Example: digits 40 with scale 30 gives 70, above 65, so the merge is Wide.
    if (digits + scale > kMostDigits || scale > kMostScale)
        return {};
    return {TShape::Decimal, digits, scale};
}

// The type the type tables give a NUMBER with its own precision (as the
// Oracle reading reports it); Wide for one without.
TShape shapeOfDeclared(const TFieldMetadata& field)
{
    // A missing precision or a negative scale gives Wide. Nine digits always fit 32 bits and
    // eighteen fit 64, so NUMBER(9) is Int, NUMBER(18) BigInt, NUMBER(20) Decimal 20,0 and
    // NUMBER(12,2) Decimal 10,2.
    const int p = field.getPrecision();
    const int s = field.getScale();
    if (p <= 0 || s < 0)
        return {};
    if (s == 0 && p <= 9)
        return {TShape::Int, 10, 0};
    if (s == 0 && p <= 18)
        return {TShape::BigInt, 19, 0};
    return {TShape::Decimal, p - s, s};
}

// Doubles each embedded quote so the name stays one identifier: a"b becomes "a""b".
QString quotedSourceName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// What build learns of one source column; key covers primary, unique and foreign keys on either
// side.
struct TColumnFacts {
    const TFieldMetadata* field = nullptr; // owned by the entry
    QString destName;
    bool key = false;
    bool identity = false;
    // Set when the column's shape, not the type tables, decides its destination type.
    bool hasRule = false;
    TShape shape;         // when numeric
    bool numeric = false; // has a shape at all
};

// One per table line of the mapping; read stays false when the dictionary could not be read, so no
// key resolves to this entry as a parent.
struct TEntryFacts {
    QString source;
    QString dest;
    TQualifiedTableName name;
    std::unique_ptr<TFieldMetadataList> fields;
    std::map<QString, TColumnFacts> columns; // by source name, upper case
    DbSchemaInfo schema;
    bool read = false;
};

// "source column=destination column" lines, or every column under its own name.
void mapColumns(TEntryFacts& entry, const TStringList* matches)
{
    // Every field gets facts; with match lines, a column named on none keeps an empty destName,
    // which later marks foreign keys on it as not copied.
    for (int i = 0; i < entry.fields->getCount(); ++i) {
        const TFieldMetadata* field = entry.fields->getItem(i);
        TColumnFacts facts;
        facts.field = field;
        if (!matches)
            facts.destName = field->getName();
        entry.columns[field->getName().toUpper()] = facts;
    }
    // Lines without "=" and names of no field are skipped; names match trimmed and upper case.
    for (qsizetype i = 0; matches && i < matches->count(); ++i) {
        if (!TStringList::hasName(matches->at(i)))
            continue;
        const auto column = entry.columns.find(matches->name(i).trimmed().toUpper());
        if (column != entry.columns.end())
            column->second.destName = matches->valueFromIndex(i).trimmed();
    }
}

// keysOnly: the entry's table is neither created nor filled by the run; only
// what the keys of other tables and the types joined to them need is read:
// its columns, its foreign keys and identity columns, and its unique keys
// where they decide which numbers are profiled.
void readEntry(TDBConnection& source, TEntryFacts& entry, const TStringList* matches, bool keysOnly)
{
    // mapColumns must run before the index and key steps below, since they mark columns found in
    // entry.columns.
    entry.name = source.resolveTable(entry.source);
    entry.fields = source.getFieldList(entry.source);
    mapColumns(entry, matches);
    // A kept table is read for indexes only when one of its numbers lacks precision, since unique
    // keys only decide which of those are profiled.
    bool profiled = !keysOnly;
    for (int i = 0; !profiled && i < entry.fields->getCount(); ++i)
        profiled = hasNoPrecision(*entry.fields->getItem(i));
    if (const std::unique_ptr<TIndexMetadataList> indexes = profiled ? source.getIndexList(entry.source) : nullptr) {
        for (int i = 0; i < indexes->count(); ++i) {
            const IIndexMetadata* index = indexes->indexAt(i);
            // Only primary and unique indexes mark columns as keys.
            if (!index->isPrimary && !index->isUnique)
                continue;
            for (int c = 0; c < index->fieldCount(); ++c)
                if (const auto column = entry.columns.find(index->fieldAt(c)->sourceName.toUpper());
                    column != entry.columns.end())
                    column->second.key = true;
        }
    }
    // The owner restriction is added only when the resolved name has one.
    DbRestrictions restrictions{{QStringLiteral("TABLE_NAME"), source.metadataTableName(entry.name.table)}};
    if (!entry.name.owner.isEmpty())
        restrictions[QStringLiteral("TABLE_SCHEMA")] = entry.name.owner;
    if (keysOnly)
        restrictions[QStringLiteral("KEYS_ONLY")] = QStringLiteral("1");
    entry.schema = source.packConnection().session().schemaInfo(restrictions);
    // Child columns of every foreign key are keys; parent columns are marked later in build.
    for (const DbForeignKeyInfo& key : entry.schema.foreignKeys)
        for (const QString& name : key.columns)
            if (const auto column = entry.columns.find(name.toUpper()); column != entry.columns.end())
                column->second.key = true;
    for (const DbIdentityInfo& identity : entry.schema.identities)
        if (const auto column = entry.columns.find(identity.column.toUpper()); column != entry.columns.end())
            column->second.identity = true;
    // Reached only when every read above succeeded.
    entry.read = true;
}

// One aggregate query over the table: MIN, MAX and, for a column that may
// hold fractions, how many of the first 31 truncations change a value (its
// longest fraction, 31 when longer than 30 digits).
std::map<QString, TNumberProfile> profileColumns(TDBConnection& source, const TEntryFacts& entry,
                                                 const QStringList& columns)
{
    // Three select items per column, min, max and fraction count, so column i's values sit at
    // fields 3i to 3i+2; a column of scale 0 gets the literal 0.
    QStringList parts;
    for (const QString& key : columns) {
        const TFieldMetadata& field = *entry.columns.at(key).field;
        const QString c = quotedSourceName(field.getName());
        parts << QStringLiteral("min(%1)").arg(c) << QStringLiteral("max(%1)").arg(c);
        if (field.getScale() == 0) {
            parts << QStringLiteral("0");
            continue;
        }
        QStringList steps;
        // 31 terms, s from 0 to 30, each 1 when some value changes when truncated to s digits.
        // Longest fraction 2 digits: truncations 0 and 1 change it, 2 to 30 do not, so the sum is
        // 2.
        for (int s = 0; s <= kMostScale; ++s)
            steps << QStringLiteral("max(case when %1 <> trunc(%1, %2) then 1 else 0 end)").arg(c).arg(s);
        parts << steps.join(QStringLiteral(" + "));
    }
    const std::unique_ptr<DbQuery> row =
        source.openSQL(QStringLiteral("select %1 from %2").arg(parts.join(QStringLiteral(", ")),
                                                               source.sourceTableForm(entry.source)));
    std::map<QString, TNumberProfile> profiles;
    // Reads the single result row; min is null only when the column holds no non-null value.
    for (int i = 0; i < columns.size() && !row->eof(); ++i) {
        TNumberProfile profile;
        profile.hasValues = !row->field(3 * i).isNull();
        if (profile.hasValues) {
            profile.min = row->field(3 * i).asString();
            profile.max = row->field(3 * i + 1).asString();
            profile.fractionDigits = row->field(3 * i + 2).isNull() ? 0 : row->field(3 * i + 2).asString().toInt();
        }
        profiles[columns.at(i)] = profile;
    }
    return profiles;
}

QString ruleTypeText(const TColumnTypeRule& rule)
{
    // Example: DECIMAL with precision 12 and scale 2 prints "DECIMAL(12,2)"; INT prints "INT".
    if (rule.bare || rule.precision < 0)
        return rule.typeName;
    return QStringLiteral("%1(%2,%3)").arg(rule.typeName).arg(rule.precision).arg(rule.scale);
}

// Union of columns joined by foreign keys: "ENTRY|COLUMN" keys.
class TJoins {
public:
    // A node never joined is its own root; each node on the path is repointed to the root so later
    // finds are short.
    QString find(const QString& node)
    {
        auto it = m_parent.find(node);
        if (it == m_parent.end() || it->second == node)
            return node;
        const QString root = find(it->second);
        m_parent[node] = root;
        return root;
    }
    // Both nodes are registered so nodes() lists them; a's root is hung under b's root.
    void join(const QString& a, const QString& b)
    {
        m_parent.try_emplace(a, a);
        m_parent.try_emplace(b, b);
        const QString ra = find(a);
        const QString rb = find(b);
        if (ra != rb)
            m_parent[ra] = rb;
    }
    const std::map<QString, QString>& nodes() const { return m_parent; }

private:
    std::map<QString, QString> m_parent;
};

// entry is the position in build's entries vector, which columnOf splits back out.
QString nodeOf(int entry, const QString& column) { return QString::number(entry) + u'|' + column.toUpper(); }

} // namespace

// Looks up key in the schemaRules resource section and fills its placeholders from args.
QString schemaRulesText(const QString& key, const QVariantList& args)
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("schemaRules"), key), args);
}

TProfileNumbers profileNumbersOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0)
        return TProfileNumbers::None;
    if (t.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0)
        return TProfileNumbers::All;
    return TProfileNumbers::Keys;
}

QString profileNumbersName(TProfileNumbers profile)
{
    switch (profile) {
    case TProfileNumbers::None:
        return QStringLiteral("None");
    case TProfileNumbers::All:
        return QStringLiteral("All");
    case TProfileNumbers::Keys:
        break;
    }
    return QStringLiteral("Keys");
}

// No values, or a fraction longer than 30 digits, gives an empty rule, so the column keeps its
// default.
TColumnTypeRule narrowestNumberType(const TNumberProfile& profile)
{
    if (!profile.hasValues || profile.fractionDigits > kMostScale)
        return {};
    // Whole values that parse as 64-bit integers: min "-5", max "3000000000" exceeds 32 bits and
    // gives BIGINT; "1" to "100" gives INT.
    if (profile.fractionDigits == 0) {
        bool minOk = false;
        bool maxOk = false;
        const qint64 low = profile.min.trimmed().toLongLong(&minOk);
        const qint64 high = profile.max.trimmed().toLongLong(&maxOk);
        if (minOk && maxOk) {
            if (low >= std::numeric_limits<qint32>::min() && high <= std::numeric_limits<qint32>::max())
                return ruleOfShape({TShape::Int, 10, 0});
            return ruleOfShape({TShape::BigInt, 19, 0});
        }
    }
    // Example: min "-12.5", max "1234.75", fraction 2 gives 4 integer digits and DECIMAL(6,2);
    // "12345678901234567890" fails toLongLong and gives DECIMAL(20,0).
    const int digits = std::max(integerDigits(profile.min), integerDigits(profile.max));
    if (digits + profile.fractionDigits > kMostDigits)
        return {};
    return ruleOfShape({TShape::Decimal, digits, profile.fractionDigits});
}

const TColumnTypeRules* TSchemaRules::typeRules(const QString& source) const
{
    // build makes a map slot for every entry, so an empty slot also yields null.
    const auto it = m_rules.find(source.toUpper());
    return it == m_rules.end() || it->second.empty() ? nullptr : &it->second;
}

void TSchemaRules::build(TDBConnection& source, TDBConnection& dest, TCopyMapping& mapping,
                         const TSchemaOptions& options, const std::set<int>& tablesKept)
{
    QString destCharset;
    try {
        // The destination database's default character set decides whether national text needs
        // utf8mb4.
        destCharset = dest.getSQLValue(QStringLiteral("select DEFAULT_CHARACTER_SET_NAME from information_schema.SCHEMATA "
                                                      "where SCHEMA_NAME = database()"))
                          .trimmed();
    } catch (const DbLinkLost&) {
        // A lost link ends the build; any other failure leaves destCharset empty, which counts as
        // not utf8mb4.
        throw;
    } catch (const std::exception& e) {
        appLog().logWarning(rulesText(QStringLiteral("charset unknown"), {exceptionMessage(e)}));
    }
    const bool nationalCharset = destCharset.compare(QStringLiteral("utf8mb4"), Qt::CaseInsensitive) != 0;
    // Cleared so a second build replaces rather than adds.
    m_rules.clear();
    m_foreignKeys.clear();
    std::vector<TEntryFacts> entries;
    const TStringList& lines = mapping.tableLines();
    // The line index i is what tablesKept holds; lines without "=" and custom entries are skipped.
    for (qsizetype i = 0; i < lines.count(); ++i) {
        TEntryFacts entry;
        if (!splitAtFirst(lines.at(i), QStringLiteral("="), &entry.source, &entry.dest)
            || entry.source.startsWith(kCustomEntryPrefix))
            continue;
        try {
            readEntry(source, entry, mapping.fieldMatchLines(entry.source), tablesKept.count(int(i)) > 0);
        } catch (const DbLinkLost&) {
            throw;
        } catch (const std::exception& e) {
            appLog().logWarning(rulesText(QStringLiteral("dictionary failed"), {entry.source, exceptionMessage(e)}));
        }
        // Kept even after a failed read, so the entry still gets a rules slot; with read false it
        // is never a parent.
        entries.push_back(std::move(entry));
    }

    // The parent of a key: the entry reading that owner's table.
    const auto parentEntry = [&entries](const DbForeignKeyInfo& key) -> int {
        for (size_t i = 0; i < entries.size(); ++i) {
            const TQualifiedTableName& name = entries[i].name;
            if (entries[i].read && name.table.compare(key.parentTable, Qt::CaseInsensitive) == 0
                && (name.owner.isEmpty() || name.owner.compare(key.parentOwner, Qt::CaseInsensitive) == 0))
                return int(i);
        }
        return -1;
    };

    TJoins joins;
    for (size_t e = 0; e < entries.size(); ++e) {
        TEntryFacts& entry = entries[e];
        for (const DbForeignKeyInfo& key : entry.schema.foreignKeys) {
            TPlannedForeignKey planned;
            planned.name = key.name;
            planned.source = entry.source;
            planned.dest = entry.dest;
            planned.deleteRule = key.deleteRule;
            const int parent = parentEntry(key);
            // Child columns map to destination names; one not copied gives an empty name and, if
            // first, the problem text.
            for (const QString& column : key.columns) {
                const auto found = entry.columns.find(column.toUpper());
                const QString dest = found == entry.columns.end() ? QString() : found->second.destName;
                if (dest.isEmpty() && planned.problem.isEmpty())
                    planned.problem = rulesText(QStringLiteral("column not copied"), {key.name, column, entry.source});
                planned.columns << dest;
            }
            if (parent < 0) {
                // The owner is named when it is not the child's.
                const bool sameOwner = key.parentOwner.isEmpty() || entry.name.owner.isEmpty()
                    || entry.name.owner.compare(key.parentOwner, Qt::CaseInsensitive) == 0;
                // Example: a parent HR.DEPT of a child owned by SALES is shown as "HR.DEPT"; same
                // owner shows just "DEPT".
                planned.parentSource = sameOwner ? key.parentTable : key.parentOwner + u'.' + key.parentTable;
                if (planned.problem.isEmpty())
                    planned.problem = rulesText(QStringLiteral("parent not in job"), {key.name, entry.source,
                                                                                     planned.parentSource});
            } else {
                TEntryFacts& parentFacts = entries[size_t(parent)];
                planned.parentSource = parentFacts.source;
                planned.parentDest = parentFacts.dest;
                for (qsizetype c = 0; c < key.parentColumns.size(); ++c) {
                    const QString& column = key.parentColumns.at(c);
                    const auto found = parentFacts.columns.find(column.toUpper());
                    const QString dest = found == parentFacts.columns.end() ? QString() : found->second.destName;
                    if (dest.isEmpty() && planned.problem.isEmpty())
                        planned.problem =
                            rulesText(QStringLiteral("column not copied"), {key.name, column, parentFacts.source});
                    planned.parentColumns << dest;
                    // Marked here because profiling and collation below depend on key, so parent
                    // columns must be known first.
                    if (found != parentFacts.columns.end())
                        found->second.key = true;
                    // Pairs child column c with parent column c; the guard skips extra parent
                    // columns when counts differ.
                    if (c < key.columns.size())
                        joins.join(nodeOf(int(e), key.columns.at(c)), nodeOf(parent, column));
                }
            }
            // Only storing depends on the option; key marks and joins happen regardless.
            if (options.foreignKeys)
                m_foreignKeys.push_back(std::move(planned));
        }
    }

    // Numbers without precision: profiled when asked, else INTEGER and
    // identity columns BIGINT and a NUMBER as the type tables make it.
    for (TEntryFacts& entry : entries) {
        QStringList profiled;
        for (auto& [name, column] : entry.columns) {
            if (!column.field || !isNumber(*column.field))
                continue;
            // Declared precision gives the type tables' shape without a rule; only a join can
            // change its type.
            if (!hasNoPrecision(*column.field)) {
                column.shape = shapeOfDeclared(*column.field);
                column.numeric = column.field->getScale() >= 0;
                continue;
            }
            column.numeric = true;
            // INTEGER (scale 0) and identity columns default to BIGINT with a rule; others start
            // Wide without one.
            const bool integral = column.field->getScale() == 0 || column.identity;
            column.shape = integral ? TShape{TShape::BigInt, 19, 0} : TShape{};
            column.hasRule = integral;
            // Keys mode profiles only columns marked key by an index or either side of a foreign
            // key.
            if (options.profile == TProfileNumbers::All || (options.profile == TProfileNumbers::Keys && column.key))
                profiled << name;
        }
        if (profiled.isEmpty())
            continue;
        std::map<QString, TNumberProfile> profiles;
        try {
            profiles = profileColumns(source, entry, profiled);
        } catch (const DbLinkLost&) {
            throw;
        } catch (const std::exception& e) {
            appLog().logWarning(rulesText(QStringLiteral("profile failed"), {entry.source, exceptionMessage(e)}));
            // On failure the entry keeps the defaults set above.
            continue;
        }
        for (const auto& [name, profile] : profiles) {
            TColumnFacts& column = entry.columns[name];
            const TColumnTypeRule rule = narrowestNumberType(profile);
            if (!rule.typeName.isEmpty()) {
                const TShape shape = shapeOfRule(rule);
                // An INTEGER or identity column never gets wider than BIGINT made it.
                if (!(column.hasRule && shape.kind == TShape::Decimal && shape.digits > 19)) {
                    column.shape = shape;
                    column.hasRule = true;
                }
            }
            // Only for the log; a column without rule is shown as the Wide type.
            const QString chosen = column.hasRule ? ruleTypeText(ruleOfShape(column.shape)) : QStringLiteral("DECIMAL(65,30)");
            appLog().logInfo(profile.hasValues
                                 ? rulesText(QStringLiteral("profiled"), {entry.source, column.field->getName(), profile.min,
                                                                           profile.max, std::min(profile.fractionDigits, kMostScale + 1),
                                                                           chosen})
                                 : rulesText(QStringLiteral("profiled empty"), {entry.source, column.field->getName(), chosen}));
        }
    }

    // Both sides of a key alike: every column joined to others takes the type that holds them all.
    std::map<QString, std::vector<QString>> groups;
    // Groups every joined node under its root.
    for (const auto& [node, parent] : joins.nodes())
        groups[joins.find(node)].push_back(node);
    const auto columnOf = [&entries](const QString& node) -> TColumnFacts* {
        const int entry = node.section(u'|', 0, 0).toInt();
        const auto found = entries[size_t(entry)].columns.find(node.section(u'|', 1));
        return found == entries[size_t(entry)].columns.end() ? nullptr : &found->second;
    };
    // A group changes only when every member exists and is numeric; one text or unread column
    // leaves all alone.
    for (const auto& [root, nodes] : groups) {
        std::optional<TShape> shape;
        bool numeric = true;
        for (const QString& node : nodes) {
            const TColumnFacts* column = columnOf(node);
            if (!column || !column->numeric) {
                numeric = false;
                break;
            }
            // Example: an INT child column and a NUMBER(12,2) parent fold to Decimal 10 digits,
            // scale 2, so both become DECIMAL(12,2).
            shape = shape ? widerShape(*shape, column->shape) : column->shape;
        }
        if (!numeric || !shape)
            continue;
        for (const QString& node : nodes) {
            TColumnFacts* column = columnOf(node);
            column->shape = *shape;
            column->hasRule = true;
        }
    }

    // The charset is the collation's text before the first underscore: "utf8mb4_bin" gives
    // "utf8mb4".
    const QString keyCharset = options.keyCollation.section(u'_', 0, 0);
    for (TEntryFacts& entry : entries) {
        // Creates a slot for every entry, even one that ends without rules.
        TColumnTypeRules& rules = m_rules[entry.source.toUpper()];
        for (const auto& [name, column] : entry.columns) {
            if (!column.field)
                continue;
            TColumnTypeRule rule;
            bool any = false;
            if (column.hasRule) {
                rule = ruleOfShape(column.shape);
                any = true;
            }
            if (isText(*column.field)) {
                // National text gets utf8mb4 only when the destination default differs.
                if (isNational(*column.field) && nationalCharset) {
                    rule.charset = QStringLiteral("utf8mb4");
                    any = true;
                }
                // Runs after the national step, so a key column takes the key collation's charset
                // instead.
                if (column.key && !options.keyCollation.trimmed().isEmpty()) {
                    rule.charset = keyCharset;
                    rule.collation = options.keyCollation.trimmed();
                    any = true;
                }
            }
            // Only columns with a numeric shape rule or a charset change get an entry.
            if (any)
                rules[name] = rule;
        }
    }
}
