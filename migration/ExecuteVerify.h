#pragma once
// The verification of a job: reads every entry of "Config/Tables" on both
// sides and compares the rows value by value against the destination tables
// a run created (its manifest) and the rows it refused (its error files).
// Progress and one line per table go to the progress display, a log like a
// run's to the data folder, and the details to an optional report file.

#include "migration/VerifyTables.h"

#include <QString>
#include <QStringList>

#include <vector>

class IUIContext;
class TCopyConvert;

struct TVerifyOptions {
    QString runFolder;  // the run to verify against; empty: the job's latest run
    QString reportFile; // the details; empty: none
    // Further work folders whose error files hold refused rows of the run:
    // the workers' of a plan they shared.
    QStringList errorFolders;
};

struct TVerifyResult {
    enum Status { Proved = 0, NotProved = 1, NotRun = 2 };
    Status status = NotRun;
    QString failure; // why it could not run
    QString logFile;
    QString runFolder;
    std::vector<TTableVerification> tables;
};

TVerifyResult executeVerify(TCopyConvert& job, IUIContext* context, const TVerifyOptions& options);

// The details of a verification as the report file holds them.
QString verifyReportText(const TVerifyResult& result);
