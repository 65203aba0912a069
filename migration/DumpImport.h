#pragma once
// Import of an unpacked dump package into the job's destination: every table
// of the job is created, repaired and filled through the same importer as in a
// copy run, its rows read from the package's data members as a stream. Every
// member's checksum is checked before its table is touched; a table whose
// member fails is recorded (dump file error) and left alone, the others load.

#include "migration/ExecProcess_Convert.h"

#include <QString>

#include <memory>

class TDumpHead;
class TDumpTable;
class TIndexMetadataList;

class TExecProcess_Import : public TExecProcess_Convert {
public:
    // packageFolder: the folder the package was unpacked into.
    TExecProcess_Import(IUIContext* context, TCopyConvert& job, std::unique_ptr<TAbsDBDumpData> folder,
                        const QString& packageFolder, bool structureOnly);
    ~TExecProcess_Import() override;

    bool beginRun() override;
    int operationCode() const override;

protected:
    bool openDatabases(QString& failureText, int& failedKind, int& errorCode) override;
    void copyCustomSQL() override;
    void copySourceTable() override;
    std::unique_ptr<TStringList> allFieldsMatch(const QString& source) override;

private:
    void recordFailure(const QString& message);
    // The table's entry when every member of it is whole, else none (recorded).
    TDumpTable* checkedEntry(QStringList& memberPaths);
    void loadEntry(bool custom);

    QString m_packageFolder;
    std::unique_ptr<TDumpHead> m_head;
    std::unique_ptr<TIndexMetadataList> m_tableIndexes;
};

// The path of a file below root whose every part matches ignoring letter case
// (a package made on another system may spell them otherwise); empty when none.
QString findPathIgnoringCase(const QString& root, const QString& relative);

// Runs the import of the package unpacked into folder. structureOnly as in a
// copy run: tables are created without rows, custom statements still load.
void executeDumpImport(TCopyConvert& job, TAbsDBDumpData* folder, IUIContext* context, bool structureOnly,
                       bool quiet);
