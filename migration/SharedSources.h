#pragma once
// Entries of a job that read one source record their errors into one group,
// named after the first of them. Whose each error is, and so the table its
// row belongs in, comes from the folder's notes, checked against the job and
// the error's own statement.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class IDBConvert;
class TErrTrack;
class TErrInfo;
class TRunManifest;

class TSharedSources {
public:
    // manifest: the run's created tables (not owned, may be none). note, when
    // given, receives what was wrong with the folder's notes.
    TSharedSources(IDBConvert& job, TErrTrack& track, const TRunManifest* manifest, QString* note = nullptr);

    // Whether more than one entry of the job reads the source.
    bool shared(const QString& source) const;
    // The table the error's row goes into: its entry's, where the statement
    // writes. Blank with why when whose the error is cannot be told.
    QString tableOf(int number, const TErrInfo& error, QString& why) const;
    // The tables of every entry that reads the source, in the job's order.
    QStringList tablesOf(const QString& source) const;

private:
    struct TEntry {
        QString source;
        QString destination; // as the job names it
    };

    QString createdTable(int entry) const;
    static QString insertTable(const QString& statement);
    static bool sameTable(const QString& written, const QString& table);

    const TRunManifest* m_manifest; // not owned
    std::vector<TEntry> m_entries;  // by entry number ("Config/Tables" line)
    std::map<QString, std::vector<int>> m_bySource; // upper-cased source -> its entries
    std::map<int, int> m_owners; // error number -> entry, as the notes say
};
