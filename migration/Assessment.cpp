/*
 * Assesses a copy job against a MySQL destination without moving any rows. It connects both sides,
 * rebuilds the run's plan and create statements, and records what the destination would refuse,
 * change or merely note, together with timing estimates. TAssessor::run fixes the order: connect,
 * build schema rules, read destination settings, measure insert speed, then assess the first plan
 * chunk of each table (structure, limits, sampled read speed, counted value checks, key collisions
 * and a create probe), then name collisions across tables and the source's objects, and last a
 * time for each worker count. Findings and descriptions of the queries issued build up in the
 * caller's TAssessment. assessmentText renders that result and assessmentExitStatus turns it into
 * 0, 1 or 2.
 */
#include "migration/Assessment.h"

#include "dbaccess/CreateTable.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/HeldRows.h"
#include "dbaccess/MySqlColumnDefinition.h"
#include "dbaccess/QualifiedTableName.h"
#include "dbaccess/SchemaObjects.h"
#include "dbaccess/TableSetup.h"
#include "foundation/CommonUtils.h"
#include "foundation/DbKind.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/RunPlan.h"
#include "migration/SchemaRules.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbValue.h"
#include "platform/db/FieldType.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrTrack.h"
#include "records/TableMetadata.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/IImportTable.h"
#include "shell/RunProgress.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// MySQL's limits.
constexpr qint64 kMostRowBytes = 65535;
// These limits are fixed here and are not read from the server. checkLimits compares the computed
// row, key, name, column and decimal sizes against them.
constexpr int kMostKeyBytes = 3072;
constexpr int kMostIdentifier = 64;
constexpr int kMostInnoDbColumns = 1017;
constexpr int kMostDecimalDigits = 65;
// The timed read: at most these rows or this time of each table.
constexpr int kSampleRows = 2000;
// sampleRead stops at whichever limit it reaches first, so a wide or slow table may be timed over
// far fewer than kSampleRows rows.
constexpr qint64 kSampleMilliseconds = 1500;
// The timed write: batches of rows into a temporary table, as the run sends them.
constexpr int kProbeRows = 300;
// measureDestination sends kProbeBatches inserts of kProbeRows rows each, so 5 × 300 = 1500 rows
// are timed in a single transaction.
constexpr int kProbeBatches = 5;
// At most this many examples are fetched for each counted finding and for each key collision.
constexpr int kExampleKeys = 3;
const QString kCustomPrefix = QStringLiteral("SQL@");

// A destination column type taken apart: "decimal(65,30)", " VARCHAR(100) ", "int(10) unsigned".
struct TTypeParts {
    QString name; // lower case
    // first and second are the numbers inside the parentheses, or -1 when absent: "decimal(65,30)"
    // gives 65 and 30, and " VARCHAR(100) " gives 100 and -1.
    int first = -1;
    int second = -1;
    bool unsignedType = false;
};

TTypeParts typeParts(const QString& text)
{
    // The pattern is anchored at the start but not at the end, so anything after the type, such as
    // "NOT NULL", is ignored. A text that does not start with letters gives an empty name and -1
    // for both numbers.
    static const QRegularExpression form(QStringLiteral(R"(^\s*([a-z]+)\s*(?:\((\d+)(?:\s*,\s*(\d+))?\))?\s*(unsigned)?)"),
                                         QRegularExpression::CaseInsensitiveOption);
    TTypeParts parts;
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return parts;
    parts.name = m.captured(1).trimmed().toLower();
    if (m.capturedLength(2) > 0)
        parts.first = m.captured(2).toInt();
    if (m.capturedLength(3) > 0)
        parts.second = m.captured(3).toInt();
    // "unsigned" counts only when it follows the type or its parentheses with nothing but spaces
    // in between.
    parts.unsignedType = m.capturedLength(4) > 0;
    return parts;
}

bool isLargeObjectType(const QString& name)
{
    // Catches blob, tinyblob, mediumtext, longtext and the like by their ending, and json by its
    // exact name.
    return name.endsWith(QLatin1String("blob")) || name.endsWith(QLatin1String("text")) || name == QLatin1String("json");
}

int decimalBytes(int digits)
{
    static const int kLeftover[] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
    // Each full group of nine digits takes four bytes and the leftover digits take the table's
    // entry. For 10 digits: 10 / 9 = 1 group of 4 bytes, plus kLeftover[1] = 1, giving 5.
    return digits / 9 * 4 + kLeftover[digits % 9];
}

// Bytes a column takes of MySQL's 65,535-byte row (large objects count their
// pointer, 9 to 12 bytes); charBytes is the character set's most bytes per character.
qint64 rowBytes(const TTypeParts& t, int charBytes)
{
    const QString& n = t.name;
    if (n == QLatin1String("tinyint") || n == QLatin1String("boolean") || n == QLatin1String("bool")
        || n == QLatin1String("year"))
        return 1;
    if (n == QLatin1String("smallint"))
        return 2;
    if (n == QLatin1String("mediumint") || n == QLatin1String("date"))
        return 3;
    if (n == QLatin1String("int") || n == QLatin1String("integer") || n == QLatin1String("float"))
        return 4;
    if (n == QLatin1String("bigint") || n == QLatin1String("double") || n == QLatin1String("real"))
        return 8;
    // For time types the first number is the fractional-seconds precision. datetime(6) gives 5 +
    // (6 + 1) / 2 = 8 bytes, while a datetime with no size has -1, raised to 0, giving 5 + 0 = 5.
    const int fsp = std::max(0, t.first);
    if (n == QLatin1String("time"))
        return 3 + (fsp + 1) / 2;
    if (n == QLatin1String("datetime"))
        return 5 + (fsp + 1) / 2;
    if (n == QLatin1String("timestamp"))
        return 4 + (fsp + 1) / 2;
    if (n == QLatin1String("decimal") || n == QLatin1String("numeric")) {
        // Without a precision, 10 is assumed. decimal(12,2) splits into 10 integer digits and 2
        // fraction digits, 5 + 1 = 6 bytes.
        const int p = t.first > 0 ? t.first : 10;
        const int s = std::max(0, t.second);
        return decimalBytes(p - s) + decimalBytes(s);
    }
    if (n == QLatin1String("char"))
        return qint64(std::max(1, t.first)) * charBytes;
    if (n == QLatin1String("binary"))
        return std::max(1, t.first);
    if (n == QLatin1String("varchar")) {
        const qint64 bytes = qint64(std::max(0, t.first)) * charBytes;
        // The length prefix is one byte up to 255 bytes and two above that: varchar(100) at 4
        // bytes per character is 400 + 2 = 402.
        return bytes + (bytes > 255 ? 2 : 1);
    }
    if (n == QLatin1String("varbinary"))
        return std::max(0, t.first) + (t.first > 255 ? 2 : 1);
    // Large objects count only their in-row pointer, chosen by prefix: tiny 9, medium 11, long 12,
    // and 10 for the plain kind.
    if (n.startsWith(QLatin1String("tiny")) && isLargeObjectType(n))
        return 9;
    if (n.startsWith(QLatin1String("medium")) && isLargeObjectType(n))
        return 11;
    if (n.startsWith(QLatin1String("long")) && isLargeObjectType(n))
        return 12;
    if (isLargeObjectType(n))
        return 10;
    // Any other name, including the empty name of an unparsed type, is counted as 8 bytes.
    return 8;
}

// Bytes of an index key over the column; -1 for a large object, which takes no key without a prefix.
qint64 keyBytes(const TTypeParts& t, int charBytes)
{
    if (isLargeObjectType(t.name))
        return -1;
    // Key bytes for varchar and varbinary leave out the length prefix that rowBytes adds:
    // varchar(100) at 3 bytes per character is 300 here but 302 in the row.
    if (t.name == QLatin1String("varchar"))
        return qint64(std::max(0, t.first)) * charBytes;
    if (t.name == QLatin1String("varbinary"))
        return std::max(0, t.first);
    return rowBytes(t, charBytes);
}

