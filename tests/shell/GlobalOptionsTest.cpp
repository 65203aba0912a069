// Global options: typed reads with the shipped defaults, and the options file
// in the data folder.

#include "foundation/CommonUtils.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/StringList.h"
#include "shell/GlobalOptions.h"
#include "shell/MainDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks the process-wide option list read through getOptionBool and getOptionInt, the defaults
// these fall back to, and saving and loading the options file in the data folder. The list and the
// default lookup are shared by every test. The fixture therefore clears the list and installs a
// lookup that asks mainDataModule before each test, and clears both afterwards. A read parses the
// stored text and falls back to the default when the text is absent or does not convert; with no
// lookup the fallback is false or zero. TScopedConfigHome stops the file tests from leaving
// XDG_CONFIG_HOME or the data-folder setting changed.
class GlobalOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        globalOptions().clear();
        // The defaults come from mainDataModule, so reads see the shipped table checked by the
        // first test.
        setOptionDefaultLookup([](const QString& key) { return mainDataModule().globalOptionDefault(key); });
    }
    void TearDown() override
    {
        globalOptions().clear();
        // The lookup is removed so that no later test silently depends on the defaults.
        setOptionDefaultLookup(nullptr);
    }
};

TEST_F(GlobalOptionsTest, ShippedDefaultsInTheirStoredOrder)
{
    const TKwStringsComponent* table = mainDataModule().table(QStringLiteral("GlobalOption"));
    ASSERT_NE(table, nullptr);
    const TStringList* defaults = table->findSectionLines(QStringLiteral("DefaultGlobalOption"));
    ASSERT_NE(defaults, nullptr);
    // The lines are compared exactly, in their stored order, including any repeated key.
    EXPECT_EQ(defaults->lines(),
              QStringList({"BlankStrIsNull=True", "SameTableName=True", "SameFieldName=True", "SelectFields=False",
                           "AutoChangeFieldNotNull=True", "AutoChangeFieldNotNull=True", "ExportTableRecordCount=-1",
                           "RunNow=True", "QuoteFieldName=True", "UppercaseFieldName=True", "ClearSourceTable=False",
                           "DropDestTable=False", "ClearDestTable=False", "TimeSuffix=False", "ShowWebMessage=True",
                           "ExtendField=True", "CopyDefaults=True", "CopyChecks=True", "CopyIdentity=True",
                           "CopyComments=True"}));
}

TEST_F(GlobalOptionsTest, StoredValuesConvertOrFallBackToTheDefault)
{
    const struct {
        const char* key;
        std::optional<const char*> stored;
        bool expected;
    } bools[] = {
        {"BlankStrIsNull", std::nullopt, true},
        {"BlankStrIsNull", "0", false},
        {"BlankStrIsNull", "yes", true}, // not convertible: the default
        {"BlankStrIsNull", "fALSE", false},
        {"SelectFields", std::nullopt, false},
        {"SelectFields", "2", true},
        {"SelectFields", "", false},
        {"AutoChangeFieldNotNull", std::nullopt, true},
        {"MatchTableNames", std::nullopt, false}, // no built-in default
        {"MatchTableNames", "True", true},
    };
    for (const auto& c : bools) {
        // Each case starts from an empty list, so only its own stored line counts.
        globalOptions().clear();
        if (c.stored)
            globalOptions().add(QString::fromLatin1(c.key) + u'=' + QString::fromLatin1(*c.stored));
        // Numbers convert as non-zero meaning true ("2" is true, "0" is false), and words are
        // matched without case ("fALSE"). A key with no default, such as MatchTableNames, reads
        // false when absent.
        EXPECT_EQ(getOptionBool(QString::fromLatin1(c.key)), c.expected)
            << c.key << "=" << (c.stored ? *c.stored : "(absent)");
    }

    const std::pair<std::optional<const char*>, int> counts[] = {
        {std::nullopt, -1}, {"25", 25}, {" 7 ", 7}, {"many", -1}, {"", -1}};
    for (const auto& [stored, expected] : counts) {
        globalOptions().clear();
        if (stored)
            globalOptions().add(QStringLiteral("ExportTableRecordCount=") + QString::fromLatin1(*stored));
        // The key is matched without case, and spaces around the number are ignored (" 7 " gives
        // 7). Text that does not convert, and empty text, fall back to the default of -1.
        EXPECT_EQ(getOptionInt(QStringLiteral("exporttablerecordcount")), expected) << (stored ? *stored : "(absent)");
    }
    // An unknown key with no default reads as zero.
    EXPECT_EQ(getOptionInt(QStringLiteral("NoSuchOption")), 0);
}

