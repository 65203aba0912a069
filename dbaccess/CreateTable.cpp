/*
 * Builds the SQL text that defines a destination table for one database kind. getCreateTableSQL
 * stores the table, fields and indexes it receives, and getColumnDefinitions, getPrimaryKeyColumns
 * and getAddPrimaryKeySQL read those stored pointers later, so the add-key statement always refers
 * to the last table created. Every name passes through nameForm, which upper-cases and quotes it
 * according to the naming options as they stand at each call, and doubles any closing quote inside
 * it. Size parts come from the scope class of each type name; scopeSizePart keeps decimals within
 * the dialect's widest form. The free functions choose the generator class and supply index column
 * lists and unique index names.
 */
#include "dbaccess/CreateTable.h"

#include "foundation/StringList.h"
#include "platform/db/DbDialect.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/DBOption.h"
#include "shell/TypeMapping.h"

#include <QStringList>

namespace {

bool isBinaryFloatType(const QString& typeName)
{
    // The comparison ignores case, so "double precision" counts as a binary float, while DECIMAL
    // and NUMERIC do not.
    for (const char* name : {"FLOAT", "DOUBLE", "REAL", "DOUBLE PRECISION"})
        if (typeName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Letters, digits, '_', '$' and '#', not starting with a digit: a name that
// reads as one token in every dialect, so it may go unquoted.
bool isPlainIdentifier(const QString& name)
{
    // An empty name, or one that starts with a digit, is never left bare; "2024x" or "" would not
    // read as a single identifier.
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'$' && c != u'#')
            return false;
    return true;
}

QString pair(int a, int b) { return QStringLiteral("(%1,%2)").arg(a).arg(b); }
QString single(int a) { return QStringLiteral("(%1)").arg(a); }

// "(p,s)" of a scope-class column. Unknown precision or scale must neither
// produce an invalid "(-1,-1)" nor lose digits: a binary float then takes no
// size part (its own full precision), an exact decimal of a dialect with a
// widest form (MySQL: DECIMAL(65,30)) that form or its digits with the known
// scale; other kinds take the type's own default.
QString scopeSizePart(const DbDialect& dialect, const QString& typeName, int precision, int scale)
{
    const bool binaryFloat = isBinaryFloatType(typeName);
    const int maxDigits = dialect.maxDecimalDigits;
    const int maxScale = dialect.maxDecimalScale;
    // Example with a widest form of (65,30): precision 10 and scale 2 gives "(10,2)". Precision 10
    // with scale -1 gives "(65,30)". Precision 80 with scale 2 gives "(65,2)". Precision 5 with
    // scale 8 gives "(65,8)", because a scale above the precision fails the valid test and is then
    // kept within 30.
    if (maxDigits > 0 && !binaryFloat) {
        const bool valid =
            precision >= 1 && precision <= maxDigits && scale >= 0 && scale <= maxScale && scale <= precision;
        if (valid)
            return pair(precision, scale);
        if (precision >= 1 && precision <= maxDigits && scale < 0)
            return pair(maxDigits, maxScale);
        const int s = scale < 0 ? maxScale : std::min(scale, maxScale);
        return pair(maxDigits, s);
    }
    // Without a widest form, or for binary floats, an unknown precision or scale drops the size
    // part entirely, and the type's own default applies.
    if (precision < 1 || scale < 0)
        return {};
    if (binaryFloat && scale > precision)
        return {};
    return pair(precision, scale);
}

} // namespace

TAbsCreateTable::TAbsCreateTable(int kind, const TDBOption& naming)
    : m_kind(kind), m_dialect(&dbDialect(kind)), m_naming(&naming)
{
}

TAbsCreateTable::~TAbsCreateTable() = default;

QString TAbsCreateTable::getOpenQuote() const { return m_dialect->openQuote; }

QString TAbsCreateTable::getCloseQuote() const { return m_dialect->closeQuote; }

QString TAbsCreateTable::getSeparator() const { return QStringLiteral(","); }

QString TAbsCreateTable::getNotNullText() const { return QStringLiteral("NOT NULL"); }

QString TAbsCreateTable::getColumnDefinitions() const
{
    QStringList columns;
    // With no stored field list, before any getCreateTableSQL call, the result is empty.
    if (m_fields) {
        for (int i = 0; i < m_fields->getCount(); ++i) {
            const TFieldMetadata& f = *m_fields->getItem(i);
            // A field that carries its own type text uses that text as it stands, with no size
            // part added. When the not-null part is empty, the definition ends with a blank before
            // any clauses.
            if (!f.typeText().isEmpty())
                columns << QStringLiteral("%1 %2 %3").arg(columnNameForm(f.getName()), f.typeText(), notNullPart(f))
                               + columnObjectClauses(f);
            else
                columns << QStringLiteral("%1 %2%3 %4")
                               .arg(columnNameForm(f.getName()), f.getTypeName(), sizePart(f), notNullPart(f))
                               + columnObjectClauses(f);
        }
    }
    return columns.join(getSeparator());
}

QString TAbsCreateTable::getCreateTableName() const
{
    return fullTableName(m_table ? m_table->name : QString());
}

QString TAbsCreateTable::getPrimaryKeyColumns() const
{
    // The same test that decides whether a key clause or an add-key statement is written at all.
    if (!hasUsablePrimaryKey(m_indexes))
        return {};
    const IIndexMetadata* primary = m_indexes->primaryIndex();
    QStringList names;
    for (int i = 0; i < primary->fieldCount(); ++i)
        names << columnNameForm(primary->fieldAt(i)->destName);
    return names.join(getSeparator());
}

QString TAbsCreateTable::getPrimaryKeyClause() const
{
    // Without a usable key this still gives "PRIMARY KEY  ()", so callers test hasUsablePrimaryKey
    // first.
    return QStringLiteral("PRIMARY KEY  (%1)").arg(getPrimaryKeyColumns());
}

bool TAbsCreateTable::inlinePrimaryKey() const { return m_dialect->inlinePrimaryKey; }

QString TAbsCreateTable::getTableSuffix() const { return {}; }

QString TAbsCreateTable::getCreateTableSQL(TTableMetadata& table, TFieldMetadataList& fields,
                                           TIndexMetadataList* indexes)
{
    m_table = &table;
    m_fields = &fields;
    m_indexes = indexes;
    QString keyPart;
    // keyPart starts with the separator so it follows the last column definition. Example: "CREATE
    // TABLE  T (a INT ,b INT   ,PRIMARY KEY  (a))". Check constraints are always appended here,
    // whether or not the key goes inline.
    if (inlinePrimaryKey() && hasUsablePrimaryKey(indexes))
        keyPart = getSeparator() + getPrimaryKeyClause();
    for (const TCheckConstraint& check : table.objects.checks)
        keyPart += getSeparator() + QStringLiteral("CONSTRAINT %1 CHECK (%2)").arg(columnNameForm(check.name), check.condition);
    QString tableOptions;
    // A next identity value of 0 or 1 adds no AUTO_INCREMENT option, which leaves the server's own
    // start value in place.
    if (table.nextIdentity > 1)
        tableOptions += QStringLiteral(" AUTO_INCREMENT=%1").arg(table.nextIdentity);
    if (!table.objects.comment.isEmpty())
        tableOptions += QStringLiteral(" COMMENT=") + textLiteral(table.objects.comment);
    return QStringLiteral("CREATE TABLE  %1 (%2  %3)").arg(getCreateTableName(), getColumnDefinitions(), keyPart)
        + tableOptions;
}

// The clauses are in the destination's text, set only where its dialect has them.
QString TAbsCreateTable::columnObjectClauses(const TFieldMetadata& field) const
{
    QString clauses;
    if (!field.defaultText.isEmpty())
        clauses += QStringLiteral(" DEFAULT ") + field.defaultText;
    if (field.identity)
        clauses += QStringLiteral(" AUTO_INCREMENT");
    if (!field.comment.isEmpty())
        clauses += QStringLiteral(" COMMENT ") + textLiteral(field.comment);
    return clauses;
}

QString TAbsCreateTable::textLiteral(const QString& text) const
{
    QString inner = text;
    // Backslashes are doubled first, so the quote doubling that follows is not itself escaped.
    // Example with backslash escapes: C:\it's becomes 'C:\\it''s'.
    if (m_dialect->backslashEscapes)
        inner.replace(u'\\', QStringLiteral("\\\\"));
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString TAbsCreateTable::getAddPrimaryKeySQL(const QString& constraintName) const
{
    return QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
        .arg(getCreateTableName(), columnNameForm(constraintName), getPrimaryKeyColumns());
}

// Names come from configuration files: a closing quote inside one is doubled,
// so that it cannot end the quoted name and let the rest run as SQL.
QString TAbsCreateTable::quotedName(const QString& name) const
{
    QString open = getOpenQuote();
    QString close = getCloseQuote();
    // Any name that reaches this point gets quoted, even under a dialect without quotes.
    if (close.isEmpty()) {
        // A dialect that quotes nothing still reads the standard quotes.
        open = close = QStringLiteral("\"");
    }
    QString inner = name;
    // Example with double quotes: a"b becomes "a""b", so the inner quote cannot close the name
    // early.
    inner.replace(close, close + close);
    return open + inner + close;
}

// Without the quoting option only plain identifiers go bare: any other name
// (blanks, ';', quotes, a dot) would be read as SQL.
QString TAbsCreateTable::nameForm(const QString& name) const
{
    // With the quoting option, names are always quoted when the dialect has quotes. Only a dialect
    // without quotes leaves plain identifiers bare there.
    if (m_naming->quoteNames)
        return getCloseQuote().isEmpty() && isPlainIdentifier(name) ? name : quotedName(name);
    return isPlainIdentifier(name) ? name : quotedName(name);
}

QString TAbsCreateTable::columnNameForm(const QString& name) const
{
    return nameForm(m_naming->upperCaseNames ? name.toUpper() : name);
}

QString TAbsCreateTable::tableNameForm(const QString& name) const { return nameForm(tableNameUnquoted(name)); }

QString TAbsCreateTable::tableNameUnquoted(const QString& name) const
{
    // Upper-casing comes before the suffix, so a worksheet's "$" is added after an upper-cased
    // name.
    return (m_naming->upperCaseNames ? name.toUpper() : name) + getTableSuffix();
}

QString TAbsCreateTable::fullTableName(const QString& name) const
{
    const TDBOption& o = *m_naming;
    // The time suffix joins the name before the upper-casing and quoting in tableNameForm: with
    // upper-case names, orders plus _x becomes ORDERS_X.
    return tableNameForm(o.timeSuffix ? name + o.suffixText : name);
}

QString TAbsCreateTable::columnTypeText(const TFieldMetadata& field) const
{
    return QStringLiteral(" %1%2 ").arg(field.getTypeName(), sizePart(field));
}

QString TAbsCreateTable::columnTypeTextWithLength(const TFieldMetadata& field, int precision, int length) const
{
    // The precision and length are set on a clone, so the caller's field keeps its own values.
    std::unique_ptr<TFieldMetadata> copy = field.clone();
    copy->setPrecision(precision);
    copy->setLength(length);
    return columnTypeText(*copy);
}

QString TAbsCreateTable::sizePart(const TFieldMetadata& field) const
{
    const QString& type = field.getTypeName();
    switch (fieldScopeOf(m_kind, type)) {
    case scLength:
        // Length types give "(length)", integer-scope types give "(precision)", and types of any
        // other scope class give no size part.
        return single(field.getLength());
    case scInteger:
        return single(field.getPrecision());
    case scScope:
        return scopeSizePart(*m_dialect, type, field.getPrecision(), field.getScale());
    case scAutoDetect: {
        int precision = field.getPrecision();
        int scale = field.getScale();
        // A raw precision of -1 gives "(length)", or "(1)" when the length is also -1. A raw scale
        // of -1 gives "(precision)" from the field. Only when both are set does the result use the
        // values that autoDetectLength adjusted.
        autoDetectLength(m_kind, type, precision, scale);
        if (field.getPrecision() == -1)
            return field.getLength() == -1 ? single(1) : single(field.getLength());
        if (field.getScale() == -1)
            return single(field.getPrecision());
        return pair(precision, scale);
    }
    default:
        return {};
    }
}

bool TAbsCreateTable::neverNotNull(const QString& typeName) const
{
    return isNotModifyFieldType(m_kind, typeName);
}

QString TAbsCreateTable::notNullPart(const TFieldMetadata& field) const
{
    // A field marked not null still gets no NOT NULL when its type is listed in the kind's
    // notModifyFieldType section.
    return field.getNotNull() && !neverNotNull(field.getTypeName()) ? getNotNullText() : QString();
}

QString TExcelCreateTable::getTableSuffix() const
{
    // The flag is set by the connection before it opens, according to whether the source names CSV
    // files.
    return m_csvFile ? QString() : QStringLiteral("$");
}

std::unique_ptr<TAbsCreateTable> createTableGenerator(int kind, const TDBOption& naming)
{
    // The choice depends only on the kind's dialect: worksheet tables get the class that adds a
    // "$" suffix.
    if (dbDialect(kind).worksheetTables)
        return std::make_unique<TExcelCreateTable>(kind, naming);
    return std::make_unique<TCommonCreateTable>(kind, naming);
}

bool hasUsablePrimaryKey(const TIndexMetadataList* indexes)
{
    const IIndexMetadata* primary = indexes ? indexes->primaryIndex() : nullptr;
    return primary && !primary->skipped && primary->fieldCount() > 0;
}

QString indexColumnList(const IIndexMetadata& index, const TAbsCreateTable* generator, bool useSourceNames)
{
    QStringList columns;
    for (int i = 0; i < index.fieldCount(); ++i) {
        const IIndexField& f = *index.fieldAt(i);
        const QString& name = useSourceNames ? f.sourceName : f.destName;
        // Every column states its direction explicitly. Example: "a ASC,b DESC". Without a
        // generator, names appear exactly as stored, unquoted.
        columns << (generator ? generator->columnNameForm(name) : name) +
                       (f.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return columns.join(u',');
}

QString uniqueIndexName(const TAbsCreateTable& generator, const QString& base, const TStringList* known)
{
    const int maxLength = generator.dialect().maxNameLength;
    for (int n = 0;; ++n) {
        const QString counter = n > 0 ? QString::number(n) : QString();
        QString candidate = base + counter;
        // The base is shortened so that the counter still fits within the limit. Example with a
        // limit of 10: customer_name is tried first and is too long, so n=1 gives "customer_" plus
        // "1", that is customer_1.
        if (maxLength > 0 && candidate.size() > maxLength)
            candidate = base.left(std::min<qsizetype>(base.size(), maxLength - counter.size())) + counter;
        // With no known list, the base itself (cut to the limit) is the answer. The loop ends only
        // when a candidate is not among known.
        if (!known || known->indexOf(candidate) < 0)
            return candidate;
    }
}
