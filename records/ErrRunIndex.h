#pragma once
// A compact index of every error of a run, read one list file at a time from
// the tracker's files: each error's number, table, state, type, leading
// values and message, so that the whole run can be listed, sorted, filtered
// and counted per table without holding the rows. An error costs a bounded
// number of bytes whatever its row holds; the rows stay in the files.

#include <QHash>
#include <QString>

#include <vector>

class TErrTrack;

struct TErrRunEntry {
    int number = 0;
    int file = 0;     // list file, 1 on
    int table = -1;   // index into tables(); -1 without a table
    int message = 0;  // index into the interned messages
    qint16 errorType = 0;
    qint16 state = 0;
    bool hasRow = false;
    QString keys;     // "NAME=value, ..." of the row's leading fields
};

// A list file the index could not take whole.
struct TErrRunNote {
    enum Kind { Unreadable, OutOfOrder, Cut };
    Kind kind = Unreadable;
    QString path;
    QString reason;   // Unreadable, Cut: why
    int listed = 0;   // Cut: the errors before the break, listed
    int first = 0;    // OutOfOrder: the file's first number
    int after = 0;    // OutOfOrder: the last number before it
};

struct TErrRunTable {
    QString name;
    QString displayName;
    int count = 0;
};

class TErrRunIndex {
public:
    // Kept texts are cut to these many characters: the files are untrusted,
    // and the whole text is read from its file when the error is shown.
    static constexpr int kMessageChars = 240;
    static constexpr int kKeyChars = 80;
    static constexpr int kKeyFields = 3;

    // track: not owned, opened, outlives the index.
    explicit TErrRunIndex(const TErrTrack* track);

    // Reads the next list file; false when every file was read.
    bool readNextFile();
    void readAll();
    bool complete() const { return m_nextFile > m_fileCount; }
    int filesRead() const { return m_nextFile - 1; }
    int fileCount() const { return m_fileCount; }

    int count() const { return int(m_entries.size()); }
    const TErrRunEntry& at(int row) const { return m_entries[size_t(row)]; }
    // The row of an error number, -1 when it was not read.
    int rowOf(int number) const;
    const QString& messageOf(const TErrRunEntry& entry) const { return m_messages[size_t(entry.message)]; }
    const std::vector<TErrRunTable>& tables() const { return m_tables; }
    int withoutTable() const { return m_withoutTable; }
    // The table of a name (ignoring case), -1 when none has errors.
    int tableOf(const QString& name) const;
    // A state changed after the files were read (re-executed errors).
    void setState(int number, int state);
    // What the reader must be told: files unreadable, cut or out of order.
    const std::vector<TErrRunNote>& notes() const { return m_notes; }

private:
    int internTable(const QString& name, const QString& displayName);
    int internMessage(const QString& message);

    const TErrTrack* m_track; // not owned
    int m_fileCount = 0;
    int m_nextFile = 1;
    int m_lastNumber = 0;
    int m_withoutTable = 0;
    std::vector<TErrRunEntry> m_entries; // in number order
    std::vector<TErrRunTable> m_tables;
    QHash<QString, int> m_tableIds; // lower-case name
    std::vector<QString> m_messages;
    QHash<QString, int> m_messageIds;
    std::vector<TErrRunNote> m_notes;
};
