#pragma once
// quenlor-errors retry: runs the failed statements of a run's errors again
// with their rows against the destination of the job, without a terminal
// dialog, and keeps the states of the rows that arrived.
//
//   quenlor-errors retry PATH --config JOB.Tvcfg [--error N]... [--table NAME]... [--dry-run] [--force]

#include <QString>
#include <QStringList>
#include <QTextStream>

constexpr int kRetryAllDone = 0;
constexpr int kRetrySomeFailed = 1;
constexpr int kRetryNotRun = 2;

// arguments after "retry"; the exit status. Start-up must have run.
int runErrorRetry(const QStringList& arguments, QTextStream& out, QTextStream& err);
