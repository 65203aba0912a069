// The database error dialog and the login dialog, through the modal seam as
// the program shows them.

#include "ConnWindowsTestSupport.h"
#include "dbaccess/DbaccessTestSupport.h"
#include "migration/RunTestSupport.h"

#include "connconfig/windows/LoginDBForm.h"
#include "dbaccess/DBConnection.h"
#include "shell/CopyContext.h"
#include "foundation/DbKind.h"
#include "foundation/windows/ErrorDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <QThread>

namespace {

class ConnectionDialogs : public ::testing::Test {
protected:
    void SetUp() override { startDesktop(); }
    TScriptedSeam seam;
};

TEST_F(ConnectionDialogs, TheErrorDialogShowsTheWholeDetailReadOnlyAndOnlyYesKeeps)
{
    QString shownDetail;
    bool readOnly = false;
    QString title;
    // Selects how the scripted handler dismisses the next dialog. It is changed between calls to
    // showErrorDialog, so one handler covers all six ways of answering.
    enum { Close, No, Yes, Escape, KeyY, KeyN } action = Close;
    // The handler's return value is what the seam gives back as the modal result. It returns 1
    // only when the dialog ended accepted. Returning 0 for any other dialog type makes an
    // unexpected dialog count as a refusal and also fails the EXPECT above it.
    seam.onDialog = [&](QDialog* dialog) {
        auto* error = qobject_cast<TForm_ErrorDialog*>(dialog);
        EXPECT_NE(error, nullptr);
        if (!error)
            return 0;
        // The dialog is shown before it is driven, so that the focus and key clicks below act on a
        // visible window.
        error->show();
        shownDetail = error->detailMemo()->toPlainText();
        readOnly = error->detailMemo()->isReadOnly();
        title = error->windowTitle();
        switch (action) {
        case Close: error->close(); break;
        case No: error->noButton()->click(); break;
        case Yes: error->yesButton()->click(); break;
        // Escape rejects the dialog, so it must give the same false as closing it or pressing No.
        case Escape: QTest::keyClick(error, Qt::Key_Escape); break;
        case KeyY:
        case KeyN:
            // The keys answer from the detail text too, where the focus may be.
            QApplication::setActiveWindow(error);
            // The detail box is read-only, so a Y or N typed there is not swallowed as text. The
            // dialog must still take it as an answer.
            error->detailMemo()->setFocus();
            QTest::keyClick(error->detailMemo(), action == KeyY ? Qt::Key_Y : Qt::Key_N);
            break;
        }
        // result() is nonzero only after the dialog was accepted. That makes Yes and Y the only
        // answers that give 1.
        return error->result() ? 1 : 0;
    };
    // The detail has CRLF line breaks and a PWD= value, and the dialog is expected to change both.
    const QString detail = QStringLiteral("[unixODBC]FATAL:  no route\r\nDriver={PostgreSQL};PWD=hush-9;\r\nthird line");
    EXPECT_FALSE(showErrorDialog(QStringLiteral("failed"), detail));
    // The shown text has each CRLF turned into LF and the value after PWD= replaced by asterisks.
    // The rest of the line, including the text before PWD=, stays as it was.
    EXPECT_EQ(shownDetail, QStringLiteral("[unixODBC]FATAL:  no route\nDriver={PostgreSQL};PWD=******;\nthird line"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(title, QStringLiteral("Database error"));
    // Each remaining call reuses the same detail and changes only the answer. The results read: No
    // false, Escape false, Yes true, N key false, Y key true.
    action = No;
    EXPECT_FALSE(showErrorDialog(QStringLiteral("failed"), detail));
    action = Escape;
    EXPECT_FALSE(showErrorDialog(QStringLiteral("failed"), detail));
    action = Yes;
    EXPECT_TRUE(showErrorDialog(QStringLiteral("failed"), detail));
    action = KeyN;
    EXPECT_FALSE(showErrorDialog(QStringLiteral("failed"), detail));
    action = KeyY;
    EXPECT_TRUE(showErrorDialog(QStringLiteral("failed"), detail));
}

TEST_F(ConnectionDialogs, TheLoginDialogGivesWhatWasTypedOnlyWithOk)
{
    // Chooses whether the handler clicks OK or Cancel after editing both boxes.
    bool ok = true;
    seam.onDialog = [&](QDialog* dialog) {
        auto* login = qobject_cast<TForm_LoginDB*>(dialog);
        EXPECT_NE(login, nullptr);
        if (!login)
            return 0;
        // The user box is filled from the user argument passed in, and the password box hides what
        // is typed.
        EXPECT_EQ(login->userEdit()->text(), QStringLiteral("scott"));
        EXPECT_EQ(login->passwordEdit()->echoMode(), QLineEdit::Password);
        login->userEdit()->setText(QStringLiteral("hr"));
        login->passwordEdit()->setText(QStringLiteral("typed"));
        (ok ? login->okButton() : login->cancelButton())->click();
        return login->result();
    };
    QString user = QStringLiteral("scott");
    QString password = QStringLiteral("old");
    ok = false;
    // Cancel must leave both in/out arguments exactly as passed, even though the handler edited
    // both boxes before clicking.
    EXPECT_FALSE(showLoginDialog(user, password));
    EXPECT_EQ(user, QStringLiteral("scott"));
    EXPECT_EQ(password, QStringLiteral("old"));
    ok = true;
    // OK writes both typed values back through the reference arguments.
    EXPECT_TRUE(showLoginDialog(user, password));
    EXPECT_EQ(user, QStringLiteral("hr"));
    EXPECT_EQ(password, QStringLiteral("typed"));

    // Asked from a page worker: the dialog is made on the UI thread, which polls the worker.
    QThread* dialogThread = nullptr;
    // The previous handler is kept and wrapped. The worker case then answers just as before while
    // also recording which thread owns the dialog object.
    auto answer = seam.onDialog;
    seam.onDialog = [&](QDialog* dialog) {
        dialogThread = dialog->thread();
        return answer(dialog);
    };
    user = QStringLiteral("scott");
    bool workerResult = false;
    // showLoginDialog is called from a separate thread, as a page worker would call it. The result
    // and the in/out user are written by that thread.
    std::unique_ptr<QThread> worker(QThread::create([&] { workerResult = showLoginDialog(user, password); }));
    worker->start();
    // The test thread is the UI thread, so it must keep processing events while the worker runs. A
    // plain wait() here would keep it from making and answering the dialog the worker is waiting
    // on.
    while (!worker->isFinished())
        QCoreApplication::processEvents();
    // The worker has already finished, so this only joins it before the unique_ptr destroys the
    // QThread.
    worker->wait();
    EXPECT_TRUE(workerResult);
    // The dialog belongs to the application's main thread, not to the worker that asked for it.
    EXPECT_EQ(dialogThread, QCoreApplication::instance()->thread());
    // The user value typed on the UI thread reaches the worker's reference argument. It was reset
    // beforehand so that the check means something.
    EXPECT_EQ(user, QStringLiteral("hr"));
}

TEST_F(ConnectionDialogs, ADesktopConnectionWithoutAPasswordAsksForItInTheLoginDialog)
{
    REQUIRE_MYSQL();
    TStringList settings = mysqlSettings();
    // The real password is read before it is blanked, so the handler can type it into the login
    // dialog.
    const QString password = settings.value(QStringLiteral("MainProperty_Password"));
    settings.setValue(QStringLiteral("MainProperty_Password"), QString());
    // With an empty password and LoginPrompt set to True, connecting must ask through the login
    // dialog instead of failing.
    settings.add(QStringLiteral("MainProperty_LoginPrompt=True"));
    int asked = 0;
    seam.onDialog = [&](QDialog* dialog) {
        auto* login = qobject_cast<TForm_LoginDB*>(dialog);
        if (!login)
            return 0;
        ++asked;
        login->passwordEdit()->setText(password);
        login->okButton()->click();
        return 1;
    };
    TDBConnection connection(dbkind::MySQL, TCopyContext::ofProcess());
    connection.setConnectParams(settings);
    QString failure;
    // On failure, connect fills the failure text, which is printed with the failed expectation.
    EXPECT_TRUE(connection.connect(failure, true)) << failure.toStdString();
    // Exactly one login dialog is expected for one connect.
    EXPECT_EQ(asked, 1);
    connection.closeConnect();
}

TEST_F(ConnectionDialogs, WithoutADesktopAJobWithoutPasswordsFailsToConnectInsteadOfAsking)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    QTemporaryDir dir;
    QString text = jobText(QString());
    const QString password = QStringLiteral("MainProperty_Password=") + testEnv("QUENLOR_MYSQL_PASSWORD");
    // The search for the password line starts at the destination section header. Only the
    // destination's password line is replaced with a login prompt, and the source connection keeps
    // its own password.
    const qsizetype dest = text.indexOf(QStringLiteral("[Config/DestConnect]"));
    text.replace(text.indexOf(password, dest), password.size(), QStringLiteral("MainProperty_LoginPrompt=True"));
    QFile file(dir.filePath(QStringLiteral("job.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    const QString config = dir.filePath(QStringLiteral("job.Tvcfg"));
    // The config tool packs the edited text into a .Tvcfg file. A nonzero exit stops the test
    // before the program is run.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), file.fileName(), config}), 0);

    QProcess quenlor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform choice, the program runs without a desktop, so it
    // cannot show a login dialog.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The data and config homes point into the temporary directory, so the run reads and writes no
    // per-user files outside it.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    quenlor.setProcessEnvironment(env);
    quenlor.start(QStringLiteral(QUENLOR_EXE),
                  {QStringLiteral("/config:") + config, QStringLiteral("/operation:move"), QStringLiteral("/run")});
    ASSERT_TRUE(quenlor.waitForFinished(60000));
    // Both streams are joined, so the message is found whichever stream carries it.
    const QString output = QString::fromUtf8(quenlor.readAllStandardError() + quenlor.readAllStandardOutput());
    // Exit code 2 together with the "asks for a login" text shows the run stopped at the missing
    // password rather than prompting.
    EXPECT_EQ(quenlor.exitCode(), 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("asks for a login"))) << output.toStdString();
}

} // namespace
