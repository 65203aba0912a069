#include "migration/FilePathDBDumpData.h"

#include "foundation/CommonUtils.h"
#include "foundation/Errors.h"
#include "foundation/ExclusiveCreate.h"
#include "foundation/LogUtils.h"
#include "foundation/PrivateFiles.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "foundation/ZipUtils.h"
#include "migration/DumpImport.h"
#include "records/DumpHead.h"
#include "records/PlainFolderData.h"
#include "shell/JobLoading.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

namespace {
const QString kExportFolder = QStringLiteral("Export");
} // namespace

TFilePathDBDumpData::TFilePathDBDumpData() { takeFolder(timeStampedDataPath(kExportFolder, QString())); }

TFilePathDBDumpData::TFilePathDBDumpData(const QString& folder) { takeFolder(folder); }

void TFilePathDBDumpData::takeFolder(const QString& path)
{
    // A blank path stays blank rather than becoming the file-system root.
    m_folder = isBlankText(withoutTrailingSlashes(path)) ? QString() : withTrailingBackslash(path);
}

QString TFilePathDBDumpData::filePath(const QString& subFolder, const QString& name) const
{
    return TPlainFolderData(m_folder).filePath(subFolder, name);
}

bool TFilePathDBDumpData::isValidFolder() const { return !m_folder.isEmpty() && QFileInfo(m_folder).isDir(); }

void TFilePathDBDumpData::checkFolder() const
{
    if (isValidFolder())
        return;
    QString format = resourceText(QStringLiteral("MainDataResource"), QStringLiteral("global"),
                                  QStringLiteral("Error_PathError"));
    if (format.isEmpty()) // no language registered, as in tools
        format = QStringLiteral("Invalid path \"%s\"");
    raiseFormattedMessage(format, {m_folder});
}

std::unique_ptr<QIODevice> TFilePathDBDumpData::createFile(const QString& subFolder, const QString& name)
{
    if (m_folder.isEmpty())
        checkFolder();
    return TPlainFolderData(m_folder).createFile(subFolder, name);
}

void TFilePathDBDumpData::replaceFile(const QString& subFolder, const QString& name, const QByteArray& bytes)
{
    if (m_folder.isEmpty())
        checkFolder();
    TPlainFolderData(m_folder).replaceFile(subFolder, name, bytes);
}

std::unique_ptr<QIODevice> TFilePathDBDumpData::openFile(const QString& subFolder, const QString& name)
{
    checkFolder();
    return TPlainFolderData(m_folder).openFile(subFolder, name);
}

bool TFilePathDBDumpData::fileExists(const QString& subFolder, const QString& name)
{
    return !m_folder.isEmpty() && TPlainFolderData(m_folder).fileExists(subFolder, name);
}

std::unique_ptr<TStringList> TFilePathDBDumpData::listFiles()
{
    if (m_folder.isEmpty())
        return nullptr;
    return TPlainFolderData(m_folder).listFiles();
}

void TFilePathDBDumpData::packFolder(const QString& packageName)
{
    const int code = m_folder.isEmpty() ? -1 : zipFolder(m_folder, packageName);
    if (code != 0)
        raiseFormattedMessage(QStringLiteral("Zip path error,errorCode=%d,path=%s,zipName=%s"),
                              {code, m_folder, packageName});
}

void TFilePathDBDumpData::setFolder(const QString& path)
{
    takeFolder(path);
    checkFolder();
}

namespace {

// "Export/.<name>.unpacked" beside "Export/<name>" marks that folder as the
// unpacking of one package (its absolute path inside): only such a folder is
// ever emptied for an unpacking. Outside the folder, it is no file of the package.
QString unpackMarkOf(const QString& folder)
{
    const QFileInfo info(withoutTrailingSlashes(folder));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".unpacked");
}
const QString kDumpPrefix = QStringLiteral("ExportData/");

// What an unpacking writes at most: the head and the job by fixed caps, a
// data member what the head declares for it (never beyond kDataMemberCap),
// anything else kOtherMemberCap.
constexpr qint64 kHeadCap = 256LL << 20;
constexpr qint64 kConfigCap = 64LL << 20;
constexpr qint64 kDataMemberCap = 8LL << 30;
constexpr qint64 kOtherMemberCap = 64LL << 20;

