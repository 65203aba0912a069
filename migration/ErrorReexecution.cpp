/*
 * Checks a recorded error's row against the destination's columns and rebuilds its statement's
 * parameters from the row's values. statementParamColumns maps each :parameter to its destination
 * column, and sourceFieldOfColumn turns that column back into a record field through the job's
 * field matches. errorStatementParams and invalidErrorFields both build on that mapping.
 * invalidValueReason judges one value by the column's type name, precision, scale, length and NOT
 * NULL. executeErrorStatement and openJobDestination carry out the run itself and raise on every
 * failure.
 */
#include "migration/ErrorReexecution.h"

#include "dbaccess/DBConnection.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTimeStamp.h"
#include "platform/db/DbWarnings.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfo.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "shell/IDBConnectConfig.h"
#include "shell/IDBConnection.h"
#include "shell/IDBConvert.h"

#include <QRegularExpression>

namespace {
// Gives -1 when the error has no group, when the group has no definitions, or when no field has
// the name.
int fieldIndexOf(const TErrInfo& error, const QString& name)
{
    const TDatasetFieldDefList* defs = error.group ? error.group->definitions() : nullptr;
    return defs ? defs->findDefIndex(name) : -1;
}

// The bare type name: "DECIMAL(12,2) UNSIGNED" -> "DECIMAL".
QString baseTypeName(const QString& typeName)
{
    QString name = typeName.trimmed().toUpper();
    // Cuts at the first parenthesis or space after upper-casing, so "varchar(40)" becomes
    // "VARCHAR".
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[( ]")));
    return cut < 0 ? name : name.left(cut);
}

// Integer and fraction digits of a plain decimal text, leading and trailing zeros left out.
bool decimalDigits(const QString& text, int& integerDigits, int& fractionDigits)
{
    // Only plain digits with an optional sign and point match, so "1e5" or "1,5" are refused. "."
    // alone is refused too, since both captures are empty.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return false;
    QString whole = m.captured(1);
    QString fraction = m.captured(2);
    // Leading zeros of the fraction stay: "-00120.0500" gives 3 integer digits ("120") and 2
    // fraction digits ("05").
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    integerDigits = int(whole.size());
    fractionDigits = int(fraction.size());
    return true;
}

// A reason of the field check, from the string tables (English when they are not loaded).
QString reason(const char* key, const char* english, const QVariantList& args)
{
    QString format = resourceText(QStringLiteral("MainDataResource"), QStringLiteral("ErrorFieldCheck"), QString::fromLatin1(key));
    if (format.isEmpty())
        format = QString::fromLatin1(english);
    QVariantList texts; // every place holder is %s
    for (const QVariant& arg : args)
        texts << arg.toString();
    return formatText(format, texts);
}

// Signed bounds of one integer type; for an UNSIGNED column, invalidValueReason shifts them.
struct TIntegerRange {
    const char* name;
    double low;
    double high;
};

} // namespace

QString invalidValueReason(const TFieldMetadata& column, const DbValue& value)
{
    const QString type = baseTypeName(column.getTypeName());
    // UNSIGNED is searched in the full type name, since baseTypeName drops everything after the
    // first space.
    const bool isUnsigned = column.getTypeName().contains(QStringLiteral("UNSIGNED"), Qt::CaseInsensitive);
    // NULL is judged before the type: in a nullable column it fits whatever the type.
    if (value.isNull())
        return column.getNotNull() ? reason("NullIntoNotNull", "NULL into a NOT NULL column", {}) : QString();
    static const QStringList texts = {QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("NCHAR"),
                                      QStringLiteral("NVARCHAR"), QStringLiteral("TINYTEXT"), QStringLiteral("TEXT"),
                                      QStringLiteral("MEDIUMTEXT"), QStringLiteral("VARCHAR2"), QStringLiteral("NVARCHAR2")};
    if (texts.contains(type)) {
        const qsizetype n = characterCount(value.toString());
        // A length of zero or less means no limit is checked. The count is of characters, not
        // bytes.
        if (column.getLength() > 0 && n > column.getLength())
            return reason("TooLong", "%s characters, the column holds %s", {qlonglong(n), column.getLength()});
        return QString();
    }
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("NUMERIC") || type == QLatin1String("NUMBER")) {
        int whole = 0, fraction = 0;
        if (!decimalDigits(value.toDecimalText(), whole, fraction))
            return reason("NotANumber", "\"%s\" is not a number", {value.toString()});
        const int precision = column.getPrecision();
        const int scale = qMax(0, column.getScale());
        // Example: DECIMAL(5,2) holds 3 integer digits, so "1234.5" fails here with 4. A negative
        // scale is taken as 0, and a precision of 0 or less skips this check.
        if (precision > 0 && whole > precision - scale)
            return reason("IntegerDigits", "%s integer digits, DECIMAL(%s,%s) holds %s",
                          {whole, precision, scale, precision - scale});
        // Fraction digits are checked even without a precision: "1.25" into a column of scale 1 is
        // refused.
        if (fraction > scale)
            return reason("FractionDigits", "%s fraction digits, DECIMAL(%s,%s) holds %s",
                          {fraction, precision, scale, scale});
        return QString();
    }
    static const TIntegerRange ranges[] = {{"TINYINT", -128.0, 127.0},
                                           {"SMALLINT", -32768.0, 32767.0},
                                           {"MEDIUMINT", -8388608.0, 8388607.0},
                                           {"INT", -2147483648.0, 2147483647.0},
                                           {"INTEGER", -2147483648.0, 2147483647.0},
                                           {"BIGINT", -9223372036854775808.0, 9223372036854775807.0}};
    // A type found neither here nor above, such as FLOAT or BLOB, falls through and fits.
    for (const TIntegerRange& range : ranges) {
        if (type != QLatin1String(range.name))
            continue;
        int whole = 0, fraction = 0;
        if (!decimalDigits(value.toDecimalText(), whole, fraction))
            return reason("NotANumber", "\"%s\" is not a number", {value.toString()});
        if (fraction > 0)
            return reason("HasFraction", "%s has a fraction, %s holds whole numbers", {value.toString(), type});
        // Only whole numbers reach this line, so the text read as a double is compared with the
        // bounds.
        const double v = value.toDecimalText().toDouble();
        const double low = isUnsigned ? 0.0 : range.low;
        // The unsigned range starts at 0 and doubles the signed top: TINYINT UNSIGNED gives
        // 127*2+1 = 255.
        const double high = isUnsigned ? range.high * 2 + 1 : range.high;
        if (v < low || v > high)
            return reason("BeyondRange", "%s is beyond the range of %s",
                          {value.toString(), isUnsigned ? type + QStringLiteral(" UNSIGNED") : type});
        return QString();
    }
    if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME") || type == QLatin1String("TIMESTAMP")) {
        DbTimeStamp stamp;
        try {
            // A string is parsed as text; any other kind is converted. Either one raising counts
            // as not a date.
            stamp = value.kind() == DbValue::Kind::String ? DbTimeStamp::parse(value.toString()) : value.toTimeStamp();
        } catch (const std::exception&) {
            return reason("NotADate", "\"%s\" is not a date", {value.toString()});
        }
        // TIMESTAMP is bounded by its range of moments, while DATE and DATETIME are bounded by the
        // year alone.
        if (type == QLatin1String("TIMESTAMP")) {
            const QString text = stamp.toString();
            // The bounds are compared as text, which orders like the moments only while
            // stamp.toString() writes fixed-width, year-first fields.
            if (text < QLatin1String("1970-01-01 00:00:01") || text > QLatin1String("2038-01-19 03:14:07.999999"))
                return reason("OutsideTimestamp",
                              "%s is outside TIMESTAMP (1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC)", {text});
        } else if (stamp.year < 1000 || stamp.year > 9999) {
            return reason("OutsideYears", "%s is outside %s (years 1000 to 9999)", {stamp.toString(), type});
        }
        return QString();
    }
    // Any other type fits without a check.
    return QString();
}