// These three groups decide in scanValues which value check a column gets; a source type that is
// in none of them gets no range check. isSourceText also decides which key columns are folded in
// checkKeyCollisions.
bool isSourceText(int fieldType)
{
    switch (TFieldType(fieldType)) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo: case ftWideMemo:
    case ftFmtMemo: case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool isSourceNumber(int fieldType)
{
    switch (TFieldType(fieldType)) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftBCD: case ftFMTBcd: case ftCurrency:
    case ftLongWord: case ftShortint: case ftByte: case ftFloat:
        return true;
    default:
        return false;
    }
}

bool isSourceDate(int fieldType)
{
    switch (TFieldType(fieldType)) {
    case ftDate: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp:
        return true;
    default:
        return false;
    }
}

QString sourceTypeText(const TFieldMetadata& f)
{
    QString text = f.getTypeName();
    // Precision with scale is used when both are known, a scale of 0 included, so precision 10
    // with scale 0 becomes "(10,0)". Otherwise precision alone is used, and otherwise the length
    // is added, but only to a character or raw type that has no parentheses yet: CHAR with length
    // 10 becomes CHAR(10).
    if (f.getPrecision() > 0 && f.getScale() >= 0)
        text += QStringLiteral("(%1,%2)").arg(f.getPrecision()).arg(f.getScale());
    else if (f.getPrecision() > 0)
        text += QStringLiteral("(%1)").arg(f.getPrecision());
    else if (f.getLength() > 0 && !text.contains(u'(')
             && (text.contains(QLatin1String("CHAR"), Qt::CaseInsensitive)
                 || text.contains(QLatin1String("RAW"), Qt::CaseInsensitive)))
        text += QStringLiteral("(%1)").arg(f.getLength());
    return text;
}

// One counted condition of the table's scan: rows whose value the destination refuses or changes.
struct TCheck {
    QString kind;
    // Only Refused findings with a positive count are added into a table's refusedRows; Change and
    // Note findings are reported only.
    TAssessFinding::Severity severity = TAssessFinding::Refused;
    QString column;
    QString condition; // over the source row
    QString text;      // the finding's text with %d for the count
};

// Holds one assessment's connections, options and destination facts while run works. The
// constructor only binds references and dereferences the job's copy mapping, so the job must have
// a mapping, and the job and the output must outlive the assessor.
class TAssessor {
public:
    TAssessor(TCopyConvert& job, TAssessment& out) : m_job(job), m_mapping(*job.copyMapping()), m_out(out) {}

    void run()
    {
        QElapsedTimer clock;
        clock.start();
        // The scope guard stores the elapsed time on every way out of run, including the early
        // returns and any exception.
        const TScopeExit timed([&] { m_out.assessSeconds = double(clock.elapsed()) / 1000.0; });
        m_job.applyRunOptions();
        int failedKind = -1;
        int errorCode = -1;
        QString failure;
        // When connecting fails, only connectFailure is set and connected stays false, which
        // assessmentExitStatus turns into 2.
        if (!m_mapping.connectBoth(failure, failedKind, errorCode, true)) {
            m_out.connectFailure = failure;
            return;
        }
        // Installed only after a successful connect, so the connections are released on every
        // later exit, thrown exceptions included.
        const TScopeExit release([this] { m_mapping.releaseConnections(); });
        m_out.connected = true;
        const TCopyContext context = TCopyContext::ofProcess();
        m_mapping.sourceConnection()->setCopyContext(context);
        m_mapping.destConnection()->setCopyContext(context);
        m_source = dynamic_cast<TDBConnection*>(m_mapping.sourceConnection());
        m_dest = dynamic_cast<TDBConnection*>(m_mapping.destConnection());
        // Both sides must be TDBConnection, because every later step issues SQL and reads metadata
        // through that class; otherwise the failure text is stored and the run ends.
        if (!m_source || !m_dest) {
            m_out.connectFailure = QStringLiteral("The job's connections are not database connections");
            return;
        }
        m_options = context.options();
        // Rules are built before any table is assessed, because assessEntry and checkKeyCollisions
        // read m_rules. Destination settings are read next so that the collation and the character
        // width are known before limits and key collisions are judged.
        buildSchemaRules();
        readDestination();
        // Split as the run splits: not with a row limit per table, emptying the source or a time suffix.
        const bool split = !m_job.clearSourceTable && !m_job.timeSuffix
            && getOptionInt(QStringLiteral("ExportTableRecordCount")) < 0;
        // The plan uses the same chunk size and split decision as a real run, so the chunk counts
        // and row estimates match what that run would produce.
        const TRunPlan plan = makeRunPlan(m_mapping, runChunkRows(m_job), split);
        m_out.parallel = runParallel(m_job);
        m_out.queries << assessText(QStringLiteral("qPlan"));
        // Measured once for the whole job; every table's time uses this single destination rate.
        measureDestination();
        std::vector<std::pair<double, qint64>> chunkWork; // seconds per chunk
        for (const TPlanChunk& chunk : plan.chunks) {
            // The plan lists each table once per chunk. Only part 0 stands for the table, and its
            // number of parts becomes table.chunks.
            if (chunk.part != 0)
                continue;
            TAssessTable table;
            table.source = chunk.source;
            table.destination = chunk.destination;
            table.custom = chunk.custom;
            table.rows = chunk.estimatedRows;
            table.chunks = chunk.parts;
            // A failure in one table is stored on that table and the loop goes on. assessmentText
            // then prints that table as not assessed, and refuses() counts it.
            try {
                assessEntry(table);
            } catch (const std::exception& e) {
                table.failure = exceptionMessage(e);
            }
            m_out.tables.push_back(std::move(table));
        }
        // Runs once every table is done, because collisions can only be judged across all of the
        // job's destination names, which assessEntry has already turned into full unquoted names.
        findNameCollisions();
        readObjects();
        // The job's time on n workers: chunks taken longest first by the least busy worker.
        std::vector<double> chunks;
        // Every chunk of the plan gets an equal share of its table's seconds: a 90 s table in 3
        // chunks gives three entries of 30 s.
        for (const TPlanChunk& chunk : plan.chunks)
            for (const TAssessTable& table : m_out.tables)
                if (table.source == chunk.source && table.destination == chunk.destination)
                    chunks.push_back(table.seconds / std::max(1, table.chunks));
        // Chunks are sorted longest first, and each goes to the worker with the least load so far;
        // the largest load is the job's time. For 30, 20, 20 and 10 on two workers: 30|0, 30|20,
        // 30|40, 40|40, so 40 s.
        std::sort(chunks.rbegin(), chunks.rend());
        // Worker counts 1, 2, 4 and 8 are always estimated, plus the job's own parallel setting
        // when it is none of these, all kept in ascending order.
        QList<int> counts{1, 2, 4, 8};
        if (!counts.contains(m_out.parallel))
            counts << m_out.parallel;
        std::sort(counts.begin(), counts.end());
        for (int workers : counts) {
            std::vector<double> load(size_t(workers), 0.0);
            for (double seconds : chunks)
                *std::min_element(load.begin(), load.end()) += seconds;
            m_out.secondsByWorkers.emplace_back(workers, *std::max_element(load.begin(), load.end()));
        }
    }

private:
    void readDestination()
    {
        std::unique_ptr<DbQuery> q = m_dest->openSQL(
            QStringLiteral("select @@collation_database, @@character_set_database, @@lower_case_table_names, version()"));
        // The row gives the collation and the widest character of the database's character set: 4
        // bytes for utf8mb4, 3 for other utf8 names, 1 for latin1 and ascii, and 4 for anything
        // else, which is also the default when no row comes back.
        if (!q->eof()) {
            m_out.collation = q->field(0).asString();
            const QString charset = q->field(1).asString().toLower();
            m_charBytes = charset == QLatin1String("utf8mb4") ? 4
                : charset.startsWith(QLatin1String("utf8")) ? 3
                : charset == QLatin1String("latin1") || charset == QLatin1String("ascii") ? 1
                                                                                          : 4;
        }
        if (!q->eof()) {
            // Any lower_case_table_names other than "0" makes table names compare without letter
            // case. The version text decides whether MariaDB's rule for long unique keys applies.
            m_namesCaseBlind = q->field(2).asString().trimmed() != QLatin1String("0");
            m_mariaDb = q->field(3).asString().contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
        }
    }