bool isUnpackOf(const QString& folder, const QString& package)
{
    QFile mark(unpackMarkOf(folder));
    if (mark.size() > 65536 || !mark.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(mark.readAll()) == package;
}

QString memberKey(const QString& name)
{
    QString key = name;
    key.replace(u'\\', u'/');
    return key.toCaseFolded();
}

bool sameMember(const QString& a, const QString& b) { return memberKey(a) == memberKey(b); }

// The sizes the package's head declares for its data members, by member
// key; empty when the head cannot be read (the import then says why).
QHash<QString, qint64> declaredMemberSizes(const QString& folder)
{
    QHash<QString, qint64> sizes;
    // Spelled as the package spells it (one made on Windows, in other letter case).
    const QString path = findPathIgnoringCase(folder, kDumpHeadEntry);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return sizes;
    TDumpHead head;
    try {
        head.loadFromStream(file);
    } catch (const std::exception&) {
        return sizes;
    }
    for (const auto& table : head.tables)
        for (const TDumpMember& member : table->members)
            sizes.insert(memberKey(kDumpPrefix + member.name), qMin(member.size, kDataMemberCap));
    return sizes;
}

} // namespace

void TFilePathDBDumpData::extractPackage(const QString& packageName)
{
    if (!QFileInfo(packageName).isFile())
        raiseFormattedMessage(QStringLiteral("%s[\"%s\"] not found!"), {QStringLiteral("Import file"), packageName});
    // A name of dots only would make the target the "Export" folder itself.
    const QString baseName = QFileInfo(packageName).completeBaseName();
    if (isBlankText(baseName) || baseName == QStringLiteral(".") || baseName == QStringLiteral(".."))
        raiseFormattedMessage(QStringLiteral("Invalid dump file name \"%s\""), {packageName});
    const QString package = QFileInfo(packageName).absoluteFilePath();
    const QString exportFolder = dataSubfolderPath(kExportFolder, QString());
    QString reason;
    if (!makePrivateFolder(exportFolder, &reason))
        raiseFormattedMessage(QStringLiteral("%s"), {reason});
    // "Export/<name>" unless that folder is anything but an earlier unpacking
    // of this very package (a run's work folder, another package's): then the
    // next free name "<name>_2", ... is taken, and the other folder is left alone.
    const QString target = claimFolder(dataSubfolderPath(kExportFolder, baseName),
                                       [&package](const QString& folder) { return isUnpackOf(folder, package); });
    replaceFileAtomically(unpackMarkOf(target), package.toUtf8());
    // What an import run left in it: emptying it would lose the record of its refused rows.
    if (TPlainFolderData(target).fileExists(QStringLiteral("error"), QStringLiteral("error.errinfo"))) {
        QString format = resourceText(QStringLiteral("MainDataResource"), QStringLiteral("global"),
                                      QStringLiteral("Error_UnpackOverRun"));
        if (format.isEmpty()) // no language registered, as in tools
            format = QStringLiteral("Refused to unpack \"%s\": the folder \"%s\" holds the error files of a run");
        raiseFormattedMessage(format, {packageName, target});
    }
    takeFolder(target);
    if (isDeletableFolder(m_folder))
        deleteFolderContents(m_folder);

    // The head and the job first, by their caps; then every data member by
    // what the head declares for it. A member never named by the head is
    // unpacked by the common cap.
    QStringList damaged;
    unzipAll(m_folder, packageName, &damaged, [](const QString& name) -> qint64 {
        if (sameMember(name, kDumpHeadEntry))
            return kHeadCap;
        return sameMember(name, kDumpConfigEntry) ? kConfigCap : -1;
    });
    const QHash<QString, qint64> sizes = declaredMemberSizes(m_folder);
    unzipAll(m_folder, packageName, &damaged, [&sizes](const QString& name) -> qint64 {
        if (sameMember(name, kDumpHeadEntry) || sameMember(name, kDumpConfigEntry))
            return -1;
        return sizes.value(memberKey(name), kOtherMemberCap);
    });
    // A damaged member is left out; the import names it when it checks the
    // members against the package's head, and loads the rest.
    for (const QString& member : damaged)
        appLog().logWarning(QStringLiteral("The member \"%1\" of \"%2\" is damaged and was not unpacked")
                                .arg(member, packageName));
    m_damagedMembers = damaged;
    checkFolder();
}

bool isDumpPackage(const QString& packageFile) { return zipContains(packageFile, kDumpHeadEntry); }

QString notDumpPackageText(const QString& packageFile)
{
    QString format = stringResourceText(6000);
    if (format.isEmpty())
        format = QStringLiteral("Incorrect data file, \"%s\" not found in \"%s\"");
    return formatText(format, {kDumpHeadEntry, packageFile});
}