// Each kind goes to the matching typed setter; a NULL is bound with no type (ftUnknown).
void bindParamValue(DbParam& param, const DbValue& value)
{
    switch (value.kind()) {
    case DbValue::Kind::Null: param.setNull(ftUnknown); break;
    case DbValue::Kind::Boolean: param.setAsBoolean(value.toBool()); break;
    case DbValue::Kind::Integer: param.setAsInt64(value.toInt64()); break;
    case DbValue::Kind::Float: param.setAsFloat(value.toDouble()); break;
    case DbValue::Kind::Decimal: param.setAsDecimalText(value.toDecimalText()); break;
    case DbValue::Kind::String: param.setAsString(value.toString()); break;
    case DbValue::Kind::Bytes: param.setAsBytes(value.toBytes()); break;
    case DbValue::Kind::Date: param.setAsDate(value.toTimeStamp()); break;
    case DbValue::Kind::Time: param.setAsTime(value.toTimeStamp()); break;
    case DbValue::Kind::DateTime: param.setAsDateTime(value.toTimeStamp()); break;
    }
}

TStringList fieldMatchesOfJob(IDBConvert& job, const QString& source)
{
    // The job's whole configuration is saved into a keyword table, so that one source's match
    // lines can be read from its Config/FieldMatch section. A missing section gives an empty list.
    TKwStringsComponent table;
    job.saveConfig(table, true);
    const TStringList* lines = table.findSectionLines(QStringLiteral("Config/FieldMatch/") + source);
    return lines ? *lines : TStringList();
}

