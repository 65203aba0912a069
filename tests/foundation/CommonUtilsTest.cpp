/*
 * Checks the general helpers in CommonUtils against fixed inputs: path spelling, the data and temp
 * folders, recursive listing and deletion, database kind names, error texts, name=value merging,
 * embedded resources, and the settings file that holds the data-folder setting and the recent
 * jobs. Tests that touch process-wide state (environment variables, the data-folder setting, the
 * error-text hook) save it first and put it back when they end. This keeps the order in which the
 * tests run from changing their results. XDG_DATA_HOME and XDG_CONFIG_HOME are pointed into
 * temporary folders, so no test reads or writes the user's real files.
 */
#include "foundation/CommonUtils.h"
#include "foundation/Errors.h"
#include "foundation/Exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class TScopedEnv {
public:
    // The old value is read before it is overwritten, so the destructor can restore it. A
    // std::nullopt value unsets the variable for the scope.
    TScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // If the variable was unset on entry, it is unset again rather than left set to an empty
    // value.
    ~TScopedEnv()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    // Empty when the variable was not set on entry; this is distinct from set to an empty string.
    std::optional<QByteArray> m_saved;
};

// Restores the process-wide data-folder setting on scope exit, so a test that calls
// setDataFolderSetting does not leak its value into later tests.
class TScopedDataFolderSetting {
public:
    TScopedDataFolderSetting() : m_saved(dataFolderSetting()) {}
    ~TScopedDataFolderSetting() { setDataFolderSetting(m_saved); }

private:
    QString m_saved;
};

// Creates any missing parent folders first, so a test can write a nested path in one call.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

} // namespace

TEST(CommonUtils, PathHelpers)
{
    struct Case { QString (*fn)(const QString&); const char* in; const char* out; };
    // Each case pairs a helper with an input and its expected output. For "a/b\\//" (two
    // backslashes and two slashes), the trailing mix collapses to one '/'. withoutTrailingSlashes
    // strips trailing separators of both kinds but leaves an inner backslash alone. Only
    // backslashUnlessEmpty keeps an empty input empty; withTrailingBackslash turns it into "/".
    const Case cases[] = {
        {withTrailingBackslash, "a/b\\\\//", "a/b/"},
        {withTrailingBackslash, "a", "a/"},
        {withTrailingBackslash, "", "/"},
        {withTrailingBackslash, "/", "/"},
        {withoutTrailingSlashes, "a/b/\\/", "a/b"},
        {withoutTrailingSlashes, "a\\b", "a\\b"},
        {withoutTrailingSlashes, "", ""},
        {backslashUnlessEmpty, "", ""},
        {backslashUnlessEmpty, "x", "x/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // The folder name is the base with one trailing '/', then a date and an hour_minute stamp,
    // then '/'. The doubled slash in "base//" must not survive.
    const QRegularExpression stamp(QStringLiteral(R"(^base/\d{4}-\d{2}-\d{2}@\d{2}_\d{2}/$)"));
    EXPECT_TRUE(stamp.match(timeStampedFolder(QStringLiteral("base//"))).hasMatch());
}

TEST(CommonUtils, DataFolderFromSettingOrXdgAndCreatesNothing)
{
    QTemporaryDir dir;
    TScopedDataFolderSetting keep;
    // Points the XDG data root at the temporary folder, so the expected paths below are known in
    // full.
    TScopedEnv xdg("XDG_DATA_HOME", dir.path().toUtf8());

    // Both a null setting and one of only spaces count as "not set" and fall back to the XDG data
    // root plus Varnoke/Quenlor.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        setDataFolderSetting(blank);
        EXPECT_EQ(dataFolder(), dir.path() + QStringLiteral("/Varnoke/Quenlor/"));
    }
    EXPECT_EQ(dataSubfolderPath(QStringLiteral("Export"), QStringLiteral("a.log")),
              dir.path() + QStringLiteral("/Varnoke/Quenlor/Export/a.log"));
    EXPECT_TRUE(timeStampedDataPath(QStringLiteral("Export"), QStringLiteral("x"))
                    .startsWith(dir.path() + QStringLiteral("/Varnoke/Quenlor/Export/")));
    // The path helpers above only compute names; none of them may create the folders they name.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Varnoke")));

    {
        // Without XDG_DATA_HOME the root falls back to ~/.local/share.
        TScopedEnv unset("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(dataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Varnoke/Quenlor/"));
    }
    // An explicit setting wins over XDG, and its doubled trailing slash is reduced to one.
    setDataFolderSetting(QStringLiteral("/srv/quenlor//"));
    EXPECT_EQ(dataFolder(), QStringLiteral("/srv/quenlor/"));
}

