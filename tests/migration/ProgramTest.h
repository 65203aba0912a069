#pragma once
// The base of the tests that run the programs: a throwaway data and
// configuration folder, job files packed with quenlor-config, and runs of the
// programs in that environment.

#include "RunTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        environment = programEnvironment(tmp.path());
    }

    // Packs the text form into an enciphered configuration file.
    QString writeJob(const QString& text, const QString& name = QStringLiteral("job"))
    {
        const QString textFile = writeTextFile(tmp.path(), name + QStringLiteral(".txt"), text);
        const QString config = tmp.filePath(name + QStringLiteral(".Tvcfg"));
        EXPECT_EQ(QProcess::execute(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), textFile, config}), 0);
        return config;
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    static TProgramRun finish(QProcess& process, int timeoutMs = 180000) { return finishProgram(process, timeoutMs); }

    TProgramRun runTool(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        start(process, program, arguments);
        return finish(process);
    }

    QTemporaryDir tmp;
    QProcessEnvironment environment;
};
