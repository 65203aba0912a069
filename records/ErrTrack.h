#pragma once
// The error tracker: records a run's errors into error list files of at most
// 300 errors each in the work folder's "error" subfolder, keeps the index
// file "error.errinfo", and reads the files back one at a time.

#include "foundation/ErrorType.h"
#include "foundation/StringList.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class IReadDataRecord;
class QIODevice;
class TAbsDBDumpData;
class TDatasetFieldDefList;
class TErrExactValues;
class TErrExactWriter;
class TErrGroup;
class TErrInfo;
class TErrInfoList;
class TErrStates;
class TFieldMetadataList;
class TWriter;

// Gives the database error code of an exception (-1 for any other); filled
// by the connection layer at start-up.
using TErrorCodeHook = int (*)(const std::exception& error);
void setErrorCodeHook(TErrorCodeHook hook);
TErrorCodeHook errorCodeHook();
// The hook's result, -1 without a hook.
int errorCodeOf(const std::exception& error);
// The message of an exception of any class.
QString exceptionMessage(const std::exception& error);

class TErrTrack {
public:
    static constexpr int kErrorsPerFile = 300;
    static constexpr int kBufferSize = 81920;

    TErrTrack(TAbsDBDumpData* folder, TErrInfoList* owner); // neither owned
    ~TErrTrack(); // finishes the open file
    TErrTrack(const TErrTrack&) = delete;
    TErrTrack& operator=(const TErrTrack&) = delete;

    // The folder of the error files; not owned.
    TAbsDBDumpData* folder() const { return m_folder; }

    // Recording
    void setRunIdentity(const QString& configFileName, const QString& configId);
    void beginTable(const QString& name, const QString& displayName);
    // Not owned; copied into the table's group at its first error.
    void setTableContext(const TDatasetFieldDefList* definitions, const TFieldMetadataList* metadata,
                         const TStringList& fieldMapping);
    // The record is the caller's: its values are written at once and it is not kept.
    // A value that cannot be stored is kept as NULL and named in the message.
    void addError(const QString& message, const QString& statement, int errorCode, int dbKind,
                  const IReadDataRecord* record, TErrorType errorType);
    void addErrorFromException(const std::exception& error, const QString& statement, int dbKind,
                               const IReadDataRecord* record, TErrorType errorType);
    void addErrorNoRecord(const QString& message, const QString& statement, int errorCode, int dbKind,
                          TErrorType errorType);
    void addExceptionNoRecord(const std::exception& error, const QString& statement, int dbKind,
                              TErrorType errorType);
    // A copy on another thread records into the run's one list: each error
    // goes to shared under lock, with this tracker's table and its context,
    // numbered there; this tracker's callback is called (under the lock)
    // instead of the shared one's. shared and lock are not owned.
    void forwardTo(TErrTrack* shared, std::mutex* lock);
    // Told the number each error gets before it is written (a forwarding
    // copy: the shared list's number, under the lock); none to stop.
    void setNumberObserver(std::function<void(int number)> observer) { m_numberObserver = std::move(observer); }

    int totalErrors() const { return m_totalErrors; }
    // The errors a reader finds in the files: every one, unless writing
    // failed; then those of the files before the failure, and of the file
    // that failed up to its last complete error (read back to know).
    int writtenErrors() const { return failed() ? m_writtenErrors : m_totalErrors; }

    // Writing failures. The first failed create, write, flush or close of a
    // list file or the index is kept with its path and reason; nothing more is
    // written afterwards (errors are still counted), and the run must stop:
    // going on would lose the record of refused rows. Nothing here throws.
    bool failed() const;
    QString failureMessage() const { return m_failure; }
    // Hands the open list file's buffered errors to the file, so that a killed
    // run leaves them readable; called once per committed transaction. False
    // when writing has failed (now or before).
    bool flush();
    void setErrorCallback(std::function<void(const QString& message, TErrorType errorType)> callback)
    {
        m_errorCallback = std::move(callback);
    }

