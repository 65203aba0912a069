/*
 * Checks the ZipUtils packing and unpacking functions against archives that the tests build or
 * damage on purpose, using libzip directly for listing and writing. zipFolder packs a folder with
 * '/'-separated relative names. unzipAll unpacks everything or throws Exception, and refuses
 * members that climb out, are absolute or repeat another member by lookup. zipContains and
 * unzipMemberToStream find members regardless of case or separator. Further tests cover result
 * codes, damaged archives, the Zip64 member count, and streaming a large member under a size limit
 * without growing memory.
 */
#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/ZipUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The "<missing>" marker keeps a missing file from comparing equal to an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists member names with libzip itself, independent of the code under test. An archive that
// cannot be opened gives an empty set.
std::set<QString> memberNames(const QString& zipFile)
{
    std::set<QString> names;
    zip_t* za = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, nullptr);
    if (!za)
        return names;
    // ZIP_FL_ENC_GUESS lets names stored without the UTF-8 flag still decode, as libzip guesses
    // their encoding.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.insert(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
    zip_discard(za);
    return names;
}

// An archive written member by member, names taken as given.
void writeArchive(const QString& zipFile, const std::vector<std::pair<QByteArray, QByteArray>>& members)
{
    // The names go in as raw bytes, so a test can store '\', "..", drive letters or absolute paths
    // that zipFolder itself would never write.
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : members) {
        // With freep 0 libzip does not take ownership of the buffer, and it reads the buffer only
        // at zip_close. The member data therefore has to outlive that call; it does, because the
        // vector is held by the caller.
        zip_source_t* src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    // The archive is written only at zip_close, so its result shows whether any member could be
    // stored.
    ASSERT_EQ(zip_close(za), 0);
}

// Fills the buffer with a varied, repeating byte pattern, so the member really compresses and
// damaged compressed bytes produce an error.
QByteArray sampleData(int size)
{
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(char((i * 7919) % 251));
    return data;
}

// Each test gets a fresh temporary folder holding a small file, a 200000-byte binary two levels
// deep, a file with non-ASCII folder and file names, and an empty file.
class ZipUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.path() + QStringLiteral("/source");
        writeFile(source + QStringLiteral("/top.txt"), "top");
        writeFile(source + QStringLiteral("/Sub/Deeper/D.bin"), sampleData(200000));
        writeFile(source + QStringLiteral("/数据/表 ä.txt"), "utf8 名字");
        writeFile(source + QStringLiteral("/Sub/empty.dat"), QByteArray());
        zip = dir.path() + QStringLiteral("/pkg.Tvdump");
    }
    QTemporaryDir dir;
    QString source;
    QString zip;
};

} // namespace

TEST_F(ZipUtils, RoundTripKeepsRelativeNamesAndContents)
{
    // 0 means success. The trailing '/' on the source must not appear in the member names.
    ASSERT_EQ(zipFolder(source + u'/', zip), 0);
    EXPECT_EQ(memberNames(zip), (std::set<QString>{"top.txt", "Sub/Deeper/D.bin", "数据/表 ä.txt", "Sub/empty.dat"}));

    const QString target = dir.path() + QStringLiteral("/target");
    writeFile(target + QStringLiteral("/top.txt"), "old contents to be overwritten");
    // The existing top.txt is overwritten; the content check below compares it with the source.
    ASSERT_EQ(unzipAll(target, zip), 0);
    TStringList expected, actual;
    listFilesRecursive(source, expected, true, QString());
    listFilesRecursive(target, actual, true, QString());
    EXPECT_EQ(actual.lines(), expected.lines());
    // A target that is only spaces is refused with an exception instead of unpacking into the
    // current folder.
    EXPECT_THROW(unzipAll(QStringLiteral(" "), zip), Exception);
    for (const QString& name : expected.lines())
        EXPECT_EQ(readFile(target + u'/' + name), readFile(source + u'/' + name)) << name.toStdString();
}