QList<QPair<QString, QString>> statementParamColumns(const QString& statement)
{
    QList<QPair<QString, QString>> pairs;
    // Lazy matches stop the column list at the first closing parenthesis and let the values run to
    // the last one. Both lists are split on every comma and paired by position.
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+.+?\\((.*?)\\)\\s*values\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Removes one quote character at each end, whether it is a backtick, a double quote or a
    // bracket.
    auto bare = [](QString name) {
        name = name.trimmed();
        if (name.size() >= 2 && (name.front() == u'`' || name.front() == u'"' || name.front() == u'['))
            name = name.mid(1, name.size() - 2);
        return name;
    };
    // Example: "INSERT INTO T (A, `B`) VALUES (:x, 5)" yields only (x, A), since 5 is no
    // parameter. An insert that matches never falls through to the assignment search.
    if (const QRegularExpressionMatch m = insert.match(statement); m.hasMatch()) {
        const QStringList columns = m.captured(1).split(u',');
        const QStringList values = m.captured(2).split(u',');
        for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
            const QString value = values.at(i).trimmed();
            if (value.startsWith(u':'))
                pairs.append({value.mid(1), bare(columns.at(i))});
        }
        return pairs;
    }
    // Every "column = :param" in the statement counts, in SET and WHERE alike: "UPDATE T SET
    // [Name]=:n WHERE ID=:id" yields (n, Name) and (id, ID).
    static const QRegularExpression assignment(QStringLiteral("([`\"\\[]?)([^\\s`\"\\[\\]=,()]+)[`\"\\]]?\\s*=\\s*:(\\w+)"));
    for (const QRegularExpressionMatch& m : assignment.globalMatch(statement))
        pairs.append({m.captured(3), m.captured(2)});
    return pairs;
}

int sourceFieldOfColumn(const TErrInfo& error, const TStringList& fieldMatches, const QString& column)
{
    // Example: the line "CUST_NO=CustomerId" makes column CustomerId come from field CUST_NO.
    // Lines without a name are skipped, and the first matching line wins even when its source
    // field is unknown (-1).
    for (qsizetype i = 0; i < fieldMatches.count(); ++i) {
        const QString& line = fieldMatches.at(i);
        if (TStringList::hasName(line) && fieldMatches.valueFromIndex(i).trimmed().compare(column, Qt::CaseInsensitive) == 0)
            return fieldIndexOf(error, fieldMatches.name(i));
    }
    // When no match line names the column, the field of the column's own name is used, if there is
    // one.
    return fieldIndexOf(error, column);
}

