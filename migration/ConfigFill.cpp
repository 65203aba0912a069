/*
 * Fills a job text from the command line. The arguments are parsed and the job is loaded, then
 * both connections are opened and the source tables are chosen by the patterns, with the custom
 * statements added after them. Destination names and field matches are then proposed and checked
 * by the helpers the wizard uses. The connections are released before the completed job text is
 * written out. Messages go to err, and each path returns the exit status.
 */
#include "migration/ConfigFill.h"

#include "foundation/CommonUtils.h"
#include "foundation/DbKind.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/CopyConvert.h"
#include "migration/ExecProcess.h"
#include "migration/MappingProposal.h"
#include "records/ErrTrack.h"
#include "shell/GlobalOptions.h"

#include <QRegularExpression>

namespace {

// Texts come from the configFill section of the CopyConvertUIResource table, with args put into
// their places by formatText.
QString fillText(const QString& key, const QVariantList& args = {})
{
    return formatText(resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("configFill"), key), args);
}

void writeText(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

struct TFillArguments {
    QString jobText;
    QStringList patterns;
    TKwStringsComponent statements; // "SQL@<name>" sections
    QStringList statementEntries;
};

// False when the arguments do not parse.
bool parseArguments(const QStringList& arguments, TFillArguments& parsed)
{
    // arguments.at(0) is the command word and at(1) the job text file; the rest are option pairs,
    // so a trailing option without its value refuses the whole line.
    if (arguments.size() < 2)
        return false;
    parsed.jobText = arguments.at(1);
    for (int i = 2; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return false;
        const QString& value = arguments.at(i + 1);
        if (arguments.at(i) == QLatin1String("--table")) {
            parsed.patterns << value;
        } else if (arguments.at(i) == QLatin1String("--sql")) {
            const qsizetype at = value.indexOf(u'=');
            // The split is at the first '=', so an '=' inside the statement stays: "x=select a
            // from t where b=1" names x. An empty name or statement refuses the arguments.
            if (at <= 0 || value.left(at).trimmed().isEmpty() || value.mid(at + 1).trimmed().isEmpty())
                return false;
            const QString entry = kCustomEntryPrefix + value.left(at).trimmed();
            // Names compare without case, so giving both --sql a=... and --sql A=... refuses the
            // arguments.
            if (parsed.statementEntries.contains(entry, Qt::CaseInsensitive))
                return false;
            parsed.statementEntries << entry;
            parsed.statements.addSection(entry, value.mid(at + 1));
        } else {
            return false;
        }
    }
    // With no --table, every source table is chosen.
    if (parsed.patterns.isEmpty())
        parsed.patterns << QStringLiteral("*");
    return true;
}

// Per pattern in order, its tables in name order, each table once.
QStringList chooseTables(const QStringList& patterns, QStringList sourceTables, QString& unmatched)
{
    // Sorting first gives each pattern's tables in name order; the order of the patterns still
    // decides which tables come first overall.
    sourceTables.sort(Qt::CaseInsensitive);
    QStringList chosen;
    for (const QString& pattern : patterns) {
        const QRegularExpression expression = tableNamePattern(pattern);
        bool matched = false;
        for (const QString& table : sourceTables) {
            if (!expression.match(table).hasMatch())
                continue;
            matched = true;
            if (!chosen.contains(table, Qt::CaseInsensitive))
                chosen << table;
        }
        // Only the first pattern that matched nothing is kept; fill then stops with status 1
        // before changing the mapping.
        if (!matched && unmatched.isEmpty())
            unmatched = pattern;
    }
    return chosen;
}

int fill(const TFillArguments& arguments, QIODevice& out, QIODevice& err)
{
    TKwStringsComponent input;
    // loadConfig raises when the job's kinds are not the expected ones; runConfigFill turns that
    // into status 1.
    kwTableLoadTextFile(input, arguments.jobText);
    TCopyConvert job;
    job.loadConfig(input);
    TCopyMapping& mapping = *job.copyMapping();
    // A fresh choice: sections of the text are replaced, not merged.
    mapping.getMappingTable()->clearSections();

    QString failure;
    int failedKind = -1;
    int code = 0;
    // Status 2 is given only for this failure; the message names the side that failed through
    // failedKind and masks passwords in the server's text.
    if (!mapping.connectBoth(failure, failedKind, code, false)) {
        writeText(err, maskPasswords(execConvertText(QStringLiteral("connect database fial"), {dbKindName(failedKind)})
                                     + u'\n' + failure)
                      + u'\n');
        return 2;
    }
    QString unmatched;
    const QStringList tables =
        chooseTables(arguments.patterns, connectionTableNames(mapping.sourceConnection()), unmatched);
    if (!unmatched.isEmpty()) {
        writeText(err, fillText(QStringLiteral("noTableMatches"), {unmatched}) + u'\n');
        return 1;
    }
    // Custom statement entries follow the chosen tables, in the order they were given on the
    // command line.
    applyChosenTables(mapping, tables + arguments.statementEntries, arguments.statements);

    const int destKind = mapping.destConnection()->getDBType();
    const QStringList names = proposedDestNames(mapping, connectionTableNames(mapping.destConnection()),
                                                getOptionBool(QStringLiteral("SameTableName")));
    QString message;
    // A negative result means the names are accepted; otherwise the message goes to err.
    if (checkDestNames(names, destKind, message) >= 0) {
        writeText(err, message + u'\n');
        return 1;
    }
    setDestNames(mapping, names);
    // A non-empty result names a destination field too long for the destination kind; the message
    // adds that kind's name length limit.
    const QString tooLong = writeDefaultFieldMatches(mapping, destKind);
    if (!tooLong.isEmpty()) {
        writeText(err, formatText(resourceText(QStringLiteral("CopyConvertUIResource"),
                                               QStringLiteral("matchDestTablesFrame"),
                                               QStringLiteral("Message_DestFieldisLong")),
                                  {tooLong, nameLengthLimit(destKind)})
                      + u'\n');
        return 1;
    }
    removeStaleFieldMatches(mapping);
    // Released before saving: from here on only the mapping table is used.
    mapping.releaseConnections();

    TKwStringsComponent result;
    // A text without its head still becomes a job that pack and the programs take.
    const TKwStringList* mainInfo = input.findSection(QStringLiteral("MainInfo"));
    result.addSection(QStringLiteral("MainInfo"),
                      mainInfo ? mainInfo->text()
                               : QStringLiteral("ConvertName=CopyConvert\nConvertVersion=1\nGUID=") + newGuidText());
    // false: connection settings are written with their passwords, as the input had them.
    job.saveConfig(result, false);
    writeText(out, kwTableToText(result));
    return 0;
}

} // namespace

// The arguments are checked before anything is read. Any exception from fill becomes status 1 with
// passwords masked, so only a failed connection gives 2.
int runConfigFill(const QStringList& arguments, QIODevice& out, QIODevice& err)
{
    TFillArguments parsed;
    if (!parseArguments(arguments, parsed)) {
        writeText(err, fillText(QStringLiteral("usage")) + u'\n');
        return 1;
    }
    try {
        return fill(parsed, out, err);
    } catch (const std::exception& e) {
        writeText(err, maskPasswords(exceptionMessage(e)) + u'\n');
        return 1;
    }
}
