/*
 * Owns the groups and errors read from one error list file and gives indexed and by-name access to
 * them; each added error also links into its group. Loading reads a class header, a version, the
 * first and last error numbers, and then a list of objects built from their class ids. Groups and
 * errors may come in any mix, but a group has to appear before the errors that name it, since the
 * finder searches only the groups read so far. After each whole item the stream position is kept
 * in m_completeBytes, so the file is known to be good up to that point.
 */
#include "records/ErrInfoList.h"

#include "foundation/Exception.h"
#include "foundation/TypedStream.h"
#include "records/ErrTrack.h"

const QUuid kErrorListFileClassId{0x82DDB352, 0xA62D, 0x46B2, 0xAE, 0x4B, 0x32, 0xEC, 0x85, 0xA0, 0x15, 0xC1};

TErrInfoList::TErrInfoList(TAbsDBDumpData* folder) : m_track(std::make_unique<TErrTrack>(folder, this))
{
    // Ensures createObjectFromClassId can build the group, error and record classes when loading.
    registerRecordStreamClasses();
}

TErrInfoList::~TErrInfoList()
{
    // The tracker, which was given this, is destroyed before any other member, whatever their
    // declaration order.
    m_track.reset();
}

void TErrInfoList::clearErrors()
{
    m_errors.clear();
    m_groups.clear();
}

TErrGroup* TErrInfoList::findGroup(const QString& name) const
{
    // Case-insensitive, and the first match wins; addGroup does not reject duplicates.
    for (const auto& group : m_groups)
        if (group->name.compare(name, Qt::CaseInsensitive) == 0)
            return group.get();
    return nullptr;
}

TErrGroup* TErrInfoList::findOrCreateGroup(const QString& name)
{
    if (TErrGroup* group = findGroup(name))
        return group;
    return addGroup(std::make_unique<TErrGroup>(name));
}

TErrGroup* TErrInfoList::addGroup(std::unique_ptr<TErrGroup> group)
{
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

TErrInfo* TErrInfoList::addError(std::unique_ptr<TErrInfo> error)
{
    if (error->group)
        error->group->addError(error.get());
    m_errors.push_back(std::move(error));
    return m_errors.back().get();
}

TErrInfo* TErrInfoList::errorAt(int index) const
{
    if (index < 0 || index >= errorCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_errors[size_t(index)].get();
}

TErrGroup* TErrInfoList::groupAt(int index) const
{
    if (index < 0 || index >= groupCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_groups[size_t(index)].get();
}

// With damage given, a failure ends the read quietly and keeps the groups and errors read so far;
// without it, the failure propagates.
void TErrInfoList::loadFromStream(TReader& reader, QString* damage, int mostErrors)
{
    clearErrors();
    m_firstNumber = m_lastNumber = 0;
    m_completeBytes = 0;
    if (damage) {
        damage->clear();
        try {
            loadItems(reader, mostErrors);
        } catch (const Exception& e) {
            *damage = e.message();
        } catch (const std::exception& e) {
            *damage = QString::fromUtf8(e.what());
        }
        return;
    }
    loadItems(reader, mostErrors);
}

void TErrInfoList::loadItems(TReader& reader, int mostErrors)
{
    readClassHeader(reader, kErrorListFileClassId);
    readStreamVersion(reader, QStringLiteral("TErrInfoList"), 1);
    m_firstNumber = reader.readInteger();
    m_lastNumber = reader.readInteger();
    reader.readListBegin();
    // Taken right after the list begins, so a file cut off before its first item still has a
    // complete prefix.
    m_completeBytes = reader.position();
    while (!reader.endOfList()) {
        const QUuid id = readClassHeaderAny(reader);
        std::unique_ptr<TStreamObject> object = createObjectFromClassId(id);
        if (auto* group = dynamic_cast<TErrGroup*>(object.get())) {
            group->loadFromReader(reader, true);
            // Ownership is released only after a successful load; if loadFromReader raises, object
            // still deletes it.
            object.release();
            addGroup(std::unique_ptr<TErrGroup>(group));
        } else if (auto* error = dynamic_cast<TErrInfo*>(object.get())) {
            // A bound of zero or less means no limit; the check comes before the error is read.
            if (mostErrors > 0 && errorCount() >= mostErrors)
                throw Exception(QStringLiteral("more than %1 errors, far more than a list file holds").arg(mostErrors));
            // The finder captures this and is cleared right after the read, so the error does not
            // keep it.
            error->setGroupFinder([this](const QString& name) { return findGroup(name); });
            error->loadFromReader(reader, true);
            error->setGroupFinder({});
            object.release();
            addError(std::unique_ptr<TErrInfo>(error));
        } else {
            throw Exception(QStringLiteral("read stream class type error!"));
        }
        m_completeBytes = reader.position();
    }
    reader.readListEnd();
    readClassEnd(reader, QStringLiteral("TErrInfoList"));
}
