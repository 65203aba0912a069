// The error tracker over a real folder: files, rollover, index, reading back.

#include "ScopedUmask.h"

#include "RecordsTestSupport.h"

#include "foundation/Exception.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_Hash.h"
#include "records/StoredPayload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

class ErrTrackTest : public ::testing::Test {
protected:
    // Builds the path of a file inside the tracker's "error" subfolder, where every test here
    // expects the list files, the side files and the index.
    QString errorFile(const QString& name) const { return dir.filePath(QStringLiteral("error/") + name); }
    // Returns "<missing>" when the index cannot be opened. A comparison with the expected index
    // text then fails with a readable value, not an empty string.
    QString indexText() const
    {
        QFile f(errorFile(QStringLiteral("error.errinfo")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // Messages restart at e0 on every call, so a second call repeats names; the test at 97 relies
    // on this when the second file's first message is again "e0". Each error has no record, code
    // -1, kind 1 and type Insert.
    void addErrors(TErrTrack& track, int count)
    {
        for (int i = 0; i < count; ++i)
            track.addErrorNoRecord(QStringLiteral("e%1").arg(i), QString(), -1, 1, TErrorType::Insert);
    }

    // Declared before folder because members are built in declaration order, and folder needs the
    // directory's path.
    QTemporaryDir dir;
    TPlainFolderData folder{dir.path()};
};

// Definitions ID integer and NAME text, and a record of the caller.
struct Rows {
    // ID is an integer and NAME a wide string. Only ID gets a metadata entry. The mapping sends
    // NAME to FULL_NAME, so a group's stored mapping can be told apart from its field names.
    Rows()
    {
        defs.addDef(QStringLiteral("ID"), ftInteger, true);
        defs.addDef(QStringLiteral("NAME"), ftWideString, false);
        meta.add(std::make_unique<TFieldMetadata>());
        meta.getItem(0)->setName(QStringLiteral("ID"));
        mapping.add(QStringLiteral("ID=ID"));
        mapping.add(QStringLiteral("NAME=FULL_NAME"));
        record.setDefinitions(&defs);
    }
    // Field 0 is never null. Field 1 is null with an empty payload when name is nullptr: set(8,
    // nullptr) gives ID 8 and NAME null, as the test at 151 reads back.
    void set(int id, const QString* name)
    {
        record.hashFieldAt(0)->setValue(false, int32Payload(id));
        record.hashFieldAt(1)->setValue(name == nullptr, name ? textPayload(*name) : QByteArray());
    }
    TDatasetFieldDefList defs;
    TFieldMetadataList meta;
    TStringList mapping;
    TReadDataRecord_Hash record;
};
} // namespace

// The list file appears with the first error, but the index is only written when the list is
// destroyed. The callback sees each error as "type code:message", and Insert's code is 1.
TEST_F(ErrTrackTest, FirstErrorOpensTheListFileAndFinishingWritesTheIndex)
{
    auto list = std::make_unique<TErrInfoList>(&folder);
    TErrTrack& track = list->tracker();
    QStringList seen;
    track.setErrorCallback([&](const QString& message, TErrorType type) {
        seen << QStringLiteral("%1:%2").arg(errorTypeCode(type)).arg(message);
    });
    track.setRunIdentity(QStringLiteral("/cfg/job.Tvcfg"), QStringLiteral("{GUID-1}"));
    track.beginTable(QStringLiteral("T1"), QStringLiteral("t1"));
    track.addErrorNoRecord(QStringLiteral("boom"), QStringLiteral("insert"), 1062, 1, TErrorType::Insert);
    EXPECT_TRUE(QFile::exists(errorFile(QStringLiteral("error.errlist"))));
    EXPECT_FALSE(QFile::exists(errorFile(QStringLiteral("error.errinfo"))));
    EXPECT_EQ(track.totalErrors(), 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("1:boom")});
    // Destroying the list finishes the file and writes the index as CRLF lines. Guid and
    // ConfigFileName come from setRunIdentity.
    list.reset();
    EXPECT_EQ(indexText(), QStringLiteral("SumCount=1\r\nFileCount=1\r\nFileItem1=error.errlist\r\n"
                                          "Guid={GUID-1}\r\nConfigFileName=/cfg/job.Tvcfg\r\n"));
}

// A list file holds 300 errors. The 300th closes the file and writes the index at once; the 301st
// opens error1.errlist. 300 + 123 = 423 in total.
TEST_F(ErrTrackTest, ThreeHundredErrorsPerFileThenTheNextFile)
{
    {
        TErrInfoList list(&folder);
        list.tracker().beginTable(QStringLiteral("T"), QString());
        addErrors(list.tracker(), 300);
        // Right after the 300th error no file is open, and the index already counts 300 while the
        // list still exists.
        EXPECT_FALSE(list.tracker().isWriting());
        EXPECT_EQ(indexText(), QStringLiteral("SumCount=300\r\nFileCount=1\r\nFileItem1=error.errlist\r\n"));
        addErrors(list.tracker(), 123);
        EXPECT_TRUE(QFile::exists(errorFile(QStringLiteral("error1.errlist"))));
    }
    // Destroying the list adds the second file to the index: SumCount 300 + 123 = 423, FileCount
    // 2.
    EXPECT_EQ(indexText(), QStringLiteral("SumCount=423\r\nFileCount=2\r\nFileItem1=error.errlist\r\n"
                                          "FileItem2=error1.errlist\r\n"));
    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    // Opening the index loads the first file. File indexes count from 1.
    track.openErrorInfo();
    EXPECT_EQ(track.currentFileIndex(), 1);
    EXPECT_EQ(list.errorCount(), 300);
    EXPECT_EQ(list.firstNumber(), 1);
    EXPECT_EQ(list.lastNumber(), 300);
    // Stepping back from the first file stays on file 1; it does not wrap.
    track.priorErrorFile();
    EXPECT_EQ(track.currentFileIndex(), 1);
    track.nextErrorFile();
    EXPECT_EQ(list.firstNumber(), 301);
    // lastNumber spans the file's full 300 slots (301 + 300 - 1 = 600), not the 123 errors it
    // holds.
    EXPECT_EQ(list.lastNumber(), 600);
    EXPECT_EQ(list.errorCount(), 123);
    EXPECT_EQ(list.errorAt(0)->message, QStringLiteral("e0"));
    EXPECT_EQ(list.errorNumber(0), 301);
    // The second file starts with the group known when it was begun.
    ASSERT_EQ(list.groupCount(), 1);
    EXPECT_EQ(list.errorAt(0)->group, list.groupAt(0));
    // Stepping on from the last file stays on file 2.
    track.nextErrorFile();
    EXPECT_EQ(track.currentFileIndex(), 2);
    track.firstErrorFile();
    EXPECT_EQ(list.firstNumber(), 1);
    track.lastErrorFile();
    EXPECT_EQ(track.currentFileIndex(), 2);
    EXPECT_EQ(list.firstNumber(), 301);
}

// Two list names are already taken in the folder, so the new run writes error2.errlist. The index
// names only that file and counts only this run's one error.
TEST_F(ErrTrackTest, EarlierFilesPushTheNameOn)
{
    QDir().mkpath(dir.filePath(QStringLiteral("error")));
    for (const char* name : {"error.errlist", "error1.errlist"}) {
        QFile f(errorFile(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        TErrInfoList list(&folder);
        addErrors(list.tracker(), 1);
    }
    EXPECT_EQ(indexText(), QStringLiteral("SumCount=1\r\nFileCount=1\r\nFileItem1=error2.errlist\r\n"));
}

// Four errors go into three groups while the writer is alive. Everything checked below comes from
// the files after the writer's list has been destroyed.
TEST_F(ErrTrackTest, RunReadBackAfterTheWriterIsGone)
{
    Rows rows;
    const QString alice = QStringLiteral("Alice");
    {
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        track.beginTable(QStringLiteral("SRC_A"), QStringLiteral("dest_a"));
        track.setTableContext(&rows.defs, &rows.meta, rows.mapping);
        // An error with no record and a code of -1, recorded under SRC_A before any row exists.
        track.addErrorNoRecord(QStringLiteral("no row"), QString(), -1, -1, TErrorType::CreateTable);
        rows.set(7, &alice);
        track.addError(QStringLiteral("dup"), QStringLiteral("insert into a"), 1062, 1, &rows.record, TErrorType::Insert);
        rows.set(8, nullptr); // the caller moves on; what was written stays
        // A new table with no display name; its group's displayName falls back to the name SRC_B.
        track.beginTable(QStringLiteral("SRC_B"), QString());
        // No metadata and an empty mapping for SRC_B, so its group reads back with a null
        // metadata().
        track.setTableContext(&rows.defs, nullptr, TStringList());
        // This error stores the row as it is now: ID 8 and a null NAME, not the values the earlier
        // error wrote.
        track.addError(QStringLiteral("bad"), QString(), -1, 10000, &rows.record, TErrorType::Parameter);
        // An empty table name still starts a group of its own, the third, holding the connect
        // error.
        track.beginTable(QString(), QString());
        track.addErrorNoRecord(QStringLiteral("connect"), QString(), 2003, 1, TErrorType::Connect);
    }
    TErrInfoList list(&folder);
    list.tracker().openErrorInfo();
    ASSERT_EQ(list.errorCount(), 4);
    ASSERT_EQ(list.groupCount(), 3) << "every group is written once";
    const TErrGroup* a = list.groupAt(0);
    EXPECT_EQ(a->name, QStringLiteral("SRC_A"));
    EXPECT_EQ(a->displayName(), QStringLiteral("dest_a"));
    EXPECT_EQ(a->fieldMapping.lines(), rows.mapping.lines());
    ASSERT_NE(a->metadata(), nullptr);
    EXPECT_EQ(a->metadata()->ToString(), rows.meta.ToString());
    EXPECT_EQ(a->errorCount(), 2);
    EXPECT_EQ(list.groupAt(1)->displayName(), QStringLiteral("SRC_B"));
    EXPECT_EQ(list.groupAt(1)->metadata(), nullptr);

    const TErrInfo* dup = list.errorAt(1);
    EXPECT_EQ(dup->statement, QStringLiteral("insert into a"));
    EXPECT_EQ(dup->errorCode, 1062);
    EXPECT_EQ(dup->dbKind, 1);
    // Insert's type code is 1, and a freshly written error has state 0.
    EXPECT_EQ(dup->errorType, 1);
    EXPECT_EQ(dup->state, 0);
    ASSERT_NE(dup->record(), nullptr);
    // The lookup by "id" finds the field defined as "ID".
    EXPECT_EQ(dup->record()->fieldByName(QStringLiteral("id"))->asInteger(), 7);
    EXPECT_EQ(dup->record()->fieldAt(1)->asString(), alice);
    // An error added without a record reads back with no record at all.
    EXPECT_EQ(list.errorAt(0)->record(), nullptr);
    ASSERT_NE(list.errorAt(2)->record(), nullptr);
    EXPECT_EQ(list.errorAt(2)->record()->fieldAt(0)->asInteger(), 8);
    EXPECT_TRUE(list.errorAt(2)->record()->fieldAt(1)->isNull());
    EXPECT_EQ(list.errorAt(3)->group, list.groupAt(2));
    EXPECT_EQ(list.groupAt(2)->name, QString());
}

// A library Exception keeps its message and gets code -1, with no hook set. A std::runtime_error
// gets its code from the hook set just before it.
TEST_F(ErrTrackTest, ExceptionsGiveTheirMessageAndTheHookCode)
{
    TErrInfoList list(&folder);
    list.tracker().addExceptionNoRecord(Exception(QStringLiteral("plain")), QString(), 2, TErrorType::ReadData);
    setErrorCodeHook([](const std::exception&) { return 904; });
    list.tracker().addExceptionNoRecord(std::runtime_error("std"), QString(), 2, TErrorType::ReadData);
    // The hook is cleared at once so that no later error, in this test or another, picks up 904.
    setErrorCodeHook(nullptr);
    ASSERT_EQ(list.errorCount(), 2);
    EXPECT_EQ(list.errorAt(0)->message, QStringLiteral("plain"));
    EXPECT_EQ(list.errorAt(0)->errorCode, -1);
    EXPECT_EQ(list.errorAt(1)->message, QStringLiteral("std"));
    EXPECT_EQ(list.errorAt(1)->errorCode, 904);
}

// A missing index throws an Exception naming the path relative to the folder. An index that names
// a missing list file throws naming that list file instead.
TEST_F(ErrTrackTest, MissingIndexAndMissingListFile)
{
    TErrInfoList list(&folder);
    try {
        list.tracker().openErrorInfo();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File[\"error/error.errinfo\"] not found!"));
    }
    QDir().mkpath(dir.filePath(QStringLiteral("error")));
    QFile index(errorFile(QStringLiteral("error.errinfo")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index is written with LF line ends only, and is still parsed.
    index.write("SumCount=1\nFileCount=1\nFileItem1=gone.errlist\n"); // LF line ends read too
    index.close();
    try {
        list.tracker().openErrorInfo();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File[\"error/gone.errlist\"] not found!"));
    }
}

// Under umask 022 a plain mkdir or open would give 0755 and 0644. The expectations require 0700
// folders, including the Export parent made on the way, and 0600 files.
TEST_F(ErrTrackTest, FilesAndFoldersAreTheOwnersOnlyAndLinksAreReplaced)
{
    // The umask of a user who shares everything by default.
    const TScopedUmask shared(022);
    // run is where links are planted later; made (run2) is built fresh to check the modes.
    const QString run = dir.filePath(QStringLiteral("Export/run"));
    TPlainFolderData work(run);
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched");
    }
    const QString made = dir.filePath(QStringLiteral("Export/run2"));
    TPlainFolderData fresh(made);
    {
        TErrInfoList list(&fresh);
        // 301 errors, so both error.errlist and error1.errlist exist when the modes are checked.
        addErrors(list.tracker(), 301);
    }
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("Export"))), 0700u);
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_EQ(modeOf(made + QStringLiteral("/error")), 0700u);
    for (const char* name : {"error.errlist", "error1.errlist", "error.errinfo"})
        EXPECT_EQ(modeOf(made + QStringLiteral("/error/") + QString::fromLatin1(name)), 0600u) << name;

    // A link planted at the index is replaced; one at a list file's name
    // pushes the name on. Their target is left alone either way, and the
    // reader refuses to follow the link out of the folder.
    ASSERT_TRUE(QDir().mkpath(run + QStringLiteral("/error")));
    // Both links point at victim, whose text "untouched" must survive.
    ASSERT_TRUE(QFile::link(victim, run + QStringLiteral("/error/error.errinfo")));
    ASSERT_TRUE(QFile::link(victim, run + QStringLiteral("/error/error.errlist")));
    {
        TErrInfoList list(&work);
        // error.errlist is taken by the link, so these two errors land in error1.errlist, and the
        // index is rewritten as a real file.
        addErrors(list.tracker(), 2);
    }
    const QFileInfo index(run + QStringLiteral("/error/error.errinfo"));
    EXPECT_FALSE(index.isSymLink());
    EXPECT_EQ(modeOf(index.filePath()), 0600u);
    EXPECT_EQ(modeOf(run + QStringLiteral("/error/error1.errlist")), 0600u);
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("untouched"));
    TErrInfoList list(&work);
    list.tracker().openErrorInfo();
    EXPECT_EQ(list.errorCount(), 2);
    EXPECT_EQ(list.tracker().fileCount(), 1);
    EXPECT_EQ(list.tracker().fileName(1), QStringLiteral("error1.errlist"));
    // Two read notes come back, and the second is the refusal to follow the link planted at
    // error.errlist out of the folder.
    ASSERT_EQ(list.tracker().readNotes().size(), 2);
    EXPECT_EQ(list.tracker().readNotes().at(1),
              QStringLiteral("Refused to read \"%1/error/error.errlist\": it lies outside the folder \"%1/\"").arg(run));
}