    // Single-row inserts into a temporary table in transactions of 300, as a run writes rows.
    void measureDestination()
    {
        try {
            // The probe rows go into a session-only temporary table, so nothing lasting is
            // written.
            m_dest->execSQL(QStringLiteral("create temporary table quenlor_assess_probe "
                                           "(id int primary key, name varchar(100), amount decimal(12,2))"));
            // The drop runs on every way out, and its own failure is swallowed so that it cannot
            // replace an exception from the timing.
            const TScopeExit drop([this] {
                try {
                    m_dest->execSQL(QStringLiteral("drop temporary table quenlor_assess_probe"));
                } catch (const std::exception&) {
                }
            });
            // Batches of 300 rows in one statement each, as the run's array execution sends them.
            QStringList values;
            // The 300 value tuples are built once and reused for each batch.
            for (int i = 0; i < kProbeRows; ++i)
                values << QStringLiteral("(%1, 'probe row %1', %1.25)").arg(i);
            QElapsedTimer clock;
            clock.start();
            // All batches run in one transaction. Each batch deletes the previous rows first so
            // that the primary key values do not collide.
            m_dest->execSQL(QStringLiteral("start transaction"));
            for (int batch = 0; batch < kProbeBatches; ++batch) {
                m_dest->execSQL(QStringLiteral("delete from quenlor_assess_probe"));
                m_dest->execSQL(QStringLiteral("insert into quenlor_assess_probe values ") + values.join(u','));
            }
            m_dest->execSQL(QStringLiteral("commit"));
            // The floor of one microsecond keeps the rate finite: 1500 rows in 0.5 s gives 3000
            // rows per second.
            const double seconds = std::max(1e-6, double(clock.nsecsElapsed()) / 1e9);
            m_out.destRowsPerSecond = kProbeRows * kProbeBatches / seconds;
            m_out.queries << assessText(QStringLiteral("qDestProbe"), {kProbeRows * kProbeBatches});
        } catch (const std::exception&) {
            // Any failure leaves a rate of 0, which assessEntry treats as unknown and leaves out
            // of each table's pace.
            m_out.destRowsPerSecond = 0;
        }
    }

    void assessEntry(TAssessTable& table)
    {
        // A custom SQL entry is only noted and its destination name normalised. Structure, limits,
        // scans and timing are not assessed for it.
        if (table.custom) {
            table.findings.push_back({TAssessFinding::Note, QStringLiteral("custom"),
                                      assessText(QStringLiteral("custom")), -1, {}});
            table.destination = m_dest->generator().tableNameUnquoted(
                fullDestinationName(table.destination, m_dest->context().naming()));
            return;
        }
        const TDBOption& naming = m_dest->context().naming();
        const QString configuredName = table.destination;
        // configuredName is kept because the create statement is generated from it, while the full
        // name is used to look up and report the destination table.
        const QString fullName = fullDestinationName(configuredName, naming);
        table.destination = m_dest->generator().tableNameUnquoted(fullName);

        // The source's structure, as the run reads it.
        std::unique_ptr<TFieldMetadataList> fields = m_source->getFieldList(table.source);
        // A missing source table, or one without columns, ends this table's assessment with an
        // exception that run stores as the table's failure.
        if (!fields || fields->getCount() == 0)
            throw std::runtime_error(assessText(QStringLiteral("noTable"), {table.source}).toStdString());
        // Lines have the form destination=source. The mapping's match lines are reversed into that
        // form; without them every source column maps to a column of the same name.
        TStringList fieldMap; // destination=source
        if (const TStringList* matches = m_mapping.fieldMatchLines(table.source)) {
            reverseNameValueLines(*matches, fieldMap);
        } else {
            for (int i = 0; i < fields->getCount(); ++i)
                fieldMap.add(fields->getItem(i)->getName() + u'=' + fields->getItem(i)->getName());
        }
        QStringList sourceColumns;
        for (qsizetype i = 0; i < fieldMap.count(); ++i)
            sourceColumns << m_source->generator().columnNameForm(fieldMap.valueFromIndex(i));
        const QString tableForm = m_source->sourceTableForm(table.source);
        const QString columnList = sourceColumns.join(u',');
        TDatasetFieldDefList defs;
        {
            // A where 1 = 0 query returns no rows yet still gives the driver's field definitions
            // for exactly the mapped columns.
            std::unique_ptr<DbQuery> probe =
                m_source->openSQL(QStringLiteral("select %1 from %2 where 1 = 0").arg(columnList, tableForm));
            defs.fillFromQuery(*probe);
        }
        std::unique_ptr<TIndexMetadataList> indexes = m_source->getIndexList(table.source);
        mapIndexColumns(fieldMap, indexes.get());

        // What the destination has, and what the run does with it.
        table.exists = m_dest->tableExists(fullName);
        // The table is created when it is missing or when the job drops it first. Only then are
        // the create statement, the limits and the create probe assessed.
        const bool willCreate = !table.exists || m_job.dropDestTable;
        std::vector<std::pair<QString, TMySqlColumnDefinition>> existing;
        if (table.exists)
            noteExisting(table, fullName, existing);

        // The create statement, by the run's own generator.
        TImportTableSource in{&fieldMap, m_source->getDBType(), fields.get(), &defs, indexes.get()};
        const TColumnTypeRules* rules = m_rules ? m_rules->typeRules(table.source) : nullptr;
        in.typeRules = rules;
        QString missing;
        TAbsCreateTable& generator = m_dest->generator();
        const TCopyOptions objects = m_job.copyContext(QString()).options();
        QStringList notTakenOver; // defaults, checks, identity and comments the table will not have
        const std::unique_ptr<TFieldMetadataList> destFields =
            destinationFields(in, m_dest->getDBType(), generator, configuredName, &objects, &notTakenOver, &missing);
        // A null result means a mapped column could not be placed, and missing names it for the
        // failure text.
        if (!destFields)
            throw std::runtime_error(assessText(QStringLiteral("noColumn"), {missing, table.source}).toStdString());
        if (willCreate) {
            // As the run names it: the configured name, the generator adds the time suffix.
            TTableMetadata configured(configuredName);
            takeOverTableObjects(configuredName, *fields, fieldMap, *destFields, indexes.get(), configured, generator,
                                 objects, notTakenOver);
            for (const QString& text : notTakenOver)
                table.findings.push_back({TAssessFinding::Note, QStringLiteral("notTakenOver"), text, -1, {}});
            table.createStatement = generator.getCreateTableSQL(configured, *destFields, indexes.get());
            // When the generator keeps the primary key out of the create statement, the add-key
            // statement is appended after ";\n". probeCreate later cuts it off at that separator.
            if (!generator.inlinePrimaryKey() && hasUsablePrimaryKey(indexes.get()))
                table.createStatement += QStringLiteral(";\n") + generator.getAddPrimaryKeySQL(QStringLiteral("PK"));
        }

        // Columns: source type, chosen type and why.
        std::vector<TTypeParts> destTypes;
        for (qsizetype i = 0; i < fieldMap.count(); ++i) {
            TAssessColumn column;
            column.destination = fieldMap.name(i);
            column.source = fieldMap.valueFromIndex(i);
            const TFieldMetadata* src = fields->findByName(column.source);
            column.sourceType = src ? sourceTypeText(*src) : QString();
            const TDatasetFieldDef* def = defs.findDef(column.source);
            const TFieldMetadata* dst = destFields->findByName(column.destination);
            // For an existing table that is kept, the column type is read from the live table by
            // case-blind name, and why says whether that column was found there.
            if (!willCreate) {
                auto found = std::find_if(existing.begin(), existing.end(), [&](const auto& e) {
                    return e.first.compare(column.destination, Qt::CaseInsensitive) == 0;
                });
                column.destType = found != existing.end() ? found->second.type : QString();
                column.why = found != existing.end() ? assessText(QStringLiteral("whyExisting"))
                                                     : assessText(QStringLiteral("whyMissing"));
            } else if (dst) {
                const QString notNull = generator.notNullPart(*dst).trimmed();
                // The field's own type text wins; otherwise the generator's is used. The not-null
                // part is appended, giving for example "varchar(100) NOT NULL".
                const QString type =
                    dst->typeText().isEmpty() ? generator.columnTypeText(*dst).trimmed() : dst->typeText();
                column.destType = type + (notNull.isEmpty() ? QString() : u' ' + notNull);
                // Rules are keyed by the upper-case source column name.
                const bool ruled = rules && rules->count(column.source.toUpper()) > 0;
                if (ruled) {
                    column.why = assessText(QStringLiteral("whyRule"));
                } else {
                    column.why = assessText(QStringLiteral("whyMapping"),
                                            {def ? fieldTypeName(def->dataType) : QStringLiteral("?"), dst->getTypeName()});
                    int precision = dst->getPrecision();
                    int scale = dst->getScale();
                    // True only when the generator's size part differs from the field's own
                    // precision and scale; only then is the clamped size added to why.
                    if (autoDetectLengthOf(generator, *dst, precision, scale))
                        column.why += assessText(QStringLiteral("whyClamped"), {dst->getPrecision(), dst->getScale()});
                }
            }
            // destTypes stays aligned by position with fieldMap and table.columns, and checkLimits
            // and scanValues index all three by the same position.
            destTypes.push_back(typeParts(column.destType));
            table.columns.push_back(column);
        }

        if (willCreate)
            checkLimits(table, fieldMap, destTypes, indexes.get());
        sampleRead(table, columnList, tableForm);
        scanValues(table, fieldMap, defs, fields.get(), destTypes, indexes.get(), tableForm, willCreate, existing);
        if (willCreate)
            probeCreate(table);
        if (table.rows < 0)
            table.rows = 0;
        // A worker reads ahead while it writes: the slower side sets the pace.
        double perRow = table.sampleRowsPerSecond > 0 ? 1.0 / table.sampleRowsPerSecond : 0;
        if (m_out.destRowsPerSecond > 0)
            perRow = std::max(perRow, 1.0 / m_out.destRowsPerSecond);
        // For example, reading at 2000 rows/s and writing at 500 rows/s gives 1/500 s per row, so
        // 100,000 rows take 200 s.
        table.seconds = double(table.rows) * perRow;
        // indexCollation findings are left out because those rows do arrive and only the index
        // fails. A row hit by two checks is counted twice.
        for (const TAssessFinding& f : table.findings)
            if (f.severity == TAssessFinding::Refused && f.count > 0 && f.kind != QLatin1String("indexCollation"))
                table.refusedRows += f.count;
        // A table refused as a whole counts all its rows, which replaces the per-finding sum.
        if (table.tableRefused)
            table.refusedRows = table.rows;
    }

