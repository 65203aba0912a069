/*
 * Stores and reads files under one root folder, optionally inside a subfolder. Every path is built
 * by filePath from the root, which always ends in one '/', and its backslashes are turned into
 * '/'. Creating a file removes any old file or link first, and replacing writes atomically.
 * Reading refuses anything that is not a regular file inside the root once links are resolved.
 * Listing walks the root recursively, and packing and unpacking always raise.
 */
#include "records/PlainFolderData.h"

#include "foundation/Exception.h"
#include "foundation/PrivateFiles.h"
#include "foundation/RegularFile.h"
#include "foundation/StringList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
QString withSlash(const QString& path)
{
    QString out = path;
    // All trailing separators are removed and exactly one '/' is added, so "out\" and "out//" both
    // give "out/".
    while (out.endsWith(u'/') || out.endsWith(u'\\'))
        out.chop(1);
    return out + u'/';
}
} // namespace

TPlainFolderData::TPlainFolderData(const QString& folder) : m_folder(withSlash(folder))
{
}

QString TPlainFolderData::filePath(const QString& subFolder, const QString& name) const
{
    QString path = m_folder;
    if (!subFolder.isEmpty())
        path += withSlash(subFolder);
    path += name;
    // For example, root "out/", subfolder "err" and name "a\b.txt" give "out/err/a/b.txt".
    path.replace(u'\\', u'/');
    return path;
}

std::unique_ptr<QIODevice> TPlainFolderData::createFile(const QString& subFolder, const QString& name)
{
    const QString path = filePath(subFolder, name);
    const QFileInfo info(path);
    // A dangling link reports that it does not exist but is still a link, so both checks are
    // needed to remove whatever holds the name before the new file is created.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) // a link itself, not its target
        throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(path, QStringLiteral("cannot remove the old file")));
    return createPrivateFile(path);
}

void TPlainFolderData::replaceFile(const QString& subFolder, const QString& name, const QByteArray& bytes)
{
    replaceFileAtomically(filePath(subFolder, name), bytes);
}

bool TPlainFolderData::holdsPath(const QString& path) const
{
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    // Canonical paths resolve links and "..", and they are empty for missing paths, which then
    // fail. The trailing slash stops "/data/out" from holding "/data/output/x".
    return !root.isEmpty() && !real.isEmpty() && real.startsWith(withSlash(root));
}

std::unique_ptr<QIODevice> TPlainFolderData::openFile(const QString& subFolder, const QString& name)
{
    const QString path = filePath(subFolder, name);
    const QFileInfo info(path);
    // A missing file gives null instead of raising.
    if (!info.exists())
        return nullptr;
    if (!holdsPath(path))
        throw Exception(QStringLiteral("Refused to read \"%1\": it lies outside the folder \"%2\"").arg(path, m_folder));
    // A FIFO or a device would block the reader or never end.
    if (!info.isFile())
        throw Exception(QStringLiteral("Refused to read \"%1\": not a regular file").arg(path));
    QString reason;
    // openRegularFile puts its reason for refusing into reason.
    std::unique_ptr<QFile> file = openRegularFile(path, &reason);
    if (!file && !QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Refused to read \"%1\": %2").arg(path, reason));
    return file;
}

bool TPlainFolderData::fileExists(const QString& subFolder, const QString& name)
{
    // Only a regular file counts, so a folder of that name gives false.
    return QFileInfo(filePath(subFolder, name)).isFile();
}

std::unique_ptr<TStringList> TPlainFolderData::listFiles()
{
    if (!QFileInfo(m_folder).isDir())
        return nullptr;
    auto list = std::make_unique<TStringList>();
    const QDir root(m_folder);
    // Hidden files are included, subfolders are walked, and each path is given relative to the
    // root.
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        list->add(root.relativeFilePath(it.next()));
    return list;
}

void TPlainFolderData::packFolder(const QString& packageName)
{
    // This always raises, since this folder kind has no package form.
    throw Exception(QStringLiteral("Packing is not available for the folder \"%1\" (%2)").arg(m_folder, packageName));
}

void TPlainFolderData::setFolder(const QString& path)
{
    // The path is stored before the check, so the message shows it with its trailing slash. A
    // blank path is refused even though withSlash would turn it into "/".
    m_folder = withSlash(path);
    if (path.trimmed().isEmpty() || !QFileInfo(m_folder).isDir())
        throw Exception(QStringLiteral("Invalid path \"%1\"").arg(m_folder));
}

void TPlainFolderData::extractPackage(const QString& packageName)
{
    throw Exception(QStringLiteral("Unpacking is not available for the folder \"%1\" (%2)").arg(m_folder, packageName));
}
