#pragma once
// The manifest a run leaves in its work folder: which job it ran, when, and
// per entry of "Config/Tables" the source, the destination table as created
// (time suffix included) and the row counts. A verification reads it to know
// which destination tables and error files belong to a run.

#include <QString>

#include <memory>
#include <vector>

class TAbsDBDumpData;

struct TManifestEntry {
    QString source;      // as in "Config/Tables", "SQL@..." for a custom statement
    QString destination; // the table name as the run wrote it, time suffix included
    qint64 copied = 0;   // rows committed
    qint64 refused = 0;  // rows recorded in the error files
};

class TRunManifest {
public:
    static const QString kFileName; // "run.manifest"

    QString configFile;
    QString guid;
    QString started; // ISO 8601 UTC with milliseconds; orders the runs of a job
    std::vector<TManifestEntry> entries;

    // Replaces the manifest of the folder as a whole, so that a killed run
    // leaves the last complete one. False with the reason when it cannot be written.
    bool write(TAbsDBDumpData& folder, QString& failure) const;
    // A larger file is no manifest: a line per table of the job.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    // Raises when the file is missing, not a regular file, too large or not a manifest.
    static TRunManifest read(const QString& workFolder);
    // The manifest of the folder; none when it has none that can be read.
    static std::unique_ptr<TRunManifest> readIfAny(const QString& workFolder);
    // The entry of a source ("Config/Tables" line's left side), or none.
    const TManifestEntry* find(const QString& source) const;
    // The destination table the run created for the source (time suffix
    // included); recorded when the manifest has no such entry.
    QString createdTable(const QString& source, const QString& recorded) const;
};

// The work folder (with trailing slash) of the latest run of a job, looked up
// among the run folders of the data folder by configuration file (and GUID
// when both have one); empty when the job has no run with a manifest.
QString latestRunFolder(const QString& configFile, const QString& guid);
