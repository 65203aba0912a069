// Create-table, add-primary-key and index-name texts of the dialect generators,
// and Oracle number columns created in MariaDB.

#include "DbaccessTestSupport.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "foundation/DbKind.h"
#include "platform/db/DbQuery.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/TableMetadata.h"
#include "shell/DBOption.h"
#include "shell/TypeMapping.h"

namespace {

// An index whose columns are "dest" or "dest DESC" texts; source names are the
// destination names in lower case.
std::unique_ptr<TIndexMetadata> index(const QString& name, bool primary, const QStringList& columns)
{
    // A primary index is also marked unique and any other index is not, so the helper cannot build
    // a unique index that is not the primary key.
    auto ix = std::make_unique<TIndexMetadata>();
    ix->name = name;
    ix->isPrimary = primary;
    ix->isUnique = primary;
    for (const QString& c : columns) {
        IIndexField* f = ix->addField();
        // Only the text before the first space becomes the column name, so "d_date DESC" gives
        // "d_date", and a text without a space is taken whole.
        f->destName = c.section(u' ', 0, 0);
        f->sourceName = f->destName.toLower();
        // Only the exact " DESC" ending makes the column descending; every other column stays
        // ascending.
        f->descending = c.endsWith(QStringLiteral(" DESC"));
    }
    return ix;
}

// The table "orders" of the create-table example: id INT(10) not null as the
// key, name VARCHAR(50) nullable.
struct OrdersTable {
    TTableMetadata table{QStringLiteral("orders")};
    TFieldMetadataList fields;
    TIndexMetadataList indexes;
    // Each dialect case passes its own integer type name, so the id column carries the type text
    // that the expected statement shows.
    OrdersTable(const QString& idType = QStringLiteral("INT"))
    {
        // The arguments are name, type, length, precision, scale and not-null; -1 marks a size
        // part as absent, so id has precision 10 and scale 0 but no length.
        fields.add(makeField(QStringLiteral("id"), idType, -1, 10, 0, true));
        fields.add(makeField(QStringLiteral("name"), QStringLiteral("VARCHAR"), 50, -1, -1, false));
        // The single primary index covers only id; tests that need a composite or unusable key
        // change it after construction.
        indexes.add(index(QStringLiteral("PRIMARY"), true, {QStringLiteral("id")}));
    }
};

class CreateTable : public ::testing::Test {
protected:
    void SetUp() override { resetRunState(); }
    // dbOption() is shared state assigned by reference, so restoring the default options here
    // stops one test's naming settings from reaching the next.
    void TearDown() override { dbOption() = TDBOption(); }

