#pragma once
// An unattended run of a configuration file on the engine, as quenlor-run
// and a quenlor started without a desktop do it: console progress, the
// summary, the log and error folders, and the exit status.

#include <QString>

#include <cstdio>

constexpr int kHeadlessDone = 0;    // no errors
constexpr int kHeadlessErrors = 1;  // errors recorded, stopped, or ended with an error
constexpr int kHeadlessNotRun = 2;  // the job could not be loaded or a database not opened

// Runs the job of the file (struct: create the tables only); returns the exit status.
int runJobHeadless(const QString& configFile, bool structureOnly);
// CN for a Chinese locale, else EN.
QString localeLanguage();
// SIGINT and SIGTERM stop the run after the current row; a second one ends the program.
void installStopSignals();
// One line, passwords masked, flushed.
void printLine(std::FILE* stream, const QString& text);
