/*
 * Loads a dump package that is already extracted into a folder into the job's destination, through
 * the same per-table driver a copy run uses. beginRun finds the head, ignoring case, and loads it.
 * Every table, custom or not, goes through loadEntry. loadEntry first has checkedEntry verify the
 * row counts and every member checksum, so that nothing is written unless all of them pass. It
 * then hands the stored definitions to the driver's begin-table callback and streams the members'
 * rows through a cursor to the record callback. allFieldsMatch turns an entry's selected fields
 * into identity field lines. Paths inside the package are resolved by findPathIgnoringCase.
 */
#include "migration/DumpImport.h"

#include "foundation/CommonUtils.h"
#include "foundation/ErrorType.h"
#include "foundation/Exception.h"
#include "foundation/LogUtils.h"
#include "foundation/StringList.h"
#include "migration/CopyConvert.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/ExecuteConvert.h"
#include "records/AbsDBDumpData.h"
#include "records/DumpHead.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/ReadDataRecord_DataSet.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/UIContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The path is relative to the extracted package folder and is always looked up ignoring case.
const QString kHeadPath = QStringLiteral("ExportData/head.expinfo");
} // namespace

namespace {
// Every spelling of the parts is tried: an archive made on a system that
// ignores case may hold "ExportData/..." and "EXPORTDATA/..." side by side.
QString findParts(const QString& path, const QStringList& parts, int next)
{
    // Once every part has been matched, the path built so far is the answer.
    if (next == parts.size())
        return path;
    const QString& part = parts.at(next);
    const QString exact = path + u'/' + part;
    // The exact spelling is tried first. If it leads nowhere, each other spelling follows; for
    // example, an "ExportData" without the head falls through to "EXPORTDATA".
    if (QFileInfo::exists(exact))
        if (QString found = findParts(exact, parts, next + 1); !found.isEmpty())
            return found;
    for (const QString& entry : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The exact spelling was already tried above, and names that differ by more than case are
        // skipped.
        if (entry == part || entry.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        if (QString found = findParts(path + u'/' + entry, parts, next + 1); !found.isEmpty())
            return found;
    }
    // An empty result means no spelling of the remaining parts exists under this path.
    return QString();
}
} // namespace

QString findPathIgnoringCase(const QString& root, const QString& relative)
{
    QString name = relative;
    // Backslashes become slashes and empty parts are dropped, so "ExportData\\\\head.expinfo" and
    // "ExportData/head.expinfo" give the same parts.
    name.replace(u'\\', u'/');
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    // Only what lies inside root.
    if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return QString();
    // An empty relative path yields the root itself, with its trailing slashes removed.
    return findParts(withoutTrailingSlashes(root), parts, 0);
}

TExecProcess_Import::TExecProcess_Import(IUIContext* context, TCopyConvert& job,
                                         std::unique_ptr<TAbsDBDumpData> folder, const QString& packageFolder,
                                         bool structureOnly)
    : TExecProcess_Convert(context, job, std::move(folder), structureOnly), m_packageFolder(packageFolder)
{
}

TExecProcess_Import::~TExecProcess_Import() = default;

int TExecProcess_Import::operationCode() const { return opImport; }

bool TExecProcess_Import::openDatabases(QString& failureText, int& failedKind, int& errorCode)
{
    return mapping()->connectOne(true, failureText, failedKind, errorCode);
}

void TExecProcess_Import::recordFailure(const QString& message)
{
    errorList()->tracker().addErrorNoRecord(message, QString(), -1, -1, TErrorType::DumpFile);
    currentShowProcess().setBottomText(
        execConvertText(QStringLiteral("error count"), {errorList()->tracker().totalErrors()}));
}

bool TExecProcess_Import::beginRun()
{
    if (!TExecProcess_Convert::beginRun())
        return false;
    const QString text = execConvertText(QStringLiteral("extract dump file"),
                                         {context() ? context()->getDumpFileName() : QString(), m_packageFolder});
    appLog().logInfo(text);
    // An empty result means the head was not found under any spelling; it is reported the same way
    // as a file that will not open.
    const QString headPath = findPathIgnoringCase(m_packageFolder, kHeadPath);
    try {
        QFile file(headPath);
        if (headPath.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("\"%1\" not found in \"%2\"").arg(kHeadPath, m_packageFolder));
        auto head = std::make_unique<TDumpHead>();
        head->loadFromStream(file);
        // The head is replaced only after it has loaded in full.
        m_head = std::move(head);
    } catch (const std::exception& e) {
        errorList()->tracker().beginTable(QString(), QString());
        recordFailure(exceptionMessage(e));
        currentShowProcess().addLine(exceptionMessage(e));
        return false;
    }
    return true;
}

std::unique_ptr<TStringList> TExecProcess_Import::allFieldsMatch(const QString& source)
{
    const TDumpTable* entry = m_head->findTable(source);
    if (!entry || !entry->hasMetadata()) {
        // No entry and an entry without metadata both return null, with the failure recorded.
        recordFailure(QStringLiteral("The table \"%1\" is not in the dump package").arg(source));
        return nullptr;
    }
    auto lines = std::make_unique<TStringList>();
    for (const QString& name : entry->selectedFields)
        lines->add(name + u'=' + name);
    appLog().logHint(execConvertText(QStringLiteral("all fields"), {source}));
    return lines;
}

TDumpTable* TExecProcess_Import::checkedEntry(QStringList& memberPaths)
{
    const QString& source = driver()->sourceName();
    // Unlike allFieldsMatch, the lookup here also uses the destination name.
    TDumpTable* entry = m_head->findTable(source, driver()->destName());
    if (!entry) {
        recordFailure(QStringLiteral("The table \"%1\" is not in the dump package").arg(source));
        return nullptr;
    }
    if (!entry->hasMetadata()) {
        recordFailure(QStringLiteral("The table \"%1\" was not exported: its read failed at the export (see the "
                                     "export's error files)")
                          .arg(source));
        return nullptr;
    }
    // The counts agree, or the head is not to be believed about this table.
    qint64 declared = 0;
    for (const TDumpMember& member : entry->members) {
        // Each member is compared with what remains rather than adding first, so the sum cannot
        // overflow. For 250 rows, members of 100, 100 and 50 pass; members of 200 and 100 fail at
        // 100 > 50.
        if (member.rows > entry->rows - declared) {
            declared = -1; // more than the table's count, and a sum that could overflow
            break;
        }
        declared += member.rows;
    }
    if (declared != entry->rows) {
        recordFailure(QStringLiteral("The dump package declares %1 rows for table \"%2\" and another count in "
                                     "its members; nothing of the table is loaded")
                          .arg(entry->rows)
                          .arg(source));
        return nullptr;
    }
    // Every member first: a bad one leaves the table untouched.
    for (const TDumpMember& member : entry->members) {
        const QString path = findPathIgnoringCase(m_packageFolder, QStringLiteral("ExportData/") + member.name);
        QString failure;
        // An empty sum means the file could not be read, and failure then holds the reason.
        const QString sum = path.isEmpty() ? QString() : dumpChecksumOfFile(path, &failure);
        if (path.isEmpty() || sum.compare(member.checksum, Qt::CaseInsensitive) != 0) {
            recordFailure(QStringLiteral("The dump member \"ExportData/%1\" of table \"%2\" is %3; nothing of the "
                                         "table is loaded")
                              .arg(member.name, source,
                                   path.isEmpty()          ? QStringLiteral("missing or damaged in the archive")
                                       : sum.isEmpty()     ? QStringLiteral("unreadable (") + failure + u')'
                                                           : QStringLiteral("damaged (checksum mismatch)")));
            return nullptr;
        }
        // The paths keep the members' order, which is the same order as the declared counts given
        // to the cursor.
        memberPaths << path;
    }
    return entry;
}

void TExecProcess_Import::loadEntry(bool custom)
{
    QStringList paths;
    TDumpTable* entry = checkedEntry(paths);
    if (!entry)
        return;
    TErrInfoList* errors = errorList();
    if (custom)
        driver()->fieldMap().setText(entry->fieldMap.join(u'\n'));
    TStringList selected;
    for (const QString& name : entry->selectedFields)
        selected.add(name);
    errors->tracker().setTableContext(entry->fieldDefs.get(), entry->fields.get(), selected);
    // The driver maps the index columns into its copy; the head stays as read.
    // The importer builds them when the table finishes: they live as long as the table.
    m_tableIndexes = entry->indexes ? cloneIndexList(*entry->indexes) : nullptr;
    TIndexMetadataList* indexes = m_tableIndexes.get();
    TCacheCurrentShowProcess& progress = currentShowProcess();
    // Custom tables get no estimate; other tables get their row count, capped at INT_MAX, so
    // 3,000,000,000 rows show as 2,147,483,647.
    progress.stepUnits = custom ? 0 : int(qMin<qint64>(entry->rows, INT_MAX));
    // If the driver refuses the table, none of its rows is loaded.
    if (!driver()->beginTableCallback()(entry->sourceKind, *entry->fieldDefs, *entry->fields, indexes, errors))
        return;
    // A structure-only run stops here for ordinary tables, while a custom table still loads its
    // rows.
    if (structureOnly() && !custom)
        return;
    const TRecordCallback onRecord = driver()->recordCallback();
    try {
        std::vector<qint64> declaredRows;
        for (const TDumpMember& member : entry->members)
            declaredRows.push_back(member.rows);
        // The cursor reads the verified member files in order, each with its declared row count.
        auto query = std::make_unique<TDumpRowQuery>(
            std::make_unique<TDumpRowCursor>(entry->columns, paths, std::move(declaredRows)));
        TReadDataRecord_DataSet record(std::move(query), entry->fields->clone());
        DbQuery& rows = *record.query();
        while (!rows.eof()) {
            // A refused row is not fatal here; only a stop request or an exception ends the loop.
            onRecord(record, errors);
            if (stopRequested())
                return;
            rows.next();
        }
    } catch (const std::exception& e) {
        recordFailure(exceptionMessage(e));
        return;
    }
    // The rows of an incomplete entry are still loaded, but the shortfall is recorded.
    if (!entry->complete)
        recordFailure(QStringLiteral("The table \"%1\" was exported incomplete: the package holds %2 of its rows "
                                     "(see the export's error files)")
                          .arg(entry->sourceName)
                          .arg(entry->rows));
}

void TExecProcess_Import::copySourceTable() { loadEntry(false); }

void TExecProcess_Import::copyCustomSQL() { loadEntry(true); }

void executeDumpImport(TCopyConvert& job, TAbsDBDumpData* folder, IUIContext* context, bool structureOnly,
                       bool quiet)
{
    const TRunTextSection section(QStringLiteral("execImport"));
    // The run claims a work folder of its own; this folder is only where the package was
    // extracted, and a null folder gives an empty path, which fails in beginRun.
    const QString packageFolder = folder ? folder->getFolder() : QString();
    executeCopyRun(
        [&](std::unique_ptr<TAbsDBDumpData> runFolder) {
            return std::make_unique<TExecProcess_Import>(context, job, std::move(runFolder), packageFolder,
                                                         structureOnly);
        },
        quiet);
}
