/*
 * Helpers that the migration tests share. startEngine brings the process-wide engine up when it is
 * down and resets the run state on every call. jobText builds a configuration text from fixed
 * Oracle-to-MySQL settings plus TJobOptions. The exec and rows wrappers run SQL against either
 * test server through a connection opened for that call. The demo helpers strip SQL scripts down
 * to plain statements, load them into both servers and return the demo's job text, and
 * lockDemoTables serializes that work across test processes. runProgram starts an external program
 * with its data and configuration folders below a given home and collects its exit code and
 * outputs through finishProgram.
 */
#include "RunTestSupport.h"

#include "dbaccess/DBConnection.h"
#include "foundation/StringList.h"
#include "migration/EditionRegistration.h"
#include "shell/Startup.h"

#include <QLockFile>
#include <QDir>
#include <QFile>
#include <QProcess>

// Registration and language are set only when start-up happens here, but resetRunState runs on
// every call, so each test begins with fresh run state even when an earlier test left the engine
// up.
void startEngine()
{
    // Another test may have shut the process-wide objects down again.
    if (!isStartedUp()) {
        setEditionRegistration(&registerEdition);
        startUp();
        selectLanguage(QStringLiteral("EN"));
    }
    resetRunState();
}

TJobOptions oneWorker()
{
    TJobOptions options;
    // Goes into extraInit, which jobText pastes into [Config/Init] after its fixed keys; callers
    // may append further lines after it.
    options.extraInit = QStringLiteral("Parallel=1\n");
    return options;
}

QString jobText(const QString& sections, const TJobOptions& options)
{
    // Turns option flags into the literal True or False that the configuration text uses.
    auto flag = [](bool value) { return QString::fromLatin1(value ? "True" : "False"); };
    // Starts from the test servers' connection settings; a non-empty destPassword replaces only
    // the destination's password.
    TStringList dest = mysqlSettings();
    if (!options.destPassword.isEmpty())
        dest.setValue(QStringLiteral("MainProperty_Password"), options.destPassword);
    TStringList source = oracleSettings();
    // Each line is split at the end of the name that nameOf returns, skipping one character for
    // the '='; for example "Schema=HR" gives name Schema and value HR.
    for (const QString& line : options.sourceSettings)
        source.setValue(TStringList::nameOf(line), line.mid(TStringList::nameOf(line).size() + 1));
    // The multi-argument arg fills %1, %2 and %3 in number order, not text order, so
    // UppercaseFieldName takes the third flag, upperCaseNames. extraInit must end in a line break,
    // because the next section header follows it directly.
    return QStringLiteral("[MainInfo]\nConvertName=CopyConvert\nConvertVersion=1\n"
                          "GUID={5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}\n"
                          "[Config/Init]\nSource=Oracle\nDest=MySQL\nQuoteFieldName=True\n"
                          "UppercaseFieldName=%3\nClearSourceTable=%1\nDropDestTable=%2\n"
                          "ClearDestTable=False\nTimeSuffix=False\nSelectFields=False\n")
               .arg(flag(options.clearSourceTable), flag(options.dropDestTable), flag(options.upperCaseNames))
        + options.extraInit
        + QStringLiteral("[Config/SourceConnect]\n") + source.lines().join(u'\n')
        + QStringLiteral("\n[Config/DestConnect]\n") + dest.lines().join(u'\n') + u'\n' + sections;
}

namespace {

// All statements go through the one connection the caller passed, so session settings such as
// foreign_key_checks still hold for the statements after them.
void execAll(TDBConnection& connection, const QStringList& statements)
{
    for (const QString& sql : statements)
        connection.execSQL(sql);
}

QStringList rows(TDBConnection& connection, const QString& sql)
{
    const std::unique_ptr<TStringList> list = connection.getSQLList(sql);
    // A null list from getSQLList becomes a single "<query failed>" row, so a failed query fails a
    // comparison instead of looking like an empty result.
    return list ? list->lines() : QStringList{QStringLiteral("<query failed>")};
}

} // namespace

