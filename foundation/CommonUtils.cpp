/*
 * Free helpers for paths, per-user settings, database kind names and small file tasks. The data
 * folder comes from a stored setting when one is set, else from the XDG data home.
 * loadDataFolderSetting reads that setting into shared state, setDataFolderSetting changes it and
 * saveDataFolderSetting writes it back, so loading must come before dataFolder if the stored value
 * is to count. Settings live in one group of an INI file under the XDG config home, with the data
 * folder kept under a name derived from the main program's path.
 */
#include "foundation/CommonUtils.h"

#include "foundation/DbKind.h"
#include "foundation/TextUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QUuid>

#include <zlib.h>

#include <array>

namespace {

// An empty or blank value makes dataFolder fall back to the XDG default.
QString g_dataFolderSetting;

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder (relative values are ignored, as XDG says).
QString xdgFolder(const char* variable, const QString& homeRelativeDefault)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withoutTrailingSlashes(value);
    return QDir::homePath() + u'/' + homeRelativeDefault;
}

struct TDbKind {
    int code;
    const char* name;
};

// Name-to-code table searched linearly by dbKindCode and dbKindName; each code and each name
// appears once.
constexpr std::array<TDbKind, 9> kDbKinds{{
    {1, "MySQL"}, {2, "Oracle"}, {3, "DB2"}, {4, "Access"}, {5, "MSSQL"},
    {6, "PostgreSQL"}, {7, "Firebird"}, {8, "SQLite"}, {9, "Excel"},
}};

QFileInfoList folderEntries(const QString& folder, QDir::Filters filters)
{
    // Hidden and system entries are included and . and .. are left out, sorted by name, so
    // listings and deletions see every entry in a stable order.
    return QDir(folder).entryInfoList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

bool isSymLinkEntry(const QFileInfo& info) { return info.isSymLink(); }

} // namespace

// ---- Folders and paths ----

QString dataFolder()
{
    if (!isBlankText(g_dataFolderSetting))
        return withTrailingBackslash(g_dataFolderSetting);
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Varnoke/Quenlor/");
}

QString withoutTrailingSlashes(const QString& path)
{
    qsizetype end = path.size();
    // Both '/' and '\\' are stripped, any number of them: "a//" gives "a", and "/" gives the empty
    // text, which withTrailingBackslash turns back into "/".
    while (end > 0 && (path.at(end - 1) == u'/' || path.at(end - 1) == u'\\'))
        --end;
    return path.left(end);
}

QString withTrailingBackslash(const QString& path) { return withoutTrailingSlashes(path) + u'/'; }

// Empty stays empty, so a top-level relative prefix yields bare file names rather than a leading
// '/'.
QString backslashUnlessEmpty(const QString& path) { return path.isEmpty() ? QString() : path + u'/'; }

QString timeStampedFolder(const QString& base)
{
    // The name has minute precision, so two calls in the same minute give the same folder name.
    return withTrailingBackslash(base)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd@hh_mm")) + u'/';
}

QString dataSubfolderPath(const QString& subfolder, const QString& file)
{
    return withTrailingBackslash(dataFolder() + subfolder) + file;
}

QString timeStampedDataPath(const QString& subfolder, const QString& file)
{
    return timeStampedFolder(dataFolder() + subfolder) + file;
}

bool forceFileFolder(const QString& filePath)
{
    if (isBlankText(filePath))
        return false;
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo(folder).isDir())
        return true;
    QDir().mkpath(folder); // level by level, stopping at the first that fails
    // The result of mkpath is not used; checking the folder again also counts one that another
    // process created meanwhile.
    return QFileInfo(folder).isDir();
}

