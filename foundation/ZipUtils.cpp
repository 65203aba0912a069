#include "foundation/ZipUtils.h"

#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/ExclusiveCreate.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <unistd.h>
#include <vector>

namespace {

// Owns an open archive; an archive still open at scope exit is discarded,
// so nothing half-made is written.
class TZipArchive {
public:
    TZipArchive(const QString& path, int flags, bool raiseOnFailure)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), flags, &error);
        if (!m_zip && raiseOnFailure) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw Exception(QStringLiteral("Cannot open zip file \"%1\": %2").arg(path, reason));
        }
    }
    ~TZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    zip_t* get() const { return m_zip; }
    QString lastError() const { return QString::fromUtf8(zip_strerror(m_zip)); }
    zip_int64_t count() const { return zip_get_num_entries(m_zip, 0); }
    QString name(zip_uint64_t index) const
    {
        const char* raw = zip_get_name(m_zip, index, ZIP_FL_ENC_GUESS);
        return raw ? QString::fromUtf8(raw) : QString();
    }
    // Writes the archive; afterwards the object no longer owns it.
    void close(const QString& path)
    {
        if (zip_close(m_zip) != 0)
            throw Exception(QStringLiteral("Cannot write zip file \"%1\": %2").arg(path, lastError()));
        m_zip = nullptr;
    }

private:
    zip_t* m_zip = nullptr;
};

QString normalizedMemberName(const QString& name)
{
    QString result = name;
    result.replace(u'\\', u'/');
    return result;
}

// The member's path below the target folder, or raises when the name is
// absolute or climbs out of the folder.
QString safeRelativePath(const QString& memberName, const QString& zipFile)
{
    const QString name = normalizedMemberName(memberName);
    const bool drive = name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter();
    bool climbs = false;
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".."))
            climbs = true;
        else if (part != QStringLiteral("."))
            parts << part;
    }
    if (name.isEmpty() || name.startsWith(u'/') || drive || climbs)
        throw Exception(QStringLiteral("Refused to extract \"%1\": the zip file \"%2\" holds a member "
                                       "whose path leaves the target folder")
                            .arg(memberName, zipFile));
    return parts.join(u'/');
}

// A member whose data cannot be read back: the caller may leave it out.
class TDamagedMember : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void raiseTooLarge(const QString& name, const QString& zipFile, qint64 limit)
{
    throw Exception(QStringLiteral("Refused to extract \"%1\": in the zip file \"%2\" it unpacks to more than "
                                   "the %3 bytes it may have")
                        .arg(name, zipFile)
                        .arg(limit));
}

// The size the archive's directory declares for the member, or -1.
qint64 declaredSize(const TZipArchive& archive, zip_uint64_t index, const QString& zipFile)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, 0, &st) != 0)
        throw Exception(QStringLiteral("Damaged zip file \"%1\": %2").arg(zipFile, archive.lastError()));
    if (!(st.valid & ZIP_STAT_SIZE))
        return -1;
    return st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                      : qint64(st.size);
}

// Hands the member to sink piece by piece; raises when it is damaged
// (TDamagedMember) or passes its declared size or maxBytes (negative: none).
void readMember(const TZipArchive& archive, zip_uint64_t index, const QString& zipFile, qint64 maxBytes,
                const std::function<void(const char*, qint64)>& sink)
{
    const QString name = archive.name(index);
    const qint64 declared = declaredSize(archive, index, zipFile);
    qint64 limit = maxBytes;
    if (declared >= 0 && (limit < 0 || declared < limit))
        limit = declared;
    if (maxBytes >= 0 && declared > maxBytes)
        raiseTooLarge(name, zipFile, maxBytes);
    zip_file_t* member = zip_fopen_index(archive.get(), index, 0);
    if (!member)
        throw TDamagedMember(QStringLiteral("Cannot read \"%1\" from zip file \"%2\": %3")
                                 .arg(name, zipFile, archive.lastError()));
    const TScopeExit close([member] { zip_fclose(member); });
    std::vector<char> buffer(size_t(1) << 16);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(member, buffer.data(), buffer.size());
        if (got < 0)
            throw TDamagedMember(QStringLiteral("Damaged zip file \"%1\": cannot read \"%2\": %3")
                                     .arg(zipFile, name, QString::fromUtf8(zip_file_strerror(member))));
        if (got == 0)
            break;
        total += got;
        if (limit >= 0 && total > limit)
            raiseTooLarge(name, zipFile, limit);
        sink(buffer.data(), got);
    }
    if (declared >= 0 && total != declared)
        throw TDamagedMember(QStringLiteral("Damaged zip file \"%1\": cannot read \"%2\": %3 of %4 bytes")
                                 .arg(zipFile, name)
                                 .arg(total)
                                 .arg(declared));
}

