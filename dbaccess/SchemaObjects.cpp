/*
 * Copies column defaults, column and table comments, CHECK constraints and one identity column
 * from source metadata into the destination's, only when the generator's kind is MySQL. Defaults
 * and conditions are rewritten by translateColumnDefault and translateCheckCondition. Each one
 * that cannot be rewritten, and each comment shortened, adds one line to reports. Check conditions
 * reach destination columns through the field map's destination=source lines. hasObjects tells
 * whether any of this was set, and dropObjects clears all of it so a create statement can be made
 * without them.
 */
#include "dbaccess/SchemaObjects.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/SourceExpression.h"
#include "foundation/DbKind.h"
#include "foundation/StringList.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"

#include <algorithm>

namespace {

// The longest name a check constraint is given here.
constexpr int kMySqlNameLength = 64;

// A type name may carry its size ("DATETIME(6)"): the name before it counts.
bool typeIsOneOf(const QString& type, std::initializer_list<const char*> names)
{
    // "DATETIME(6)" gives "DATETIME"; names compare without case.
    const QString base = type.section(u'(', 0, 0).trimmed();
    for (const char* name : names)
        if (base.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isIntegerType(const QString& type)
{
    return typeIsOneOf(type, {"TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT"});
}

// MySQL takes a literal default on these only as an expression in parentheses.
bool isLargeObjectType(const QString& type)
{
    return typeIsOneOf(type, {"TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT", "TINYBLOB", "BLOB", "MEDIUMBLOB",
                              "LONGBLOB", "JSON"});
}

TDefaultTarget defaultTargetOf(const QString& type)
{
    if (typeIsOneOf(type, {"DATETIME", "TIMESTAMP"}))
        return TDefaultTarget::DateTime;
    if (typeIsOneOf(type, {"DATE"}))
        return TDefaultTarget::Date;
    return TDefaultTarget::Other;
}

// The fractional digits of a time stamp column: the "(n)" of its type name or size part.
int fractionDigitsOf(const TAbsCreateTable& generator, const TFieldMetadata& field)
{
    const QString type = field.getTypeName();
    // "DATETIME(3)" gives 3 and a size part "(9)" gives 9, cut to 6. "(10,2)" does not read as a
    // number and gives 0, as does a type with no size.
    QString size = type.contains(u'(') ? type.mid(type.indexOf(u'(')).trimmed() : generator.sizePart(field);
    if (!size.startsWith(u'(') || !size.endsWith(u')'))
        return 0;
    bool ok = false;
    const int digits = size.mid(1, size.size() - 2).toInt(&ok);
    return ok && digits > 0 ? std::min(digits, 6) : 0;
}

QString cutComment(const QString& text, int limit, const QString& what, QStringList& reports)
{
    // The limit counts UTF-16 units, as QString::size does.
    if (text.size() <= limit)
        return text;
    reports << QStringLiteral("%1: comment cut from %2 to %3 characters").arg(what).arg(text.size()).arg(limit);
    return text.left(limit);
}

bool takesObjects(const TAbsCreateTable& generator) { return generator.kind() == dbkind::MySQL; }

QString columnText(const QString& table, const QString& column)
{
    return QStringLiteral("Table \"%1\", column \"%2\"").arg(table, column);
}

} // namespace

void takeOverColumnObjects(const QString& table, const TFieldMetadata& source, TFieldMetadata& dest,
                           const TAbsCreateTable& generator, const TCopyOptions& options, QStringList& reports)
{
    if (!takesObjects(generator))
        return;
    const QString what = columnText(table, dest.getName());
    // An identity's default is its sequence: AUTO_INCREMENT stands for it.
    if (options.copyDefaults && !source.defaultText.isEmpty() && !source.identity) {
        // The target and fraction digits come from the destination type, so SYSTIMESTAMP on a
        // DATETIME(3) column becomes CURRENT_TIMESTAMP(3).
        const QString type = dest.getTypeName();
        const TTranslatedExpression value =
            translateColumnDefault(source.defaultText, defaultTargetOf(type), fractionDigitsOf(generator, dest));
        // A translated NULL or blank clears the destination's default. A literal on a TEXT, BLOB
        // or JSON column is put in parentheses, e.g. 'n/a' becomes ('n/a'), unless it already
        // starts with one, as (CURRENT_DATE) does.
        if (!value.translated)
            reports << QStringLiteral("%1: default %2 not created: %3").arg(what, source.defaultText, value.reason);
        else if (value.text.isEmpty() || value.text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
            dest.defaultText.clear(); // no default, as the column has without one
        else if (isLargeObjectType(type) && !value.text.startsWith(u'('))
            dest.defaultText = u'(' + value.text + u')';
        else
            dest.defaultText = value.text;
    }
    if (options.copyComments && !source.comment.isEmpty())
        dest.comment = cutComment(source.comment, kMySqlColumnCommentLength, what, reports);
}

void takeOverTableObjects(const QString& table, const TFieldMetadataList& source, const TStringList& fieldMap,
                          TFieldMetadataList& dest, const TIndexMetadataList* indexes, TTableMetadata& created,
                          const TAbsCreateTable& generator, const TCopyOptions& options, QStringList& reports)
{
    if (!takesObjects(generator))
        return;
    const QString what = QStringLiteral("Table \"%1\"").arg(table);
    // destination name of a source column; empty when it is not copied
    const auto destNameOf = [&](const QString& sourceColumn) {
        // The first line whose source part matches without case gives the name; lines without a
        // name are skipped.
        for (qsizetype i = 0; i < fieldMap.count(); ++i)
            if (TStringList::hasName(fieldMap.at(i))
                && fieldMap.valueFromIndex(i).compare(sourceColumn, Qt::CaseInsensitive) == 0)
                return fieldMap.name(i);
        return QString();
    };

    if (options.copyComments && !source.tableObjects.comment.isEmpty())
        created.objects.comment = cutComment(source.tableObjects.comment, kMySqlTableCommentLength, what, reports);

    if (options.copyChecks) {
        const TDBOption& naming = generator.naming();
        for (const TCheckConstraint& check : source.tableObjects.checks) {
            // An empty name makes the translator refuse the condition as naming a column that is
            // not copied.
            const TTranslatedExpression condition = translateCheckCondition(check.condition, [&](const QString& column) {
                const QString name = destNameOf(column);
                return name.isEmpty() ? QString() : generator.columnNameForm(name);
            });
            if (!condition.translated) {
                reports << QStringLiteral("%1: check %2 (%3) not created: %4")
                               .arg(what, check.name, check.condition, condition.reason);
                continue;
            }
            // Names of checks are unique in a whole MySQL database: a table
            // with a time suffix has its own.
            QString name = check.name;
            // With suffix "_x1", a name is cut to 61 characters and the suffix added, 64 in all;
            // the final cut to 64 also covers a name without a suffix.
            if (naming.timeSuffix)
                name = name.left(kMySqlNameLength - naming.suffixText.size()) + naming.suffixText;
            created.objects.checks.push_back({name.left(kMySqlNameLength), condition.text});
        }
    }

    if (!options.copyIdentity)
        return;
    for (int i = 0; i < source.getCount(); ++i) {
        const TFieldMetadata& column = *source.getItem(i);
        if (!column.identity)
            continue;
        const QString name = destNameOf(column.getName());
        TFieldMetadata* field = name.isEmpty() ? nullptr : dest.findByName(name);
        if (!field)
            continue; // not copied: nothing to number
        // The identity becomes AUTO_INCREMENT only when the generator writes the primary key
        // inline and the column is the key's first. Otherwise, or for a non-integer type, a line
        // is reported and the next identity column is tried.
        const IIndexMetadata* primary = hasUsablePrimaryKey(indexes) ? indexes->primaryIndex() : nullptr;
        const bool leadsKey = primary && generator.inlinePrimaryKey()
                              && primary->fieldAt(0)->destName.compare(name, Qt::CaseInsensitive) == 0;
        QString reason;
        if (!leadsKey)
            reason = QStringLiteral("it is not the first column of the primary key");
        else if (!isIntegerType(field->getTypeName()))
            reason = QStringLiteral("its type %1 is not an integer type").arg(field->getTypeName());
        if (!reason.isEmpty()) {
            reports << QStringLiteral("%1: identity not made AUTO_INCREMENT: %2").arg(columnText(table, name), reason);
            continue;
        }
        // The default is cleared because AUTO_INCREMENT numbers the column; identityNext is
        // carried to both the column and the table.
        field->identity = true;
        field->identityNext = column.identityNext;
        field->defaultText.clear();
        created.nextIdentity = column.identityNext;
        // Returning after the first one taken means later identity columns are neither made
        // AUTO_INCREMENT nor reported.
        return; // MySQL has one AUTO_INCREMENT column per table
    }
}

bool hasObjects(const TFieldMetadataList& dest, const TTableMetadata& created)
{
    // A next identity value above zero counts even with no table objects.
    if (!created.objects.empty() || created.nextIdentity > 0)
        return true;
    for (int i = 0; i < dest.getCount(); ++i) {
        const TFieldMetadata& field = *dest.getItem(i);
        if (!field.defaultText.isEmpty() || field.identity || !field.comment.isEmpty())
            return true;
    }
    return false;
}

void dropObjects(TFieldMetadataList& dest, TTableMetadata& created)
{
    // Resets the table's comment, checks and next identity, and each column's default, identity
    // and comment: the same parts hasObjects looks at.
    created.objects = TTableObjects();
    created.nextIdentity = 0;
    for (int i = 0; i < dest.getCount(); ++i) {
        TFieldMetadata& field = *dest.getItem(i);
        field.defaultText.clear();
        field.identity = false;
        field.identityNext = 0;
        field.comment.clear();
    }
}