void listFilesRecursive(const QString& folder, TStringList& list, bool relative, const QString& prefix)
{
    if (isBlankText(folder))
        return;
    const QString base = withTrailingBackslash(folder);
    const QFileInfoList entries = folderEntries(folder, QDir::Files | QDir::Dirs);
    // Files of this folder are listed before any subfolder is entered. With relative set, "x.txt"
    // in the folder and "y" in subfolder "b" come out as "x.txt" then "b/y"; without it, they come
    // out as base + "x.txt" and base + "b/y".
    for (const QFileInfo& info : entries) {
        if (!info.isDir())
            list.add(relative ? backslashUnlessEmpty(prefix) + info.fileName() : base + info.fileName());
    }
    for (const QFileInfo& info : entries) {
        // A linked folder is not descended into: it may lead outside or loop.
        if (info.isDir() && !isSymLinkEntry(info) && !isBlankText(info.fileName()))
            listFilesRecursive(base + info.fileName(), list, relative,
                               backslashUnlessEmpty(prefix) + info.fileName());
    }
}

void deleteFolderContents(const QString& folder)
{
    // Never empties the file-system root, whoever calls.
    if (!isDeletableFolder(folder))
        return;
    const QString base = withTrailingBackslash(folder);
    for (const QFileInfo& info : folderEntries(folder, QDir::Files | QDir::Dirs)) {
        const QString path = base + info.fileName();
        // A subfolder is emptied first because rmdir removes only empty folders, and the recursive
        // call applies the isDeletableFolder test to it again.
        if (info.isDir() && !isSymLinkEntry(info)) {
            deleteFolderContents(path);
            QDir().rmdir(path);
        } else {
            // Files and links (to files or folders): the link goes, never its target.
            QFile::remove(path);
        }
    }
}

bool isDeletableFolder(const QString& folder)
{
    const QString name = trimText(folder);
    // Rejects empty text and drive-style or backslash root names before touching the file system.
    if (name.isEmpty() || name == QStringLiteral("\\") || name.endsWith(QStringLiteral(":\\"))
        || name.endsWith(u':'))
        return false;
    const QFileInfo info(name);
    if (!info.isDir())
        return false;
    // Comparing the canonical path also refuses links and spellings such as "/./" that resolve to
    // the root.
    return info.canonicalFilePath() != QDir::rootPath();
}

QString tempFolder() { return withTrailingBackslash(QDir::tempPath()); }

QString tempFileName(const QString& folder, const QString& prefix)
{
    const QString base = isBlankText(folder) ? tempFolder() : withTrailingBackslash(folder);
    // QTemporaryFile replaces the XXXXXX with unique characters and creates the file. Keeping it
    // after close reserves the name for the caller, who must delete it.
    QTemporaryFile file(base + prefix + QStringLiteral("XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QString name = file.fileName();
    file.close();
    return name;
}

QString windowsFolder() { return QString(); }

QString programFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without an application object, the /proc link to the running executable is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programFolder() { return withTrailingBackslash(QFileInfo(programFilePath()).absolutePath()); }

QString mainProgramFilePath() { return programFolder() + QStringLiteral("quenlor"); }

// ---- Data-folder setting ----

QString dataFolderSetting() { return g_dataFolderSetting; }

void setDataFolderSetting(const QString& folder) { g_dataFolderSetting = folder; }

QString settingsValueNameFor(const QString& programPath)
{
    const QByteArray bytes = programPath.toUpper().toUtf8();
    // CRC-32 of the UTF-8 bytes of the upper-cased path, so paths that differ only in letter case
    // get the same value name.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                            uInt(bytes.size()));
    // The value is zero-padded to eight hex digits and upper-cased, e.g. a CRC of 0x1A2B gives
    // "00001A2B".
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper();
}

QString settingsValueName() { return settingsValueNameFor(mainProgramFilePath()); }

QString settingsFilePath()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Varnoke/Quenlor.conf");
}

QString settingsGroup() { return QStringLiteral("SOFTWARE/Varnoke/Quenlor"); }

void loadDataFolderSetting()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // An unreadable or malformed file leaves the current setting as it is, as does a missing value
    // below.
    if (settings.status() != QSettings::NoError)
        return;
    settings.beginGroup(settingsGroup());
    const QVariant value = settings.value(settingsValueName());
    if (value.isValid() && value.canConvert<QString>())
        g_dataFolderSetting = value.toString();
}

void saveDataFolderSetting()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup());
    settings.setValue(settingsValueName(), g_dataFolderSetting);
    settings.endGroup();
    settings.sync(); // a failure to write is deliberately ignored
}

