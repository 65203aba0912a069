#pragma once
// Zip archives (libzip). Member names are written with '/'; lookups ignore
// case and treat '\' and '/' alike. Extraction never writes outside the
// target folder.

#include <QString>
#include <QStringList>
#include <memory>

class QBuffer;

int zipFolder(const QString& folder, const QString& zipFile);        // 0, -1, -2, -3
// 0 or -3. A member whose data is damaged raises, unless damagedMembers is
// given: then it is left out (nothing of it written) and named there, so that
// the rest of the archive still arrives.
int unzipAll(const QString& destinationFolder, const QString& zipFile, QStringList* damagedMembers = nullptr);
bool zipContains(const QString& zipFile, const QString& memberName);
std::unique_ptr<QBuffer> unzipMemberToStream(const QString& zipFile, const QString& memberName);