    // Reading. The index is trusted only when it is whole and names exactly
    // the list files of the folder; otherwise (missing, truncated, damaged or
    // behind a killed run) the folder's own list files are read in their
    // numeric order, each up to its last complete error, and readNotes() says
    // so. Raises when the folder holds neither an index nor list files.
    void openErrorInfo();
    // Numbers beyond the files read load nothing.
    void loadErrorFile(int number);
    // Reads the list file of the number (1 on) into another list without
    // touching the loaded one: its errors up to the last complete one, at most
    // kMostErrorsRead of them, with their changed states. damage says why the
    // file was not read whole (blank when it was). Raises when it cannot be
    // opened.
    static constexpr int kMostErrorsRead = 10 * kErrorsPerFile;
    void readErrorFile(int number, TErrInfoList& into, QString& damage) const;
    // The changed state of the error, or the recorded one.
    int stateOf(int number, int recorded) const;
    void firstErrorFile();
    void priorErrorFile();
    void nextErrorFile();
    void lastErrorFile();
    int currentFileIndex() const { return m_currentFile; }
    // The work folder the files are in.
    QString folderPath() const;
    int fileCount() const { return m_fileCount; }
    QString configId() const { return m_configId; }
    QString configFileName() const { return m_configFileName; }
    const TStringList& indexLines() const { return m_index; }
    // The list file of the number (1 on), blank beyond the files.
    QString fileName(int number) const;
    // Whether the index was passed over for the folder's own files.
    bool readFromListing() const { return m_fromListing; }
    // What a reader must be told: the index passed over and why, files read in part.
    const QStringList& readNotes() const { return m_notes; }
    // Whether the loaded file was read to its end; else why not.
    bool loadedFileComplete() const { return m_loadedDamage.isEmpty(); }
    QString loadedFileDamage() const { return m_loadedDamage; }
    bool isWriting() const { return m_writer != nullptr; }
    // The exact values of the loaded file's rows; present() is false for a
    // folder written before they were kept.
    const TErrExactValues& exactValues() const { return *m_exact; }
    // The loaded file's side file of exact values, when it is damaged: its
    // path, and the note that says so (also among readNotes()); blank else.
    QString loadedExactDamagePath() const { return m_exactDamagePath; }
    QString loadedExactDamageNote() const { return m_exactDamageNote; }
    // Error states changed after the run, applied to every file loaded.
    // Setting one replaces the states file; raises when it cannot be written.
    void setErrorState(int number, int state) { setErrorStates({{number, state}}); }
    void setErrorStates(const std::vector<std::pair<int, int>>& states); // number, state

    // Finishes the file being written, if any, and writes the index.
    void finishFile();
    // Records into another work folder (not owned), after the errors it holds
    // already (a resumed run): the list files found (by the index, or the
    // folder's own files) stay as they are, numbering goes on after their
    // readable errors, and the index names them and the new files. Returns
    // the errors found. Raises when its list files cannot be read.
    int continueFolder(TAbsDBDumpData* folder);

private:
    void addForwarded(TErrTrack& from, const QString& message, const QString& statement, int errorCode, int dbKind,
                      const IReadDataRecord* record, TErrorType errorType);
    void swapTableState(TErrTrack& other);
    void startFile(const TErrGroup* skipped);
    void writeIndex();
    void navigateTo(int number);
    void fail(const QString& message);
    QString pathOf(const QString& name) const;
    QString writeFailureText(const QString& name, const QIODevice* device, const std::exception& error) const;
    QString exactFailureText(const std::exception& error, const TErrExactWriter* writer = nullptr) const;
    // The complete errors a reader finds in the list file.
    int readableErrors(const QString& name) const;
    QString indexDamage(const QByteArray& bytes) const;
    QStringList listedErrorFiles() const;
    void readFolderListing(const QString& why, const QStringList& files);
    void endCutFile(const QString& name);

    TAbsDBDumpData* m_folder;      // not owned
    TErrInfoList* m_owner;         // not owned
    QString m_tableName;
    QString m_displayName;
    TStringList m_fieldMapping;
    const TDatasetFieldDefList* m_definitions = nullptr; // not owned
    const TFieldMetadataList* m_metadata = nullptr;      // not owned
    TErrGroup* m_currentGroup = nullptr;
    TErrInfo* m_lastError = nullptr;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<TWriter> m_writer; // declared after the device: goes first
    std::unique_ptr<TErrExactWriter> m_exactWriter;
    std::unique_ptr<TErrExactValues> m_exact;
    std::unique_ptr<TErrStates> m_states;
    int m_errorsInFile = 0;
    int m_totalErrors = 0;
    int m_writtenErrors = 0;   // readable in the files when writing failed
    int m_errorsBeforeFile = 0; // the errors of the files before the one being written
    int m_fileCount = 0;
    int m_currentFile = 0;
    TStringList m_index;
    QStringList m_files; // the list files read, in order
    QString m_writingName;
    QString m_failure;
    std::atomic<bool> m_failed{false}; // m_failure is set; read without the shared list's lock
    bool m_fromListing = false;
    QStringList m_notes;
    QString m_loadedDamage;
    QString m_exactDamagePath;
    QString m_exactDamageNote;
    QString m_configFileName;
    QString m_configId;
    std::function<void(const QString&, TErrorType)> m_errorCallback;
    TErrTrack* m_forward = nullptr;     // not owned
    std::mutex* m_forwardLock = nullptr; // not owned
    std::function<void(int)> m_numberObserver;
};
