#pragma once
// The run steps of a copy job: connect both databases, then copy the tables
// of "Config/Tables" one at a time through the per-table driver.

#include "migration/ExecProcess.h"

#include "foundation/ErrorType.h"
#include "migration/DoExport_CopyConvert.h"
#include "migration/ForeignKeyStep.h"
#include "migration/RunPlan.h"
#include "migration/SchemaRules.h"
#include "shell/IDBConnection.h"

#include <QString>
#include <QStringList>

#include <memory>

class IUIContext;
class TAbsDBDumpData;
class TCopyConvert;
class TCopyMapping;
class TDoExport_CopyConvert;
class TEntryErrorNotes;
class TErrInfoList;
class TRunResume;
class TStringList;
struct TEntryOutcome;
struct TEntryStart;

class TExecProcess_Convert : public TExecProcess {
public:
    // context: not owned, may be none; folder: the run's work folder.
    TExecProcess_Convert(IUIContext* context, TCopyConvert& job, std::unique_ptr<TAbsDBDumpData> folder,
                         bool structureOnly);
    ~TExecProcess_Convert() override;

    bool connectDatabases() override;
    bool beginRun() override;
    void endRun() override;
    int tableCount() const override;
    bool copyTable(int index) override;
    void afterTable(int index) override;
    // Once every table has its rows and indexes: the foreign keys.
    void finishTables() override;
    QString tableStartText(int index) const override;
    QString tableEndText(int index) const override;
    QString summaryText() const override;
    int operationCode() const override;

    IUIContext* context() const { return m_context; }
    TCopyConvert& job() const { return m_job; }
    TAbsDBDumpData* workFolder() const { return m_folder.get(); }
    // The error list lives from createErrorList to releaseErrorList.
    TErrInfoList* createErrorList();
    TErrInfoList* errorList() const { return m_errors.get(); }
    void releaseErrorList();
    TDoExport_CopyConvert* driver() const { return m_driver.get(); }
    // Why connectDatabases failed, and the kind of the database that failed.
    const QString& connectFailure() const { return m_connectFailure; }
    int failedKind() const { return m_failedKind; }

    // Every error the tracker records, so that each table's report counts
    // them all, whatever their type.
    void noteError(TErrorType type);
    // Tables in which something failed that keeps them from being copied,
    // and tables copied with refused rows or cut short by a stop.
    const QStringList& failedTables() const { return m_failedTables; }
    const QStringList& incompleteTables() const { return m_incompleteTables; }
    // Destination tables that held rows before the run appended to them and
    // have no key to refuse a row copied again: they may hold duplicates.
    const QStringList& duplicateRiskTables() const { return m_duplicateRiskTables; }
    // The destination tables (as named in the entries, no time suffix) the
    // run would append to: none with drop, clear or a time suffix, and only
    // custom statements in a structure-only run.
    virtual QStringList appendedTables() const;

    // The run keeps its chunks in the ledger of the destination (a copy of rows).
    void setKeepsLedger(bool keeps) { m_keepsLedger = keeps; }
    bool keepsLedger() const { return m_keepsLedger && !m_structureOnly; }
    // Lists the chunks and chooses the workers, before the ledger starts.
    void planRun();
    int workers() const { return m_workers; }
    // The run writes its chunks into the ledger: a stopped run can be resumed.
    bool keepsLedgerRows() const;
    // The run was cancelled before rows moved: its ledger rows go (logged when that fails).
    void cancelledBeforeRows();
    // Opens the ledger once both databases are open; a resumed run goes on in
    // the work folder and error files of the run it resumes. False when the
    // run must stop (a resume that cannot be), with why in ledgerFailure().
    bool startLedger();
    const QString& ledgerFailure() const { return m_ledgerFailure; }
    // The run's ledger and what a resumed run does; none without a ledger.
    TRunResume* resume() const { return m_resume.get(); }
    // Whose errors are whose where entries share a source; none without a ledger.
    TEntryErrorNotes* entryErrorNotes() const { return m_entryNotes.get(); }

    int createdTables = 0;
    int copiedTables = 0;

    // An entry copied by the parallel workers, counted as copyTable and
    // afterTable count one; entries in the order of the list.
    void noteEntryOutcome(const TEntryOutcome& outcome);

    // The run's chunks, listed by beginRun once both databases are open.
    const TRunPlan& plan() const { return m_plan; }

    // The "Config/Tables" line of an entry; empty beyond the list.
    QString tableLine(int index) const;

    // The column types the run chose from the source's dictionary, by source
    // entry; none before beginRun and for runs that do not create tables from one.
    TDoExport_CopyConvert::TTypeRulesLookup typeRulesLookup() const;
    const TSchemaRules* schemaRules() const { return m_schema.get(); }
    // Key checks are off in the copy's sessions only when the run drops or
    // empties tables that an earlier run's keys join: rows appended to a
    // table with keys of its own are still checked by the server.
    bool keyChecksOff() const;
    // The foreign keys the finishing step made and left out, and the rows that kept them out.
    const TForeignKeyOutcome& foreignKeyOutcome() const { return m_foreignKeys; }

protected:
    // Both databases for a copy; an export needs only the source, an import
    // only the destination.
    virtual bool openDatabases(QString& failureText, int& failedKind, int& errorCode);
    // Reading one entry's rows into the driver; an export or import run reads
    // from elsewhere.
    virtual void copyCustomSQL();
    virtual void copySourceTable();
    // Field matches for a table entry that has none: every source field
    // under its own name.
    virtual std::unique_ptr<TStringList> allFieldsMatch(const QString& source);
    TCopyMapping* mapping() const { return m_mapping; }
    bool structureOnly() const { return m_structureOnly; }

private:
    IUIContext* m_context; // not owned
    TCopyConvert& m_job;
    TCopyMapping* m_mapping; // not owned: the job's
    std::unique_ptr<TAbsDBDumpData> m_folder;
    // Declared after the folder: the tracker finishes its files into it.
    std::unique_ptr<TErrInfoList> m_errors;
    std::unique_ptr<TDoExport_CopyConvert> m_driver;
    void beginTableReport(const QString& name);
    // A resumed run's entry that is not copied: skipped (done before) or left for the user.
    void notCopied(const TEntryStart& start);
    TBeginTableCallback beginCallback();
    TRecordCallback recordCallback();
    void endTableReport();

    TRunPlan m_plan;
    QString m_currentSource;
    int m_tableErrors = 0;      // of the table being copied
    bool m_tableFailed = false; // an error of it that is more than a refused row
    bool m_inTable = false;
    int m_tablesStarted = 0;
    QStringList m_failedTables;
    QStringList m_incompleteTables;
    QStringList m_duplicateRiskTables;
    QString m_connectFailure;
    int m_failedKind = -1;
    bool m_structureOnly;
    bool m_clearSourceAfterFinish = false; // the last read copied every row
    bool m_keepsLedger = false;
    int m_workers = 1;
    std::unique_ptr<TRunResume> m_resume; // none without a ledger
    std::unique_ptr<TEntryErrorNotes> m_entryNotes; // none without a ledger
    std::unique_ptr<TSchemaRules> m_schema; // none: the type tables decide and no foreign keys are made
    TForeignKeyOutcome m_foreignKeys;
    void buildSchemaRules();
    std::unique_ptr<TEntryStart> m_entryStart; // of the entry being copied
    QString m_noLedger;      // why the run has no ledger
    QString m_ledgerFailure; // why the run stopped before its tables
    QStringList m_leftTables; // cannot resume exactly
};
