/*
 * Writes and reads the run manifest, a UTF-8 text file of tab-separated lines in a run's work
 * folder, and finds the latest run folder of a job. write builds the header line, then ConfigFile,
 * Guid and Started, then one Entry line per table, and hands the whole text to the folder as a
 * single file replacement. read checks the size and the header, then keeps only the known tags
 * that have the right field count. readIfAny and latestRunFolder wrap read, so that a missing or
 * damaged manifest gives nothing instead of an exception.
 */
#include "migration/RunManifest.h"

#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/RegularFile.h"
#include "foundation/TextUtils.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrTrack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The first line of every manifest: read refuses a file whose first line differs. Its own tab
// splits it into two parts whose first matches no tag, so the parsing loop passes over it.
const QString kMagic = QStringLiteral("QuenlorRunManifest\t1");
const QString kExportFolder = QStringLiteral("Export");

// Names hold no tab or line break in practice; should one, it must not split the line.
QString field(const QString& text)
{
    QString out = text;
    out.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return out;
}

} // namespace

const QString TRunManifest::kFileName = QStringLiteral("run.manifest");

bool TRunManifest::write(TAbsDBDumpData& folder, QString& failure) const
{
    QStringList lines{kMagic, QStringLiteral("ConfigFile\t") + field(configFile), QStringLiteral("Guid\t") + field(guid),
                      QStringLiteral("Started\t") + started};
    // Each entry is four tab-separated fields. copied and refused are written as decimal numbers;
    // read parses them with toLongLong, which gives 0 for text that is not a number.
    for (const TManifestEntry& entry : entries)
        lines << QStringLiteral("Entry\t%1\t%2\t%3\t%4")
                     .arg(field(entry.source), field(entry.destination))
                     .arg(entry.copied)
                     .arg(entry.refused);
    try {
        // The text ends with a line break, so read's split yields a trailing empty line, which
        // matches no tag and is ignored.
        folder.replaceFile(QString(), kFileName, (lines.join(u'\n') + u'\n').toUtf8());
    } catch (const std::exception& e) {
        // The caller gets false and a reason naming the folder and file, never the exception
        // itself.
        failure = QStringLiteral("\"%1%2\": %3").arg(folder.getFolder(), kFileName, exceptionMessage(e));
        return false;
    }
    return true;
}

TRunManifest TRunManifest::read(const QString& workFolder)
{
    const QString path = QDir(workFolder).filePath(kFileName);
    QString reason;
    const std::unique_ptr<QFile> file = openRegularFile(path, &reason);
    if (!file)
        throw Exception(QStringLiteral("No run manifest \"%1\": %2").arg(path, reason));
    // A file larger than kMaxBytes is refused before any byte is read. read(kMaxBytes) also caps
    // what is taken should the file grow in the meantime.
    if (file->size() > kMaxBytes)
        throw Exception(QStringLiteral("\"%1\" is not a run manifest: %2 bytes").arg(path).arg(file->size()));
    // An empty file splits into one empty string, which fails the header check below like any
    // other wrong first line.
    const QStringList lines = QString::fromUtf8(file->read(kMaxBytes)).split(u'\n');
    if (lines.isEmpty() || lines.first() != kMagic)
        throw Exception(QStringLiteral("\"%1\" is not a run manifest").arg(path));
    TRunManifest manifest;
    // Unknown tags and lines with a wrong field count are skipped. A repeated ConfigFile, Guid or
    // Started line overwrites the earlier one, and each Entry line appends.
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'\t');
        const QString& tag = parts.first();
        if (tag == QLatin1String("ConfigFile") && parts.size() == 2)
            manifest.configFile = parts.at(1);
        else if (tag == QLatin1String("Guid") && parts.size() == 2)
            manifest.guid = parts.at(1);
        else if (tag == QLatin1String("Started") && parts.size() == 2)
            manifest.started = parts.at(1);
        else if (tag == QLatin1String("Entry") && parts.size() == 5)
            manifest.entries.push_back({parts.at(1), parts.at(2), parts.at(3).toLongLong(), parts.at(4).toLongLong()});
    }
    return manifest;
}

std::unique_ptr<TRunManifest> TRunManifest::readIfAny(const QString& workFolder)
{
    // A blank folder or a missing file gives null without trying to read; any failure of read is
    // swallowed to null as well.
    if (isBlankText(workFolder) || !QFileInfo::exists(QDir(workFolder).filePath(kFileName)))
        return nullptr;
    try {
        return std::make_unique<TRunManifest>(read(workFolder));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Falls back to recorded both when the source has no entry and when its entry's destination is
// blank.
QString TRunManifest::createdTable(const QString& source, const QString& recorded) const
{
    const TManifestEntry* entry = find(source);
    return entry && !isBlankText(entry->destination) ? entry->destination : recorded;
}

// Exact, case-sensitive match; when several entries share a source, the first one wins.
const TManifestEntry* TRunManifest::find(const QString& source) const
{
    for (const TManifestEntry& entry : entries)
        if (entry.source == source)
            return &entry;
    return nullptr;
}

// Scans each direct subfolder of the data folder's Export folder. Configuration files compare as
// absolute paths, and GUIDs only when both are non-empty. started values compare as text, which
// orders them in time as long as every manifest writes the same fixed-width form; on a tie the
// folder listed first is kept.
QString latestRunFolder(const QString& configFile, const QString& guid)
{
    const QDir exports(dataSubfolderPath(kExportFolder, QString()));
    const QString wanted = QFileInfo(configFile).absoluteFilePath();
    QString best;
    QString bestStarted;
    for (const QString& name : exports.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = exports.filePath(name);
        if (!QFileInfo(QDir(folder).filePath(TRunManifest::kFileName)).isFile())
            continue;
        try {
            const TRunManifest manifest = TRunManifest::read(folder);
            if (QFileInfo(manifest.configFile).absoluteFilePath() != wanted)
                continue;
            if (!guid.isEmpty() && !manifest.guid.isEmpty() && manifest.guid != guid)
                continue;
            if (best.isEmpty() || manifest.started > bestStarted) {
                best = withTrailingBackslash(folder);
                bestStarted = manifest.started;
            }
        } catch (const std::exception&) {
            // A damaged manifest names no run to verify.
        }
    }
    return best;
}
