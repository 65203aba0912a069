#include "foundation/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::unique_ptr<QFile> refused(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return nullptr;
}

QString notRegular() { return QStringLiteral("not a regular file"); }
} // namespace

std::unique_ptr<QFile> openRegularFile(const QString& path, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Looked at first, so that a device is not even opened.
    if (::stat(name.constData(), &st) != 0)
        return refused(reason, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return refused(reason, notRegular());
    // Without blocking, and checked again on what was opened: the name may
    // have been replaced in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(reason, QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(reason, notRegular());
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(reason, file->errorString());
    }
    return file;
}
