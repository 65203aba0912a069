#pragma once
// Zip archives (libzip). Member names are written with '/'; lookups ignore
// case and treat '\' and '/' alike, and so two names that a lookup cannot
// tell apart make an archive damaged. Extraction never writes outside the
// target folder and streams every member to its file: memory stays flat
// whatever a member's size, and a member is never written beyond its limit.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QBuffer;

// The most bytes a member (its path below the target folder, '/' between the
// parts) may unpack to; a negative limit leaves the member out.
using TZipMemberLimit = std::function<qint64(const QString& memberName)>;

int zipFolder(const QString& folder, const QString& zipFile);        // 0, -1, -2, -3
// 0 or -3. Raises before anything is written when a name leaves the folder,
// two names are the same member, a member declares more bytes than its limit,
// or the members need more room than the disk has free; raises when a member
// unpacks to more than it declared or than its limit (its part is removed).
// A member whose data is damaged raises, unless damagedMembers is given: then
// it is left out (nothing of it written) and named there, so that the rest of
// the archive still arrives. Without limit every member is unpacked.
int unzipAll(const QString& destinationFolder, const QString& zipFile, QStringList* damagedMembers = nullptr,
             const TZipMemberLimit& limit = {});
bool zipContains(const QString& zipFile, const QString& memberName);
// The member in memory; none when the archive or the member is missing.
// Raises when it is damaged, named twice or larger than maxBytes.
std::unique_ptr<QBuffer> unzipMemberToStream(const QString& zipFile, const QString& memberName,
                                             qint64 maxBytes = 64LL << 20);