    static bool autoDetectLengthOf(const TAbsCreateTable& generator, const TFieldMetadata& field, int& precision,
                                   int& scale)
    {
        // before packs precision and scale into one number so they can be compared at once: (12,2)
        // becomes 12002.
        const int before = precision * 1000 + scale;
        const QString size = generator.sizePart(field);
        const TTypeParts parts = typeParts(field.getTypeName() + size);
        if (parts.first >= 0)
            precision = parts.first;
        if (parts.second >= 0)
            scale = parts.second;
        // A field without a precision never reports a change, even when its size part carries
        // numbers.
        return field.getPrecision() > 0 && before != precision * 1000 + scale;
    }

    void noteExisting(TAssessTable& table, const QString& fullName,
                      std::vector<std::pair<QString, TMySqlColumnDefinition>>& existing)
    {
        // As the run asks it before any row moves.
        const THeldRows heldRows = countHeldRows(*m_dest, fullName);
        // Held rows are counted first so that the drop, empty and append findings can show how
        // many existing rows they affect.
        const qint64 held = heldRows.rows;
        m_out.queries << assessText(QStringLiteral("qDestCount"), {table.destination});
        // Once the table is dropped, the existing columns no longer matter, so no column
        // definitions or check constraints are read.
        if (m_job.dropDestTable) {
            table.findings.push_back({TAssessFinding::Change, QStringLiteral("drop"),
                                      assessText(QStringLiteral("drop"), {table.destination, rowsText(held)}), held, {}});
            return;
        }
        if (m_job.clearDestTable) {
            table.findings.push_back({TAssessFinding::Change, QStringLiteral("empty"),
                                      assessText(QStringLiteral("empty"), {table.destination, rowsText(held)}), held, {}});
        } else {
            table.findings.push_back({TAssessFinding::Change, QStringLiteral("append"),
                                      assessText(QStringLiteral("append"), {table.destination, rowsText(held)}), held, {}});
            // Rows already present may clash with incoming ones. With a key they are refused and
            // without one they are only noted; a count of -1 keeps them out of refusedRows.
            if (held > 0)
                table.findings.push_back(
                    {heldRows.keyed ? TAssessFinding::Refused : TAssessFinding::Note, QStringLiteral("heldKeys"),
                     assessText(heldRows.keyed ? QStringLiteral("heldKeyed") : QStringLiteral("heldUnkeyed"),
                                {rowsText(held)}),
                     -1, {}});
        }
        existing = readMySqlColumnDefinitions(*m_dest, fullName);
        // Rows a CHECK constraint refuses are not counted here: the constraints are named instead.
        try {
            // The name is put into a quoted literal with its quotes and backslashes doubled. A
            // failing query is ignored and simply yields no checks finding.
            const std::unique_ptr<TStringList> checks = m_dest->getSQLList(
                QStringLiteral("select CONSTRAINT_NAME from information_schema.TABLE_CONSTRAINTS where "
                               "CONSTRAINT_SCHEMA = database() and CONSTRAINT_TYPE = 'CHECK' and TABLE_NAME = '%1' "
                               "order by CONSTRAINT_NAME")
                    .arg(QString(fullName).replace(u'\'', QStringLiteral("''")).replace(u'\\', QStringLiteral("\\\\"))));
            if (checks && checks->count() > 0)
                table.findings.push_back({TAssessFinding::Note, QStringLiteral("checks"),
                                          assessText(QStringLiteral("destChecks"), {checks->lines().join(QStringLiteral(", "))}),
                                          -1, {}});
        } catch (const std::exception&) {
        }
    }

    void addLimit(TAssessTable& table, const QString& kind, const QString& text, bool refusesTable)
    {
        // Every limit is a refused finding without a count, so it adds nothing to refusedRows
        // unless it also refuses the whole table.
        table.findings.push_back({TAssessFinding::Refused, kind, text, -1, {}});
        if (refusesTable)
            table.tableRefused = true;
    }

