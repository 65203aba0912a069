/*
 * Exercises the dump store on disk. Files are written into a work folder through createFile,
 * packed by packFolder into a zip package, recognised by its ExportData/head.expinfo marker, and
 * unpacked by extractPackage into a folder under Export named after the package. Before any store
 * is made, each test points the XDG data and config homes into its own temporary directory,
 * registers the edition and calls startUp with English messages; it calls shutDown after. writeZip
 * builds archives with any member names, so unpacking can be fed climbing paths. messageOf turns a
 * thrown Exception into its text for exact comparison.
 */
#include "ScopedUmask.h"

#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "migration/EditionRegistration.h"
#include "migration/FilePathDBDumpData.h"
#include "shell/ConvertManager.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/Startup.h"

#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

// Creates missing parent folders and truncates any earlier content. A failed assertion returns
// from this helper only, not from the test.
void writeAll(const QString& fileName, const QByteArray& bytes)
{
    ASSERT_TRUE(forceFileFolder(fileName));
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Yields an empty array when the file cannot be opened, so a missing file never equals expected
// content.
QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An archive with exactly these members, as another program might write it.
void writeZip(const QString& zipFile, const QList<QPair<QByteArray, QByteArray>>& members)
{
    // Member names are written exactly as given, "../" and absolute paths included. With freep 0,
    // libzip does not take the buffers, and it reads them only at zip_close, so the caller's byte
    // arrays must outlive this call, as they do.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& member : members) {
        zip_source_t* source = zip_source_buffer(zip, member.second.constData(), zip_uint64_t(member.second.size()), 0);
        ASSERT_GE(zip_file_add(zip, member.first.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Returns "(no error)" when nothing is thrown, so an expected message still fails visibly.
// Exceptions of other types pass through.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

class DumpDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        setEditionRegistration(&registerEdition);
        startUp();
        // English, so the messages below compare as written.
        selectLanguage(QStringLiteral("EN"));
    }
    void TearDown() override { shutDown(); }

    QString path(const QString& name) const { return home.filePath(name); }
    QString exportFolder() const { return dataFolder() + QStringLiteral("Export/"); }

    QTemporaryDir home;
};

TEST_F(DumpDataTest, PackageRoundTripCarriesTheJobConfiguration)
{
    TFilePathDBDumpData work(path(QStringLiteral("work")));
    // The folder is kept with a trailing '/'.
    EXPECT_EQ(work.getFolder(), path(QStringLiteral("work/")));
    // Constructing the store does not create its folder.
    EXPECT_FALSE(work.isValidFolder()); // nothing written yet

    auto head = work.createFile(QStringLiteral("ExportData"), QStringLiteral("head.expinfo"));
    head->write("head");
    // Resetting closes the file, so its bytes are written before the folder is packed.
    head.reset();
    TMainConfigInfo config;
    config.convertName = QStringLiteral("CopyConvert");
    config.guid = QStringLiteral("{D0D0D0D0-0000-4000-8000-000000000001}");
    std::unique_ptr<IDBConvert> job = convertManager().createConvert(QStringLiteral("CopyConvert"));
    // Creates the folder and an empty file that writeConfigFile then fills by path; the returned
    // handle is dropped at once.
    ASSERT_TRUE(work.createFile(QStringLiteral("ExportData/Config"), QStringLiteral("innerConfig.ccg")));
    config.writeConfigFile(work.filePath(QStringLiteral("ExportData/Config"), QStringLiteral("innerConfig.ccg")),
                           job.get(), false);
    // A non-ASCII name, which must survive packing and unpacking unchanged.
    work.createFile(QStringLiteral("error"), QString::fromUtf8("表.errlist"))->write("errors");
    // createFile replaces an existing file.
    work.createFile(QStringLiteral("error"), QStringLiteral("error.errinfo"))->write("old index, longer");
    // Shorter than the first write; reading back "index" later proves the file was truncated, not
    // overwritten in place.
    work.createFile(QStringLiteral("error"), QStringLiteral("error.errinfo"))->write("index");

    std::unique_ptr<TStringList> files = work.listFiles();
    ASSERT_TRUE(files);
    QStringList sorted = files->lines();
    sorted.sort();
    // Paths come relative to the folder, joined with '/', in no promised order, hence the sort.
    EXPECT_EQ(sorted, QStringList({"ExportData/Config/innerConfig.ccg", "ExportData/head.expinfo",
                                   "error/error.errinfo", QString::fromUtf8("error/表.errlist")}));

    const QString package = path(QStringLiteral("elsewhere/run1.Tvdump"));
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    work.packFolder(package);
    EXPECT_TRUE(isDumpPackage(package));
    TMainConfigInfo inner;
    ASSERT_TRUE(loadPackageConfig(package, inner));
    EXPECT_EQ(inner.guid, config.guid);

    // Unpacking goes to Export/run1 and replaces what an earlier unpacking of
    // a package of that file (an earlier export) left.
    ASSERT_TRUE(QFile::rename(package, package + QStringLiteral(".new")));
    writeZip(package, {{"ExportData/head.expinfo", "earlier head"}});
    TFilePathDBDumpData earlier;
    earlier.extractPackage(package);
    ASSERT_TRUE(QFile::remove(package));
    ASSERT_TRUE(QFile::rename(package + QStringLiteral(".new"), package));
    writeAll(exportFolder() + QStringLiteral("run1/stale/left.txt"), "stale");
    writeAll(exportFolder() + QStringLiteral("keep.log"), "other run");
    TFilePathDBDumpData target;
    // The listing after this equals the packed set: the stale file under run1 is gone, while
    // keep.log beside run1 is untouched.
    target.extractPackage(package);
    EXPECT_EQ(target.getFolder(), exportFolder() + QStringLiteral("run1/"));
    std::unique_ptr<TStringList> unpacked = target.listFiles();
    ASSERT_TRUE(unpacked);
    QStringList unpackedSorted = unpacked->lines();
    unpackedSorted.sort();
    EXPECT_EQ(unpackedSorted, sorted);
    auto index = target.openFile(QStringLiteral("error"), QStringLiteral("error.errinfo"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->readAll(), QByteArray("index"));
    // A missing file in an existing folder gives null rather than an exception.
    EXPECT_EQ(target.openFile(QStringLiteral("error"), QStringLiteral("missing")), nullptr);
    EXPECT_EQ(readAll(exportFolder() + QStringLiteral("keep.log")), QByteArray("other run"));

    // Packing refuses an existing package, an empty folder and a missing one.
    QDir().mkpath(path(QStringLiteral("empty")));
    // Each refusal throws with the folder given a trailing '/': -2 for an existing package, -3 for
    // an empty folder, -1 for a missing one.
    const struct {
        QString folder;
        QString package;
        int code;
    } refused[] = {
        {path(QStringLiteral("work")), package, -2},
        {path(QStringLiteral("empty")), path(QStringLiteral("empty.Tvdump")), -3},
        {path(QStringLiteral("missing")), path(QStringLiteral("missing.Tvdump")), -1},
    };
    for (const auto& r : refused) {
        TFilePathDBDumpData folder(r.folder);
        EXPECT_EQ(messageOf([&] { folder.packFolder(r.package); }),
                  QStringLiteral("Zip path error,errorCode=%1,path=%2/,zipName=%3").arg(r.code).arg(r.folder, r.package));
    }
}

TEST_F(DumpDataTest, UnpackingRefusesMembersThatClimbOutAndNamesThatAreNoPackage)
{
    const QString outside = exportFolder() + QStringLiteral("evil.txt");
    // A parent reference, a climb hidden behind a sub-folder, and an absolute path.
    for (const QByteArray& member : {QByteArray("../evil.txt"), QByteArray("ok/../../evil.txt"),
                                    QByteArray("/tmp/quenlor-dump-evil.txt")}) {
        SCOPED_TRACE(member.constData());
        const QString package = path(QStringLiteral("climb.Tvdump"));
        writeZip(package, {{"ExportData/head.expinfo", "h"}, {member, "evil"}});
        TFilePathDBDumpData folder;
        EXPECT_TRUE(messageOf([&] { folder.extractPackage(package); }).startsWith(QStringLiteral("Refused to extract")));
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/quenlor-dump-evil.txt")));
        // The harmless head was not unpacked either, so the check refuses the package before
        // anything is written.
        EXPECT_FALSE(QFileInfo::exists(exportFolder() + QStringLiteral("climb/ExportData/head.expinfo")));
    }

    // A name without a base would make the Export folder itself the target.
    writeAll(exportFolder() + QStringLiteral("earlier/run.log"), "earlier run");
    for (const char* name : {".Tvdump", "..Tvdump"}) {
        writeZip(path(QString::fromLatin1(name)), {{"ExportData/head.expinfo", "h"}});
        TFilePathDBDumpData folder;
        EXPECT_TRUE(messageOf([&] { folder.extractPackage(path(QString::fromLatin1(name))); })
                        .startsWith(QStringLiteral("Invalid dump file name"))) << name;
    }
    // The Export folder kept its earlier content, so neither name emptied it.
    EXPECT_EQ(readAll(exportFolder() + QStringLiteral("earlier/run.log")), QByteArray("earlier run"));

    TFilePathDBDumpData folder;
    EXPECT_EQ(messageOf([&] { folder.extractPackage(path(QStringLiteral("none.Tvdump"))); }),
              QStringLiteral("Import file[\"%1\"] not found!").arg(path(QStringLiteral("none.Tvdump"))));

    // Recognising: the marker entry in any letter case and either separator.
    writeZip(path(QStringLiteral("windows.Tvdump")), {{"EXPORTDATA\\Head.ExpInfo", "h"}});
    writeZip(path(QStringLiteral("other.Tvdump")), {{"ExportData/data.bin", "d"}});
    writeAll(path(QStringLiteral("text.Tvdump")), "not a zip");
    EXPECT_TRUE(isDumpPackage(path(QStringLiteral("windows.Tvdump"))));
    EXPECT_FALSE(isDumpPackage(path(QStringLiteral("other.Tvdump"))));
    EXPECT_FALSE(isDumpPackage(path(QStringLiteral("text.Tvdump"))));
    EXPECT_EQ(notDumpPackageText(path(QStringLiteral("other.Tvdump"))),
              QStringLiteral("Incorrect data file, \"ExportData/head.expinfo\" not found in \"%1\"")
                  .arg(path(QStringLiteral("other.Tvdump"))));
}

// lstat reports a link's own mode, not its target's; only permission bits are kept, and 0 when the
// path does not exist.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Under a umask that shares everything: the work folder, its files, the
// package and what is unpacked are the owner's only; a package is never
// written through a link; an unpacking never empties a run's folder.
TEST_F(DumpDataTest, PackagesAndWorkFoldersArePrivate)
{
    // Held in an optional so the umask can be restored partway through, before the refusals below.
    std::optional<TScopedUmask> shared(std::in_place, 022);
    TFilePathDBDumpData work(path(QStringLiteral("runs/run2")));
    work.createFile(QStringLiteral("ExportData"), QStringLiteral("head.expinfo"))->write("head");
    work.createFile(QStringLiteral("error"), QStringLiteral("error.errlist"))->write("errors");
    work.replaceFile(QStringLiteral("error"), QStringLiteral("error.errinfo"), "index");
    // Intermediate folders made on the way are private too.
    EXPECT_EQ(modeOf(path(QStringLiteral("runs"))), 0700u);
    EXPECT_EQ(modeOf(path(QStringLiteral("runs/run2"))), 0700u);
    EXPECT_EQ(modeOf(path(QStringLiteral("runs/run2/error"))), 0700u);
    EXPECT_EQ(modeOf(path(QStringLiteral("runs/run2/error/error.errinfo"))), 0600u);
    EXPECT_EQ(modeOf(path(QStringLiteral("runs/run2/ExportData/head.expinfo"))), 0600u);

    QDir().mkpath(path(QStringLiteral("out")));
    const QString package = path(QStringLiteral("out/run2.Tvdump"));
    work.packFolder(package);
    EXPECT_EQ(modeOf(package), 0600u);
    writeAll(path(QStringLiteral("victim")), "not a package");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")), path(QStringLiteral("out/link.Tvdump"))));
    // A link in the package's place is refused like an existing package, and its target keeps its
    // content.
    EXPECT_TRUE(messageOf([&] { work.packFolder(path(QStringLiteral("out/link.Tvdump"))); })
                    .startsWith(QStringLiteral("Zip path error,errorCode=-2,")));
    EXPECT_EQ(readAll(path(QStringLiteral("victim"))), QByteArray("not a package"));
    // Only the link and the real package remain, so a refused or finished packing leaves no
    // temporary file behind.
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"link.Tvdump", "run2.Tvdump"}))
        << "no temporary package is left";

    TFilePathDBDumpData target;
    target.extractPackage(package);
    const QString unpacked = exportFolder() + QStringLiteral("run2/");
    EXPECT_EQ(modeOf(unpacked), 0700u);
    EXPECT_EQ(modeOf(unpacked + QStringLiteral("error")), 0700u);
    EXPECT_EQ(modeOf(unpacked + QStringLiteral("error/error.errlist")), 0600u);
    EXPECT_EQ(modeOf(unpacked + QStringLiteral("ExportData/head.expinfo")), 0600u);
    // Restores the earlier umask.
    shared.reset();

    // Now Export/run2 holds an error index: a second unpacking is refused
    // and leaves the folder as it was.
    writeAll(unpacked + QStringLiteral("error/error1.errlist"), "a run's errors");
    TFilePathDBDumpData again;
    EXPECT_EQ(messageOf([&] { again.extractPackage(package); }),
              QStringLiteral("Refused to unpack \"%1\": the folder \"%2\" holds the error files of a run")
                  .arg(package, exportFolder() + QStringLiteral("run2")));
    // The same refusal in Chinese, which shows the message is translated.
    selectLanguage(QStringLiteral("CN"));
    EXPECT_EQ(messageOf([&] { again.extractPackage(package); }),
              QString::fromUtf8("拒绝解包 \"%1\"：文件夹 \"%2\" 中有一次运行的错误文件")
                  .arg(package, exportFolder() + QStringLiteral("run2")));
    // The refusal left both the run's error file and the earlier index as they were.
    EXPECT_EQ(readAll(unpacked + QStringLiteral("error/error1.errlist")), QByteArray("a run's errors"));
    EXPECT_EQ(readAll(unpacked + QStringLiteral("error/error.errinfo")), QByteArray("index"));
}

