#pragma once
// What a copy run decides from the source's dictionary before any table is
// made: the column types the type tables leave open (a NUMBER without
// precision profiled to the narrowest exact type, INTEGER and identity
// columns as BIGINT, national text in utf8mb4, key text in the key
// collation, both sides of a foreign key alike) and the foreign keys that
// the finishing step creates once every table has its rows.

#include "shell/IImportTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <set>
#include <vector>

class TCopyMapping;
class TDBConnection;

// A text of the run's schema messages, in the current language.
QString schemaRulesText(const QString& key, const QVariantList& args = {});

// ProfileNumbers: which NUMBER columns without precision are read for their values.
enum class TProfileNumbers { None, Keys, All };

struct TSchemaOptions {
    bool foreignKeys = true;
    TProfileNumbers profile = TProfileNumbers::Keys;
    QString keyCollation = QStringLiteral("utf8mb4_bin"); // empty: the database's
};

// "None", "Keys" or "All" in any letter case; anything else is Keys.
TProfileNumbers profileNumbersOf(const QString& text);
QString profileNumbersName(TProfileNumbers profile);

// The values of one NUMBER column: none (an empty table) or the smallest and
// largest as decimal text and the longest fraction (digits; above 30: longer
// than any exact MySQL type keeps).
struct TNumberProfile {
    bool hasValues = false;
    QString min;
    QString max;
    int fractionDigits = 0;
};

// The narrowest exact MySQL type of a profile: "INT", "BIGINT" or a DECIMAL
// with precision and scale; an empty type name when none holds the values.
TColumnTypeRule narrowestNumberType(const TNumberProfile& profile);

struct TPlannedForeignKey {
    QString name;
    QString source;      // the child's entry: source and destination table
    QString dest;
    QStringList columns; // destination names, in key order
    QString parentSource;
    QString parentDest;  // empty when the parent is not among the job's tables
    QStringList parentColumns;
    QString deleteRule;  // "CASCADE", "SET NULL" or "NO ACTION"
    QString problem;     // why it is not created; empty when it can be
};

class TSchemaRules {
public:
    // Reads every table entry of the mapping on the source (custom
    // statements have no dictionary); a table whose dictionary cannot be
    // read keeps the type tables' types and no foreign keys, with a warning
    // in the log. A lost link raises.
    // National text gets utf8mb4 where the destination database's own character set is another.
    // tablesKept: entries (by line) whose tables the run neither creates nor
    // fills (done by the run it resumes): read for the keys and joined types only.
    void build(TDBConnection& source, TDBConnection& dest, TCopyMapping& mapping, const TSchemaOptions& options,
               const std::set<int>& tablesKept = {});

    // The rules of an entry's source table; none when the type tables decide every column.
    const TColumnTypeRules* typeRules(const QString& source) const;
    const std::vector<TPlannedForeignKey>& foreignKeys() const { return m_foreignKeys; }

private:
    std::map<QString, TColumnTypeRules> m_rules; // by source entry, upper case
    std::vector<TPlannedForeignKey> m_foreignKeys;
};
