#pragma once
// The base of the desktop program's tests on real widgets: a throwaway data
// and configuration folder, the engine started, the desktop registered once,
// English texts, and job files packed with quenlor-config.

#include "../../shell/windows/ScriptedSeam.h"
#include "migration/RunTestSupport.h"

#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"
#include "migration/windows/DesktopOperations.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ensureWidgetApp();
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
        setDataFolderSetting(QString());
        startEngine();
        static bool desktop = false;
        if (!desktop) {
            registerDesktop(QStringLiteral("EN"));
            desktop = true;
        }
        stringResourceManager().setLanguage(QStringLiteral("EN"));
        clearStopForTests();
    }
    void TearDown() override
    {
        clearStopForTests();
        destroyRunParam();
    }

    // Packs the text form into an enciphered configuration file.
    QString writeJob(const QString& text, const QString& name = QStringLiteral("job"))
    {
        const QString textFile = writeTextFile(tmp.path(), name + QStringLiteral(".txt"), text);
        const QString config = tmp.filePath(name + QStringLiteral(".Tvcfg"));
        EXPECT_EQ(QProcess::execute(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), textFile, config}), 0);
        return config;
    }

    QTemporaryDir tmp;
};