// Writes the member through a private temporary file renamed onto path, so
// that a member refused halfway leaves nothing behind.
void extractMember(const TZipArchive& archive, zip_uint64_t index, const QString& zipFile, qint64 maxBytes,
                   const QString& path)
{
    const QString temporary = createPrivateTemporaryBeside(path);
    bool renamed = false;
    const TScopeExit drop([&] {
        if (!renamed)
            QFile::remove(temporary);
    });
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
    readMember(archive, index, zipFile, maxBytes, [&](const char* data, qint64 size) {
        if (file.write(data, size) != size)
            throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
    });
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
    file.close();
    // rename() replaces a file or a link at the target itself, never its target.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(path, systemErrorText(errno)));
    renamed = true;
}

// How a lookup sees a name: '\' as '/', "." parts dropped, any letter case.
QString lookupKey(const QString& relative) { return relative.toCaseFolded(); }

// Free bytes on the disk of path (or of its nearest existing folder above).
qint64 availableBytes(const QString& path)
{
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(folder).exists() && folder != QFileInfo(folder).absolutePath())
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// -1: none; -2: the name is ambiguous.
zip_int64_t findMember(const TZipArchive& archive, const QString& memberName)
{
    const QString wanted = normalizedMemberName(memberName);
    const zip_int64_t n = archive.count();
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < n; ++i) {
        if (normalizedMemberName(archive.name(zip_uint64_t(i))).compare(wanted, Qt::CaseInsensitive) == 0) {
            if (found >= 0)
                return -2;
            found = i;
        }
    }
    return found;
}

} // namespace

int zipFolder(const QString& folder, const QString& zipFile)
{
    if (!QFileInfo(folder).isDir())
        return -1;
    if (QFileInfo::exists(zipFile) || QFileInfo(zipFile).isSymLink())
        return -2;
    TStringList files;
    listFilesRecursive(folder, files, true, QString());
    if (files.isEmpty())
        return -3;

    // Built under a temporary name beside the package (0600: it holds the job
    // with its passwords), renamed only when complete and never over a file
    // or a link that appeared meanwhile.
    const QString temporary = createPrivateTemporaryBeside(zipFile);
    const TScopeExit dropTemporary([&] { QFile::remove(temporary); });
    TZipArchive archive(temporary, ZIP_TRUNCATE, true);
    const QString base = withTrailingBackslash(folder);
    for (const QString& relative : files.lines()) {
        const QByteArray source = QFile::encodeName(base + relative);
        zip_source_t* src = zip_source_file(archive.get(), source.constData(), 0, -1);
        if (!src)
            throw Exception(QStringLiteral("Cannot add \"%1\" to zip file \"%2\": %3")
                                .arg(base + relative, zipFile, archive.lastError()));
        const zip_int64_t index = zip_file_add(archive.get(), relative.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            throw Exception(QStringLiteral("Cannot add \"%1\" to zip file \"%2\": %3")
                                .arg(base + relative, zipFile, archive.lastError()));
        }
        // libzip deflates at its best (slowest) level unless told: packages hold
        // tables of rows, where the fastest level packs about as well in a
        // fraction of the time.
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0)
            throw Exception(QStringLiteral("Cannot add \"%1\" to zip file \"%2\": %3")
                                .arg(base + relative, zipFile, archive.lastError()));
    }
    const zip_int64_t stored = archive.count();
    archive.close(zipFile);
    if (stored <= 0)
        return -3;
    // libzip wrote its own temporary file and renamed it onto ours.
    if (!QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(QStringLiteral("Cannot write zip file \"%1\"").arg(zipFile));
    QFile renamed(temporary);
    return renamed.rename(zipFile) ? 0 : -2;
}

