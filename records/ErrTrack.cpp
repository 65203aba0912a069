/*
 * Writes a run's errors into numbered list files in the error folder and reads them back for
 * viewing. While writing, addError copies the row and keeps the error in the owner's list. It
 * serialises the group and the error to bytes first, then appends them to the open file, starting
 * a file on demand and finishing it after kErrorsPerFile errors. finishFile ends, syncs and closes
 * the file, then rewrites the index that names the list files and the total. The first write
 * failure is kept and stops further writing. For viewing, openErrorInfo reads the index or,
 * failing that, the folder's listing, and changed states are laid over the recorded ones.
 */
#include "records/ErrTrack.h"

#include "foundation/Exception.h"
#include "foundation/PasswordMask.h"
#include "foundation/TextFormat.h"
#include "foundation/TypedStream.h"
#include "records/AbsDBDumpData.h"
#include "records/ErrExactFile.h"
#include "records/ErrInfoList.h"
#include "records/ErrStates.h"
#include "records/ReadDataRecord_Hash.h"
#include "records/StoredPayload.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {
const QString kFolder = QStringLiteral("error");
const QString kIndexName = QStringLiteral("error.errinfo");
// An index names one file per 300 errors in a line of some 30 bytes: far
// below this even for a run of millions of errors.
constexpr qint64 kMaxIndexBytes = 4 * 1024 * 1024;
// The hook is process-wide; errorCodeOf gives -1 while none is set.
TErrorCodeHook g_errorCodeHook = nullptr;

[[noreturn]] void fileNotFound(const QString& name)
{
    throw Exception(formatText(QStringLiteral("%s[\"%s\"] not found!"),
                               {QStringLiteral("File"), kFolder + u'/' + name}));
}
} // namespace

void setErrorCodeHook(TErrorCodeHook hook) { g_errorCodeHook = hook; }
TErrorCodeHook errorCodeHook() { return g_errorCodeHook; }

int errorCodeOf(const std::exception& error)
{
    return g_errorCodeHook ? g_errorCodeHook(error) : -1;
}