TEST(CommonUtils, ForceFileFolder)
{
    QTemporaryDir dir;
    // Every missing folder in the chain up to the file's parent is created. The file itself is not
    // created.
    EXPECT_TRUE(forceFileFolder(dir.path() + QStringLiteral("/a/b/c/file.txt")));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/a/b/c")).isDir());
    writeFile(dir.path() + QStringLiteral("/plain"), "x");
    // Fails when a component of the path is an existing plain file, because no folder can be made
    // beneath it.
    EXPECT_FALSE(forceFileFolder(dir.path() + QStringLiteral("/plain/sub/file.txt")));
}

TEST(CommonUtils, ListFilesRecursiveFilesBeforeSubfolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The names are written out of order on purpose, so the sorted result below shows that the
    // listing sorts them. The hidden file tests that dot-files are included.
    for (const char* name : {"zz/deeper/d.txt", "zz/c.txt", "b.txt", "a.txt", "m/e.txt", ".hidden"})
        writeFile(root + u'/' + QString::fromUtf8(name), "x");
    QDir().mkpath(root + QStringLiteral("/empty"));
    // A link back up must not make the walk loop.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/zz/loop")));

    TStringList relative;
    listFilesRecursive(root, relative, true, QString());
    // At each level the files come first in name order, then each subfolder in turn. The empty
    // folder adds nothing, and the link zz/loop is neither listed nor walked into.
    EXPECT_EQ(relative.lines(), (QStringList{".hidden", "a.txt", "b.txt", "m/e.txt", "zz/c.txt", "zz/deeper/d.txt"}));

    TStringList prefixed;
    // A trailing '/' on the root must not double the separator. The prefix "P" then replaces the
    // root in each relative name.
    listFilesRecursive(root + u'/', prefixed, true, QStringLiteral("P"));
    EXPECT_EQ(prefixed.at(1), QStringLiteral("P/a.txt"));
    EXPECT_EQ(prefixed.at(5), QStringLiteral("P/zz/deeper/d.txt"));

    TStringList full;
    listFilesRecursive(root, full, false, QString());
    // With false, each entry is the full path under the given root; index 3 is m/e.txt, as in the
    // order above.
    EXPECT_EQ(full.at(3), root + QStringLiteral("/m/e.txt"));

    TStringList none;
    // A root of only spaces yields no entries rather than listing the current folder.
    listFilesRecursive(QStringLiteral("  "), none, true, QString());
    EXPECT_TRUE(none.isEmpty());
}

TEST(CommonUtils, DeleteFolderContentsKeepsFolderAndLinkTargets)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/target");
    const QString outside = dir.path() + QStringLiteral("/outside");
    writeFile(target + QStringLiteral("/f.txt"), "x");
    writeFile(target + QStringLiteral("/sub/deeper/g.txt"), "x");
    writeFile(outside + QStringLiteral("/keep.txt"), "x");
    // A link inside the folder being emptied points at a folder outside it. Deleting must remove
    // the link without following it into outside.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub/link")));

    deleteFolderContents(target);
    EXPECT_TRUE(QFileInfo(target).isDir());
    // Hidden and System are included, so nothing at all may be left behind, yet the folder itself
    // stays.
    EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(CommonUtils, IsDeletableFolder)
{
    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/plain"), "x");
    // Blank names, filesystem roots in Unix and Windows spellings, "/tmp/.." (which resolves to a
    // root), missing paths and plain files are all refused. Only existing folders pass, including
    // one spelled with a trailing "/ ".
    const struct { QString name; bool deletable; } cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("//"), false},
        {QStringLiteral(" / "), false},
        {QStringLiteral("/tmp/.."), false},
        {QStringLiteral("\\"), false},
        {QStringLiteral("C:\\"), false},
        {QStringLiteral("C:"), false},
        {dir.path() + QStringLiteral("/missing"), false},
        {dir.path() + QStringLiteral("/plain"), false},
        {dir.path(), true},
        {dir.path() + QStringLiteral("/ "), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDeletableFolder(c.name), c.deletable) << c.name.toStdString();
}