int unzipAll(const QString& destinationFolder, const QString& zipFile, QStringList* damagedMembers,
             const TZipMemberLimit& limit)
{
    if (!QFileInfo(zipFile).isFile())
        return -3;
    // A blank target would mean the file-system root.
    if (destinationFolder.trimmed().isEmpty())
        throw Exception(QStringLiteral("No folder given to extract \"%1\" into").arg(zipFile));
    TZipArchive archive(zipFile, ZIP_RDONLY, true);
    const zip_int64_t n = archive.count();

    // Every name and size is checked before anything is written.
    struct TTarget {
        QString relative;
        bool folder = false;
        qint64 limit = -1; // -1: none; -2: left out
    };
    std::vector<TTarget> targets;
    targets.reserve(size_t(qMax<zip_int64_t>(n, 0)));
    QSet<QString> seen;
    qint64 needed = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = archive.name(zip_uint64_t(i));
        TTarget target;
        target.relative = safeRelativePath(name, zipFile);
        target.folder = normalizedMemberName(name).endsWith(u'/');
        if (!target.folder && !target.relative.isEmpty()) {
            // A second member of the same name would replace the first, or a
            // lookup would find either: the archive says two things at once.
            if (const QString key = lookupKey(target.relative); !seen.contains(key))
                seen.insert(key);
            else
                throw Exception(QStringLiteral("Refused to extract \"%1\": the zip file \"%2\" holds two members "
                                               "of that name")
                                    .arg(name, zipFile));
            const qint64 declared = declaredSize(archive, zip_uint64_t(i), zipFile);
            if (limit) {
                const qint64 allowed = limit(target.relative);
                target.limit = allowed < 0 ? -2 : allowed;
                if (allowed >= 0 && declared > allowed)
                    raiseTooLarge(name, zipFile, allowed);
            }
            if (target.limit != -2)
                needed += declared >= 0 ? declared : qMax<qint64>(target.limit, 0);
        }
        targets.push_back(target);
    }
    const qint64 available = availableBytes(destinationFolder);
    if (available >= 0 && needed > available)
        throw Exception(QStringLiteral("Refused to extract \"%1\": its members need %2 bytes, the disk of \"%3\" "
                                       "has %4 free")
                            .arg(zipFile)
                            .arg(needed)
                            .arg(destinationFolder)
                            .arg(available));

    const QString base = withTrailingBackslash(destinationFolder);
    int extracted = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const TTarget& target = targets[size_t(i)];
        if (target.relative.isEmpty() || target.limit == -2)
            continue;
        const QString path = base + target.relative;
        if (target.folder) {
            if (!makePrivateFolder(path))
                throw Exception(QStringLiteral("Cannot create folder \"%1\"").arg(path));
            ++extracted;
            continue;
        }
        if (!makePrivateFolder(QFileInfo(path).absolutePath()))
            throw Exception(QStringLiteral("Cannot create folder \"%1\"").arg(QFileInfo(path).absolutePath()));
        try {
            extractMember(archive, zip_uint64_t(i), zipFile, target.limit, path);
        } catch (const TDamagedMember&) {
            if (!damagedMembers)
                throw;
            damagedMembers->append(archive.name(zip_uint64_t(i)));
            continue;
        }
        ++extracted;
    }
    return extracted > 0 ? 0 : -3;
}

bool zipContains(const QString& zipFile, const QString& memberName)
{
    if (!QFileInfo(zipFile).isFile())
        return false;
    // A file that is no readable archive holds no member: callers use this to
    // recognise packages and report a wrong file in their own words.
    const TZipArchive archive(zipFile, ZIP_RDONLY, false);
    return archive.get() && findMember(archive, memberName) != -1;
}

std::unique_ptr<QBuffer> unzipMemberToStream(const QString& zipFile, const QString& memberName, qint64 maxBytes)
{
    if (!QFileInfo(zipFile).isFile())
        return nullptr;
    const TZipArchive archive(zipFile, ZIP_RDONLY, false);
    if (!archive.get())
        return nullptr;
    const zip_int64_t index = findMember(archive, memberName);
    if (index == -2)
        throw Exception(QStringLiteral("Damaged zip file \"%1\": it holds two members named \"%2\"")
                            .arg(zipFile, memberName));
    if (index < 0)
        return nullptr;
    QByteArray data;
    readMember(archive, zip_uint64_t(index), zipFile, maxBytes,
               [&data](const char* piece, qint64 size) { data.append(piece, qsizetype(size)); });
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadWrite);
    buffer->seek(0);
    return buffer;
}