    void checkLimits(TAssessTable& table, const TStringList& fieldMap, const std::vector<TTypeParts>& types,
                     const TIndexMetadataList* indexes)
    {
        qint64 bytes = 0;
        int nullable = 0;
        for (size_t i = 0; i < types.size(); ++i) {
            bytes += rowBytes(types[i], m_charBytes);
            // A column counts as nullable unless its destination type text says NOT NULL.
            if (!table.columns[i].destType.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
                ++nullable;
        }
        // Null flags take one bit per nullable column, rounded up to whole bytes: 9 nullable
        // columns add 2 bytes.
        bytes += (nullable + 7) / 8;
        if (bytes > kMostRowBytes)
            addLimit(table, QStringLiteral("rowSize"),
                     assessText(QStringLiteral("rowSize"), {rowsText(bytes), rowsText(kMostRowBytes)}), true);
        if (int(types.size()) > kMostInnoDbColumns)
            addLimit(table, QStringLiteral("columns"),
                     assessText(QStringLiteral("columns"), {int(types.size()), kMostInnoDbColumns}), true);
        if (table.destination.size() > kMostIdentifier)
            addLimit(table, QStringLiteral("identifier"),
                     assessText(QStringLiteral("identifierTable"), {table.destination, int(table.destination.size())}),
                     true);
        QSet<QString> seen;
        for (qsizetype i = 0; i < fieldMap.count(); ++i) {
            const QString name = fieldMap.name(i);
            if (name.size() > kMostIdentifier)
                addLimit(table, QStringLiteral("identifier"),
                         assessText(QStringLiteral("identifierColumn"), {name, int(name.size())}), true);
            // Column names that differ only in letter case collide. The second and every later
            // spelling is reported.
            if (seen.contains(name.toLower()))
                addLimit(table, QStringLiteral("nameCase"), assessText(QStringLiteral("columnCase"), {name}), true);
            seen.insert(name.toLower());
        }
        for (int x = 0; indexes && x < indexes->count(); ++x) {
            const IIndexMetadata* index = indexes->indexAt(x);
            // Indexes marked as skipped are not assessed against the limits.
            if (index->skipped)
                continue;
            qint64 key = 0;
            QString blob;
            for (int c = 0; c < index->fieldCount(); ++c) {
                const qsizetype at = indexOfDest(fieldMap, index->fieldAt(c)->destName);
                // Index columns that are not in the field map add nothing to the key.
                if (at < 0)
                    continue;
                const qint64 b = keyBytes(types[size_t(at)], m_charBytes);
                // A large-object column makes the key impossible without a prefix; if there are
                // several, the last one found is named.
                if (b < 0)
                    blob = index->fieldAt(c)->destName;
                else
                    key += b;
            }
            // The same choice decides the outcome: a large-object column or an overlong key
            // refuses the whole table only for the primary key, while a secondary index failing
            // leaves the rows copyable. On MariaDB an overlong unique non-primary key is only
            // noted.
            if (!blob.isEmpty())
                addLimit(table, QStringLiteral("indexKey"),
                         assessText(QStringLiteral("indexLob"), {index->name, blob}), index->isPrimary);
            else if (key > kMostKeyBytes && m_mariaDb && index->isUnique && !index->isPrimary)
                table.findings.push_back({TAssessFinding::Note, QStringLiteral("indexKey"),
                                          assessText(QStringLiteral("indexBytesHash"),
                                                     {index->name, rowsText(key), kMostKeyBytes}),
                                          -1, {}});
            else if (key > kMostKeyBytes)
                addLimit(table, QStringLiteral("indexKey"),
                         assessText(index->isPrimary ? QStringLiteral("primaryKeyBytes") : QStringLiteral("indexBytes"),
                                    {index->name, rowsText(key), kMostKeyBytes}),
                         index->isPrimary);
            // An overlong index name is refused but does not refuse the table.
            if (index->name.size() > kMostIdentifier)
                addLimit(table, QStringLiteral("identifier"),
                         assessText(QStringLiteral("identifierIndex"), {index->name, int(index->name.size())}), false);
        }
    }

    static qsizetype indexOfDest(const TStringList& fieldMap, const QString& dest)
    {
        for (qsizetype i = 0; i < fieldMap.count(); ++i)
            if (fieldMap.name(i).compare(dest, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The server itself judges the create statement, on a temporary table of this session.
    void probeCreate(TAssessTable& table)
    {
        // There is nothing to probe when limits already refuse the table, or when no statement was
        // generated because an existing table is kept.
        if (table.tableRefused || table.createStatement.isEmpty())
            return;
        static const QRegularExpression createTable(QStringLiteral(R"(^\s*create\s+table\s+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        // Only the part before the first ";\n" is run, which leaves out any appended
        // add-primary-key statement.
        QString statement = table.createStatement.section(QStringLiteral(";\n"), 0, 0);
        if (!createTable.match(statement).hasMatch())
            return;
        // Rewritten as a temporary table so that the server checks the definition without leaving
        // a real table behind.
        statement.replace(createTable, QStringLiteral("create temporary table "));
        m_out.queries << assessText(QStringLiteral("qCreateProbe"), {table.destination});
        try {
            m_dest->execSQL(statement);
        } catch (const std::exception& e) {
            // The server's error text becomes a refusal of the whole table.
            addLimit(table, QStringLiteral("createFails"),
                     assessText(QStringLiteral("createFails"), {exceptionMessage(e)}), true);
            return;
        }
        try {
            // Drop errors are ignored; the temporary table belongs to this session only.
            m_dest->execSQL(QStringLiteral("drop temporary table %1")
                                .arg(m_dest->generator().tableNameForm(table.destination)));
        } catch (const std::exception&) {
        }
    }

    void sampleRead(TAssessTable& table, const QString& columnList, const QString& tableForm)
    {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<DbQuery> q = m_source->openSQL(QStringLiteral("select %1 from %2").arg(columnList, tableForm));
        qint64 rows = 0;
        qint64 bytes = 0;
        // Reading stops at the end of the data, at 2000 rows or at 1.5 s, whichever comes first.
        for (; !q->eof() && rows < kSampleRows && clock.elapsed() < kSampleMilliseconds; q->next()) {
            for (int i = 0; i < q->fieldCount(); ++i) {
                const DbValue& value = q->currentValue(i);
                // Each non-null value counts the larger of its byte size and its text size.
                bytes += value.isNull() ? 0 : std::max(value.byteSize(), value.textSize());
            }
            ++rows;
        }
        const double seconds = std::max(1e-6, double(clock.nsecsElapsed()) / 1e9);
        q->close();
        table.sampleRowsPerSecond = rows > 0 ? double(rows) / seconds : 0;
        // Average row size times the estimated rows: 300,000 bytes over 2000 rows is 150 per row,
        // so 1,000,000 rows gives 150,000,000 bytes. bytes is left as it was when nothing was read
        // or the row count is unknown.
        if (rows > 0 && table.rows >= 0)
            table.bytes = qint64(double(bytes) / double(rows) * double(table.rows));
        m_out.queries << assessText(QStringLiteral("qSample"), {table.source, rowsText(rows)});
    }

    QString keyColumnsOf(const TIndexMetadataList* indexes, const TStringList& fieldMap) const
    {
        // Example keys come from the primary key's source columns or, without a primary key, from
        // the first mapped source column.
        const IIndexMetadata* key = indexes ? indexes->primaryIndex() : nullptr;
        QStringList names;
        for (int c = 0; key && c < key->fieldCount(); ++c)
            names << m_source->generator().columnNameForm(key->fieldAt(c)->sourceName);
        if (names.isEmpty() && fieldMap.count() > 0)
            names << m_source->generator().columnNameForm(fieldMap.valueFromIndex(0));
        return names.join(u',');
    }

    QStringList examples(const QString& keys, const QString& tableForm, const QString& condition)
    {
        QStringList out;
        // The source query is limited to kExampleKeys rows. Each row becomes its key values joined
        // by commas, with a null shown as NULL.
        std::unique_ptr<DbQuery> q = m_source->openSQL(QStringLiteral("select %1 from %2 where %3 fetch first %4 rows only")
                                                           .arg(keys, tableForm, condition)
                                                           .arg(kExampleKeys));
        for (; !q->eof() && out.size() < kExampleKeys; q->next()) {
            QStringList values;
            for (int i = 0; i < q->fieldCount(); ++i)
                values << (q->field(i).isNull() ? QStringLiteral("NULL") : q->field(i).asString());
            out << values.join(u',');
        }
        return out;
    }

    void scanValues(TAssessTable& table, const TStringList& fieldMap, const TDatasetFieldDefList& defs,
                    const TFieldMetadataList* fields, const std::vector<TTypeParts>& types,
                    const TIndexMetadataList* indexes, const QString& tableForm, bool willCreate,
                    const std::vector<std::pair<QString, TMySqlColumnDefinition>>& existing)
    {
        std::vector<TCheck> checks;
        QStringList lobs;
        QStringList lobNames;
        for (qsizetype i = 0; i < fieldMap.count(); ++i) {
            const QString source = fieldMap.valueFromIndex(i);
            const QString col = m_source->generator().columnNameForm(source);
            const TDatasetFieldDef* def = defs.findDef(source);
            const int type = def ? def->dataType : 0;
            const TTypeParts& t = types[size_t(i)];
            const TFieldMetadata* src = fields->findByName(source);
            // Each column gets at most one range check, taken from the first branch whose source
            // kind and destination type match.
            if ((t.name == QLatin1String("decimal") || t.name == QLatin1String("numeric")) && isSourceNumber(type)) {
                const int p = t.first > 0 ? t.first : 10;
                const int s = std::max(0, t.second);
                // A value counts when its magnitude reaches 10^(p-s) or when it has more than s
                // fraction digits: decimal(12,2) tests abs(x) >= 1e10 or x <> round(x, 2).
                const QString limit = p - s > 0 ? QStringLiteral("1e%1").arg(p - s) : QStringLiteral("1");
                checks.push_back({QStringLiteral("decimalRange"), TAssessFinding::Refused, source,
                                  QStringLiteral("(abs(%1) >= %2 or %1 <> round(%1, %3))").arg(col, limit).arg(s),
                                  assessText(QStringLiteral("decimalRange"),
                                             {source, QStringLiteral("DECIMAL(%1,%2)").arg(p).arg(s)})});
            } else if (isSourceNumber(type) && !t.name.isEmpty()
                       && (t.name.endsWith(QLatin1String("int")) || t.name == QLatin1String("integer"))) {
                // Bits by integer name, with 32 for int, integer and any other name ending in
                // "int".
                const int bits = t.name == QLatin1String("tinyint") ? 8
                    : t.name == QLatin1String("smallint")           ? 16
                    : t.name == QLatin1String("mediumint")          ? 24
                    : t.name == QLatin1String("bigint")             ? 64
                                                                    : 32;
                const QString low = t.unsignedType ? QStringLiteral("0")
                                                   : QString::number(-std::pow(2.0, bits - 1), 'f', 0);
                // Signed limits run from -2^(bits-1) to 2^(bits-1)-1 and unsigned from 0 to
                // 2^bits-1: smallint gives -32768 to 32767, unsigned tinyint 0 to 255. The trunc
                // test also counts values with a fraction.
                const QString high = QString::number(std::pow(2.0, t.unsignedType ? bits : bits - 1) - 1, 'f', 0);
                checks.push_back({QStringLiteral("integerRange"), TAssessFinding::Refused, source,
                                  QStringLiteral("(%1 < %2 or %1 > %3 or %1 <> trunc(%1))").arg(col, low, high),
                                  assessText(QStringLiteral("integerRange"), {source, t.name.toUpper()})});
            } else if (isSourceDate(type) && t.name == QLatin1String("timestamp")) {
                // Source values outside the two literal bounds are counted as refused for a
                // timestamp column.
                checks.push_back({QStringLiteral("dateRange"), TAssessFinding::Refused, source,
                                  QStringLiteral("(%1 < timestamp '1970-01-01 00:00:01' or %1 >= timestamp "
                                                 "'2038-01-19 03:14:08')")
                                      .arg(col),
                                  assessText(QStringLiteral("timestampRange"), {source})});
            } else if (isSourceDate(type) && (t.name == QLatin1String("datetime") || t.name == QLatin1String("date"))) {
                // Before year 1 (BC, or the source's minus infinity) no destination date holds it: refused.
                checks.push_back({QStringLiteral("dateInvalid"), TAssessFinding::Refused, source,
                                  QStringLiteral("%1 < date '0001-01-01'").arg(col),
                                  assessText(QStringLiteral("dateInvalid"), {source})});
                // Dates from year 1 up to the year 999 are only noted, not refused.
                checks.push_back({QStringLiteral("dateRange"), TAssessFinding::Note, source,
                                  QStringLiteral("(%1 >= date '0001-01-01' and %1 < date '1000-01-01')").arg(col),
                                  assessText(QStringLiteral("dateRange"), {source, t.name.toUpper()})});
            } else if (isSourceText(type) && (t.name == QLatin1String("varchar") || t.name == QLatin1String("char"))
                       && t.first >= 0 && src && src->getLength() > t.first) {
                // The check fires only when the source column's declared length exceeds the
                // destination's: a length of 200 into varchar(100) counts rows with length > 100.
                // With extendField set this is a change, otherwise a refusal.
                const bool widen = m_options.extendField;
                checks.push_back({widen ? QStringLiteral("widen") : QStringLiteral("textLength"),
                                  widen ? TAssessFinding::Change : TAssessFinding::Refused, source,
                                  QStringLiteral("length(%1) > %2").arg(col).arg(t.first),
                                  assessText(widen ? QStringLiteral("widen") : QStringLiteral("textLength"),
                                             {source, t.first})});
            }
            // Only for an existing table that is kept: a nullable source column going into a NOT
            // NULL destination column counts its null rows, as a change under autoChangeNotNull
            // and otherwise as refused.
            if (!willCreate && src && !src->getNotNull()) {
                auto found = std::find_if(existing.begin(), existing.end(), [&](const auto& e) {
                    return e.first.compare(fieldMap.name(i), Qt::CaseInsensitive) == 0;
                });
                if (found != existing.end() && !found->second.nullable) {
                    const bool relax = m_options.autoChangeNotNull;
                    checks.push_back({relax ? QStringLiteral("relaxNotNull") : QStringLiteral("notNull"),
                                      relax ? TAssessFinding::Change : TAssessFinding::Refused, source,
                                      QStringLiteral("%1 is null").arg(col),
                                      assessText(relax ? QStringLiteral("relaxNotNull") : QStringLiteral("notNull"),
                                                 {source})});
                }
            }
            // Each large-object column adds two aggregates, its longest length and its 99th
            // percentile length. lobNames keeps their order so the results can be read back in
            // pairs.
            if (isLargeObjectType(t.name)) {
                lobs << QStringLiteral("max(dbms_lob.getlength(%1)), percentile_cont(0.99) within group "
                                       "(order by dbms_lob.getlength(%1))")
                            .arg(col);
                lobNames << source;
            }
        }

        const QString keys = keyColumnsOf(indexes, fieldMap);
        if (!checks.empty()) {
            QStringList sums;
            // All checks are counted in one pass over the source table, one sum per check, so the
            // i-th result column belongs to the i-th check.
            for (const TCheck& check : checks)
                sums << QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(check.condition);
            std::unique_ptr<DbQuery> q =
                m_source->openSQL(QStringLiteral("select %1 from %2").arg(sums.join(QStringLiteral(", ")), tableForm));
            m_out.queries << assessText(QStringLiteral("qScan"), {table.source, int(checks.size())});
            std::vector<qint64> counts;
            // A null sum, as an empty table gives, counts as 0.
            for (int i = 0; !q->eof() && i < q->fieldCount(); ++i)
                counts.push_back(q->field(i).isNull() ? 0 : q->field(i).asString().toLongLong());
            q->close();
            for (size_t i = 0; i < checks.size() && i < counts.size(); ++i) {
                // Only checks that hit rows become findings, and each such finding costs one more
                // query for its examples.
                if (counts[i] <= 0)
                    continue;
                TAssessFinding f{checks[i].severity, checks[i].kind, checks[i].text, counts[i], {}};
                f.examples = examples(keys, tableForm, checks[i].condition);
                table.findings.push_back(std::move(f));
            }
        }
        // Key collisions are checked between the value counts and the large-object sizes, with
        // their own queries.
        checkKeyCollisions(table, defs, indexes, tableForm, willCreate);
        if (!lobs.isEmpty()) {
            std::unique_ptr<DbQuery> q =
                m_source->openSQL(QStringLiteral("select %1 from %2").arg(lobs.join(QStringLiteral(", ")), tableForm));
            m_out.queries << assessText(QStringLiteral("qLobs"), {table.source, int(lobNames.size())});
            for (int i = 0; !q->eof() && i + 1 < q->fieldCount(); i += 2) {
                const qint64 max = q->field(i).isNull() ? -1 : q->field(i).asString().toLongLong();
                // Only the column with the greatest longest value is reported, along with its 99th
                // percentile rounded up.
                if (max > table.lobMax) {
                    table.lobMax = max;
                    table.lobP99 = q->field(i + 1).isNull() ? -1 : qint64(std::ceil(q->field(i + 1).asString().toDouble()));
                    table.lobColumn = lobNames.at(i / 2);
                }
            }
        }
    }

    // Keys Oracle keeps apart that the destination's case-blind, trailing-blank-blind collation joins.
    void checkKeyCollisions(TAssessTable& table, const TDatasetFieldDefList& defs, const TIndexMetadataList* indexes,
                            const QString& tableForm, bool willCreate)
    {
        if (!indexes)
            return;
        // A table the run creates gets the key collation on its key text
        // columns; an existing table compares as the database does.
        const QString keyCollation = m_job.schemaOptions().keyCollation;
        // The key collation applies only to a table that is created while schema rules exist and a
        // key collation is set; otherwise the database's collation is used.
        const QString collation = willCreate && m_rules && !keyCollation.isEmpty() ? keyCollation : m_out.collation;
        // A collation ending in _ci ignores letter case, and any collation without "nopad" in its
        // name ignores trailing blanks.
        const bool caseBlind = collation.endsWith(QLatin1String("_ci"));
        const bool padBlind = !collation.contains(QLatin1String("nopad"), Qt::CaseInsensitive);
        if (!caseBlind && !padBlind)
            return;
        // Text key columns are folded the way the collation compares them: upper(rtrim(x)) when
        // case-blind, otherwise rtrim(x). Other columns are grouped as they are.
        const QString fold = caseBlind ? QStringLiteral("upper(rtrim(%1))") : QStringLiteral("rtrim(%1)");
        for (int x = 0; x < indexes->count(); ++x) {
            const IIndexMetadata* index = indexes->indexAt(x);
            // Only primary and unique indexes can refuse rows for duplicate keys.
            if (index->skipped || !(index->isPrimary || index->isUnique))
                continue;
            QStringList folded;
            QStringList notNull;
            QString shown;
            bool text = false;
            for (int c = 0; c < index->fieldCount(); ++c) {
                const QString source = index->fieldAt(c)->sourceName;
                const QString col = m_source->generator().columnNameForm(source);
                const TDatasetFieldDef* def = defs.findDef(source);
                const bool isText = def && isSourceText(def->dataType);
                text = text || isText;
                folded << (isText ? fold.arg(col) : col);
                // Rows with a null in any key column are left out of the grouping.
                notNull << col + QStringLiteral(" is not null");
                if (isText && shown.isEmpty())
                    shown = col;
            }
            // An index without a text column cannot fold two keys together, so it is skipped.
            if (!text)
                continue;
            const QString groups = QStringLiteral("from %1 where %2 group by %3 having count(*) > 1")
                                       .arg(tableForm, notNull.join(QStringLiteral(" and ")), folded.join(u','));
            // The outer count gives the number of colliding key sets and sum(n) the rows in them:
            // groups of 3 and 2 rows give 2 sets and 5 rows.
            std::unique_ptr<DbQuery> q =
                m_source->openSQL(QStringLiteral("select count(*), sum(n) from (select count(*) n %1) g").arg(groups));
            m_out.queries << assessText(QStringLiteral("qKeys"), {table.source, index->name});
            const qint64 sets = q->eof() || q->field(0).isNull() ? 0 : q->field(0).asString().toLongLong();
            const qint64 rows = q->eof() || q->field(1).isNull() ? 0 : q->field(1).asString().toLongLong();
            q->close();
            if (sets <= 0)
                continue;
            TAssessFinding f;
            // A primary key is made with the table, and an existing table's
            // unique index is there: the later rows are refused. Another
            // unique index of a created table is made after the rows: both
            // arrive, and the index cannot be made.
            if (index->isPrimary || !willCreate) {
                // The first row of each set arrives, so rows - sets are refused: 5 - 2 = 3.
                f = {TAssessFinding::Refused, QStringLiteral("keyCollation"),
                     assessText(QStringLiteral("keyCollation"), {index->name, collation, rowsText(sets)}),
                     rows - sets, {}};
            } else {
                // All rows of the sets are counted, but the indexCollation kind keeps them out of
                // refusedRows.
                f = {TAssessFinding::Refused, QStringLiteral("indexCollation"),
                     assessText(QStringLiteral("indexCollation"), {index->name, collation, rowsText(sets)}),
                     rows, {}};
            }
            // For up to kExampleKeys colliding groups, the smallest and largest raw value of the
            // first text key column is shown.
            std::unique_ptr<DbQuery> e = m_source->openSQL(
                QStringLiteral("select min(%1), max(%1) %2 fetch first %3 rows only").arg(shown, groups).arg(kExampleKeys));
            for (; !e->eof(); e->next())
                f.examples << e->field(0).asString() + QStringLiteral(" / ") + e->field(1).asString();
            table.findings.push_back(std::move(f));
        }
    }

    void findNameCollisions()
    {
        // Destinations are grouped by lower-case name, and exact keeps the distinct spellings
        // found in each group.
        QHash<QString, QStringList> byName;
        for (const TAssessTable& table : m_out.tables)
            byName[table.destination.toLower()] << table.destination + QStringLiteral(" (") + table.source + u')';
        QHash<QString, QSet<QString>> exact;
        for (const TAssessTable& table : m_out.tables)
            exact[table.destination.toLower()].insert(table.destination);
        for (auto it = byName.begin(); it != byName.end(); ++it) {
            if (it->size() < 2)
                continue;
            // On a server that keeps letter case apart the names are two tables; one name twice is one table.
            const bool oneTable = m_namesCaseBlind || exact.value(it.key()).size() < it->size();
            // A group is one table on a case-blind server, or when some spelling appears more than
            // once. "A" and "a" from two sources on a case-keeping server are two tables and only
            // noted; "A" twice is refused.
            m_out.jobFindings.push_back({oneTable ? TAssessFinding::Refused : TAssessFinding::Note,
                                         QStringLiteral("nameCase"),
                                         assessText(oneTable ? QStringLiteral("tableCase") : QStringLiteral("tableCaseApart"),
                                                    {it->join(QStringLiteral(", "))}),
                                         -1, {}});
        }
    }

    void readObjects()
    {
        try {
            DbRestrictions restrictions;
            // Source objects are restricted to the configured schema when one is set.
            if (!m_source->schemaSetting().isEmpty())
                restrictions[QStringLiteral("TABLE_SCHEMA")] = m_source->schemaSetting();
            m_out.objects = m_source->packConnection().session().objectInfo(restrictions);
            m_out.queries << assessText(QStringLiteral("qObjects"));
        } catch (const std::exception& e) {
            m_out.objectsFailure = exceptionMessage(e);
        }
    }

    TCopyConvert& m_job;
    TCopyMapping& m_mapping;
    TAssessment& m_out;
    TDBConnection* m_source = nullptr;
    TDBConnection* m_dest = nullptr;
    TCopyOptions m_options;
    std::unique_ptr<TSchemaRules> m_rules; // the run's type rules, where the run makes them

    // The types the run chooses beyond the type tables (profiled numbers, key
    // collation, national text) come from the same rules, read the same way.
    void buildSchemaRules()
    {
        // Rules are built only for this pair of source and destination kinds; for any other pair
        // m_rules stays empty and the type tables decide.
        if (m_source->getDBType() != dbkind::Oracle || m_dest->getDBType() != dbkind::MySQL)
            return;
        try {
            auto rules = std::make_unique<TSchemaRules>();
            rules->build(*m_source, *m_dest, m_mapping, m_job.schemaOptions());
            m_rules = std::move(rules);
            m_out.queries << assessText(QStringLiteral("qRules"));
        } catch (const DbLinkLost&) {
            // A lost link is rethrown out of run and assessJob, while any other failure falls back
            // to having no rules.
            throw;
        } catch (const std::exception&) {
            m_rules.reset(); // the type tables decide, as in a run whose rules fail
        }
    }
    // The widest character assumed until readDestination reads the database's character set.
    int m_charBytes = 4;
    bool m_namesCaseBlind = true; // lower_case_table_names is not 0
    bool m_mariaDb = false;       // makes a too long unique key as a hash index
};

QString severityMark(TAssessFinding::Severity s)
{
    // !! marks a refusal, "! " a change and "- " a note, each two characters wide so the texts
    // line up.
    return s == TAssessFinding::Refused ? QStringLiteral("!!") : s == TAssessFinding::Change ? QStringLiteral("! ")
                                                                                             : QStringLiteral("- ");
}

void addFinding(QStringList& out, const TAssessFinding& f, const QString& indent)
{
    QString line = indent + severityMark(f.severity) + u' ' + f.text;
    // Drop, empty and append findings already name the held rows in their text, so their count is
    // not added again. A count of -1 adds nothing.
    if (f.count >= 0 && f.kind != QLatin1String("drop") && f.kind != QLatin1String("empty")
        && f.kind != QLatin1String("append"))
        line += assessText(QStringLiteral("rowsConcerned"), {rowsText(f.count)});
    if (!f.examples.isEmpty())
        line += assessText(QStringLiteral("examples"), {f.examples.join(QStringLiteral("; "))});
    out << line;
}

} // namespace

QString assessText(const QString& key, const QVariantList& args)
{
    // Every text of the assessment comes from the assess section of the CopyConvertUIResource
    // table, filled in with args.
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("assess"), key), args);
}

bool TAssessment::refuses() const
{
    // Any refused finding, any table failure or any table refused as a whole makes the job refuse;
    // Change and Note findings never do.
    for (const TAssessFinding& f : jobFindings)
        if (f.severity == TAssessFinding::Refused)
            return true;
    for (const TAssessTable& t : tables) {
        if (!t.failure.isEmpty() || t.tableRefused)
            return true;
        for (const TAssessFinding& f : t.findings)
            if (f.severity == TAssessFinding::Refused)
                return true;
    }
    return false;
}

qint64 TAssessment::refusedRows() const
{
    qint64 n = 0;
    for (const TAssessTable& t : tables)
        n += t.refusedRows;
    return n;
}

double TAssessment::secondsFor(int workers) const
{
    for (const auto& [n, seconds] : secondsByWorkers)
        if (n == workers)
            return seconds;
    // For a worker count that was not estimated, falls back to the estimate for the smallest
    // count, and to 0 when there are no estimates at all.
    return secondsByWorkers.empty() ? 0 : secondsByWorkers.front().second;
}

TAssessment assessJob(TCopyConvert& job, const QString& jobName)
{
    TAssessment out;
    out.job = jobName;
    // The temporary assessor fills out directly. If run throws, for example on a lost link, the
    // exception leaves assessJob and nothing is returned.
    TAssessor(job, out).run();
    return out;
}

QString assessmentText(const TAssessment& a)
{
    QStringList out;
    out << assessText(QStringLiteral("header"), {a.job});
    // Without a connection, the report is only the header and the failure text.
    if (!a.connected) {
        out << a.connectFailure;
        return out.join(u'\n') + u'\n';
    }
    out << assessText(QStringLiteral("collation"), {a.collation});
    for (const TAssessTable& t : a.tables) {
        out << QString();
        out << assessText(QStringLiteral("table"),
                          {t.source, t.destination, t.rows >= 0 ? rowsText(t.rows) : QStringLiteral("?"),
                           t.bytes >= 0 ? rowsText(t.bytes) : QStringLiteral("?"), t.chunks, durationText(t.seconds)});
        if (!t.failure.isEmpty()) {
            out << QStringLiteral("  !! ") + assessText(QStringLiteral("notAssessed"), {t.failure});
            continue;
        }
        // Changes are printed first, then refusals and notes, each group in the order it was
        // found.
        for (const TAssessFinding& f : t.findings)
            if (f.severity == TAssessFinding::Change)
                addFinding(out, f, QStringLiteral("  "));
        for (const TAssessFinding& f : t.findings)
            if (f.severity != TAssessFinding::Change)
                addFinding(out, f, QStringLiteral("  "));
        for (const TAssessColumn& c : t.columns)
            out << QStringLiteral("    %1 %2 -> %3 %4 (%5)").arg(c.source, c.sourceType, c.destination, c.destType, c.why);
        if (t.lobMax >= 0)
            out << assessText(QStringLiteral("lobs"), {t.lobColumn, rowsText(t.lobMax), rowsText(t.lobP99)});
        if (!t.createStatement.isEmpty())
            out << QStringLiteral("    ") + t.createStatement;
    }
    out << QString();
    for (const TAssessFinding& f : a.jobFindings)
        addFinding(out, f, QString());
    if (!a.objectsFailure.isEmpty()) {
        out << assessText(QStringLiteral("objectsFailed"), {a.objectsFailure});
    } else if (a.objects.empty()) {
        out << assessText(QStringLiteral("noObjects"));
    } else {
        QMap<QString, QStringList> byKind;
        for (const DbObjectInfo& o : a.objects)
            byKind[o.type] << o.name;
        out << assessText(QStringLiteral("objects"), {int(a.objects.size())});
        for (auto it = byKind.begin(); it != byKind.end(); ++it)
            out << QStringLiteral("  %1 (%2): %3").arg(it.key()).arg(it->size()).arg(it->join(QStringLiteral(", ")));
    }
    QStringList times;
    for (const auto& [workers, seconds] : a.secondsByWorkers)
        times << assessText(QStringLiteral("timeWorkers"), {workers, durationText(seconds)});
    out << assessText(QStringLiteral("time"), {times.join(QStringLiteral(", ")), a.parallel,
                                                durationText(a.secondsFor(a.parallel))});
    out << assessText(QStringLiteral("measured"), {qint64(a.destRowsPerSecond)});
    out << assessText(QStringLiteral("queries"));
    for (const QString& q : a.queries)
        out << QStringLiteral("  ") + q;
    out << assessText(QStringLiteral("took"), {QString::number(a.assessSeconds, 'f', 1)});
    out << (a.refuses() ? assessText(QStringLiteral("verdictRefused"), {rowsText(a.refusedRows())})
                        : assessText(QStringLiteral("verdictClean")));
    return out.join(u'\n') + u'\n';
}

int assessmentExitStatus(const TAssessment& a)
{
    // 2 means the connection failed, 1 that something is refused, and 0 that nothing is.
    if (!a.connected)
        return 2;
    return a.refuses() ? 1 : 0;
}