// A file that cannot grow (a file-size limit stands in for a full disk), an
// index that cannot be renamed into place: the tracker says so with the path
// and the reason, stops writing, and keeps counting.
TEST_F(ErrTrackTest, AFailedWriteIsReportedAndNothingMoreIsWritten)
{
    // Each message is 20000 characters, against a file-size limit of 30000 bytes set below.
    const QString big(20000, u'x');
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead
    // of killing the test process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    const QString listPath = dir.path() + QStringLiteral("/error/error.errlist");
    const struct {
        const char* what;
        int errors;
        bool flushEach;
    } cases[] = {{"the stream buffer runs over", 10, false}, {"a commit flushes", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no error folder, so the failure always hits error.errlist.
        QDir(dir.filePath(QStringLiteral("error"))).removeRecursively();
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        struct rlimit small = old;
        small.rlim_cur = 30000;
        // The limit is lowered only around the writes and restored before any check or read.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool flushed = true;
        for (int i = 0; i < c.errors; ++i) {
            track.addErrorNoRecord(big, QString(), -1, 1, TErrorType::Insert);
            if (c.flushEach)
                flushed = track.flush() && flushed;
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(track.failed());
        EXPECT_FALSE(track.flush());
        // With a flush after each error, flushed ends false. Without, no flush ran in the loop and
        // it stays true.
        EXPECT_NE(flushed, c.flushEach) << "the failing flush says so";
        EXPECT_EQ(track.failureMessage(), QStringLiteral("Cannot write file \"%1\": File too large").arg(listPath));
        EXPECT_EQ(track.totalErrors(), c.errors);
        {
            TErrInfoList read(&folder);
            read.tracker().openErrorInfo();
            EXPECT_EQ(track.writtenErrors(), read.tracker().totalErrors()) << "what a reader finds";
        }
        // After the failure, 600 more errors would otherwise fill two more list files. None
        // appear, and the first failure message is kept.
        addErrors(track, 600);
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("error"))).entryList(QDir::Files),
                  (QStringList{QStringLiteral("error.errexact"), QStringLiteral("error.errlist")}))
            << "no further files after the failure";
        EXPECT_EQ(track.failureMessage(), QStringLiteral("Cannot write file \"%1\": File too large").arg(listPath));
    }
    std::signal(SIGXFSZ, oldSignal);

    QDir(dir.filePath(QStringLiteral("error"))).removeRecursively();
    // A non-empty directory sits at the index's name, so putting the index in place fails with "Is
    // a directory". The 300th error finishes the file, which triggers that write.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("error/error.errinfo/blocked"))));
    TErrInfoList list(&folder);
    addErrors(list.tracker(), 300);
    EXPECT_TRUE(list.tracker().failed());
    EXPECT_EQ(list.tracker().failureMessage(),
              QStringLiteral("Cannot write file \"%1/error/error.errinfo\": Is a directory").arg(dir.path()));
    // Hidden entries are listed too, so a leftover temporary index would show up here.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("error"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("error.errexact"), QStringLiteral("error.errlist")}))
        << "the temporary index is gone";
}

