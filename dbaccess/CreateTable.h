#pragma once
// Statement texts that define a destination table: the create-table statement
// with its column definitions and primary key, the separate add-primary-key
// statement, column type texts for alter statements, and index names. One
// generator per connection, by the connection's kind, whose dialect gives the
// quotes and the key's place; names are formed by the run's naming options,
// read as they are at each call.

#include <QString>

#include <memory>

class IIndexMetadata;
class TFieldMetadata;
class TFieldMetadataList;
class TIndexMetadataList;
class TStringList;
class TTableMetadata;
class TDBOption;
struct DbDialect;

class TAbsCreateTable {
public:
    // naming: not owned; it must outlive the generator.
    TAbsCreateTable(int kind, const TDBOption& naming);
    virtual ~TAbsCreateTable();
    TAbsCreateTable(const TAbsCreateTable&) = delete;
    TAbsCreateTable& operator=(const TAbsCreateTable&) = delete;

    virtual QString getOpenQuote() const;
    virtual QString getCloseQuote() const;
    virtual QString getSeparator() const;
    virtual QString getNotNullText() const;
    virtual QString getColumnDefinitions() const; // of the stored field list
    virtual QString getCreateTableName() const;   // fullTableName of the stored table
    virtual QString getPrimaryKeyColumns() const; // empty without a usable primary key
    virtual QString getPrimaryKeyClause() const;
    virtual bool inlinePrimaryKey() const;        // the key goes into the create statement
    virtual QString getTableSuffix() const;
    // stores the three inputs (not owned) for the following calls. The table's
    // checks, comment and next identity value and the fields' defaults,
    // identity and comments (in the destination's text) are added as clauses.
    virtual QString getCreateTableSQL(TTableMetadata& table, TFieldMetadataList& fields,
                                      TIndexMetadataList* indexes);
    // for the table, fields and indexes of the last getCreateTableSQL.
    virtual QString getAddPrimaryKeySQL(const QString& constraintName) const;

    int kind() const { return m_kind; }
    const DbDialect& dialect() const { return *m_dialect; }
    void setNaming(const TDBOption& naming) { m_naming = &naming; }
    const TDBOption& naming() const { return *m_naming; }

    // Name forms, by the naming options of the run.
    QString columnNameForm(const QString& name) const;
    QString tableNameForm(const QString& name) const;
    QString tableNameUnquoted(const QString& name) const;
    QString fullTableName(const QString& name) const; // with the time suffix when set
    // A table owner (schema) in name form: quoted as a table name is, never upper-cased or suffixed.
    QString ownerNameForm(const QString& owner) const { return nameForm(owner); }

    // " TYPE(size) ": a blank, type name, size part, a blank; never NOT NULL.
    QString columnTypeText(const TFieldMetadata& field) const;
    QString columnTypeTextWithLength(const TFieldMetadata& field, int precision, int length) const;
    // "(n)", "(p,s)" or empty, by the scope class of the field's type name.
    QString sizePart(const TFieldMetadata& field) const;
    // The type name is listed in the kind's "notModifyFieldType" section.
    bool neverNotNull(const QString& typeName) const;
    // The not-null part of a column definition: NOT NULL or empty.
    QString notNullPart(const TFieldMetadata& field) const;
    // " DEFAULT x AUTO_INCREMENT COMMENT '...'": what the field carries of them, or empty.
    QString columnObjectClauses(const TFieldMetadata& field) const;
    // A text in single quotes, escaped as the dialect reads it.
    QString textLiteral(const QString& text) const;

protected:
    const TTableMetadata* table() const { return m_table; }
    const TFieldMetadataList* fields() const { return m_fields; }
    const TIndexMetadataList* indexes() const { return m_indexes; }

private:
    QString quotedName(const QString& name) const;
    QString nameForm(const QString& name) const;

    int m_kind;
    const DbDialect* m_dialect; // never null, not owned
    const TDBOption* m_naming;  // never null
    TTableMetadata* m_table = nullptr;       // not owned
    TFieldMetadataList* m_fields = nullptr;  // not owned
    TIndexMetadataList* m_indexes = nullptr; // not owned
};

class TCommonCreateTable : public TAbsCreateTable {
public:
    using TAbsCreateTable::TAbsCreateTable;
};

class TExcelCreateTable : public TCommonCreateTable {
public:
    using TCommonCreateTable::TCommonCreateTable;
    // Worksheets carry "$"; comma-separated files do not.
    QString getTableSuffix() const override;
    bool csvFile() const { return m_csvFile; }
    void setCsvFile(bool on) { m_csvFile = on; }

private:
    bool m_csvFile = false;
};

// The generator that serves a kind: worksheet tables get their own class.
std::unique_ptr<TAbsCreateTable> createTableGenerator(int kind, const TDBOption& naming);

// The list exists and its primary index exists, is not skipped and has a column.
bool hasUsablePrimaryKey(const TIndexMetadataList* indexes);
// "col ASC,col2 DESC": destination names (source names when asked), in
// column-name form when a generator is given.
QString indexColumnList(const IIndexMetadata& index, const TAbsCreateTable* generator, bool useSourceNames);
// base, then base1, base2 ... until not among known (ignoring case); Oracle
// names are cut to the dialect's name length.
QString uniqueIndexName(const TAbsCreateTable& generator, const QString& base, const TStringList* known);
