#pragma once
// Shared set-up of the engine and runner tests: the process-wide start-up,
// job texts whose connections point at the test servers, a throwaway data
// folder, and row listings from both databases.

#include "dbaccess/DbaccessTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QLockFile;
class TDBConnection;

inline void PrintTo(const QStringList& lines, std::ostream* os) { *os << lines.join(u'\n').toStdString(); }

// Start-up with this edition's creators, English texts, run state reset.
void startEngine();

struct TJobOptions {
    bool dropDestTable = true;
    bool clearSourceTable = false;
    bool upperCaseNames = false; // UppercaseFieldName
    QString extraInit;           // further Config/Init lines, each ending in a line break
    QString destPassword; // empty: the real one
    // name=value lines that replace or add source connection settings
    // (another login: MainProperty_Username=...; Schema=...).
    QStringList sourceSettings;
};

// A job copied by one worker, table after table, as before the plan.
TJobOptions oneWorker();

// The text form of a configuration: sections MainInfo, Config/Init and both
// connections, then the given sections (Config/Tables etc.) as they stand.
QString jobText(const QString& sections, const TJobOptions& options = {});

// Runs SQL on the stand-in or on MariaDB; every statement on one connection.
void oracleExec(const QStringList& statements);
void mysqlExec(const QStringList& statements);
// One text per row: the statement must select a single column.
QStringList oracleRows(const QString& sql);
QStringList mysqlRows(const QString& sql);
bool mysqlTableExists(const QString& table);

// The lines of a text file, CR LF or LF.
QStringList fileLines(const QString& path);

// The statements of a demo script, without psql's meta-commands and the
// database set-up that the test server does not need.
QStringList scriptStatements(const QString& file);
// Loads the demo's tables into both servers as the demo does; the text of its job.
QString demoJobText();
// Held while a test copies into the demo's destination tables: tests that do
// run beside each other, and one's drops would break the other's keys.
std::unique_ptr<QLockFile> lockDemoTables();

// Writes UTF-8 text into folder/name; the file's path.
QString writeTextFile(const QString& folder, const QString& name, const QString& text);

// A program run to its end (two minutes at most): exit code (-1 after a
// crash or time-out) and both outputs.
struct TProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};
// With the data and configuration folders below home and the C.UTF-8 locale.
TProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& home);
// That environment, for a program started by hand.
QProcessEnvironment programEnvironment(const QString& home);
// Waits for a started program's end.
TProgramRun finishProgram(QProcess& process, int timeoutMs);