// A folder whose files of one kind are written to /dev/full, where every
// write fails as on a full disk; the file itself is made, empty, so that
// readers find it.
class TFullDiskFolder : public TPlainFolderData {
public:
    TFullDiskFolder(const QString& path, const QString& ending) : TPlainFolderData(path), m_ending(ending) {}
    // The base creates the real file first, so it exists, empty, for readers. Only names ending in
    // m_ending are then swapped for /dev/full, and the real file's device is dropped. If /dev/full
    // will not open, the real file is returned.
    std::unique_ptr<QIODevice> createFile(const QString& subFolder, const QString& name) override
    {
        std::unique_ptr<QIODevice> made = TPlainFolderData::createFile(subFolder, name);
        if (!name.endsWith(m_ending))
            return made;
        auto full = std::make_unique<QFile>(QStringLiteral("/dev/full"));
        // Unbuffered keeps QFile from holding data back, so each write reaches /dev/full at once
        // and fails there.
        if (!full->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return made;
        return full;
    }

private:
    QString m_ending;
};

// A list file or its side file that cannot be written, at a commit, at the
// file's end or at its rollover: the failure names the file, the run is told
// to stop, and the count of written errors is what a reader finds.
TEST_F(ErrTrackTest, AFullDiskStopsWritingAndCountsOnlyWhatCanBeRead)
{
    // The test depends on the /dev/full device, so it is skipped where that device does not exist.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    Rows rows;
    const QString name = QStringLiteral("x");
    const struct {
        const char* what;
        const char* ending;
        int errors;
        bool commit;
        const char* failing;
        int readable;
    } cases[] = {
        {"list file, at a commit", ".errlist", 5, true, "error.errlist", 0},
        {"list file, at its end", ".errlist", 5, false, "error.errlist", 0},
        {"side file, at a commit", ".errexact", 5, true, "error.errexact", 5},
        {"side file, at its end", ".errexact", 5, false, "error.errexact", 5},
        {"side file, at the rollover", ".errexact", 305, false, "error.errexact", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath(QStringLiteral("error"))).removeRecursively();
        TFullDiskFolder full(dir.path(), QString::fromLatin1(c.ending));
        {
            TErrInfoList list(&full);
            TErrTrack& track = list.tracker();
            track.beginTable(QStringLiteral("T"), QString());
            track.setTableContext(&rows.defs, &rows.meta, rows.mapping);
            // The loop stops as soon as the tracker has failed, so c.errors is only an upper bound
            // on what was recorded.
            for (int i = 0; i < c.errors && !track.failed(); ++i) {
                rows.set(i, &name);
                track.addError(QStringLiteral("refused"), QStringLiteral("insert"), 1, 1, &rows.record, TErrorType::Insert);
            }
            if (c.commit) {
                EXPECT_FALSE(track.flush());
            }
            // finishFile ends the file, which raises the "at its end" failure in the cases with no
            // commit.
            track.finishFile();
            ASSERT_TRUE(track.failed());
            EXPECT_EQ(track.failureMessage(), QStringLiteral("Cannot write file \"%1/error/%2\": No space left on device")
                                                  .arg(dir.path(), QString::fromLatin1(c.failing)));
            EXPECT_EQ(track.writtenErrors(), c.readable);
            EXPECT_FALSE(track.flush());
        }
        // The reader uses a plain folder over the same path and reads the files the base
        // createFile made.
        TPlainFolderData plain(dir.path());
        TErrInfoList read(&plain);
        read.tracker().openErrorInfo();
        EXPECT_EQ(read.tracker().totalErrors(), c.readable) << read.tracker().readNotes().join(u'\n').toStdString();
    }
}

// kill -9 right after a commit's flush: the files hold every flushed error.
TEST_F(ErrTrackTest, AKilledRunLeavesEveryFlushedErrorReadable)
{
    // The child writes 305 errors. The first 300 fill error.errlist and get an index; the flush
    // commits 5 more to error1.errlist. It is then killed, so no destructor finishes the second
    // file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* list = new TErrInfoList(&folder); // never destroyed: the process dies
        list->tracker().beginTable(QStringLiteral("T"), QString());
        addErrors(list->tracker(), 305);
        list->tracker().flush();
        addErrors(list->tracker(), 2); // after the last commit: may be lost
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The index was written when the first file filled, so it still names only that file.
    EXPECT_EQ(indexText(), QStringLiteral("SumCount=300\r\nFileCount=1\r\nFileItem1=error.errlist\r\n"));

    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    track.openErrorInfo();
    // The reader also finds files by listing the folder: it counts 2 files and 300 + 5 = 305
    // errors, without the 2 added after the flush.
    EXPECT_TRUE(track.readFromListing());
    EXPECT_EQ(track.fileCount(), 2);
    EXPECT_EQ(track.totalErrors(), 305);
    ASSERT_EQ(track.readNotes().size(), 2) << track.readNotes().join(u'\n').toStdString();
    EXPECT_TRUE(track.readNotes().at(0).contains(QStringLiteral("does not name \"error1.errlist\"")));
    EXPECT_TRUE(track.readNotes().at(1).contains(QStringLiteral("error1.errlist\" is incomplete")));
    // The notes say the index omits error1.errlist and that this file is incomplete, with its
    // first 5 errors read.
    EXPECT_TRUE(track.readNotes().at(1).endsWith(QStringLiteral("its first 5 errors were read.")));
    track.lastErrorFile();
    EXPECT_FALSE(track.loadedFileComplete());
    ASSERT_EQ(list.errorCount(), 5);
    // The fifth error of the second file is number 301 + 4 = 305, message e304 because the second
    // call's numbering went on to 304.
    EXPECT_EQ(list.errorNumber(4), 305);
    EXPECT_EQ(list.errorAt(4)->message, QStringLiteral("e304"));
}

// Copies on two threads record into one list through their own trackers: the
// numbers run on across the files, and every error keeps its own table's
// group and row, whichever thread recorded the table's first error.
TEST_F(ErrTrackTest, CopiesOnTwoThreadsRecordIntoOneList)
{
    // Each thread records 2 × 200 = 400 errors. At 300 per file the 800 errors give files of 300,
    // 300 and 200.
    constexpr int kEach = 200;
    {
        TErrInfoList shared(&folder);
        std::mutex lock;
        int called = 0;
        const auto copy = [&](const QString& table) {
            Rows rows;
            // Each copy has its own list over the same folder, and its tracker forwards every
            // error into the shared tracker under the lock.
            TErrInfoList own(&folder);
            own.tracker().forwardTo(&shared.tracker(), &lock);
            // The callback runs under the lock, so the plain int counter is not raced.
            own.tracker().setErrorCallback([&](const QString&, TErrorType) { ++called; }); // under the lock
            own.tracker().beginTable(table, table.toLower());
            own.tracker().setTableContext(&rows.defs, &rows.meta, rows.mapping);
            for (int i = 0; i < kEach; ++i) {
                rows.set(i, &table);
                // The message is the table name, which lets the reader check each error's group
                // against its message.
                own.tracker().addErrorNoRecord(table, QString(), -1, 1, TErrorType::Parameter);
                own.tracker().addError(table, QString(), -1, 1, &rows.record, TErrorType::Insert);
            }
            EXPECT_EQ(own.tracker().totalErrors(), 2 * kEach);
        };
        std::thread other(copy, QStringLiteral("T_B"));
        copy(QStringLiteral("T_A"));
        other.join();
        EXPECT_EQ(shared.tracker().totalErrors(), 4 * kEach);
        // The callback fires once per error across both threads.
        EXPECT_EQ(called, 4 * kEach);
    }
    TErrInfoList list(&folder);
    list.tracker().openErrorInfo();
    ASSERT_EQ(list.tracker().fileCount(), 3);
    int seen = 0;
    for (int file = 1; file <= 3; ++file) {
        list.tracker().loadErrorFile(file);
        // Numbering runs on across files: each file starts one past the number of errors in the
        // files before it.
        EXPECT_EQ(list.firstNumber(), seen + 1);
        // Only two tables wrote errors, so no file holds more than two groups.
        EXPECT_LE(list.groupCount(), 2);
        for (int i = 0; i < list.errorCount(); ++i) {
            const TErrInfo& error = *list.errorAt(i);
            ASSERT_NE(error.group, nullptr);
            EXPECT_EQ(error.group->name, error.message);
            EXPECT_EQ(error.group->displayName(), error.message.toLower());
            // Only the Insert errors carry a row, whose NAME field holds the table name.
            if (error.errorType == errorTypeCode(TErrorType::Insert)) {
                ASSERT_NE(error.record(), nullptr) << error.message.toStdString();
                EXPECT_EQ(error.record()->fieldAt(1)->asString(), error.message);
            }
        }
        seen += list.errorCount();
    }
    EXPECT_EQ(seen, 4 * kEach);
}