TEST_F(ZipUtils, ResultCodes)
{
    // -1: the source folder does not exist, and no archive is created.
    EXPECT_EQ(zipFolder(dir.path() + QStringLiteral("/missing"), zip), -1);
    EXPECT_FALSE(QFile::exists(zip));

    // -2: the archive already exists, and its contents stay as they were.
    writeFile(zip, "not replaced");
    EXPECT_EQ(zipFolder(source, zip), -2);
    EXPECT_EQ(readFile(zip), QByteArray("not replaced"));

    const QString empty = dir.path() + QStringLiteral("/empty");
    QDir().mkpath(empty + QStringLiteral("/only/folders"));
    const QString emptyZip = dir.path() + QStringLiteral("/empty.zip");
    // -3: the folder holds only subfolders and no files, so no archive is written.
    EXPECT_EQ(zipFolder(empty, emptyZip), -3);
    EXPECT_FALSE(QFile::exists(emptyZip));

    EXPECT_EQ(unzipAll(dir.path() + QStringLiteral("/t1"), dir.path() + QStringLiteral("/missing.zip")), -3);
    // A valid archive without members: the end-of-directory record alone.
    writeFile(emptyZip, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // unzipAll also gives -3 when the archive is missing or has no members.
    EXPECT_EQ(unzipAll(dir.path() + QStringLiteral("/t2"), emptyZip), -3);
}

TEST_F(ZipUtils, MemberLookupIgnoresCaseAndSeparator)
{
    ASSERT_EQ(zipFolder(source, zip), 0);
    // Lookup ignores case and treats '\' as '/'.
    EXPECT_TRUE(zipContains(zip, QStringLiteral("sub\\DEEPER\\d.BIN")));
    // Case folding also covers non-ASCII letters: Ä finds the stored ä.
    EXPECT_TRUE(zipContains(zip, QStringLiteral("数据/表 Ä.txt")));
    // A folder prefix is not a member.
    EXPECT_FALSE(zipContains(zip, QStringLiteral("Sub/Deeper")));
    EXPECT_FALSE(zipContains(dir.path() + QStringLiteral("/missing.zip"), QStringLiteral("top.txt")));
    writeFile(dir.path() + QStringLiteral("/plain.zip"), "this is no archive");
    EXPECT_FALSE(zipContains(dir.path() + QStringLiteral("/plain.zip"), QStringLiteral("top.txt")));

    // The whole member is read into a buffer, which is open for reading and positioned at its
    // start.
    const std::unique_ptr<QBuffer> stream = unzipMemberToStream(zip, QStringLiteral("SUB\\deeper\\D.bin"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_TRUE(stream->isReadable());
    EXPECT_EQ(stream->readAll(), sampleData(200000));
    // A missing member or an unreadable archive gives nullptr rather than an exception.
    EXPECT_EQ(unzipMemberToStream(zip, QStringLiteral("nothing.txt")), nullptr);
    EXPECT_EQ(unzipMemberToStream(dir.path() + QStringLiteral("/plain.zip"), QStringLiteral("top.txt")), nullptr);

    // Names stored with '\' by other tools are found with '/'.
    const QString windowsZip = dir.path() + QStringLiteral("/win.zip");
    writeArchive(windowsZip, {{"ExportData\\head.expinfo", "head"}});
    EXPECT_TRUE(zipContains(windowsZip, QStringLiteral("exportdata/HEAD.expinfo")));
}

TEST_F(ZipUtils, ClimbingAbsoluteOrRepeatedMemberRefusedNothingWritten)
{
    // The first group tries to climb out with "..", start with a root, or carry a drive letter, in
    // both separator styles. The last three collide with good.txt or folder/inner.txt once case
    // and separators are ignored.
    const char* hostile[] = {"../evil.txt", "..\\evil.txt", "sub/../../evil.txt", "sub\\..\\..\\evil.txt",
                             "/tmp/evil.txt", "\\evil.txt", "C:\\evil.txt", "c:evil.txt", "..",
                             // a second member that a lookup cannot tell from the first
                             "GOOD.txt", "folder\\Inner.TXT", "./good.txt"};
    for (const char* name : hostile) {
        const QString archive = dir.path() + QStringLiteral("/hostile.zip");
        // The hostile name is always the third member, after two good ones. An empty target
        // therefore shows that every member is checked before anything is written.
        writeArchive(archive, {{"good.txt", "good"}, {"folder/inner.txt", "inner"}, {name, "evil"}});
        const QString target = dir.path() + QStringLiteral("/out/target");
        QDir().mkpath(target);
        try {
            unzipAll(target, archive);
            ADD_FAILURE() << "extracted " << name;
        } catch (const Exception& e) {
            // The message must name the offending member as stored.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(name))) << e.message().toStdString();
        }
        EXPECT_TRUE(QDir(target).isEmpty()) << name;
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out/evil.txt"))) << name;
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/evil.txt"))) << name;
        // Cleared after each name, so the checks for the next name start from an empty folder.
        QDir(dir.path() + QStringLiteral("/out")).removeRecursively();
    }
}

TEST_F(ZipUtils, DamagedArchiveRaisesClearError)
{
    ASSERT_EQ(zipFolder(source, zip), 0);
    const QByteArray good = readFile(zip);

    // Cutting the file in half removes the central directory at its end, so the archive cannot
    // even be opened.
    const QString truncated = dir.path() + QStringLiteral("/truncated.zip");
    writeFile(truncated, good.left(good.size() / 2));
    // Flipped bytes inside the compressed data of the large member.
    const QString corrupted = dir.path() + QStringLiteral("/corrupted.zip");
    QByteArray bad = good;
    // Skips the 16 characters of the name plus 200 bytes, which lands inside the large member's
    // compressed data. The 64 bytes from there are then inverted.
    const qsizetype at = bad.indexOf("Sub/Deeper/D.bin") + 16 + 200;
    for (qsizetype i = at; i < at + 64; ++i)
        bad[i] = char(~bad[i]);
    writeFile(corrupted, bad);

    for (const QString& archive : {truncated, corrupted}) {
        try {
            unzipAll(dir.path() + QStringLiteral("/damaged-out"), archive);
            ADD_FAILURE() << "no error for " << archive.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(archive)) << e.message().toStdString();
        }
    }
    // A member whose data is damaged throws, unlike a missing member, which gives nullptr.
    EXPECT_THROW(unzipMemberToStream(corrupted, QStringLiteral("Sub/Deeper/D.bin")), Exception);
    // Asked to, it leaves the damaged member out, names it, and unpacks the rest.
    QStringList damaged;
    const QString rest = dir.path() + QStringLiteral("/rest");
    // With a list supplied, damage no longer throws. The member is left out and named in the list,
    // the rest are unpacked, and the result is 0.
    EXPECT_EQ(unzipAll(rest, corrupted, &damaged), 0);
    EXPECT_EQ(damaged, QStringList{QStringLiteral("Sub/Deeper/D.bin")});
    EXPECT_FALSE(QFile::exists(rest + QStringLiteral("/Sub/Deeper/D.bin")));
    EXPECT_EQ(readFile(rest + QStringLiteral("/top.txt")), QByteArray("top"));
    // The truncated archive cannot be opened, so lookup reports no member instead of throwing.
    EXPECT_FALSE(zipContains(truncated, QStringLiteral("top.txt")));
}

TEST_F(ZipUtils, UnwritableZipFileRaises)
{
    writeFile(dir.path() + QStringLiteral("/plain"), "x");
    // The archive's parent cannot be created because "plain" is a file, and this is raised as an
    // exception, not returned as a code.
    EXPECT_THROW(zipFolder(source, dir.path() + QStringLiteral("/plain/sub/pkg.zip")), Exception);
}

// More than 65,535 members need the Zip64 end records: packing, finding and
// reading members still see every member (unpacking them all
// would only time 65,600 file writes).
TEST(ZipUtilsZip64, MoreMembersThanTheClassicFormatHolds)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/many/");
    // 65600 is just over the classic limit of 65535 entries.
    constexpr int kMembers = 65600;
    for (int i = 0; i < kMembers; ++i) {
        // 1000 members per folder, giving d0 to d65. Each folder is created when its first member
        // is written.
        const QString sub = folder + QStringLiteral("d%1/").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(sub);
        QFile f(sub + QStringLiteral("m%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(i));
    }
    const QString zip = dir.path() + QStringLiteral("/many.zip");
    ASSERT_EQ(zipFolder(folder, zip), 0);
    EXPECT_EQ(memberNames(zip).size(), size_t(kMembers));
    // The last member is found through a case- and separator-changed name.
    EXPECT_TRUE(zipContains(zip, QStringLiteral("D65\\M65599")));
    for (const char* name : {"d0/m0", "d65/m65599"}) {
        const std::unique_ptr<QBuffer> member = unzipMemberToStream(zip, QString::fromLatin1(name));
        ASSERT_TRUE(member) << name;
        // Each member holds its own number as decimal text. For "d65/m65599", the part after "/m"
        // is "65599".
        EXPECT_EQ(member->data(), QByteArray(name).mid(QByteArray(name).indexOf("/m") + 2)) << name;
    }
}

namespace {

// A member of zeros made while it is packed, so that the test holds no copy.
struct TZeroSource {
    // Total bytes the member will have.
    zip_uint64_t size = 0;
    // Bytes handed out since the last open. Reset on each open, so libzip may read the member more
    // than once.
    zip_uint64_t given = 0;
    zip_error_t error{};
};

// A libzip source callback: it answers each command from the TZeroSource state and writes zeros
// straight into libzip's buffer.
zip_int64_t zeroSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<TZeroSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: source->given = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Gives at most what remains. Once all size bytes are given, this returns 0, which libzip
        // takes as end of data.
        const zip_uint64_t n = std::min(length, source->size - source->given);
        std::memset(data, 0, size_t(n));
        source->given += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    // Reports the size up front, so libzip knows the member's length before it reads it.
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = source->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE: return 0;
    // Tells libzip which commands this source answers. Commands outside the list, such as seeking,
    // are not used.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    // Any other command is refused.
    default: return -1;
    }
}

// The peak resident memory since the last reset, in kB.
qint64 peakMemoryKb()
{
    // Read from Linux's /proc, where VmHWM holds the peak resident set size. The function returns
    // -1 if the file cannot be read or lacks that line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// A member is streamed to its file: unpacking 96 MiB raises the peak memory
// by little; a member beyond its limit is refused before a byte of it is written.
TEST(ZipUtilsStreaming, MemoryStaysFlatAndLimitsHold)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + QStringLiteral("/zeros.zip");
    TZeroSource zeros;
    // 96 << 20 = 100663296 bytes, i.e. 96 MiB of zeros.
    zeros.size = 96ULL << 20;
    zip_error_init(&zeros.error);
    {
        zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        ASSERT_NE(za, nullptr);
        zip_source_t* src = zip_source_function(za, zeroSource, &zeros);
        const zip_int64_t index = zip_file_add(za, "big.bin", src, 0);
        ASSERT_GE(index, 0);
        // Deflate at level 1 is enough to shrink 96 MiB of zeros to under 1 MiB.
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        ASSERT_EQ(zip_close(za), 0);
    }
    // The archive itself stays small, so the memory check below measures unpacking, not the
    // archive's size.
    EXPECT_LT(QFileInfo(zip).size(), 1 << 20);

    const QString refused = dir.path() + QStringLiteral("/refused");
    try {
        // The callback gives each member a limit of 1 << 20 = 1048576 bytes, which the message
        // below repeats. The 96 MiB member exceeds it.
        unzipAll(refused, zip, nullptr, [](const QString&) -> qint64 { return 1 << 20; });
        ADD_FAILURE() << "unpacked beyond the limit";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"big.bin\"")) &&
                    e.message().contains(QStringLiteral("unpacks to more than the 1048576 bytes")))
            << e.message().toStdString();
    }
    // Refused before writing, so not even a partial file is left.
    EXPECT_FALSE(QFileInfo::exists(refused + QStringLiteral("/big.bin")));

    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM, so the next reading measures only the
    // unzip below.
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        GTEST_SKIP() << "the peak memory cannot be reset here";
    reset.close();
    const qint64 before = peakMemoryKb();
    const QString target = dir.path() + QStringLiteral("/target");
    ASSERT_EQ(unzipAll(target, zip), 0);
    // The growth of the peak, in kB, while the whole member is unpacked.
    const qint64 growth = peakMemoryKb() - before;
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/big.bin")).size(), qint64(96) << 20);
    // 16 * 1024 kB = 16 MiB, a sixth of the member's size, so holding the member whole in memory
    // would fail this check.
    EXPECT_LT(growth, 16 * 1024) << "kB of peak memory for a member of 96 MiB";
}
