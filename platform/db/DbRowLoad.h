#pragma once
// Rows for a provider's bulk text load (MySQL: LOAD DATA LOCAL INFILE fed
// from memory): the table, its columns as the destination defines them, and
// the bound rows. The provider carries a row only where its text lands in
// the column exactly as the bound value would.

#include <QString>

#include <cstdint>
#include <vector>

class DbParamList;

struct DbLoadColumn {
    QString name;       // as the statement names it (quoted)
    QString nativeType; // the provider's type of the destination column (DbFieldDef::nativeType)
    bool notNull = true; // NULL is left to the bound path: the server would store a stand-in
};

struct DbRowLoad {
    QString table; // as the statement names it (quoted, qualified)
    std::vector<DbLoadColumn> columns;
    std::vector<const DbParamList*> rows; // not owned; each holds one value per column, in column order
};

struct DbLoadOutcome {
    int64_t rows = 0; // stored
    int warnings = 0; // notes included
};
