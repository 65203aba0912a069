#pragma once
// Which entry of the job recorded each error, for entries whose source
// another entry reads too: they share one error group, so a resumed run
// could not otherwise tell whose rows an error holds. One "number entry"
// line per error in the work folder, written before the error itself.

#include <QString>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QFile;
struct TPlanChunk;

class TEntryErrorNotes {
public:
    static const QString kFileName;

    // folder: the run's work folder; chunks: the plan's, which names the
    // entries that share a source.
    TEntryErrorNotes(const QString& folder, const std::vector<TPlanChunk>& chunks);
    ~TEntryErrorNotes();
    TEntryErrorNotes(const TEntryErrorNotes&) = delete;
    TEntryErrorNotes& operator=(const TEntryErrorNotes&) = delete;

    // Whether the entry's errors are noted (its source is shared).
    bool notes(int entry) const { return m_shared.count(entry) > 0; }
    // The error number the entry records next; nothing for an entry not
    // noted. A note that cannot be written is logged once: its error then
    // goes by its source alone, as before.
    void note(int number, int entry);

    // The notes of the folder: entry by error number. Only a regular file is
    // read; a damaged line, or one of a number beyond mostNumber (the errors
    // the folder holds, which bounds the memory), is skipped and a file beyond
    // any sensible size is read no further, each said in note when given.
    static std::map<int, int> read(const QString& folder, QString* note = nullptr,
                                   int mostNumber = std::numeric_limits<int>::max());

private:
    QString m_path;
    std::set<int> m_shared;
    std::unique_ptr<QFile> m_file; // opened at the first note
    bool m_failed = false;
};
