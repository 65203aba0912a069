#pragma once
// Opening a file the program reads but did not make itself: only a regular
// file is opened. A FIFO would block the open (and then the read) until some
// writer came; a device may never end. The caller checks the size against
// what the file can sensibly hold before reading it.

#include <QString>

#include <memory>

class QFile;

// The file opened for reading; none with the reason when it is missing,
// not a regular file or cannot be opened.
std::unique_ptr<QFile> openRegularFile(const QString& path, QString* reason = nullptr);
