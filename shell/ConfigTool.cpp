/*
 * Implements the command-line tool over configuration tables. show decodes a file to text on an
 * output device, pack turns text into an enciphered file, and runConfigTool picks the command from
 * the arguments and maps every outcome to an exit status. An optional pack check installed by
 * setPackCheck runs between loading and saving. Errors travel as exceptions up to runConfigTool,
 * which writes their message to err.
 */
#include "shell/ConfigTool.h"

#include "foundation/AES.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"

#include <QFile>
#include <QFileDevice>

namespace {

// Null means pack saves without any extra check.
TPackCheck g_packCheck = nullptr;

const char kUsage[] =
    "Usage: quenlor-config show FILE\n"
    "       quenlor-config pack TEXTFILE OUTFILE\n"
    "       quenlor-config fill JOBTEXT [--table PATTERN]... [--sql NAME=STATEMENT]...\n"
    "       quenlor-config --help\n"
    "\n"
    "show   prints the table of a configuration file (enciphered or plain) in text form:\n"
    "       per section a line [name], then its lines; a line beginning with [ or \\\n"
    "       gets one more \\ in front. UTF-8, lines end with LF.\n"
    "pack   writes the enciphered configuration file of a table given in that text\n"
    "       form (CR LF accepted), replacing OUTFILE with mode 0600. A table with a\n"
    "       [MainInfo] section must be a job the program can load; a missing GUID\n"
    "       is added.\n"
    "fill   connects both databases of a job text (connections and options) and prints\n"
    "       it with the tables whose names match a PATTERN (shell-style, any letter\n"
    "       case; default every table), each --sql statement as entry SQL@NAME, the\n"
    "       destination names and field matches the wizard proposes. Exit status 1\n"
    "       when a pattern matches no table, 2 when a connection fails.\n"
    "\n"
    "Exit status: 0 on success, 1 on any error (the message goes to standard error).\n";

void writeText(QIODevice& device, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure, so truncated output raises instead of returning success.
    if (device.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Write stream error"));
}

void show(const QString& fileName, QIODevice& out)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    TKwStringsComponent table;
    loadEncryptedTable(table, file);
    // Build the whole text first: a failure prints nothing.
    writeText(out, kwTableToText(table));
}

void pack(const QString& textFileName, const QString& outFileName)
{
    TKwStringsComponent table;
    kwTableLoadTextFile(table, textFileName);
    if (g_packCheck)
        g_packCheck(table);
    // The file holds passwords: owner read/write only.
    saveEncryptedTable(table, outFileName, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

} // namespace

void setPackCheck(TPackCheck check) { g_packCheck = check; }

int runConfigTool(const QStringList& arguments, QIODevice& out, QIODevice& err)
{
    try {
        const QString command = arguments.value(0);
        // Help is honoured only as the sole argument; --help with more arguments falls through to
        // the usage error.
        if (arguments.size() == 1 && (command == QLatin1String("--help") || command == QLatin1String("-h"))) {
            writeText(out, QString::fromLatin1(kUsage));
            return 0;
        }
        if (command == QLatin1String("show") && arguments.size() == 2) {
            show(arguments.at(1), out);
            return 0;
        }
        if (command == QLatin1String("pack") && arguments.size() == 3) {
            pack(arguments.at(1), arguments.at(2));
            return 0;
        }
        // Only help, show and pack are dispatched here; any other command or argument count prints
        // the usage to err with status 1.
        writeText(err, QString::fromLatin1(kUsage));
        return 1;
    } catch (const Exception& e) {
        // Both exception kinds end with one message line on err and status 1.
        err.write(e.message().toUtf8() + '\n');
        return 1;
    } catch (const std::exception& e) {
        err.write(QByteArray(e.what()) + '\n');
        return 1;
    }
}
