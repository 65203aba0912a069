/*
 * Copies one table the way a migration does and gives tests ways to watch it. copyTable reads the
 * source columns and fills an identity field map if none was given. It then gives both connections
 * one copy context, takes the destination's importer and lets the source's readTable drive it. The
 * begin callback prepares the importer, the record callback writes each row and moves rows of a
 * batch that failed late from written to failed, and finish ends the table. TImportRun owns the
 * work folder, folder data and error list that the errors tool reads; TShownLines captures
 * progress text, and the query helpers read results back as text.
 */
#include "ImportRunner.h"

#include "DbaccessTestSupport.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/DBImportTable.h"
#include "foundation/Exception.h"
#include "platform/db/DbQuery.h"
#include "records/DatasetFieldDef.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ErrorFileReport.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"
#include "records/PlainFolderData.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/CopyContext.h"
#include "shell/DBOption.h"
#include "shell/Startup.h"

#include <QTextStream>

// Member order matters: workFolder is declared before folder and errors, so the temporary
// directory exists when the folder data is built on its path, and errors is built after folder
// because it is given folder.get().
TImportRun::TImportRun()
    : folder(std::make_unique<TPlainFolderData>(workFolder.path())),
      errors(std::make_unique<TErrInfoList>(folder.get()))
{
}

TImportRun::~TImportRun() = default;

void TImportRun::closeErrors() { errors.reset(); }

QString TImportRun::errorReport()
{
    // The files must be complete before the tool reads them; this leaves run.errors null, so list
    // checks must come before a call to errorReport.
    closeErrors();
    QString out, err;
    QTextStream o(&out), e(&err);
    // The tool runs in-process on the work folder; a non-zero status returns its error text with a
    // prefix instead of the report.
    const int status = runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), workFolder.path()}, o, e);
    o.flush();
    return status == 0 ? out : QStringLiteral("quenlor-errors failed: ") + err;
}

bool copyTable(TDBConnection& source, const QString& sourceTable, TDBConnection& dest,
               const QString& destTable, TImportRun& run, const TCopyContext* given)
{
    std::unique_ptr<TFieldMetadataList> columns = source.getFieldList(sourceTable);
    TStringList names;
    for (int i = 0; i < columns->getCount(); ++i)
        names.add(columns->getItem(i)->getName());
    // An empty map becomes one NAME=NAME line per source column, e.g. ID=ID, NAME=NAME, NOTE=NOTE;
    // a map the test set is kept as it is, even if it names columns the source lacks.
    if (run.fieldMap.isEmpty())
        for (const QString& name : names.lines())
            run.fieldMap.add(name + u'=' + name);

    // As a run does when it begins: the options as they are now.
    const TCopyContext context = given ? *given : TCopyContext::ofProcess(run.workFolder.path());
    source.setCopyContext(context);
    dest.setCopyContext(context);
    std::unique_ptr<IImportTable> made = dest.createImportTable();
    // Ownership passes to run.importer only if the object is a TDBImportTable; release comes after
    // the check, so with a wrong type made still frees it while the exception unwinds.
    run.importer.reset(dynamic_cast<TDBImportTable*>(made.get()));
    if (!run.importer)
        throw Exception(QStringLiteral("createImportTable did not give the importer"));
    made.release();

    run.errors->tracker().beginTable(sourceTable, destTable);
    const auto onBegin = [&](int kind, TDatasetFieldDefList& defs, TFieldMetadataList& fields,
                             TIndexMetadataList* indexes, TErrInfoList* errors) {
        // The tracker gets the column definitions and the map before any row, so errors can be
        // reported against them.
        run.errors->tracker().setTableContext(&defs, &fields, run.fieldMap);
        if (indexes)
            for (int i = 0; i < indexes->count(); ++i)
                for (int f = 0; f < indexes->indexAt(i)->fieldCount(); ++f) {
                    IIndexField* field = indexes->indexAt(i)->fieldAt(f);
                    field->destName = field->sourceName; // as the job's field matches would
                }
        // With withIndexes false no index list is passed, which leaves the key modes without a
        // primary key.
        const TImportTableSource source{&run.fieldMap, kind, &fields, &defs, run.withIndexes ? indexes : nullptr};
        TImportTableOptions options;
        options.dropDestTable = run.dropDestTable;
        options.clearDestTable = run.clearDestTable;
        options.keepTable = run.keepTable;
        // prepare decides whether the table is created, dropped or cleared; its result is kept so
        // the code after reading knows that finish is owed, and it is handed back to readTable.
        run.prepared = run.importer->prepare(destTable, source, options, run.tableCreated, errors);
        if (run.prepared && run.commitHook)
            run.importer->setCommitHook(run.commitHook);
        return run.prepared;
    };
    const auto onRecord = [&](IReadDataRecord& record, TErrInfoList* errors) {
        const bool ok = run.importer->writeRecord(run.mode, record, errors);
        // The call's own outcome is counted first, then late failures move rows from written to
        // failed; e.g. a call that succeeds while two earlier rows of its batch are reported
        // failed adds 1 and then takes 2 from written, and adds 2 to failed.
        ++(ok ? run.rowsWritten : run.rowsFailed);
        // Rows of a batch fail after the call that took them, as the engine counts them.
        const int late = run.importer->takeLateFailures();
        run.rowsWritten -= late;
        run.rowsFailed += late;
        if (run.afterRow)
            run.afterRow(run.rowsWritten + run.rowsFailed, *run.importer);
        // A row with late failures reports false to the reader even when its own write succeeded.
        return ok && late == 0;
    };
    try {
        run.readOk = source.readTable(sourceTable, names, onBegin, onRecord, false, run.errors.get());
    } catch (...) {
        // The engine ends a table it gave up on all the same: nothing stays in an open transaction.
        if (run.prepared)
            run.importer->finish(run.errors.get());
        throw;
    }
    if (run.prepared) {
        // finish writes what is left, which can itself report late failures, so the counts and
        // readOk are corrected once more after it.
        run.importer->finish(run.errors.get());
        const int late = run.importer->takeLateFailures();
        run.rowsWritten -= late;
        run.rowsFailed += late;
        run.readOk = run.readOk && late == 0;
    }
    return run.readOk;
}