    static void names(bool quote, bool upper, bool suffix = false)
    {
        dbOption().quoteNames = quote;
        dbOption().upperCaseNames = upper;
        dbOption().timeSuffix = suffix;
        // With the suffix on, the statement generators append this text to the created table name,
        // as the suffixed MySQL case shows with orders.
        dbOption().suffixText = suffix ? QStringLiteral("_202401021530") : QString();
    }
};

// The expected text is compared exactly, including the double space after CREATE TABLE and the
// three spaces left by the nullable column's empty clauses.
TEST_F(CreateTable, MySqlStatementOfTheOrdersExample)
{
    names(true, true);
    OrdersTable t;
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    EXPECT_EQ(g->getCreateTableSQL(t.table, t.fields, &t.indexes),
              QStringLiteral("CREATE TABLE  `ORDERS` (`ID` INT(10) NOT NULL,`NAME` VARCHAR(50)   ,PRIMARY KEY  (`ID`))"));
}

// Defaults, identity and comments go after a column's NOT NULL; checks after
// the key; the table's next identity value and comment after the columns.
// Comments are literals: a quote or backslash in one cannot end it.
TEST_F(CreateTable, SchemaObjectClausesOfTheMySqlStatement)
{
    names(true, true);
    OrdersTable t;
    // Identity on id adds AUTO_INCREMENT right after its NOT NULL.
    t.fields.getItem(0)->identity = true;
    t.fields.getItem(1)->defaultText = QStringLiteral("'none'");
    // The expected literal doubles the single quote and the backslash, while the non-ASCII
    // characters pass through unchanged.
    t.fields.getItem(1)->comment = QStringLiteral("it's a \\ 名称");
    // The check's name follows the upper-case option and becomes NAME_SET, but its expression is
    // copied as given.
    t.table.objects.checks.push_back({QStringLiteral("name_set"), QStringLiteral("`NAME` <> ''")});
    t.table.objects.comment = QStringLiteral("订单");
    // The next identity value becomes the table option AUTO_INCREMENT=500, placed before the table
    // comment.
    t.table.nextIdentity = 500;
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    EXPECT_EQ(g->getCreateTableSQL(t.table, t.fields, &t.indexes),
              QStringLiteral("CREATE TABLE  `ORDERS` (`ID` INT(10) NOT NULL AUTO_INCREMENT,"
                             "`NAME` VARCHAR(50)  DEFAULT 'none' COMMENT 'it''s a \\\\ 名称'  ,PRIMARY KEY  (`ID`),"
                             "CONSTRAINT `NAME_SET` CHECK (`NAME` <> '')) AUTO_INCREMENT=500 COMMENT='订单'"));
}

// The cases also show dialect differences in the name column. Oracle, Excel and PostgreSQL write
// VARCHAR without its length 50. Excel appends $ to the table name. PostgreSQL leaves plain names
// bare even with quoting on.
TEST_F(CreateTable, StatementsByKindAndNamingOptions)
{
    struct Case {
        int kind;
        bool quote, upper, suffix;
        QString idType;
        QString expected;
    } cases[] = {
        {dbkind::MySQL, false, false, false, QStringLiteral("INT"),
         QStringLiteral("CREATE TABLE  orders (id INT(10) NOT NULL,name VARCHAR(50)   ,PRIMARY KEY  (id))")},
        {dbkind::MySQL, true, false, true, QStringLiteral("INT"),
         QStringLiteral("CREATE TABLE  `orders_202401021530` (`id` INT(10) NOT NULL,`name` VARCHAR(50)   ,"
                        "PRIMARY KEY  (`id`))")},
        // The Oracle key comes from a separate statement.
        {dbkind::Oracle, true, true, false, QStringLiteral("NUMBER"),
         QStringLiteral("CREATE TABLE  \"ORDERS\" (\"ID\" NUMBER(10,0) NOT NULL,\"NAME\" VARCHAR   )")},
        {dbkind::Access, true, false, false, QStringLiteral("INTEGER"),
         QStringLiteral("CREATE TABLE  [orders] ([id] INTEGER NOT NULL,[name] VARCHAR(50)   ,PRIMARY KEY  ([id]))")},
        {dbkind::Excel, true, false, false, QStringLiteral("SQL_INTEGER"),
         QStringLiteral("CREATE TABLE  [orders$] ([id] SQL_INTEGER NOT NULL,[name] VARCHAR   ,"
                        "PRIMARY KEY  ([id]))")},
        {dbkind::PostgreSQL, true, true, false, QStringLiteral("integer"),
         QStringLiteral("CREATE TABLE  ORDERS (ID integer NOT NULL,NAME VARCHAR   ,PRIMARY KEY  (ID))")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case sets all three naming options, because the fixture resets them only between
        // tests and not between loop passes.
        names(c.quote, c.upper, c.suffix);
        OrdersTable t(c.idType);
        auto g = createTableGenerator(c.kind, dbOption());
        EXPECT_EQ(g->getCreateTableSQL(t.table, t.fields, &t.indexes), c.expected);
    }
}

TEST_F(CreateTable, OracleAddsThePrimaryKeyAfterwards)
{
    names(true, true);
    OrdersTable t(QStringLiteral("NUMBER"));
    // Only destName is set on the new key column, which is enough for the ALTER statement's column
    // list, ID then NAME.
    t.indexes.indexAt(0)->addField()->destName = QStringLiteral("name");
    auto g = createTableGenerator(dbkind::Oracle, dbOption());
    EXPECT_FALSE(g->getCreateTableSQL(t.table, t.fields, &t.indexes).contains(QStringLiteral("PRIMARY KEY")));
    // The call is given only the constraint name, yet the result names the ORDERS table and its
    // key columns, so those come from the preceding getCreateTableSQL call and that call must come
    // first.
    EXPECT_EQ(g->getAddPrimaryKeySQL(QStringLiteral("orders_PRIMARYKEY")),
              QStringLiteral("ALTER TABLE \"ORDERS\" ADD CONSTRAINT \"ORDERS_PRIMARYKEY\" PRIMARY KEY (\"ID\",\"NAME\")"));
}

TEST_F(CreateTable, KeyPartNeedsAUsablePrimaryIndex)
{
    // No naming options are set, so the defaults leave names bare and in their given case.
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    OrdersTable skipped;
    // A skipped primary index drops the key clause from the statement.
    skipped.indexes.indexAt(0)->skipped = true;
    EXPECT_FALSE(g->getCreateTableSQL(skipped.table, skipped.fields, &skipped.indexes).contains(QStringLiteral("PRIMARY")));
    OrdersTable none;
    // With no index list the column list closes directly, without a key clause or trailing comma.
    EXPECT_EQ(g->getCreateTableSQL(none.table, none.fields, nullptr),
              QStringLiteral("CREATE TABLE  orders (id INT(10) NOT NULL,name VARCHAR(50)   )"));
    TIndexMetadataList noColumns;
    // A primary index with no columns does not count as a usable key.
    noColumns.add(index(QStringLiteral("PK"), true, {}));
    EXPECT_FALSE(hasUsablePrimaryKey(&noColumns));
    EXPECT_FALSE(hasUsablePrimaryKey(nullptr));
    // The untouched PRIMARY index on id is usable.
    EXPECT_TRUE(hasUsablePrimaryKey(&none.indexes));
}

TEST_F(CreateTable, NameFormsKeepTheTimeSuffixToTheCreateName)
{
    names(true, true, true);
    auto mysql = createTableGenerator(dbkind::MySQL, dbOption());
    // Only fullTableName adds the suffix; the other name forms return the bare name, quoted or
    // unquoted.
    EXPECT_EQ(mysql->fullTableName(QStringLiteral("t1")), QStringLiteral("`T1_202401021530`"));
    EXPECT_EQ(mysql->tableNameForm(QStringLiteral("t1")), QStringLiteral("`T1`"));
    EXPECT_EQ(mysql->tableNameUnquoted(QStringLiteral("t1")), QStringLiteral("T1"));
    EXPECT_EQ(mysql->columnNameForm(QStringLiteral("c")), QStringLiteral("`C`"));

    names(true, false);
    auto excel = createTableGenerator(dbkind::Excel, dbOption());
    EXPECT_EQ(excel->tableNameForm(QStringLiteral("Sheet1")), QStringLiteral("[Sheet1$]"));
    EXPECT_EQ(excel->tableNameUnquoted(QStringLiteral("Sheet1")), QStringLiteral("Sheet1$"));
    // The reference cast throws std::bad_cast, failing the test, if the Excel generator is not a
    // TExcelCreateTable. In CSV mode the $ sheet marker is dropped.
    dynamic_cast<TExcelCreateTable&>(*excel).setCsvFile(true);
    EXPECT_EQ(excel->tableNameForm(QStringLiteral("Sheet1")), QStringLiteral("[Sheet1]"));
}

// A quote character inside a name from a configuration file must not end the
// quoted name: it is doubled, and the statement stays one valid statement.
TEST_F(CreateTable, QuoteInsideANameIsDoubled)
{
    // Quoting is on and upper case is off, so each expected form differs from its input only by
    // the outer quotes and the doubled quote inside.
    names(true, false);
    const struct {
        int kind;
        QString name;
        QString form;
    } cases[] = {
        {dbkind::MySQL, QStringLiteral("a`; drop table x; -- "), QStringLiteral("`a``; drop table x; -- `")},
        {dbkind::Oracle, QStringLiteral("T\" where 1=1 --"), QStringLiteral("\"T\"\" where 1=1 --\"")},
        {dbkind::Access, QStringLiteral("a]b"), QStringLiteral("[a]]b]")},
    };
    for (const auto& c : cases) {
        auto generator = createTableGenerator(c.kind, dbOption());
        EXPECT_EQ(generator->columnNameForm(c.name), c.form) << c.kind;
        EXPECT_EQ(generator->tableNameForm(c.name), c.form) << c.kind;
    }

    REQUIRE_MYSQL();
    auto mysql = openMySql();
    auto generator = createTableGenerator(dbkind::MySQL, dbOption());
    // The quoted forms are used directly in hand-written statements to show that the server
    // accepts them as single names.
    const QString table = generator->tableNameForm(QStringLiteral("crt_q`x"));
    const QString column = generator->columnNameForm(QStringLiteral("c`1"));
    // Dropping first lets the test run again after an earlier run left the table behind.
    mysql->execSQL(QStringLiteral("drop table if exists ") + table);
    mysql->execSQL(QStringLiteral("create table %1 (%2 int)").arg(table, column));
    mysql->execSQL(QStringLiteral("insert into %1 (%2) values (7)").arg(table, column));
    EXPECT_EQ(mysql->getSQLValue(QStringLiteral("select %1 from %2").arg(column, table)), QStringLiteral("7"));
    // getFieldList is given the raw name with its backtick and still finds the one column, so the
    // doubled backtick created a table whose stored name contains a single backtick.
    EXPECT_EQ(mysql->getFieldList(QStringLiteral("crt_q`x"))->getCount(), 1);
    // The table is dropped at the end so the server is left as it was found.
    mysql->execSQL(QStringLiteral("drop table ") + table);
}

// Without the quoting option a name goes bare only when it is one plain
// identifier; anything else is quoted, in the standard quotes where the
// dialect has none, so that it cannot be read as SQL.
TEST_F(CreateTable, NamesThatAreNoPlainIdentifierAreQuotedAnyway)
{
    // The MySQL cases show which names count as plain. Letters, digits, underscore, $, # and
    // non-ASCII letters stay bare. A leading digit, a dot, a space, a quote or an empty name
    // forces quoting, and an empty name becomes an empty pair of backticks.
    const struct {
        int kind;
        bool quote;
        QString name;
        QString form;
    } cases[] = {
        {dbkind::MySQL, false, QStringLiteral("h_lower"), QStringLiteral("h_lower")},
        {dbkind::MySQL, false, QStringLiteral("A$1#"), QStringLiteral("A$1#")},
        {dbkind::MySQL, false, QStringLiteral("表一"), QStringLiteral("表一")},
        {dbkind::MySQL, false, QStringLiteral("h_lower; delete from h_victim"), QStringLiteral("`h_lower; delete from h_victim`")},
        {dbkind::MySQL, false, QStringLiteral("1abc"), QStringLiteral("`1abc`")},
        {dbkind::MySQL, false, QStringLiteral("HR.EMP"), QStringLiteral("`HR.EMP`")},
        {dbkind::MySQL, false, QStringLiteral("a`b"), QStringLiteral("`a``b`")},
        {dbkind::MySQL, false, QString(), QStringLiteral("``")},
        {dbkind::Oracle, false, QStringLiteral("x--"), QStringLiteral("\"x--\"")},
        {dbkind::Oracle, false, QStringLiteral("my table"), QStringLiteral("\"my table\"")},
        {dbkind::Access, false, QStringLiteral("a(b)"), QStringLiteral("[a(b)]")},
        // A dialect without quote characters: the standard quotes, doubled inside.
        {dbkind::PostgreSQL, false, QStringLiteral("t; drop table x"), QStringLiteral("\"t; drop table x\"")},
        {dbkind::PostgreSQL, true, QStringLiteral("a\"b c"), QStringLiteral("\"a\"\"b c\"")},
        {dbkind::PostgreSQL, true, QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Upper case is off here, so every case checks only the decision to quote and the doubling
        // inside.
        names(c.quote, false);
        auto generator = createTableGenerator(c.kind, dbOption());
        EXPECT_EQ(generator->columnNameForm(c.name), c.form);
        EXPECT_EQ(generator->tableNameForm(c.name), c.form);
    }
    // The case option applies before the test for a plain name.
    names(false, true);
    // Upper-casing turns "a b" into "A B", and the space still forces the backticks even though
    // quoting is off.
    EXPECT_EQ(createTableGenerator(dbkind::MySQL, dbOption())->tableNameForm(QStringLiteral("a b")), QStringLiteral("`A B`"));
}

TEST_F(CreateTable, MssqlTextColumnsNeverTakeNotNull)
{
    TTableMetadata table(QStringLiteral("notes"));
    TFieldMetadataList fields;
    // The TEXT column is declared not null, yet the expected statement omits NOT NULL for it while
    // the varchar column keeps it.
    fields.add(makeField(QStringLiteral("body"), QStringLiteral("TEXT"), -1, -1, -1, true));
    fields.add(makeField(QStringLiteral("code"), QStringLiteral("varchar"), 8, -1, -1, true));
    auto g = createTableGenerator(dbkind::MSSQL, dbOption());
    EXPECT_EQ(g->getCreateTableSQL(table, fields, nullptr),
              QStringLiteral("CREATE TABLE  notes (body TEXT ,code varchar(8) NOT NULL  )"));
}

// columnTypeText returns the type padded by one space on each side. A type that already has
// parentheses, such as DATETIME(6), keeps them without a scale being added. Oracle NUMBER falls
// back to NUMBER(1) with no sizes and caps precision at 38, so 50,2 becomes 38,2. MySQL DECIMAL
// uses its own precision only when both precision and scale are known; otherwise it becomes 65
// with the given scale, or 30 when the scale is unknown or above 30. DOUBLE is never sized, and
// DB2 DECIMAL stays bare.
TEST_F(CreateTable, SizePartsByScopeClass)
{
    struct Case {
        int kind;
        const char* type;
        int length, precision, scale;
        const char* expected;
    } cases[] = {
        {dbkind::MySQL, "VARCHAR", 50, -1, -1, " VARCHAR(50) "},
        {dbkind::MySQL, "INT", -1, 10, 0, " INT(10) "},
        {dbkind::MySQL, "DECIMAL", -1, 12, 2, " DECIMAL(12,2) "},
        {dbkind::MySQL, "LONGTEXT", -1, -1, -1, " LONGTEXT "},
        {dbkind::MySQL, "DATETIME(6)", -1, -1, 6, " DATETIME(6) "},
        {dbkind::Oracle, "NUMBER", 22, -1, -1, " NUMBER(22) "},
        {dbkind::Oracle, "NUMBER", -1, -1, -1, " NUMBER(1) "},
        {dbkind::Oracle, "NUMBER", -1, 50, 2, " NUMBER(38,2) "},
        {dbkind::Oracle, "NUMBER", -1, 12, -1, " NUMBER(12) "},
        {dbkind::Oracle, "VARCHAR2", 20, -1, -1, " VARCHAR2(20) "},
        // Unknown precision: the widest exact MySQL decimal instead of an
        // invalid (-1,-1); binary floats keep their own full precision.
        {dbkind::MySQL, "DECIMAL", -1, -1, -1, " DECIMAL(65,30) "},
        {dbkind::MySQL, "decimal", -1, -1, 4, " decimal(65,4) "},
        {dbkind::MySQL, "DECIMAL", -1, -1, 40, " DECIMAL(65,30) "},
        {dbkind::MySQL, "DECIMAL", -1, 126, -1, " DECIMAL(65,30) "}, // Oracle FLOAT(126): binary digits
        {dbkind::MySQL, "DECIMAL", -1, 20, -1, " DECIMAL(65,30) "},
        {dbkind::MySQL, "DOUBLE", -1, -1, -1, " DOUBLE "},
        {dbkind::MySQL, "DOUBLE", -1, 126, -1, " DOUBLE "},
        {dbkind::MySQL, "FLOAT", -1, 10, 2, " FLOAT(10,2) "},
        {dbkind::DB2, "DECIMAL", -1, -1, -1, " DECIMAL "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto g = createTableGenerator(c.kind, dbOption());
        auto f = makeField(QStringLiteral("c"), QLatin1String(c.type), c.length, c.precision, c.scale, true);
        EXPECT_EQ(g->columnTypeText(*f), QLatin1String(c.expected));
    }
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    auto text = makeField(QStringLiteral("c"), QStringLiteral("VARCHAR"), 5, -1, -1, true);
    // The 60 passed here replaces the field's length 5 in the text.
    EXPECT_EQ(g->columnTypeTextWithLength(*text, -1, 60), QStringLiteral(" VARCHAR(60) "));
    // The field's own length stays 5, so the replacement affects only the returned text.
    EXPECT_EQ(text->getLength(), 5);
}

TEST_F(CreateTable, IndexColumnLists)
{
    names(true, true);
    auto ix = index(QStringLiteral("IX"), false, {QStringLiteral("d_date DESC"), QStringLiteral("n_int")});
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    // With a generator the names are quoted and upper-cased, and ascending columns are written
    // with an explicit ASC.
    EXPECT_EQ(indexColumnList(*ix, g.get(), false), QStringLiteral("`D_DATE` DESC,`N_INT` ASC"));
    // Without a generator the stored names appear as they are, unquoted.
    EXPECT_EQ(indexColumnList(*ix, nullptr, true), QStringLiteral("d_date DESC,n_int ASC"));
}

TEST_F(CreateTable, UniqueIndexNames)
{
    // base35 has 35 characters, seven for "ORDERS_" and 28 more, and cut30 is its first 30.
    const QString base35 = QStringLiteral("ORDERS_") + QString(28, u'A');
    const QString cut30 = base35.left(30);
    struct Case {
        int kind;
        QString base;
        QStringList known;
        QString expected;
    } cases[] = {
        {dbkind::MySQL, QStringLiteral("UX_CODE"), {}, QStringLiteral("UX_CODE")},
        {dbkind::MySQL, QStringLiteral("UX_CODE"), {QStringLiteral("ux_code")}, QStringLiteral("UX_CODE1")},
        {dbkind::MySQL, base35, {}, base35},
        {dbkind::Oracle, QStringLiteral("ORDERS_CUSTOMER_ID"), {QStringLiteral("ORDERS_CUSTOMER_ID")},
         QStringLiteral("ORDERS_CUSTOMER_ID1")},
        {dbkind::Oracle, base35, {}, cut30},
        {dbkind::Oracle, base35, {cut30, base35.left(29) + u'1', base35.left(29) + u'2'},
         base35.left(29) + u'3'},
    };
    // Three rules follow from the cases. The MySQL clash test ignores case, so a known "ux_code"
    // makes UX_CODE become UX_CODE1. MySQL keeps all 35 characters, while Oracle cuts to 30. When
    // the cut name is taken, Oracle keeps 29 characters plus a counter digit and counts up past 1
    // and 2 to 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        auto g = createTableGenerator(c.kind, dbOption());
        const TStringList known(c.known);
        EXPECT_EQ(uniqueIndexName(*g, c.base, &known), c.expected);
    }
    auto g = createTableGenerator(dbkind::MySQL, dbOption());
    // Without a list of known names the base name is returned unchanged.
    EXPECT_EQ(uniqueIndexName(*g, QStringLiteral("IX"), nullptr), QStringLiteral("IX"));
}

} // namespace

// ---- Oracle numbers as MySQL columns, through the real servers ----

namespace {

TEST(CreateTableFromOracle, NumberColumnsBecomeValidMySqlColumns)
{
    REQUIRE_ORACLE();
    REQUIRE_MYSQL();
    // A plain TEST has no fixture, so the run state is reset here and the options are restored by
    // hand at the end.
    resetRunState();
    dbOption().quoteNames = true;
    auto source = openOracle();
    auto dest = openMySql();
    // Column metadata from the dictionary, the field type from reading, as the importer combines them.
    const std::unique_ptr<TFieldMetadataList> meta = source->getFieldList(QStringLiteral("ALL_TYPES"));
    // The where 0=1 condition returns no rows, only the column definitions whose data types drive
    // the MySQL type names.
    const std::unique_ptr<DbQuery> probe = source->openSQL(QStringLiteral(
        "select \"N_PLAIN\", \"N_INT9\", \"N_INT19\", \"N_DEC\", \"F_FLOAT\", \"F_DOUBLE\" from \"ALL_TYPES\" where 0=1"));
    TTableMetadata table(QStringLiteral("ddl_numbers"));
    TFieldMetadataList fields;
    for (const DbFieldDef& def : probe->fieldDefs()) {
        // The dictionary metadata is cloned so the source list stays unchanged, and only the type
        // name is then replaced by the MySQL name for the data type as read.
        std::unique_ptr<TFieldMetadata> f = meta->findByName(def.name)->clone();
        f->setTypeName(fieldTypeNameOf(dbkind::MySQL, def.dataType));
        fields.add(std::move(f));
    }
    // The table is dropped before creating it, so a leftover from an earlier run cannot make the
    // create step fail.
    dropMySqlTable(*dest, table.name);
    TestErrorList errors;
    EXPECT_TRUE(dest->createTableWithKey(table, fields, &errors.list, nullptr, dest->generator()));
    const std::unique_ptr<TStringList> types = dest->getSQLList(QStringLiteral(
        "select COLUMN_NAME, COLUMN_TYPE from information_schema.COLUMNS where TABLE_SCHEMA = database() "
        "and TABLE_NAME = 'ddl_numbers' order by ORDINAL_POSITION"));
    ASSERT_TRUE(types);
    // Each line has the form NAME=TYPE. The number with unknown precision becomes decimal(65,30),
    // the 19-digit integer becomes decimal(19,0), and both floating types become double.
    EXPECT_EQ(types->lines(), QStringList({QStringLiteral("N_PLAIN=decimal(65,30)"), QStringLiteral("N_INT9=int(9)"),
                                           QStringLiteral("N_INT19=decimal(19,0)"),
                                           QStringLiteral("N_DEC=decimal(38,8)"), QStringLiteral("F_FLOAT=double"),
                                           QStringLiteral("F_DOUBLE=double")}));
    // The value has 21 integer digits and 9 fraction digits, a size that only the widened
    // decimal(65,30) column can hold exactly.
    dest->execSQL(QStringLiteral("insert into ddl_numbers (N_PLAIN, F_DOUBLE) values "
                                 "(-123456789012345678901.123456789, -2.25e-300)"));
    // Reading it back gives the same digits padded to 30 fraction places, so nothing was rounded
    // or cut.
    EXPECT_EQ(dest->getSQLValue(QStringLiteral("select N_PLAIN from ddl_numbers")),
              QStringLiteral("-123456789012345678901.123456789000000000000000000000"));
    dropMySqlTable(*dest, table.name);
    dbOption() = TDBOption();
}

} // namespace