namespace {
const QString kRecentJobsKey = QStringLiteral("RecentJobs");
constexpr int kRecentJobs = 5;
} // namespace

QStringList recentJobFiles()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {};
    settings.beginGroup(settingsGroup());
    QStringList files;
    // A hand-edited store may hold anything: text entries only, the first five.
    for (const QString& file : settings.value(kRecentJobsKey).toStringList()) {
        // Duplicates compare exactly, letter case included, and later copies are dropped.
        if (!file.trimmed().isEmpty() && !files.contains(file) && files.size() < kRecentJobs)
            files << file;
    }
    return files;
}

void rememberRecentJob(const QString& file)
{
    if (file.trimmed().isEmpty())
        return;
    // The list is rebuilt from the stored one: with a,b,c,d,e stored, remembering c gives
    // c,a,b,d,e and remembering f gives f,a,b,c,d.
    QStringList files = recentJobFiles();
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentJobs)
        files.removeLast();
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup());
    settings.setValue(kRecentJobsKey, files);
    settings.endGroup();
    settings.sync(); // a failure to write is deliberately ignored, as for the data folder
}

// ---- Database kinds ----

int dbKindCode(const QString& name)
{
    for (const TDbKind& kind : kDbKinds) {
        // The comparison is case-insensitive, and an unknown name maps to dbkind::Other rather
        // than failing.
        if (name.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0)
            return kind.code;
    }
    return dbkind::Other;
}

QString dbKindName(int code)
{
    for (const TDbKind& kind : kDbKinds) {
        if (kind.code == code)
            return QLatin1String(kind.name);
    }
    return QString();
}

QString dbKindOrCategoryName(int code)
{
    // The field-conversion category is not in the kind table, so its name is supplied here.
    if (code == dbkind::FieldConversion)
        return QStringLiteral("ConvertFieldType");
    return dbKindName(code);
}

bool isNameLengthValid(int kindCode, const QString& name)
{
    constexpr int kOracle = 2;
    // Only code 2 has a limit: names of at most 30 UTF-16 units pass, and every other kind accepts
    // any length.
    return kindCode != kOracle || name.size() < 31;
}

// ---- Misc ----

QString newGuidText()
{
    const QUuid id = QUuid::createUuid();
    // A null id gives the empty text; otherwise the braced form is upper-cased.
    return id.isNull() ? QString() : id.toString(QUuid::WithBraces).toUpper();
}

std::unique_ptr<TStringList> mergeNameValues(const TStringList* base, const TStringList* overrides)
{
    // The result is null only when both lists are null; otherwise it is a new list owned by the
    // caller. Base lines are copied as they are, then each override line that has a name sets that
    // name's value to the text after its first '='; override lines without a name are skipped.
    if (!base && !overrides)
        return nullptr;
    auto merged = std::make_unique<TStringList>();
    if (base)
        merged->setLines(base->lines());
    if (overrides) {
        for (const QString& line : overrides->lines()) {
            if (TStringList::hasName(line))
                merged->setValue(TStringList::nameOf(line), line.mid(line.indexOf(u'=') + 1));
        }
    }
    return merged;
}

int writeResourceToFile(const QString& resourceName, const QString& folder, const QString& fileName)
{
    if (isBlankText(resourceName) || isBlankText(fileName))
        return 0;
    QStringList candidates;
    // A name starting with ':' is taken as a full resource path; otherwise ":/data/" and then ":/"
    // are tried, and the first readable file wins.
    if (resourceName.startsWith(u':'))
        candidates << resourceName;
    else
        candidates << QStringLiteral(":/data/") + resourceName << QStringLiteral(":/") + resourceName;
    for (const QString& candidate : candidates) {
        QFile resource(candidate);
        if (!QFileInfo(candidate).isFile() || !resource.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = resource.readAll();
        QSaveFile target(withTrailingBackslash(folder) + fileName);
        // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
        // in place. A return of 0 signals failure, and also an empty resource.
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
            return 0;
        return int(bytes.size());
    }
    return 0;
}