TEST_F(DumpDataTest, FolderIsCheckedWhereFilesAreRead)
{
    // A new work folder is named by the minute; two in the same minute share it.
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd@hh_mm"));
    TFilePathDBDumpData first;
    TFilePathDBDumpData second;
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd@hh_mm"));
    EXPECT_TRUE(first.getFolder() == exportFolder() + before + u'/' || first.getFolder() == exportFolder() + after + u'/')
        << first.getFolder().toStdString();
    if (before == after) {
        EXPECT_EQ(second.getFolder(), first.getFolder());
    }
    // Naming the folder does not create it.
    EXPECT_FALSE(QFileInfo::exists(first.getFolder()));

    // Reading from a folder that does not exist throws, while fileExists and listFiles answer
    // false and null instead.
    EXPECT_EQ(messageOf([&] { first.openFile(QStringLiteral("error"), QStringLiteral("error.errinfo")); }),
              QStringLiteral("Invalid path \"%1\"").arg(first.getFolder()));
    EXPECT_FALSE(first.fileExists(QStringLiteral("error"), QStringLiteral("error.errinfo")));
    EXPECT_EQ(first.listFiles(), nullptr);

    // A blank path is trimmed to empty; it throws and leaves the folder empty, so createFile
    // throws too.
    EXPECT_EQ(messageOf([&] { first.setFolder(QStringLiteral("  ")); }), QStringLiteral("Invalid path \"\""));
    EXPECT_EQ(first.getFolder(), QString());
    EXPECT_THROW(first.createFile(QStringLiteral("error"), QStringLiteral("x")), Exception);
    // A folder that does not exist is refused, with the trailing '/' added.
    EXPECT_EQ(messageOf([&] { first.setFolder(path(QStringLiteral("gone"))); }),
              QStringLiteral("Invalid path \"%1/\"").arg(path(QStringLiteral("gone"))));
    // A doubled trailing slash is reduced to one.
    first.setFolder(home.path() + QStringLiteral("//"));
    EXPECT_EQ(first.getFolder(), home.path() + u'/');
    // Sub-folder and name are joined with '/' whichever separator they use.
    EXPECT_EQ(first.filePath(QStringLiteral("a\\b"), QStringLiteral("c.txt")), home.path() + QStringLiteral("/a/b/c.txt"));
}

} // namespace