void oracleExec(const QStringList& statements) { execAll(*openOracle(), statements); }

void mysqlExec(const QStringList& statements) { execAll(*openMySql(), statements); }

QStringList oracleRows(const QString& sql) { return rows(*openOracle(), sql); }

QStringList mysqlRows(const QString& sql) { return rows(*openMySql(), sql); }

bool mysqlTableExists(const QString& table)
{
    return openMySql()->tableExists(table);
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as no lines, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // CRs are removed before the split at LF, and SkipEmptyParts also drops blank lines, so only
    // non-empty lines are returned.
    return QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
}

// The statements of a demo script, without psql's meta-commands and the
// database set-up that the test server does not need.
QStringList scriptStatements(const QString& file)
{
    QStringList lines;
    // Only whole lines that begin with a backslash or with "--" are dropped; a comment after code
    // on the same line stays in the statement.
    for (const QString& line : fileLines(file))
        if (!line.startsWith(u'\\') && !line.startsWith(QLatin1String("--")))
            lines << line;
    QStringList statements;
    // Statements are cut at every ';' and trimmed; empty pieces, such as the one after the last
    // ';', are skipped.
    for (const QString& statement : lines.join(u'\n').split(u';')) {
        const QString s = statement.trimmed();
        // Database creation, removal and switching are left out, so the statements run in the
        // database that the connection already uses.
        if (s.isEmpty() || s.startsWith(QLatin1String("DROP DATABASE")) || s.startsWith(QLatin1String("CREATE DATABASE"))
            || s.startsWith(QLatin1String("USE ")))
            continue;
        statements << s;
    }
    return statements;
}

std::unique_ptr<QLockFile> lockDemoTables()
{
    // The lock file sits in the system temp folder, so test processes on one machine share it.
    // lock() waits until the lock is held, and destroying the returned object releases it.
    auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("quenlor-demo-tables.lock")));
    lock->lock();
    return lock;
}

QString demoJobText()
{
    // The source gets its schema and rows first. The destination's demo tables are then dropped
    // and rebuilt in one session, with key checks off for that session.
    const QString data = QStringLiteral(QUENLOR_SOURCE_DIR "/scripts/demo-data/");
    oracleExec(scriptStatements(data + QStringLiteral("10-demo-schema.sql")));
    oracleExec(scriptStatements(data + QStringLiteral("20-demo-rows.sql")));
    // An earlier run made the demo's foreign keys: the tables go in any order.
    mysqlExec(QStringList{QStringLiteral("set foreign_key_checks = 0"),
                          QStringLiteral("drop table if exists demo_departments, demo_employees, demo_orders, "
                                         "demo_customers, demo_payments, demo_dept_summary")}
              + scriptStatements(data + QStringLiteral("destination.sql")));
    QFile tables(data + QStringLiteral("tables.txt"));
    tables.open(QIODevice::ReadOnly);
    TJobOptions options;
    // destination.sql has just made the destination tables, so the run is told not to drop them.
    options.dropDestTable = false;
    return jobText(QString::fromUtf8(tables.readAll()), options);
}

QString writeTextFile(const QString& folder, const QString& name, const QString& text)
{
    QFile file(QDir(folder).filePath(name));
    // A failed open is recorded as a test failure naming the file, and the function still goes on
    // and returns the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
    file.write(text.toUtf8());
    return file.fileName();
}

QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the XDG data and config locations below home, so a program that follows them keeps
    // its files there; LANG fixes the locale to C.UTF-8.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

TProgramRun finishProgram(QProcess& process, int timeoutMs)
{
    process.waitForFinished(timeoutMs);
    TProgramRun result;
    // Anything but a normal exit gives -1; otherwise the result holds the program's own exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& home)
{
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.start(program, arguments);
    // 120000 ms is the two-minute limit.
    return finishProgram(process, 120000);
}
