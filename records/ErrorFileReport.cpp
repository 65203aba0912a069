/*
 * Prints a run's recorded errors as a text report from the command line. runQuenlorErrors parses
 * "show PATH [--file N]", workFolderOfPath turns PATH into a work folder, and an error list over
 * that folder opens the index through its tracker. File 1 is taken as loaded by that open, so only
 * later numbers go through loadFileWithNote before writeFileReport prints each one. Reading notes
 * go first to both streams; the exit code is 2 for bad usage, 1 for a raised error or a recovered
 * folder with no readable error, and 0 otherwise.
 */
#include "records/ErrorFileReport.h"

#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrStates.h"
#include "records/ErrTrack.h"
#include "records/PlainFolderData.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iterator>

namespace {
// The catalogue's English names, for a reader that runs without the string tables.
QString errorTypeText(int type)
{
    // The string table's name wins, and the fixed names below are used only when it gives a blank
    // one.
    const QString name = errorTypeName(type);
    if (!name.isEmpty())
        return name;
    // Indexed from type 1, so type 1 is names[0] and type 14 the last entry; any type outside 1 to
    // 14 prints as its number, e.g. 0 prints "0".
    static const char* const names[] = {"Insert record error", "Read data error", "Read matadata error",
                                        "Create table error", "Convert primary key field name error",
                                        "Set SQL paramter error", "Drop table error", "Delete data error",
                                        "Connect database error", "Initializing  error",
                                        "Generating the DUMP file error", "Create index error",
                                        "Foreign key error", "Row stored changed"};
    return type >= 1 && type <= int(std::size(names)) ? QString::fromLatin1(names[type - 1]) : QString::number(type);
}

QString errorStateText(int state)
{
    // A blank name for state 0 is returned as it is, so state 0 prints nothing rather than "0".
    const QString name = errorStateName(state);
    if (!name.isEmpty() || state == 0)
        return name;
    if (state == 1)
        return QStringLiteral("Reexecuted");
    if (state == 2)
        return QStringLiteral("SQL has been executed");
    // The superseded state has its own text even though it is not one of the small fixed numbers
    // above.
    if (state == TErrStates::kSuperseded)
        return QStringLiteral("Superseded (its row was read again by a resumed run)");
    return QString::number(state);
}

QString fieldValueText(const TErrTrack& track, int errorNumber, const TErrInfo& error, int index)
{
    // A value that cannot be produced prints as its exception message in parentheses, so one bad
    // field does not end the whole report.
    try {
        return valueReportText(errorFieldValue(track, errorNumber, error, index).value);
    } catch (const std::exception& e) {
        return QStringLiteral("(") + exceptionMessage(e) + u')';
    }
}

// A later file's damaged side file is said where it is read (the first
// file's is among the notes said first).
void loadFileWithNote(TErrTrack& track, int number, QTextStream& out, QTextStream& err)
{
    // Loading replaces the tracker's loaded file, which the list then reports; a damaged side
    // file's note is given on both streams, like the opening notes.
    track.loadErrorFile(number);
    if (const QString note = track.loadedExactDamageNote(); !note.isEmpty()) {
        out << "Note: " << note << '\n';
        err << "Note: " << note << '\n';
    }
}

void writeIndented(QTextStream& out, const QString& indent, const QString& text)
{
    for (const QString& line : TStringList::splitLines(text))
        out << indent << line << '\n';
}
} // namespace

QString workFolderOfPath(const QString& path)
{
    // An existing file, or a missing path whose name is error.errinfo, gives the parent of its
    // folder, since the index lives in the "error" subfolder: /run/error/error.errinfo gives /run.
    const QFileInfo info(path);
    // The index named even when it is gone: its folder's files are read then.
    if (info.isFile() || (!info.exists() && info.fileName().compare(QStringLiteral("error.errinfo"), Qt::CaseInsensitive) == 0))
        return QFileInfo(info.absolutePath()).absolutePath();
    const QDir dir(info.absoluteFilePath());
    // A folder holding error/error.errinfo is the work folder itself.
    if (QFileInfo(dir.filePath(QStringLiteral("error/error.errinfo"))).isFile())
        return dir.absolutePath();
    // A folder holding error.errinfo directly, or named "error" in any case, gives its parent; any
    // other folder is taken as the work folder as it stands.
    if (QFileInfo(dir.filePath(QStringLiteral("error.errinfo"))).isFile() ||
        dir.dirName().compare(QStringLiteral("error"), Qt::CaseInsensitive) == 0)
        return QFileInfo(dir.absolutePath()).absolutePath();
    return dir.absolutePath();
}

void writeIndexReport(const TErrInfoList& list, QTextStream& out)
{
    const TErrTrack& track = list.tracker();
    // The header is written as key=value lines.
    out << "SumCount=" << track.totalErrors() << '\n';
    out << "FileCount=" << track.fileCount() << '\n';
    out << "Guid=" << track.configId() << '\n';
    out << "ConfigFileName=" << track.configFileName() << '\n';
}