TEST_F(GlobalOptionsTest, BeforeTheDefaultsExistReadsFallBackToFalseAndZero)
{
    setOptionDefaultLookup(nullptr);
    EXPECT_FALSE(getOptionBool(QStringLiteral("BlankStrIsNull")));
    EXPECT_EQ(getOptionInt(QStringLiteral("ExportTableRecordCount")), 0);
}

// Restores an environment variable and the data-folder setting.
class TScopedConfigHome {
public:
    // Records whether XDG_CONFIG_HOME was set at all, so the destructor can unset it rather than
    // leave it set to an empty value.
    explicit TScopedConfigHome(const QString& folder)
        : m_hadValue(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), m_value(qgetenv("XDG_CONFIG_HOME")),
          m_dataFolder(dataFolderSetting())
    {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    }
    ~TScopedConfigHome()
    {
        if (m_hadValue)
            qputenv("XDG_CONFIG_HOME", m_value);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // The data-folder setting is restored in memory as well, so the next test sees the folder
        // it started with.
        setDataFolderSetting(m_dataFolder);
    }

private:
    bool m_hadValue;
    QByteArray m_value;
    QString m_dataFolder;
};

TEST_F(GlobalOptionsTest, FileRoundTripInTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // XDG_CONFIG_HOME points into the temporary folder, so settings saved during the test stay
    // there.
    TScopedConfigHome home(dir.filePath(QStringLiteral("config")));
    setDataFolderSetting(dir.filePath(QStringLiteral("data")));
    saveDataFolderSetting();

    globalOptions().setText(QStringLiteral("BlankStrIsNull=0\nSourceCon.@ConnectMode=cmSysDBA\n"));
    setOptionBool(QStringLiteral("SelectFields"), true);
    setOptionBool(QStringLiteral("BlankStrIsNull"), true); // replaces the line in place
    saveGlobalOptions();

    const QString fileName = globalOptionsFileName();
    EXPECT_EQ(QFileInfo(fileName).absolutePath(), QFileInfo(dir.filePath(QStringLiteral("data"))).absoluteFilePath());
    // One file for every program, whatever this one is called.
    EXPECT_EQ(QFileInfo(fileName).fileName(), QStringLiteral("quenlor.goption"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file uses CR LF line endings and writes true as "True". A key that was not present
    // before is added at the end.
    EXPECT_EQ(file.readAll(), QByteArray("BlankStrIsNull=True\r\nSourceCon.@ConnectMode=cmSysDBA\r\nSelectFields=True\r\n"));
    file.close();

    // Loading takes the data folder from the saved setting again.
    const QStringList saved = globalOptions().lines();
    globalOptions().clear();
    // Only the in-memory setting changes. loadGlobalOptions rereads the saved setting, so it still
    // finds the file in "data".
    setDataFolderSetting(dir.filePath(QStringLiteral("elsewhere")));
    loadGlobalOptions();
    EXPECT_EQ(globalOptions().lines(), saved);
    EXPECT_TRUE(getOptionBool(QStringLiteral("SelectFields")));

    // No file is no error: the list stays empty.
    globalOptions().clear();
    setDataFolderSetting(dir.filePath(QStringLiteral("empty")));
    // This time the setting is saved, so loading looks in an empty folder.
    saveDataFolderSetting();
    loadGlobalOptions();
    EXPECT_TRUE(globalOptions().isEmpty());
}

TEST_F(GlobalOptionsTest, UnwritableFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TScopedConfigHome home(dir.filePath(QStringLiteral("config")));
    // The data folder is a plain file: nothing can be created inside it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    setDataFolderSetting(blocker);
    globalOptions().add(QStringLiteral("RunNow=False"));
    // saveGlobalOptions raises when the file cannot be created, rather than failing silently.
    EXPECT_ANY_THROW(saveGlobalOptions());
}

} // namespace