// The project Exception's own message comes first; any other exception gives what() read as UTF-8.
QString exceptionMessage(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

TErrTrack::TErrTrack(TAbsDBDumpData* folder, TErrInfoList* owner)
    : m_folder(folder), m_owner(owner), m_exact(std::make_unique<TErrExactValues>()),
      m_states(std::make_unique<TErrStates>())
{
}

TErrTrack::~TErrTrack()
{
    try {
        finishFile();
    } catch (...) {
        // Nothing can be reported from here; the index keeps the last finished file.
    }
}

// Stored here, then written to the index by writeIndex at each finished file.
void TErrTrack::setRunIdentity(const QString& configFileName, const QString& configId)
{
    m_configFileName = configFileName;
    m_configId = configId;
}

// Clearing m_currentGroup makes the next addError the table's first. It stores the group's
// mapping, definitions and metadata again and writes the group into the file before the error.
// setTableContext must follow, because the definitions are cleared here.
void TErrTrack::beginTable(const QString& name, const QString& displayName)
{
    m_tableName = name;
    m_displayName = displayName;
    m_fieldMapping.clear();
    m_definitions = nullptr;
    m_metadata = nullptr;
    m_currentGroup = nullptr;
}

void TErrTrack::setTableContext(const TDatasetFieldDefList* definitions, const TFieldMetadataList* metadata,
                                const TStringList& fieldMapping)
{
    // Only pointers are kept. addError clones them into the group at the table's first error, so
    // they must stay alive until then.
    m_definitions = definitions;
    m_metadata = metadata;
    m_fieldMapping = fieldMapping;
}

void TErrTrack::forwardTo(TErrTrack* shared, std::mutex* lock)
{
    // With a shared tracker set, addError and flush go through it under the lock, and failed()
    // reads the shared tracker's flag.
    m_forward = shared;
    m_forwardLock = lock;
}

// Asked for every row: a flag, no lock, also for a copy that records into a
// shared list from a worker thread.
bool TErrTrack::failed() const
{
    return (m_forward ? m_forward : this)->m_failed.load(std::memory_order_acquire);
}

void TErrTrack::swapTableState(TErrTrack& other)
{
    // Exchanges exactly the per-table fields, so a second call gives both trackers their own back.
    std::swap(m_tableName, other.m_tableName);
    std::swap(m_displayName, other.m_displayName);
    std::swap(m_fieldMapping, other.m_fieldMapping);
    std::swap(m_definitions, other.m_definitions);
    std::swap(m_metadata, other.m_metadata);
    std::swap(m_currentGroup, other.m_currentGroup);
    std::swap(m_errorCallback, other.m_errorCallback);
}

void TErrTrack::addForwarded(TErrTrack& from, const QString& message, const QString& statement, int errorCode,
                             int dbKind, const IReadDataRecord* record, TErrorType errorType)
{
    // Runs under the shared lock taken in addError. The sender's table becomes this tracker's for
    // one addError, and both get their own back afterwards, also when addError raises.
    swapTableState(from);
    // The group goes into the file with the table's first error in this list,
    // whichever copy records it.
    m_currentGroup = m_owner->findGroup(m_tableName);
    try {
        addError(message, statement, errorCode, dbKind, record, errorType);
    } catch (...) {
        swapTableState(from);
        throw;
    }
    swapTableState(from);
}

void TErrTrack::addError(const QString& message, const QString& statement, int errorCode, int dbKind,
                         const IReadDataRecord* record, TErrorType errorType)
{
    // A forwarding copy: the shared tracker numbers and writes the error, and this copy only
    // counts how many it sent.
    if (m_forward) {
        {
            const std::lock_guard<std::mutex> guard(*m_forwardLock);
            // The observer is told the number the error is about to get in the shared list: that
            // list's total plus one.
            if (m_numberObserver)
                m_numberObserver(m_forward->m_totalErrors + 1);
            m_forward->addForwarded(*this, message, statement, errorCode, dbKind, record, errorType);
        }
        ++m_totalErrors;
        return;
    }
    if (m_numberObserver)
        m_numberObserver(m_totalErrors + 1);
    // A group that is new, or whose stored display name is blank, takes the current table's
    // display name.
    TErrGroup* group = m_owner->findGroup(m_tableName);
    const bool created = group == nullptr;
    if (created)
        group = m_owner->findOrCreateGroup(m_tableName);
    if (created || group->storedDisplayName.trimmed().isEmpty())
        group->storedDisplayName = m_displayName;
    // The first error since beginTable sets the group's mapping, definitions and metadata from the
    // current context, cloned so the group holds its own copies.
    const bool firstOfTable = m_currentGroup == nullptr;
    if (firstOfTable) {
        group->fieldMapping = m_fieldMapping;
        group->setDefinitions(m_definitions ? m_definitions->clone() : nullptr);
        group->setMetadata(m_metadata ? m_metadata->clone() : nullptr);
    }

    // The row is copied value by value first: one that cannot be read is
    // kept as NULL and named in the message instead of breaking the file.
    QString fullMessage = message;
    std::unique_ptr<TReadDataRecord_Hash> row;
    TExactValues exact;
    // A row is kept only when the group has definitions; otherwise the error is stored without
    // values. exact holds what exactValuesOf takes from the source row beside the copy, and it is
    // written to the side file below.
    if (record && group->definitions()) {
        row = std::make_unique<TReadDataRecord_Hash>(group->definitions());
        QStringList failures;
        row->copyValuesFrom(*record, failures);
        if (!failures.isEmpty())
            fullMessage += QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n"));
        exact = exactValuesOf(*row, *record);
    }

    auto info = std::make_unique<TErrInfo>();
    // A driver's message may quote the connection string it was given.
    fullMessage = maskPasswords(fullMessage);
    info->message = fullMessage;
    info->statement = maskPasswords(statement);
    info->errorType = errorTypeCode(errorType);
    info->dbKind = dbKind;
    info->errorCode = errorCode;
    info->group = group;
    // The error enters the owner's list and is counted even when the file write below fails, so
    // the list and m_totalErrors stay in step.
    TErrInfo* error = m_owner->addError(std::move(info));
    m_lastError = error;

    // Whole objects only reach the file.
    const QByteArray groupBytes =
        firstOfTable ? bytesWrittenBy([&](TWriter& w) { group->saveToWriter(w); }) : QByteArray();
    // The row is attached only for the serialisation and detached straight after, because row is
    // freed when this call returns.
    error->setWriteRecord(row.get());
    const QByteArray errorBytes = bytesWrittenBy([&](TWriter& w) { error->saveToWriter(w); });
    error->setWriteRecord(nullptr);

    // Set only after both objects were serialised, so if a save raises, the next error of this
    // table is again the first one.
    if (firstOfTable)
        m_currentGroup = group;
    // Counted before writing, so startFile sees this error as already counted, and the side file
    // keys it by m_totalErrors, its run-wide number.
    ++m_totalErrors;
    // After a failure, errors still reach the owner's list and the callback, but no longer any
    // file.
    if (!failed()) {
        errno = 0; // a failure's reason is the errno the failing call leaves
        try {
            // A table's first error writes its group ahead of it. When that error also starts a
            // file, startFile leaves this group out of the file's head, so the group is in the
            // file once.
            if (firstOfTable) {
                if (!m_writer)
                    startFile(group);
                m_writer->writeRaw(groupBytes);
            }
            // Any other error that starts a file gets a head holding every group the owner has,
            // this one included, ahead of the error.
            if (!m_writer)
                startFile(nullptr);
            m_writer->writeRaw(errorBytes);
            ++m_errorsInFile;
        } catch (const std::exception& e) {
            fail(writeFailureText(m_writingName, m_device.get(), e));
        }
        if (!exact.empty() && m_exactWriter) {
            try {
                m_exactWriter->add(m_totalErrors, exact);
            } catch (const std::exception& e) {
                fail(exactFailureText(e));
            }
        }
        // Once a file holds kErrorsPerFile errors it is finished, and the next error starts a new
        // file whose first number is the total then plus one.
        if (m_errorsInFile >= kErrorsPerFile)
            finishFile();
    }
    if (m_errorCallback)
        m_errorCallback(fullMessage, errorType);
}

// All four wrappers end in addError; an exception's error code comes from the hook, or is -1
// without one.
void TErrTrack::addErrorFromException(const std::exception& e, const QString& statement, int dbKind,
                                      const IReadDataRecord* record, TErrorType errorType)
{
    addError(exceptionMessage(e), statement, errorCodeOf(e), dbKind, record, errorType);
}

void TErrTrack::addErrorNoRecord(const QString& message, const QString& statement, int errorCode, int dbKind,
                                 TErrorType errorType)
{
    addError(message, statement, errorCode, dbKind, nullptr, errorType);
}

void TErrTrack::addExceptionNoRecord(const std::exception& e, const QString& statement, int dbKind,
                                     TErrorType errorType)
{
    addError(exceptionMessage(e), statement, errorCodeOf(e), dbKind, nullptr, errorType);
}

void TErrTrack::startFile(const TErrGroup* skipped)
{
    // The error being added is counted already; the file starts before it.
    const int before = m_totalErrors - 1;
    // Kept so that fail() can add the readable errors of this file to the errors written before
    // it.
    m_errorsBeforeFile = before;
    m_index.setValue(QStringLiteral("SumCount"), QString::number(before));
    QString name = QStringLiteral("error.errlist");
    // "error.errlist" is tried first. If it exists, errorN.errlist is tried from max(fileCount, 1)
    // upwards until a name is free; with 2 files and error2 taken, this gives error3.
    if (m_folder->fileExists(kFolder, name)) {
        int number = std::max(m_fileCount, 1);
        do
            name = QStringLiteral("error%1.errlist").arg(number++);
        while (m_folder->fileExists(kFolder, name));
    }
    m_writingName = name;
    std::unique_ptr<QIODevice> device = m_folder->createFile(kFolder, name);
    // Raised before the file count changes, so the index never names a file that was not created.
    if (!device)
        throw Exception(formatText(QStringLiteral("%s[\"%s\"] not found!"), {QStringLiteral("File"), kFolder + u'/' + name}));
    ++m_fileCount;
    m_index.setValue(QStringLiteral("FileCount"), QString::number(m_fileCount));
    m_index.setValue(QStringLiteral("FileItem%1").arg(m_fileCount), name);

    m_device = std::move(device);
    m_writer = std::make_unique<TWriter>(m_device.get(), kBufferSize);
    m_errorsInFile = 0;
    // Each list file gets its own side file of exact values.
    m_exactWriter = std::make_unique<TErrExactWriter>(m_folder, name);
    // The head ends with the first number and the planned last number, first + kErrorsPerFile - 1,
    // even when the file later ends sooner.
    writeClassHeader(*m_writer, kErrorListFileClassId);
    m_writer->writeInteger(1);
    m_writer->writeInteger(before + 1);
    m_writer->writeInteger(before + kErrorsPerFile);
    m_writer->writeListBegin();
    for (int i = 0; i < m_owner->groupCount(); ++i)
        if (m_owner->groupAt(i) != skipped)
            m_owner->groupAt(i)->saveToWriter(*m_writer);
}

bool TErrTrack::flush()
{
    // A forwarding copy flushes the shared tracker under the lock. The result is true only while
    // no failure is known.
    if (m_forward) {
        const std::lock_guard<std::mutex> guard(*m_forwardLock);
        return m_forward->flush();
    }
    if (m_writer && !failed()) {
        errno = 0;
        try {
            m_writer->flush();
        } catch (const std::exception& e) {
            fail(writeFailureText(m_writingName, m_device.get(), e));
            return false;
        }
        try {
            m_exactWriter->flush();
        } catch (const std::exception& e) {
            fail(exactFailureText(e));
            return false;
        }
    }
    return !failed();
}

void TErrTrack::finishFile()
{
    if (!m_writer)
        return;
    // The device is declared before the writer: when a write below fails,
    // the writer may still hold bytes, and its end flushes them into the
    // device, which must still be there.
    std::unique_ptr<QIODevice> device = std::move(m_device);
    std::unique_ptr<TWriter> writer = std::move(m_writer);
    std::unique_ptr<TErrExactWriter> exactWriter = std::move(m_exactWriter);
    // The members are emptied first, so whatever happens below, the tracker has no open file and
    // the next error starts a new one.
    m_errorsInFile = 0;
    if (failed())
        return; // the writer's own flush fails quietly; the failure is known
    errno = 0;
    try {
        // The list end and class end make the file whole. The writer is released before the sync,
        // so all its bytes have reached the device.
        writer->writeListEnd();
        writeClassEnd(*writer);
        writer->flush();
        writer.reset();
        // Delayed write errors (a full disk, a network file system) show at the sync.
        if (auto* file = dynamic_cast<QFileDevice*>(device.get()); file && file->handle() >= 0 &&
                                                                   ::fdatasync(file->handle()) != 0)
            throw Exception(QString::fromLocal8Bit(strerror(errno)));
        device->close();
    } catch (const std::exception& e) {
        // The message is built first, while errno and the device's error still belong to the
        // failed step, because releasing the writer may write again.
        const QString message = writeFailureText(m_writingName, device.get(), e);
        writer.reset();
        fail(message);
        return;
    }
    // The list file is whole; its side file ends after it.
    errno = 0;
    // The side file is finished only after the list file closed whole. When the list file failed,
    // neither the side file nor the index is written.
    try {
        if (exactWriter)
            exactWriter->finish();
    } catch (const std::exception& e) {
        fail(exactFailureText(e, exactWriter.get()));
        return;
    }
    try {
        // The index is written only when a file has been finished, so the index on disk names the
        // ended files; the open file is named in memory only.
        writeIndex();
    } catch (const std::exception& e) {
        fail(exceptionMessage(e));
    }
}

void TErrTrack::fail(const QString& message)
{
    // Only the first failure is kept and published. Later calls just release the open writer,
    // device and side-file writer.
    const bool first = m_failure.isEmpty();
    if (first) {
        m_failure = message;
        m_failed.store(true, std::memory_order_release);
    }
    m_writer.reset();
    m_device.reset();
    m_exactWriter.reset();
    // What a reader will find: the errors of the files before this one, and
    // this one's read back up to its last complete error.
    if (first)
        m_writtenErrors = m_errorsBeforeFile + readableErrors(m_writingName);
}

int TErrTrack::readableErrors(const QString& name) const
{
    // The file is read back with damage allowed, and any failure counts as 0 readable errors.
    if (name.isEmpty())
        return 0;
    try {
        std::unique_ptr<QIODevice> device = m_folder->openFile(kFolder, name);
        if (!device)
            return 0;
        TErrInfoList probe(m_folder);
        QString damage;
        {
            TReader reader(device.get(), kBufferSize);
            probe.loadFromStream(reader, &damage);
        }
        return probe.errorCount();
    } catch (const std::exception&) {
        return 0;
    }
}

QString TErrTrack::exactFailureText(const std::exception& error, const TErrExactWriter* writer) const
{
    if (!writer)
        writer = m_exactWriter.get();
    // errno is taken before any later call can change it. The reason falls back from the device's
    // text to strerror, then to the exception's message.
    const int code = errno;
    if (!writer)
        return exceptionMessage(error);
    QString reason = writer->deviceError();
    if (reason.isEmpty() || reason == QStringLiteral("Unknown error"))
        reason = code != 0 ? QString::fromLocal8Bit(strerror(code)) : exceptionMessage(error);
    return QStringLiteral("Cannot write file \"%1\": %2").arg(pathOf(writer->fileName()), reason);
}

QString TErrTrack::folderPath() const { return m_folder->getFolder(); }

QString TErrTrack::pathOf(const QString& name) const
{
    QString folder = m_folder->getFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + kFolder + u'/' + name;
}

QString TErrTrack::writeFailureText(const QString& name, const QIODevice* device, const std::exception& error) const
{
    // Read first, before any call below can change errno.
    const int code = errno;
    if (!device)
        return exceptionMessage(error); // the folder's own text, with the path and the reason
    // The stream only knows that it failed; a short write leaves the device
    // without a reason, the system call's errno has it.
    QString reason = device->errorString();
    if (reason.isEmpty() || reason == QStringLiteral("Unknown error"))
        reason = code != 0 ? QString::fromLocal8Bit(strerror(code)) : exceptionMessage(error);
    return QStringLiteral("Cannot write file \"%1\": %2").arg(pathOf(name), reason);
}

void TErrTrack::writeIndex()
{
    // SumCount is the full total here, whereas startFile left it at the errors before the open
    // file.
    m_index.setValue(QStringLiteral("SumCount"), QString::number(m_totalErrors));
    m_index.setValue(QStringLiteral("Guid"), m_configId);
    m_index.setValue(QStringLiteral("ConfigFileName"), m_configFileName);
    m_folder->replaceFile(kFolder, kIndexName, m_index.text().toUtf8());
}

void TErrTrack::openErrorInfo()
{
    // Every writing and viewing state is reset before the index is read; the states file is loaded
    // for every kind of opening.
    finishFile();
    beginTable(QString(), QString());
    m_lastError = nullptr;
    m_owner->clearErrors();
    m_notes.clear();
    m_loadedDamage.clear();
    m_fromListing = false;
    m_index.clear();
    m_files.clear();
    m_totalErrors = m_fileCount = 0;
    m_configId.clear();
    m_configFileName.clear();
    m_exact->clear();
    m_exactDamagePath.clear();
    m_exactDamageNote.clear();
    // A damaged states file becomes a note and leaves every state as recorded.
    if (const QString warning = m_states->load(m_folder); !warning.isEmpty())
        m_notes << warning;

    const QStringList listed = listedErrorFiles();
    std::unique_ptr<QIODevice> device;
    QString unreadable;
    try {
        device = m_folder->openFile(kFolder, kIndexName);
        // An index above kMaxIndexBytes is never read and is handled like an unreadable one.
        if (device && device->size() > kMaxIndexBytes)
            unreadable = QStringLiteral("The error index \"%1\" is damaged (%2 bytes, more than an index holds)")
                             .arg(pathOf(kIndexName))
                             .arg(device->size());
    } catch (const std::exception& e) {
        unreadable = exceptionMessage(e);
    }
    if (!device || !unreadable.isEmpty()) {
        // Without any list file, a missing index raises "not found" and an unreadable one raises
        // its reason; with list files, those files are read instead.
        if (listed.isEmpty() && unreadable.isEmpty())
            fileNotFound(kIndexName);
        if (listed.isEmpty())
            throw Exception(unreadable);
        readFolderListing(unreadable.isEmpty() ? QStringLiteral("The error index \"%1\" is missing").arg(pathOf(kIndexName))
                                               : unreadable,
                          listed);
        return;
    }
    const QByteArray bytes = device->readAll();
    device.reset();
    m_index.setText(QString::fromUtf8(bytes));
    // Guid and ConfigFileName are kept even when the index turns out damaged.
    m_configId = m_index.value(QStringLiteral("Guid"));
    m_configFileName = m_index.value(QStringLiteral("ConfigFileName"));
    if (const QString damage = indexDamage(bytes); !damage.isEmpty()) {
        readFolderListing(QStringLiteral("The error index \"%1\" is damaged (%2)").arg(pathOf(kIndexName), damage),
                          listed);
        return;
    }
    const int count = m_index.value(QStringLiteral("FileCount")).toInt();
    for (int n = 1; n <= count; ++n)
        m_files << m_index.value(QStringLiteral("FileItem%1").arg(n));
    // A list file in the folder that the index does not name makes the folder listing the source,
    // so that file's errors are counted too.
    for (const QString& name : listed) {
        if (!m_files.contains(name)) {
            readFolderListing(QStringLiteral("The error index \"%1\" does not name \"%2\" (a run that did not end?)")
                                  .arg(pathOf(kIndexName), name),
                              listed);
            return;
        }
    }
    // SumCount is taken as written, and viewing starts at file 1.
    m_totalErrors = m_index.value(QStringLiteral("SumCount")).toInt();
    m_fileCount = int(m_files.size());
    m_currentFile = 1;
    loadErrorFile(1);
}

// Returns 0 and changes nothing else when the folder has no list files and no index. Otherwise it
// reads the folder like a viewer, ends every cut file, and rebuilds the index in memory with the
// same files and the found total. New errors are then numbered after the total, and new files
// follow the old ones.
int TErrTrack::continueFolder(TAbsDBDumpData* folder)
{
    finishFile();
    m_folder = folder;
    if (listedErrorFiles().isEmpty() && !m_folder->fileExists(kFolder, kIndexName))
        return 0;
    // An identity set before this call wins over the one read from the index whenever it is not
    // blank.
    const QString configFileName = m_configFileName;
    const QString configId = m_configId;
    openErrorInfo();
    const QStringList files = m_files;
    for (const QString& name : files)
        endCutFile(name);
    const int found = m_totalErrors;
    m_owner->clearErrors();
    m_notes.clear();
    m_index.clear();
    m_fileCount = int(files.size());
    m_index.setValue(QStringLiteral("FileCount"), QString::number(m_fileCount));
    for (int n = 1; n <= m_fileCount; ++n)
        m_index.setValue(QStringLiteral("FileItem%1").arg(n), files.at(n - 1));
    m_totalErrors = found;
    // The written and before-file counts start from the found total, so the old errors count as
    // readable ones.
    m_writtenErrors = found;
    m_errorsBeforeFile = found;
    m_index.setValue(QStringLiteral("SumCount"), QString::number(found));
    m_configFileName = configFileName.isEmpty() ? m_configFileName : configFileName;
    m_configId = configId.isEmpty() ? m_configId : configId;
    m_fromListing = false;
    return found;
}

// A list file a killed run left without its end is cut after its last
// complete error and ended, so that the index that names it reads it whole.
// What is cut was never readable.
void TErrTrack::endCutFile(const QString& name)
{
    QString damage;
    qint64 complete = 0;
    {
        // The probe and its reader are closed before the file is opened again and replaced.
        std::unique_ptr<QIODevice> device = m_folder->openFile(kFolder, name);
        if (!device)
            return;
        TErrInfoList probe(m_folder);
        TReader reader(device.get(), kBufferSize);
        probe.loadFromStream(reader, &damage);
        complete = probe.completeBytes();
    }
    // A file that reads whole is left untouched.
    if (damage.isEmpty())
        return;
    // A completeBytes of 0 means even the file's head is incomplete. Nothing can be kept, so this
    // raises to continueFolder's caller.
    if (complete <= 0)
        throw Exception(QStringLiteral("The error list file \"%1\" is damaged before its first error (%2)")
                            .arg(pathOf(name), damage));
    std::unique_ptr<QIODevice> device = m_folder->openFile(kFolder, name);
    if (!device)
        fileNotFound(name);
    // Only the bytes up to the last complete error or group are kept. The ends are appended in
    // memory, and the file is replaced whole.
    QByteArray bytes = device->read(complete);
    device.reset();
    if (bytes.size() != complete)
        throw Exception(QStringLiteral("The error list file \"%1\" cannot be read").arg(pathOf(name)));
    QBuffer end(&bytes);
    // Opened for appending, so the list end and class end follow the kept bytes.
    end.open(QIODevice::Append);
    {
        TWriter writer(&end, 64);
        writer.writeListEnd();
        writeClassEnd(writer);
        writer.flush();
    }
    m_folder->replaceFile(kFolder, name, bytes);
}

// Why the index cannot be trusted, blank when it can: the tracker writes it
// whole, every line ended, its FileCount matching FileItem1..FileItemN, each
// a plain name inside the error folder.
QString TErrTrack::indexDamage(const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        return QStringLiteral("empty");
    if (!bytes.endsWith('\n'))
        return QStringLiteral("its last line is cut off");
    bool ok = false;
    const QString countText = m_index.value(QStringLiteral("FileCount"));
    const int count = countText.trimmed().toInt(&ok);
    if (!ok || count < 0)
        return QStringLiteral("FileCount=%1 is no count").arg(countText);
    // Keys match regardless of case and numbers compare as 64-bit values, so FileItem1 and
    // fileitem01 collide as a duplicate.
    static const QRegularExpression itemKey(QStringLiteral("^FileItem([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    std::map<long long, QString> items;
    for (const QString& line : m_index.lines()) {
        const QRegularExpressionMatch match = itemKey.match(TStringList::nameOf(line));
        if (!match.hasMatch())
            continue;
        const long long number = match.captured(1).toLongLong();
        const QString name = line.mid(line.indexOf(u'=') + 1);
        if (!items.emplace(number, name).second)
            return QStringLiteral("FileItem%1 is given twice").arg(number);
    }
    // The numbers must be exactly 1..count. With count 3 and numbers 1, 2, 4, the check fails
    // because the largest is 4.
    if (qsizetype(items.size()) != count || (count > 0 && (items.begin()->first != 1 || items.rbegin()->first != count)))
        return QStringLiteral("FileCount=%1 but %2 FileItem entries").arg(count).arg(items.size());
    QStringList seen;
    for (const auto& [number, name] : items) {
        if (name.trimmed().isEmpty())
            return QStringLiteral("FileItem%1 is blank").arg(number);
        // A name with a separator, or "." or "..", would reach outside the error folder.
        if (name.contains(u'/') || name.contains(u'\\') || name == QStringLiteral(".") || name == QStringLiteral(".."))
            return QStringLiteral("FileItem%1=%2 leaves the error folder").arg(number).arg(name);
        if (seen.contains(name))
            return QStringLiteral("FileItem%1=%2 names a file twice").arg(number).arg(name);
        seen << name;
    }
    return QString();
}

// The folder's list files in their numeric order ("error.errlist" first).
QStringList TErrTrack::listedErrorFiles() const
{
    // The bare "error.errlist" sorts as 0, ahead of the numbered ones, and numbers sort
    // numerically, so error10 follows error9.
    static const QRegularExpression listName(QStringLiteral("^error([0-9]*)\\.errlist$"));
    std::vector<std::pair<long long, QString>> found;
    if (std::unique_ptr<TStringList> files = m_folder->listFiles()) {
        for (const QString& path : files->lines()) {
            // Only entries under error/ count; a name in a deeper folder fails the pattern.
            if (!path.startsWith(kFolder + u'/'))
                continue;
            const QString name = path.mid(kFolder.size() + 1);
            const QRegularExpressionMatch match = listName.match(name);
            if (match.hasMatch())
                found.emplace_back(match.captured(1).isEmpty() ? 0 : match.captured(1).toLongLong(), name);
        }
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& entry : found)
        names << entry.second;
    return names;
}

// Reads every list file once, keeping those that can be opened, each up to
// its last complete error, to know the files and the errors they hold.
void TErrTrack::readFolderListing(const QString& why, const QStringList& files)
{
    // m_fromListing makes later loads keep what a damaged file holds instead of raising.
    m_fromListing = true;
    m_files.clear();
    m_notes << why + QStringLiteral("; the error list files of the folder were read instead.");
    int total = 0;
    for (const QString& name : files) {
        std::unique_ptr<QIODevice> device;
        try {
            device = m_folder->openFile(kFolder, name);
        } catch (const std::exception& e) {
            m_notes << exceptionMessage(e);
            continue;
        }
        if (!device)
            continue;
        QString damage;
        {
            TReader reader(device.get(), kBufferSize);
            // Each load replaces the owner's contents, so errorCount is this file's alone; the
            // owner is only used for counting and is cleared after the loop.
            m_owner->loadFromStream(reader, &damage);
        }
        total += m_owner->errorCount();
        if (!damage.isEmpty())
            m_notes << QStringLiteral("The error list file \"%1\" is incomplete (%2): its first %3 errors were read.")
                           .arg(pathOf(name), damage)
                           .arg(m_owner->errorCount());
        // Files that cannot be opened are noted or skipped and left out of m_files, so file
        // numbers follow the readable ones.
        m_files << name;
    }
    m_owner->clearErrors();
    m_totalErrors = total;
    m_fileCount = int(m_files.size());
    m_index.setValue(QStringLiteral("SumCount"), QString::number(m_totalErrors));
    m_index.setValue(QStringLiteral("FileCount"), QString::number(m_fileCount));
    m_currentFile = 1;
    loadErrorFile(1);
}

QString TErrTrack::fileName(int number) const
{
    // Numbers start at 1. Out of range gives a blank name, which loadErrorFile ignores and
    // readErrorFile raises on.
    return number >= 1 && number <= m_files.size() ? m_files.at(number - 1) : QString();
}

void TErrTrack::loadErrorFile(int number)
{
    const QString name = fileName(number);
    if (name.trimmed().isEmpty())
        return;
    std::unique_ptr<QIODevice> device = m_folder->openFile(kFolder, name);
    if (!device)
        fileNotFound(name);
    TReader reader(device.get(), kBufferSize);
    // Files found without the index may end early (a killed run): what they hold is shown.
    m_owner->loadFromStream(reader, m_fromListing ? &m_loadedDamage : nullptr);
    // Damage text is kept only for folders read from their listing.
    if (!m_fromListing)
        m_loadedDamage.clear();
    QString exactDamage;
    m_exact->load(m_folder, name, &exactDamage);
    m_exactDamagePath.clear();
    m_exactDamageNote.clear();
    if (!exactDamage.isEmpty()) {
        m_exactDamagePath = pathOf(exactFileNameOf(name));
        m_exactDamageNote = QStringLiteral("The file of exact values \"%1\" is damaged (%2): the values of the rows it "
                                           "does not hold are the stored ones, which may have lost part (fractions of "
                                           "a second, digits).")
                                .arg(m_exactDamagePath, exactDamage);
        // The same note is added only once, however often the file is reloaded.
        if (!m_notes.contains(m_exactDamageNote))
            m_notes << m_exactDamageNote;
    }
    // Changed states are laid over the recorded ones by each error's run-wide number.
    for (int i = 0; i < m_owner->errorCount(); ++i) {
        TErrInfo* error = m_owner->errorAt(i);
        error->state = m_states->stateOf(m_owner->errorNumber(i), error->state);
    }
}

void TErrTrack::readErrorFile(int number, TErrInfoList& into, QString& damage) const
{
    const QString name = fileName(number);
    if (name.trimmed().isEmpty())
        fileNotFound(QStringLiteral("#%1").arg(number));
    std::unique_ptr<QIODevice> device = m_folder->openFile(kFolder, name);
    if (!device)
        fileNotFound(name);
    {
        TReader reader(device.get(), kBufferSize);
        // kMostErrorsRead caps the errors taken from one file, and a longer file shows its break
        // in damage.
        into.loadFromStream(reader, &damage, kMostErrorsRead);
    }
    for (int i = 0; i < into.errorCount(); ++i) {
        TErrInfo* error = into.errorAt(i);
        error->state = m_states->stateOf(into.errorNumber(i), error->state);
    }
}

int TErrTrack::stateOf(int number, int recorded) const { return m_states->stateOf(number, recorded); }

void TErrTrack::setErrorStates(const std::vector<std::pair<int, int>>& changes)
{
    // A copy is changed and saved first. Only when the save does not raise are the kept states and
    // the loaded errors updated, so a failed save leaves both as they were.
    TErrStates states = *m_states;
    for (const auto& [number, state] : changes)
        states.set(number, state);
    states.save(m_folder);
    *m_states = std::move(states);
    for (const auto& [number, state] : changes) {
        // Only errors of the loaded file change here. For example, with first number 301, error
        // 305 is at index 4.
        const int index = number - m_owner->firstNumber();
        if (index >= 0 && index < m_owner->errorCount())
            m_owner->errorAt(index)->state = state;
    }
}

void TErrTrack::navigateTo(int number)
{
    m_currentFile = number;
    loadErrorFile(number);
}

void TErrTrack::firstErrorFile() { navigateTo(1); }
// Targets are kept within 1..fileCount. With no files, each moves to 1, whose blank name loads
// nothing.
void TErrTrack::priorErrorFile() { navigateTo(std::max(1, m_currentFile - 1)); }
void TErrTrack::nextErrorFile() { navigateTo(std::max(1, std::min(m_fileCount, m_currentFile + 1))); }
void TErrTrack::lastErrorFile() { navigateTo(std::max(1, m_fileCount)); }