// Progress sink that keeps only step and line texts, appending them to the capture's list;
// progress values, captions and bottom texts are dropped.
class TShownLines::Display : public IShowProcess {
public:
    explicit Display(QStringList& lines) : m_lines(lines) {}
    void startProgress(int, int) override {}
    void setProgress(int, const QString&) override {}
    void setCaption(const QString&) override {}
    void setBottomText(const QString&) override {}
    void showStep(const QString& text) override { m_lines << text; }
    void addLine(const QString& text) override { m_lines << text; }
    void finishProgress() override {}

private:
    QStringList& m_lines;
};

TShownLines::TShownLines() : m_display(std::make_unique<Display>(lines))
{
    currentShowProcess().setDisplay(m_display.get());
}

// The destructor body runs before m_display is destroyed, so the current progress object never
// holds a dangling display; captures do not nest, because this resets to no display rather than to
// the one before.
TShownLines::~TShownLines() { currentShowProcess().setDisplay(nullptr); }

QStringList mysqlColumn(TDBConnection& connection, const QString& sql)
{
    QStringList out;
    std::unique_ptr<DbQuery> q = connection.openSQL(sql);
    for (; !q->eof(); q->next())
        out << (q->field(0).isNull() ? QStringLiteral("NULL") : q->field(0).asString());
    return out;
}

QString mysqlValue(TDBConnection& connection, const QString& sql)
{
    const QStringList values = mysqlColumn(connection, sql);
    // An empty result gives a null QString, which compares equal to an empty string.
    return values.isEmpty() ? QString() : values.first();
}

void startImporterTest()
{
    // The function-local static runs startUp and the language choice once per process, the first
    // time any test calls this; later calls only reset state.
    static const bool started = [] {
        startUp();
        selectLanguage(QStringLiteral("EN"));
        return true;
    }();
    (void)started;
    resetRunState();
    // Set after resetRunState, because the reset replaces the DB options and would undo it.
    dbOption().quoteNames = true;
    // Clears any display a capture may have left.
    currentShowProcess().setDisplay(nullptr);
}
