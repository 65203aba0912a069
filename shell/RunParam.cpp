/*
 * Maps operation names and welcome-page choices to operation codes, reads the process switches
 * into a TRunParam, and renders one back as a command line or a shell script. Names are indexed by
 * code, so their order must follow the TOperation values 0 to 7. The process-wide instance is a
 * global that createRunParam makes, runParam hands out and destroyRunParam frees.
 */
#include "shell/RunParam.h"

#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <iterator>
#include <memory>

namespace {

// The index is the operation code: "export" at 2 is opExport, "cmdcreater" at 7 is opCmdCreator.
const std::array<QString, 8> kOperationNames = {
    QStringLiteral("modify"), QStringLiteral("move"),   QStringLiteral("export"), QStringLiteral("import"),
    QStringLiteral("showerror"), QStringLiteral("struct"), QStringLiteral("config"), QStringLiteral("cmdcreater"),
};

std::unique_ptr<TRunParam> g_runParam;

// The switch's value: the rest after the prefix, blanks and control
// characters removed at both ends.
QString switchValue(const QString& argument, const QString& prefix)
{
    return trimText(argument.mid(prefix.size()));
}

} // namespace

int operationFromName(const QString& name)
{
    // Linear search ignoring case: "EXPORT" gives 2; an empty or unknown name gives opNone.
    for (int i = 0; i < int(kOperationNames.size()); ++i)
        if (name.compare(kOperationNames[size_t(i)], Qt::CaseInsensitive) == 0)
            return i;
    return opNone;
}

QString operationName(int operation)
{
    if (operation < 0 || operation >= int(kOperationNames.size()))
        return QString();
    return kOperationNames[size_t(operation)];
}

namespace {

// Choice index to code: choice 4 is opStruct (5); showerror, config and cmdcreater have no choice.
constexpr int kChoices[] = {opModify, opMove, opExport, opImport, opStruct};

} // namespace

int operationOfChoice(int choice)
{
    return choice >= 0 && choice < int(std::size(kChoices)) ? kChoices[choice] : opNone;
}

int choiceOfOperation(int operation)
{
    for (int i = 0; i < int(std::size(kChoices)); ++i)
        if (kChoices[i] == operation)
            return i;
    return -1;
}

QStringList operationChoiceTexts()
{
    QStringList texts;
    // A section that resourceSection does not return adds no lines.
    for (const char* section : {"RadioGroup_Operation", "RadioGroup_OperationAdded"})
        if (TStringList* items = resourceSection(QStringLiteral("MainDataResource"), QLatin1String(section)))
            texts << items->lines();
    return texts;
}

void TRunParam::parseCommandLine()
{
    parseCommandLine(QCoreApplication::arguments());
}

void TRunParam::parseCommandLine(const QStringList& arguments)
{
    static const QString kConfig = QStringLiteral("/config:");
    static const QString kErrorFile = QStringLiteral("/errorfile:");
    static const QString kOperation = QStringLiteral("/operation:");
    static const QString kDumpFile = QStringLiteral("/dumpfile:");
    static const QString kRun = QStringLiteral("/run");

    // Prefixes are matched with letter case. A repeated switch overwrites the earlier value, an
    // unknown argument is ignored, and an unknown operation name sets opNone.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(kConfig))
            configFile = switchValue(argument, kConfig);
        else if (argument.startsWith(kErrorFile))
            errorFile = switchValue(argument, kErrorFile);
        else if (argument.startsWith(kOperation))
            operation = operationFromName(switchValue(argument, kOperation));
        else if (argument.startsWith(kDumpFile))
            dumpFile = switchValue(argument, kDumpFile);
        else if (argument.startsWith(kRun))
            runFlag = true;
    }
}

QString TRunParam::buildCommandLine() const
{
    return buildCommandLine(programFilePath());
}

QString TRunParam::buildCommandLine(const QString& programPath) const
{
    // An absent part is one blank, so the separators around it remain.
    const QString absent = QStringLiteral(" ");
    // With only export set, the parts join as the quoted path, three blanks, "/operation:export",
    // then blank parts for config and dump, so every switch keeps its slot.
    QStringList parts;
    parts << u'"' + programPath + u'"';
    parts << (runFlag ? QStringLiteral("/run") : absent);
    // Only codes 0 to 3 (modify, move, export, import) are written; any other code leaves a blank
    // part.
    parts << (operation >= opModify && operation <= opImport
                  ? QStringLiteral("/operation:") + operationName(operation)
                  : absent);
    // The quotes enclose the whole switch, prefix included, so a path with blanks stays one
    // argument.
    parts << (isBlankText(configFile) ? absent : QStringLiteral("\"/config:") + configFile + u'"');
    parts << (isBlankText(dumpFile) ? absent : QStringLiteral("\"/dumpfile:") + dumpFile + u'"');
    return parts.join(u' ');
}

void TRunParam::saveCommandFile(const QString& fileName) const
{
    // QSaveFile writes to a temporary file and only commit replaces the target, so a failed or
    // short write leaves any earlier file as it was; leaving without commit discards the
    // temporary.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = (buildCommandLine() + QStringLiteral("\r\n")).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
}

namespace {
QString shellQuoted(const QString& argument)
{
    QString quoted = argument;
    // Each quote closes the quoted run, adds an escaped quote and reopens: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}
} // namespace

QString TRunParam::buildShellCommandLine(const QString& programPath) const
{
    QStringList parts{shellQuoted(programPath)};
    if (runFlag)
        parts << shellQuoted(QStringLiteral("/run"));
    if (operation >= opModify && operation <= opImport)
        parts << shellQuoted(QStringLiteral("/operation:") + operationName(operation));
    // A blank path is skipped as in buildCommandLine, but here no placeholder takes its place.
    if (!configFile.trimmed().isEmpty())
        parts << shellQuoted(QStringLiteral("/config:") + configFile);
    if (!dumpFile.trimmed().isEmpty())
        parts << shellQuoted(QStringLiteral("/dumpfile:") + dumpFile);
    return parts.join(u' ');
}

void TRunParam::saveShellCommandFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes
        = (QStringLiteral("#!/bin/sh\n") + buildShellCommandLine(mainProgramFilePath()) + u'\n').toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
    // Set after commit, on the file that replaced the target.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
}

void TRunParam::copyFrom(const TRunParam& other)
{
    operation = other.operation;
    configFile = other.configFile;
    dumpFile = other.dumpFile;
    runFlag = other.runFlag;
}

TRunParam& runParam()
{
    // Raises instead of creating, so a call before createRunParam or after destroyRunParam fails
    // at once.
    if (!g_runParam)
        throw Exception(QStringLiteral("Run parameters not created"));
    return *g_runParam;
}

bool hasRunParam() { return g_runParam != nullptr; }

TRunParam& createRunParam()
{
    // Repeated calls return the same object until destroyRunParam frees it.
    if (!g_runParam)
        g_runParam = std::make_unique<TRunParam>();
    return *g_runParam;
}

void destroyRunParam() { g_runParam.reset(); }