DbParamList errorStatementParams(const TErrInfo& error, const QString& statement, const TStringList& fieldMatches,
                                 const TErrValueSource& valueOf)
{
    // Parameters are taken from the statement text itself, and each is forced to input.
    DbParamList params = DbParamList::fromStatement(statement);
    const QList<QPair<QString, QString>> columns = statementParamColumns(statement);
    for (int i = 0; i < params.count(); ++i) {
        DbParam& param = params.at(i);
        param.setDirection(DbParamDirection::Input);
        int field = -1;
        // A parameter named in several column pairs takes the first pair that resolves to a field.
        for (const auto& [name, column] : columns)
            if (field < 0 && name.compare(param.name(), Qt::CaseInsensitive) == 0)
                field = sourceFieldOfColumn(error, fieldMatches, column);
        // As a fallback, the parameter's own name is used: :ID is filled from field ID.
        if (field < 0)
            field = fieldIndexOf(error, param.name());
        if (field < 0)
            throw Exception(QStringLiteral("The parameter :%1 of the statement names no field of the record").arg(param.name()));
        bindParamValue(param, valueOf(field));
    }
    return params;
}

void executeErrorStatement(TDBConnection& connection, const QString& statement, const DbParamList& params)
{
    std::unique_ptr<DbQuery> query = connection.createQuery(true);
    query->setSQL(statement);
    query->params() = params;
    query->execute();
    // A row the server accepted with warnings raises as well, so a caller that rolls back on
    // raising keeps no such row.
    const DbWarnings warnings = lastExecuteWarnings(*query);
    if (warnings.any())
        throw Exception(QStringLiteral("The server would store the row changed: %1").arg(warnings.text()));
}

QStringList invalidErrorFields(IDBConnection& connection, const TErrInfo& error, const TStringList& fieldMatches,
                               const TErrValueSource& valueOf, const QString& createdTable)
{
    QStringList lines;
    const TDatasetFieldDefList* defs = error.group ? error.group->definitions() : nullptr;
    // There is nothing to check without field definitions or without a recorded row.
    if (!defs || !error.record())
        return lines;
    const QString table = isBlankText(createdTable) ? error.group->displayName() : createdTable;
    // When columns is null, every filled field gets a ColumnGone line below.
    std::unique_ptr<TFieldMetadataList> columns = connection.getFieldList(table);
    // The columns the row fills: the statement's, else one per field of the same name.
    QList<QPair<QString, int>> filled;
    for (const auto& [param, column] : statementParamColumns(error.statement))
        filled.append({column, sourceFieldOfColumn(error, fieldMatches, column)});
    // When no parameter pairs were found, each field is assumed to fill the column of its own
    // name.
    if (filled.isEmpty())
        for (int i = 0; i < defs->defCount(); ++i)
            filled.append({defs->defAt(i).name, i});
    for (const auto& [name, field] : filled) {
        // A column whose source field is unknown is skipped without a line.
        if (field < 0)
            continue;
        const TFieldMetadata* column = columns ? columns->findByName(name) : nullptr;
        if (!column) {
            lines << defs->defAt(field).name + QStringLiteral(": ")
                         + reason("ColumnGone", "the column \"%s\" no longer exists in \"%s\"", {name, table});
            continue;
        }
        const QString reason = invalidValueReason(*column, valueOf(field));
        if (!reason.isEmpty())
            lines << defs->defAt(field).name + QStringLiteral(": ") + reason;
    }
    return lines;
}

std::unique_ptr<IDBConnection> openJobDestination(IDBConvert& job)
{
    // Each missing step raises with its own text; a failed open raises with the connection's
    // failure text.
    IDBConnectConfig* config = job.getDestConfig();
    if (!config)
        throw Exception(QStringLiteral("The job has no destination connection"));
    std::unique_ptr<IDBConnection> connection = config->createConnection();
    if (!connection)
        throw Exception(QStringLiteral("The job's destination connection cannot be made"));
    QString failure;
    int code = -1;
    if (!connection->openConnect(failure, code, true))
        throw Exception(failure);
    return connection;
}