TEST(CommonUtils, TempFolderAndUniqueTempFiles)
{
    // The temp folder follows QDir::tempPath with one trailing '/'. The Windows folder is empty on
    // this platform.
    EXPECT_EQ(tempFolder(), withTrailingBackslash(QDir::tempPath()));
    EXPECT_EQ(windowsFolder(), QString());
    QTemporaryDir dir;
    // Two calls with the same folder and prefix must give different names. Each name is already a
    // file on disk.
    const QString a = tempFileName(dir.path(), QStringLiteral("Qn"));
    const QString b = tempFileName(dir.path(), QStringLiteral("Qn"));
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("Qn")));
    }
    // When the folder does not exist, no file can be made and the result is an empty string.
    EXPECT_EQ(tempFileName(dir.path() + QStringLiteral("/missing"), QStringLiteral("Qn")), QString());
}

TEST(CommonUtils, DatabaseKinds)
{
    // Names match regardless of case but not with extra spaces: "MySQL " maps to 255, as do
    // unknown and empty names.
    const struct { const char* name; int code; } names[] = {
        {"mysql", 1}, {"ORACLE", 2}, {"Db2", 3}, {"access", 4}, {"MSSQL", 5}, {"postgresql", 6},
        {"Firebird", 7}, {"sqlite", 8}, {"Excel", 9}, {"Sybase", 255}, {"", 255}, {"MySQL ", 255},
    };
    for (const auto& c : names)
        EXPECT_EQ(dbKindCode(QString::fromUtf8(c.name)), c.code) << c.name;
    EXPECT_EQ(dbKindName(8), QStringLiteral("SQLite"));
    EXPECT_EQ(dbKindName(0), QString());
    EXPECT_EQ(dbKindName(255), QString());
    EXPECT_EQ(dbKindName(10000), QString());
    // 10000 is not a database kind, so dbKindName gives nothing, while dbKindOrCategoryName still
    // names it.
    EXPECT_EQ(dbKindOrCategoryName(10000), QStringLiteral("ConvertFieldType"));
    EXPECT_EQ(dbKindOrCategoryName(1), QStringLiteral("MySQL"));

    // Kind 2 allows names of up to 30 characters, so 31 fails; an empty name passes. The limits
    // for kinds 1 and 255 are not reached by 200 and 64 characters.
    const struct { int kind; int length; bool valid; } lengths[] = {
        {2, 30, true}, {2, 31, false}, {2, 0, true}, {1, 200, true}, {255, 64, true},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(isNameLengthValid(c.kind, QString(c.length, u'N')), c.valid) << c.kind << "/" << c.length;
}

TEST(CommonUtils, CommonErrorTextFromHookOrFallback)
{
    // The hook is process-wide, so it is saved here and restored at the end. Any EXPECT failure
    // before that point does not skip the restore.
    const TNumberedTextHook saved = numberedErrorTextHook();
    // Returns the message of the Exception that the call raises. The placeholder text makes a call
    // that raises nothing show up as a mismatch rather than pass silently.
    auto messageOf = [](auto&& raise) {
        try {
            raise();
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("<nothing raised>");
    };
    // With no hook, the text is a fixed fallback that carries the error code and the position.
    setNumberedErrorTextHook(nullptr);
    EXPECT_EQ(messageOf([] { raiseCommonError(100, 1); }), QStringLiteral("Common error,errorcode=100 position=1"));
    // The hook supplies a format only for code 7. In it, %s takes the first argument and %%
    // becomes a single %.
    setNumberedErrorTextHook([](int code) { return code == 7 ? QStringLiteral("Table %s: 100%%") : QString(); });
    EXPECT_EQ(messageOf([] { raiseCommonError(7, 2, {QStringLiteral("EMP")}); }), QStringLiteral("Table EMP: 100%"));
    // An empty text from the hook counts as no text, so the fallback is used just as with no hook.
    EXPECT_EQ(messageOf([] { raiseCommonError(8, 3); }), QStringLiteral("Common error,errorcode=8 position=3"));
    setNumberedErrorTextHook(saved);
}

TEST(CommonUtils, GuidText)
{
    // Braced, uppercase hex groups of 8-4-4-4-12 digits.
    const QRegularExpression form(QStringLiteral(R"(^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$)"));
    const QString a = newGuidText();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, newGuidText());
}

TEST(CommonUtils, MergeNameValues)
{
    // With neither list given, there is no result at all, not an empty list.
    EXPECT_EQ(mergeNameValues(nullptr, nullptr), nullptr);
    const TStringList base(QStringList{"Server=a", "Port=1", "plain line"});
    // Trace: "port=2" matches "Port" regardless of case; "no equals" is skipped; "Port=" removes
    // that entry; "User=u=v" is appended and splits only at its first '='.
    const TStringList overrides(QStringList{"port=2", "no equals", "Port=", "User=u=v"});
    const auto merged = mergeNameValues(&base, &overrides);
    ASSERT_NE(merged, nullptr);
    // "port=2" replaces in place; "Port=" then deletes it; lines without '=' are not applied.
    EXPECT_EQ(merged->lines(), (QStringList{"Server=a", "plain line", "User=u=v"}));
    // With no overrides the result is a copy of the base lines.
    EXPECT_EQ(mergeNameValues(&base, nullptr)->lines(), base.lines());
    // With no base, the overrides are applied to an empty list: "port=2" is added, "Port=" removes
    // it again, and only "User=u=v" remains.
    EXPECT_EQ(mergeNameValues(nullptr, &overrides)->lines(), (QStringList{"User=u=v"}));
}

TEST(CommonUtils, WriteResourceToFile)
{
    QTemporaryDir dir;
    // An unknown resource name returns 0 bytes written and leaves no file behind.
    EXPECT_EQ(writeResourceToFile(QStringLiteral("emptyaccessdb_2003"), dir.path(), QStringLiteral("x.mdb")), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/x.mdb")));

    QDirIterator it(QStringLiteral(":/data"), QDir::Files, QDirIterator::Subdirectories);
    // Uses whatever file is embedded under :/data. The test is skipped rather than failed when the
    // build embeds none.
    if (!it.hasNext())
        GTEST_SKIP() << "no embedded data file";
    const QString resource = it.next();
    QFile source(resource);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The old contents are longer than nothing, so the exact comparison below also shows that the
    // file is truncated, not just overwritten from the start.
    writeFile(dir.path() + QStringLiteral("/out.txt"), "old contents, longer than nothing");
    // By its name under :/data/, replacing the existing file.
    const QString name = resource.mid(QStringLiteral(":/data/").size());
    // The return value is the number of bytes written. Here it equals the resource's size.
    EXPECT_EQ(writeResourceToFile(name, dir.path() + u'/', QStringLiteral("out.txt")), bytes.size());
    QFile out(dir.path() + QStringLiteral("/out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
    // A target folder that does not exist gives 0; the folder is not created for the write.
    EXPECT_EQ(writeResourceToFile(name, dir.path() + QStringLiteral("/missing"), QStringLiteral("o")), 0);
}

TEST(CommonUtils, SettingsValueName)
{
    // The name is eight uppercase hex digits computed from the path.
    EXPECT_EQ(settingsValueNameFor(QStringLiteral("123456789")), QStringLiteral("CBF43926"));
    // Paths that differ only in case give the same name.
    EXPECT_EQ(settingsValueNameFor(QStringLiteral("/usr/bin/quenlor")),
              settingsValueNameFor(QStringLiteral("/USR/BIN/QUENLOR")));
    EXPECT_EQ(settingsValueNameFor(QString()), QStringLiteral("00000000"));
    // programFilePath is the running test binary, named foundation_tests.
    EXPECT_EQ(QFileInfo(programFilePath()).fileName(), QStringLiteral("foundation_tests"));
    EXPECT_EQ(programFolder(), withTrailingBackslash(QFileInfo(programFilePath()).absolutePath()));
    // Keyed to "quenlor" beside this program, not to this program's own name:
    // every program of an installation finds the same data-folder setting.
    EXPECT_EQ(mainProgramFilePath(), programFolder() + QStringLiteral("quenlor"));
    EXPECT_EQ(settingsValueName(), settingsValueNameFor(mainProgramFilePath()));
    // The test binary's own path gives a different name, which shows that settingsValueName uses
    // the main program's path.
    EXPECT_NE(settingsValueName(), settingsValueNameFor(programFilePath()));
}

// The recent jobs: newest first, each once, at most five; a store edited by
// hand with more, blanks or repeats gives the same bounded list; the data-folder
// setting beside them is untouched.
TEST(CommonUtils, RecentJobsKeepTheLastFiveNewestFirst)
{
    QTemporaryDir dir;
    TScopedDataFolderSetting keep;
    // Points the settings file into the temporary folder, so neither the user's real settings nor
    // earlier runs can affect the result.
    TScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toUtf8());
    setDataFolderSetting(QStringLiteral("/data/"));
    saveDataFolderSetting();
    EXPECT_TRUE(recentJobFiles().isEmpty());
    // Trace: a, b, c come in, the repeated a moves to the front, then d, e, f. That leaves f, e,
    // d, a, c, b; b is sixth and is dropped. The blank " " is ignored.
    for (const char* file : {"/j/a.Tvcfg", "/j/b.Tvcfg", "/j/c.Tvcfg", "/j/a.Tvcfg", "/j/d.Tvcfg", "/j/e.Tvcfg",
                             "/j/f.Tvcfg", " "})
        rememberRecentJob(QString::fromLatin1(file));
    EXPECT_EQ(recentJobFiles(), (QStringList{QStringLiteral("/j/f.Tvcfg"), QStringLiteral("/j/e.Tvcfg"),
                                             QStringLiteral("/j/d.Tvcfg"), QStringLiteral("/j/a.Tvcfg"),
                                             QStringLiteral("/j/c.Tvcfg")}));
    {
        // A QSettings of its own, scoped by the braces, writes the list straight to the store. It
        // syncs when destroyed, before recentJobFiles reads the store again.
        QSettings raw(settingsFilePath(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("SOFTWARE/Varnoke/Quenlor/RecentJobs"),
                     QStringList{QStringLiteral("/x"), QString(), QStringLiteral("/x"), QStringLiteral("/1"),
                                 QStringLiteral("/2"), QStringLiteral("/3"), QStringLiteral("/4"), QStringLiteral("/5")});
    }
    // Reading cleans up a hand-edited list: the blank and the second "/x" are dropped, then the
    // list is cut to five, which drops "/5".
    EXPECT_EQ(recentJobFiles(), (QStringList{QStringLiteral("/x"), QStringLiteral("/1"), QStringLiteral("/2"),
                                             QStringLiteral("/3"), QStringLiteral("/4")}));
    setDataFolderSetting(QString());
    loadDataFolderSetting();
    // Writing the recent jobs must not disturb the data-folder value stored in the same file.
    EXPECT_EQ(dataFolderSetting(), QStringLiteral("/data/"));
}

TEST(CommonUtils, DataFolderSettingRoundTrip)
{
    QTemporaryDir dir;
    TScopedDataFolderSetting keep;
    TScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toUtf8());
    // The settings file lives under XDG_CONFIG_HOME as Varnoke/Quenlor.conf.
    const QString file = dir.path() + QStringLiteral("/Varnoke/Quenlor.conf");
    EXPECT_EQ(settingsFilePath(), file);

    setDataFolderSetting(QStringLiteral("unchanged"));
    // With no stored value, loading leaves the current setting as it was instead of clearing it.
    loadDataFolderSetting(); // nothing stored yet
    EXPECT_EQ(dataFolderSetting(), QStringLiteral("unchanged"));

    setDataFolderSetting(QStringLiteral("/srv/数据 folder/"));
    saveDataFolderSetting();
    ASSERT_TRUE(QFileInfo(file).isFile());
    {
        QSettings raw(file, QSettings::IniFormat);
        // The value sits under SOFTWARE/Varnoke/Quenlor/ keyed by settingsValueName(), so each
        // installation keeps its own entry.
        EXPECT_EQ(raw.value(QStringLiteral("SOFTWARE/Varnoke/Quenlor/") + settingsValueName()).toString(),
                  QStringLiteral("/srv/数据 folder/"));
    }
    // The in-memory value is cleared first, so the check below can only pass if the value was read
    // back from the file.
    setDataFolderSetting(QString());
    loadDataFolderSetting();
    EXPECT_EQ(dataFolderSetting(), QStringLiteral("/srv/数据 folder/"));
}
