#pragma once
// Turns a source row into the bound parameters of one table's insert or
// update statement, built once per table: each mapped column's value in the
// destination column's form, exact values (decimals beyond the record form,
// microseconds) carried as values, and the fit check that refuses a value
// the destination would store changed.

#include "dbaccess/ValueFitCheck.h"
#include "platform/db/DbRowLoad.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DbParam;
class DbParamList;
class IReadDataField;
class IReadDataRecord;
class TAbsCreateTable;
class TIndexMetadataList;
struct TDestColumn;

class TRowBinder {
public:
    enum TStatement { kNoStatement = 0, kInsert = 1, kUpdate = 2 };
    // Makes a NOT NULL column take NULL before a row binds NULL to it; true
    // when the column now takes it. Asked only for such a row.
    using TNullRepair = std::function<bool(TDestColumn& column)>;

    TRowBinder();
    ~TRowBinder();
    TRowBinder(const TRowBinder&) = delete;
    TRowBinder& operator=(const TRowBinder&) = delete;

    // Forgets the statements of an earlier table.
    void clear();
    // The statements of the table (configured name; the generator adds the
    // suffix) over its mapped columns (not owned: the table setup's). The
    // update statement binds the set values as :p<line> and the key values
    // after them as :k0, :k1 ... in the key's column order; none without a
    // usable, fully mapped key.
    void build(const TAbsCreateTable& generator, const QString& table, std::vector<TDestColumn>& columns,
               const TIndexMetadataList* indexes);
    void setOptions(bool blankIsNull, bool checkLength, TNullRepair repair);
    // The fit check again, from the columns as they are now (after a widening).
    void refreshFitCheck();

    bool built() const { return m_insertTemplate != nullptr; }
    const QString& insertStatement() const { return m_insertSql; }
    const QString& updateStatement() const { return m_updateSql; }
    const QString& statement(int which) const { return which == kUpdate ? m_updateSql : m_insertSql; }
    // "insert into t (a,b) values  (:p0,:p1),(:p0,:p1),...": the insert for many rows.
    QString multiRowInsert(int rows) const;
    // The table and its columns for a bulk text load of inserted rows, NOT
    // NULL as the columns are now (rows not filled in).
    DbRowLoad loadTarget() const;
    // Parameters of the statement, directions set; every row sets every one.
    const DbParamList& parameters(int which) const;
    int columnCount() const;

    // Binds the record's values into params (the statement's parameters).
    // Raises TConvertFieldError for a value the column cannot take.
    void bind(int which, const IReadDataRecord& record, DbParamList& params);
    // Empty when every bound value fits, else why the destination would store one changed.
    QString refusal(const DbParamList& params) const { return m_fitCheck.check(params); }

private:
    void resolveSourceFields(const IReadDataRecord& record);
    void setColumnParameter(TDestColumn& column, const IReadDataField& source, DbParam& param) const;

    std::vector<TDestColumn>* m_columns = nullptr; // not owned
    std::vector<int> m_keyColumns;                 // indexes into the columns, in key order
    QString m_tableName;     // as the statements name it
    QStringList m_columnNames; // as the statements name them, in column order
    QString m_insertSql;
    QString m_updateSql;
    std::unique_ptr<DbParamList> m_insertTemplate;
    std::unique_ptr<DbParamList> m_updateTemplate;
    std::vector<const IReadDataField*> m_sourceFields; // per column, of m_resolvedFor
    const IReadDataRecord* m_resolvedFor = nullptr;
    int m_resolvedFieldCount = -1;
    bool m_untypedNulls = false; // the dialect binds a missing value as an untyped NULL
    bool m_blankIsNull = false;
    bool m_checkLength = true;
    TNullRepair m_nullRepair; // none: NULL goes to the server as it is
    TValueFitCheck m_fitCheck; // per column, as the destination columns are now
};
