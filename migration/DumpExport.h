#pragma once
// Export of a job's source tables into a dump package: the source is read as
// in a copy run (same reading, custom statements, options), the rows go into
// the data members of the run's work folder instead of a destination, and
// the folder's "package/" part is packed into the context's dump file.

#include "migration/ExecProcess_Convert.h"

#include <QString>

#include <memory>
#include <vector>

class IReadDataRecord;
class TDatasetFieldDefList;
class TDumpHead;
class TDumpMemberWriter;
class TDumpTable;
class TFieldMetadataList;
class TFilePathDBDumpData;
class TIndexMetadataList;

class TExecProcess_Export : public TExecProcess_Convert {
public:
    // packageName: the ".Tvdump" file to make; it must not exist yet.
    TExecProcess_Export(IUIContext* context, TCopyConvert& job, std::unique_ptr<TAbsDBDumpData> folder,
                        const QString& packageName);
    ~TExecProcess_Export() override;

    bool beginRun() override;
    void afterTable(int index) override;
    void finishTables() override;
    int operationCode() const override;
    // An export writes into a package, never into a destination table.
    QStringList appendedTables() const override { return {}; }

    // Rows per member and bytes per member; the defaults are 100,000 rows and 64 MB.
    static void setMemberBounds(qint64 rows, qint64 bytes);

protected:
    bool openDatabases(QString& failureText, int& failedKind, int& errorCode) override;
    void copyCustomSQL() override;
    void copySourceTable() override;

private:
    bool onBeginTable(int sourceKind, TDatasetFieldDefList& fieldDefs, TFieldMetadataList& fields,
                      TIndexMetadataList* indexes);
    bool onRecord(IReadDataRecord& record);
    TDumpTable& newTableEntry(bool custom);
    void recordFailure(const QString& message);
    bool writePackage();

    QString m_packageName;
    std::unique_ptr<TFilePathDBDumpData> m_packageFolder;
    std::unique_ptr<TDumpHead> m_head;
    std::unique_ptr<TDumpMemberWriter> m_writer;
    TDumpTable* m_table = nullptr; // of the head
    bool m_readOk = false;
    bool m_writeFailed = false;
    bool m_anyWriteFailed = false;
    bool m_columnsTaken = false;
    QString m_copyDataFormat;
};

// Runs the export of the job into the context's dump file name. folder: the
// work folder the caller made (unused beyond its place: the run claims a
// folder of its own, as every run does).
void executeDumpExport(TCopyConvert& job, TAbsDBDumpData* folder, IUIContext* context, bool quiet);
