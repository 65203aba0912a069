/*
 * Splits a configured entry at its first dot outside double quotes into owner and table, and
 * unquotes each part. With no such dot, or with an empty side, the whole entry is the table name,
 * unchanged unless quoted.
 */
#include "dbaccess/QualifiedTableName.h"

namespace {

// The text of one part: quotes removed, doubled quotes made single.
QString partText(const QString& part, bool& quoted)
{
    // A lone quote character is not quoted: at least two characters keep the opening and closing
    // quotes apart.
    quoted = part.size() >= 2 && part.startsWith(u'"') && part.endsWith(u'"');
    if (!quoted)
        return part;
    QString inner = part.mid(1, part.size() - 2);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

} // namespace

TQualifiedTableName splitQualifiedTableName(const QString& entry)
{
    TQualifiedTableName name;
    bool inQuotes = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (c == u'"') {
            // A doubled quote toggles twice and leaves the state unchanged, so "A""B".C splits at
            // its dot.
            inQuotes = !inQuotes;
        } else if (c == u'.' && !inQuotes) {
            const QString owner = entry.left(i).trimmed();
            const QString table = entry.mid(i + 1).trimmed();
            if (owner.isEmpty() || table.isEmpty())
                break; // ".T" or "O.": no owner to take
            bool tableQuoted = false;
            name.owner = partText(owner, name.ownerQuoted);
            name.table = partText(table, tableQuoted);
            return name;
        }
    }
    bool quoted = false;
    name.table = partText(entry.trimmed(), quoted);
    if (!quoted)
        name.table = entry; // an unqualified name stays exactly as configured
    return name;
}

QString storedOwnerName(const QString& owner, bool quoted)
{
    return quoted ? owner : owner.trimmed().toUpper();
}
