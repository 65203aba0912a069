#pragma once
// An unattended run of a configuration file on the engine, as quenlor-run
// and a quenlor started without a desktop do it: console progress, the
// summary, the log and error folders, and the exit status.

#include "shell/Startup.h" // localeLanguage

#include <QString>

#include <cstdio>

constexpr int kHeadlessDone = 0;    // no errors
constexpr int kHeadlessErrors = 1;  // errors recorded, stopped, or ended with an error
constexpr int kHeadlessNotRun = 2;  // the job could not be loaded or a database not opened

// What to run: a copy (struct: the tables only), an export into a package,
// an import from one, a verification, or a copy and then its verification.
struct THeadlessRun {
    QString configFile;    // may be empty for an import: the package's own job
    QString exportPackage;
    QString importPackage;
    bool structureOnly = false;
    bool verify = false;
    bool thenVerify = false;
    bool resume = false;   // continue the job's last unfinished run (from the ledger)
    QString runFolder;     // --verify against this run instead of the latest
    QString reportFile;
    int parallel = 0;      // --parallel: the workers of a copy, over the job's own value; 0 keeps it
    bool assess = false;   // --assess: report what a run would meet; nothing is copied
    // A plan shared by worker processes: --plan, --work, --finish, --status.
    bool plan = false;
    bool work = false;
    bool finish = false;
    bool status = false;
    QString planId;        // blank: the job's latest plan
    QString worker;        // blank: host name and process id
    int leaseSeconds = 300;
    bool retryFailed = false; // --work --retry-failed: failed chunks are claimed too
};

struct TAssessment;
// Writes the assessment's report file (the windows layer draws its plots and
// installs the writer); returns an empty text or why it failed.
using TAssessmentReportWriter = QString (*)(const TAssessment& assessment, const QString& file);
void setAssessmentReportWriter(TAssessmentReportWriter writer);

// Runs it; returns the exit status (a verification's own statuses included).
int runJobHeadless(const THeadlessRun& run);
// SIGINT and SIGTERM stop the run after the current row; a second one ends the program.
void installStopSignals();
// One line, passwords masked, flushed.
void printLine(std::FILE* stream, const QString& text);