void writeFileReport(const TErrInfoList& list, int fileNumber, QTextStream& out)
{
    // first and last are the error numbers of the loaded list, not positions in it.
    out << '\n'
        << "File " << fileNumber << ": " << list.tracker().fileName(fileNumber)
        << " first=" << list.firstNumber() << " last=" << list.lastNumber() << '\n';
    // Each group's context is printed once, before the errors that point to it.
    for (int g = 0; g < list.groupCount(); ++g) {
        const TErrGroup* group = list.groupAt(g);
        out << "Group: " << group->name << '\n';
        out << "  Display name: " << group->displayName() << '\n';
        out << "  Field mapping:\n";
        writeIndented(out, QStringLiteral("    "), group->fieldMapping.text());
        out << "  Definitions:";
        if (const TDatasetFieldDefList* defs = group->definitions()) {
            out << '\n';
            for (int i = 0; i < defs->defCount(); ++i) {
                const TDatasetFieldDef& def = defs->defAt(i);
                const QString typeName = fieldTypeName(def.dataType);
                // A data type without a name prints as its number.
                out << "    " << def.name << " type=" << (typeName.isEmpty() ? QString::number(def.dataType) : typeName)
                    << " required=" << (def.required ? "True" : "False") << '\n';
            }
        } else {
            out << " none\n";
        }
        out << "  Metadata:";
        if (const TFieldMetadataList* meta = group->metadata()) {
            out << '\n';
            writeIndented(out, QStringLiteral("    "), meta->ToString());
        } else {
            out << " none\n";
        }
    }
    for (int e = 0; e < list.errorCount(); ++e) {
        const TErrInfo* error = list.errorAt(e);
        // errorNumber gives the run-wide number of the error at this position, which is also the
        // number used to look up its exact values below.
        out << "Error " << errorNumberText(list.errorNumber(e)) << ": " << errorTypeText(error->errorType) << '\n';
        out << "  Group: " << (error->group ? error->group->name : QString()) << '\n';
        // A database kind of -1 prints blank.
        out << "  Database kind: " << (error->dbKind == -1 ? QString() : dbKindOrCategoryName(error->dbKind)) << '\n';
        out << "  Error code: " << error->errorCode << '\n';
        out << "  State: " << errorStateText(error->state) << '\n';
        out << "  Message:\n";
        writeIndented(out, QStringLiteral("    "), error->message);
        out << "  Statement:\n";
        writeIndented(out, QStringLiteral("    "), error->statement);
        if (const IReadDataRecord* record = error->record()) {
            out << "  Record:\n";
            for (int i = 0; i < record->fieldCount(); ++i) {
                const IReadDataField* field = record->fieldAt(i);
                out << "    " << field->fieldName() << '=' << fieldValueText(list.tracker(), list.errorNumber(e), *error, i)
                    << '\n';
            }
        }
    }
    // A file read only up to its last complete error is marked, so a short file is not taken for a
    // whole one.
    if (!list.tracker().loadedFileComplete())
        out << "Incomplete file: the errors above are those read before it broke off ("
            << list.tracker().loadedFileDamage() << ")\n";
}

int runQuenlorErrors(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString usage = QStringLiteral("usage: quenlor-errors show PATH [--file N]\n"
                                         "PATH: a run's work folder, its \"error\" folder or the error.errinfo file\n");
    // The first argument is dropped; what is left must, once --file is taken out, be exactly
    // "show" and a path.
    QStringList args = arguments.mid(1);
    int onlyFile = 0;
    // --file may stand anywhere; it and its value are removed together before the rest is checked.
    const qsizetype fileOption = args.indexOf(QStringLiteral("--file"));
    if (fileOption >= 0) {
        bool ok = false;
        // A missing value, a value that is not a number, or one below 1 all give the usage text
        // and exit code 2.
        onlyFile = fileOption + 1 < args.size() ? args.at(fileOption + 1).toInt(&ok) : 0;
        if (!ok || onlyFile < 1) {
            err << usage;
            return 2;
        }
        args.remove(fileOption, 2);
    }
    if (args.size() != 2 || args.at(0) != QStringLiteral("show")) {
        err << usage;
        return 2;
    }
    try {
        // The folder object lives for the whole report, since the list and its tracker keep a
        // pointer to it.
        TPlainFolderData folder(workFolderOfPath(args.at(1)));
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        track.openErrorInfo();
        // Said first and on both streams: a reader of either must not take a
        // recovered folder for a whole one.
        for (const QString& note : track.readNotes()) {
            out << "Note: " << note << '\n';
            err << "Note: " << note << '\n';
        }
        writeIndexReport(list, out);
        if (onlyFile > 0) {
            // A number beyond the files read raises here and is reported by the catch below with
            // exit code 1.
            if (onlyFile > track.fileCount())
                throw Exception(QStringLiteral("File number %1 out of range (1-%2)").arg(onlyFile).arg(track.fileCount()));
            if (onlyFile != 1)
                loadFileWithNote(track, onlyFile, out, err);
            writeFileReport(list, onlyFile, out);
        } else {
            for (int n = 1; n <= track.fileCount(); ++n) {
                if (n != 1)
                    loadFileWithNote(track, n, out, err);
                writeFileReport(list, n, out);
            }
        }
        // Both streams are flushed before the emptiness check so the report is out even when the
        // exit code is 1.
        out.flush();
        err.flush();
        // Read from the folder's files, but not one error of them was readable.
        if (track.readFromListing() && track.totalErrors() == 0) {
            err << "No error could be read from \"" << args.at(1) << "\"\n";
            err.flush();
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        // The report written so far is flushed first, so it comes out ahead of the exception
        // message.
        out.flush();
        err << exceptionMessage(e) << '\n';
        err.flush();
        return 1;
    }
}

int runQuenlorErrors(const QStringList& arguments)
{
    // The streams wrap the process's standard output and error for the overload above.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runQuenlorErrors(arguments, out, err);
}
