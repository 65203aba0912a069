#pragma once
// Makes one destination table ready for its rows and keeps what the copy
// knows of it: drops, empties or creates it, names it (with the run's time
// suffix), reads its mapped columns, runs the alters of the two column
// repairs and makes its indexes once the rows are in.

#include "records/ReadDataFieldType.h"
#include "shell/IImportTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IReadDataRecord;

class TAbsCreateTable;
struct TCopyOptions;
class TDatasetFieldDefList;
class TDBConnection;
class TErrInfoList;
class TFieldMetadata;
class TFieldMetadataList;

class TDBOption;

// The table name followed by the run's time suffix when TimeSuffix is set.
QString fullDestinationName(const QString& table, const TDBOption& naming);
// The statements that create it as a run sends them: the create statement,
// then the primary key's where the kind adds it apart. Empty with why.
QString plannedCreateStatements(TDBConnection& destination, const QString& table, const TImportTableSource& in,
                                QString& why);

// "Table ... already held N rows before this run", in the current language.
QString rowsHeldBeforeText(const QString& table, qint64 rows);

// The destination columns a created table gets for the source's mapped
// columns (in.fieldMap, destination=source lines): names, sizes, NOT NULL and
// the type the kind's mapping table gives, the run's type rules, and with
// objects the defaults and comments the options take over (reports: what is
// not). None when a mapped source column has no metadata; missingSource then
// names it.
std::unique_ptr<TFieldMetadataList> destinationFields(const TImportTableSource& in, int destKind,
                                                      const TAbsCreateTable& generator, const QString& table,
                                                      const TCopyOptions* objects, QStringList* reports,
                                                      QString* missingSource = nullptr);

// One mapped destination column, resolved once per table.
struct TDestColumn {
    int line = 0;             // field map line: the parameter is :p<line>
    QString destName;
    QString sourceName;
    TFieldMetadata* destField = nullptr; // owned by the setup; none when the table lacks it
    int destFieldType = -1;              // layer type of the column's definition
    QString destNativeType;              // the destination's own type name (DbFieldDef::nativeType)
    TReadDataFieldType destRecordType = rftUnknown;
    bool fractionalSeconds = false;      // the column keeps microseconds
    int largeObjectSubtype = 0;          // ftOraClob/ftOraBlob for Oracle memo/blob columns
};

class TTableSetup {
public:
    explicit TTableSetup(TDBConnection& connection); // not owned
    ~TTableSetup();
    TTableSetup(const TTableSetup&) = delete;
    TTableSetup& operator=(const TTableSetup&) = delete;

    // Drops, empties or creates the table as the options say, then reads its
    // mapped columns. False (recorded) when it cannot be created; raises when
    // the table has no columns.
    bool makeReady(const QString& table, const TImportTableSource& source, const TImportTableOptions& options,
                   TErrInfoList& errors);
    // Widens the columns whose values of the record are too long; true when
    // every failing one was widened (the columns then show the new lengths).
    bool widenFor(IReadDataRecord& record);
    // The alter that drops the column's NOT NULL; false when the kind has
    // none. Raises when it fails. An open transaction ends with it.
    bool alterToNullable(const TDestColumn& column);
    // The indexes of a table this setup created, after its rows; then its
    // AUTO_INCREMENT's next value.
    void createIndexes(TErrInfoList& errors);

    const QString& table() const { return m_table; } // as configured, without time suffix
    QString fullName() const;
    std::vector<TDestColumn>& columns() { return m_columns; }
    bool tableCreated() const { return m_tableCreated; }
    qint64 rowsHeldBefore() const { return m_rowsHeldBefore; }
    bool heldRowsKeyed() const { return m_heldRowsKeyed; }
    // Created, emptied or counted: a lost commit can be checked by counting.
    bool rowsBeforeKnown() const { return m_rowsBeforeKnown; }
    int destKind() const;

private:
    void takeFreeTimeSuffix();
    void countRowsHeldBefore(const QString& fullName);
    void noteRowsHeldBefore(const QString& fullName, qint64 rows);
    bool createTable(const TImportTableSource& in, TErrInfoList& errors);
    void readColumns();
    void refreshColumns();
    void rememberIdentity(const TFieldMetadataList& fields);
    void setNextIdentity();

    TDBConnection& m_connection;
    QString m_table;
    TStringList* m_fieldMap = nullptr;        // not owned
    TIndexMetadataList* m_indexes = nullptr;  // not owned
    std::unique_ptr<TFieldMetadataList> m_destFields;
    std::unique_ptr<TDatasetFieldDefList> m_destFieldDefs;
    std::vector<TDestColumn> m_columns;
    bool m_tableCreated = false;
    bool m_indexesAfter = false;
    qint64 m_rowsHeldBefore = 0;
    bool m_heldRowsKeyed = true;
    bool m_rowsBeforeKnown = false;
    QString m_identityColumn; // the AUTO_INCREMENT column this setup created
    qint64 m_identityNext = 0;
};
