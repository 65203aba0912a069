// The connection settings pages on real widgets: what they show from the
// settings, their input checks, and tests against the real servers with a
// wrong then the right password.

#include "ConnWindowsTestSupport.h"
#include "dbaccess/DbaccessTestSupport.h"
#include "migration/RunTestSupport.h"

#include "connconfig/windows/DBCfgCommonFrame.h"
#include "connconfig/windows/DBCfgMysqlFrame.h"
#include "connconfig/windows/DBCfgMysqlFrame2.h"
#include "connconfig/windows/DBCfgOracleFrame.h"
#include "connconfig/windows/DBCfgOracleFrame1.h"
#include "foundation/DbKind.h"
#include "foundation/windows/ErrorDialog.h"
#include "platform/windows/RadioGroup.h"
#include "shell/IDBConvert.h"
#include "shell/RunParam.h"
#include "shell/windows/WelcomeFrame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Every error dialog the pages raise is recorded with its message, detail and title, then answered
// Yes or No by keepSettings. Other dialogs get 0 and are not recorded.
class ConnectionPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        startDesktop();
        seam.onDialog = [this](QDialog* dialog) {
            auto* error = qobject_cast<TForm_ErrorDialog*>(dialog);
            if (!error)
                return 0;
            // The message and detail are joined with '|'. Tests can then check the message with
            // startsWith and search the detail with contains.
            dialogs << error->messageLabel()->text() + u'|' + error->detailMemo()->toPlainText();
            titles << error->windowTitle();
            (keepSettings ? error->yesButton() : error->noButton())->click();
            return error->result() ? 1 : 0;
        };
    }

    TScriptedSeam seam;
    QStringList dialogs;
    QStringList titles;
    // Starts false, so a test that does not set it sees a failed connection test refuse to leave
    // the page.
    bool keepSettings = false;
};

// Drops every password line. A later search for the password then finds it only if it appears in
// some other line of the settings.
QStringList withoutPasswordLine(const TStringList& settings)
{
    QStringList lines = settings.lines();
    // Matching on the key prefix catches a password line wherever it sits, including one with an
    // empty value.
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("MainProperty_Password=")); });
    return lines;
}

TEST_F(ConnectionPages, ANewJobShowsTheOraclePagesThenTheMySqlPagesWithTheKindInTheirTitles)
{
    TMainForm form;
    form.show();
    // Starting a new job builds the whole page list for the two connection kinds and the mapping.
    form.startOperation(opModify, QString(), QString());
    TUIFrameList* pages = form.context()->getPageList();
    // The welcome page, two pages a side, then the three pages of the mapping.
    ASSERT_EQ(pages->count(), 8);
    EXPECT_EQ(pages->item(1)->getDisplayTitle(), QStringLiteral("Oracle configuration"));
    EXPECT_EQ(pages->item(2)->getDisplayTitle(), QStringLiteral("Oracle configuration"));
    EXPECT_EQ(pages->item(3)->getDisplayTitle(), QStringLiteral("MySQL configuration"));
    // The two pages after the four connection pages carry step indexes 2 and 3.
    EXPECT_EQ(pages->item(4)->stepIndex, 2);
    EXPECT_EQ(pages->item(5)->stepIndex, 3);

    TDBConnectConfig mysql(dbkind::MySQL);
    TUIFrameList* first = mysql.getPages();
    ASSERT_EQ(first->count(), 2);
    // getPages builds its pages once. A second call returns the same list, so item 1 is the same
    // object.
    EXPECT_EQ(mysql.getPages()->item(1), first->item(1));
    // An unknown kind (-1) gives no pages, and the generic kind used here for PostgreSQL gives a
    // single page.
    EXPECT_EQ(TDBConnectConfig(-1).getPages()->count(), 0);
    EXPECT_EQ(TDBConnectConfig(dbkind::PostgreSQL).getPages()->count(), 1);
}

TEST_F(ConnectionPages, MySqlPageOneShowsTheStoredServerAndChecksItsInput)
{
    TPagesHost host(dbkind::MySQL);
    // The port is cleared so the page must fall back to its default of 3306.
    host.settings().setValue(QStringLiteral("MainProperty_Port"), QString());
    host.enter(0);
    auto* frame = host.frame<TDBCfgMysql_Frame>();
    ASSERT_NE(frame, nullptr);
    // No stored server: local, no address box, the port defaults.
    EXPECT_TRUE(frame->localButton()->isChecked());
    EXPECT_TRUE(frame->serverEdit()->isHidden());
    EXPECT_EQ(frame->portEdit()->text(), QStringLiteral("3306"));
    EXPECT_EQ(frame->userEdit()->text(), QStringLiteral("root"));

    struct Case {
        const char* user;
        bool remote;
        const char* server;
        const char* port;
        const char* message;
    };
    // Each case leaves exactly one field bad. Next must show just that field's message and stay on
    // page 0, with no error dialog, because no connection test runs. A user of a blank and a tab,
    // and a server or port of blanks, all count as empty.
    const Case cases[] = {
        {" \t", false, "", "3306", "Please enter your user name"},
        {"root", true, "  ", "3306", "Please enter the correct IP"},
        {"root", false, "", " ", "Please enter the correct port number"},
    };
    for (const Case& c : cases) {
        seam.messages.clear();
        frame->userEdit()->setText(QString::fromLatin1(c.user));
        (c.remote ? frame->remoteButton() : frame->localButton())->click();
        frame->serverEdit()->setText(QString::fromLatin1(c.server));
        frame->portEdit()->setText(QString::fromLatin1(c.port));
        host.form->next();
        EXPECT_EQ(seam.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(host.current(), 0);
        EXPECT_TRUE(dialogs.isEmpty());
    }

    // A stored server of blanks means remote, and is refused as an address.
    host.settings().setValue(QStringLiteral("MainProperty_Server"), QStringLiteral("  "));
    // Re-entering the page reloads it from the settings, so the blank server read back selects
    // remote mode.
    host.enter(0);
    EXPECT_TRUE(frame->remoteButton()->isChecked());
    EXPECT_TRUE(frame->serverEdit()->isEnabled());

    // Local, kept although no server answers there: no server line is stored.
    frame->localButton()->click();
    frame->userEdit()->setText(QStringLiteral("someone"));
    // Port 1 on the local host is where no server is expected. The connection test fails, and with
    // keepSettings the dialog's Yes keeps the settings and moves on.
    frame->portEdit()->setText(QStringLiteral("1"));
    keepSettings = true;
    seam.messages.clear();
    host.form->next();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.value(0).startsWith(
        QStringLiteral("Testing database connection failed!  Are you still using the configuration?|")));
    EXPECT_EQ(host.current(), 1);
    // Local mode removes the Server line rather than storing an empty value.
    EXPECT_FALSE(host.settings().contains(QStringLiteral("MainProperty_Server")));
    EXPECT_EQ(host.settings().value(QStringLiteral("MainProperty_Username")), QStringLiteral("someone"));
    EXPECT_EQ(host.settings().value(QStringLiteral("MainProperty_ProviderName")), QStringLiteral("MySQL"));

    // The page after a kept failure takes a typed database name, and can be left.
    auto* page2 = host.frame<TDBCfgMysql_Frame_2>();
    // After a kept failure the second page cannot list databases. It hides the list and offers a
    // text box instead.
    EXPECT_EQ(page2->statusLabel()->text(),
              QStringLiteral("The server could not be reached: type the name of the database."));
    EXPECT_FALSE(page2->databaseList()->isVisibleTo(page2));
    ASSERT_TRUE(page2->databaseEdit()->isVisibleTo(page2));
    page2->databaseEdit()->setText(QStringLiteral("target_db"));
    // Leaving page 2 tests the connection again. That adds a second dialog, and with Yes the typed
    // database name is stored.
    host.form->next();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(host.current(), 2);
    EXPECT_EQ(host.settings().value(QStringLiteral("MainProperty_Database")), QStringLiteral("target_db"));
}

TEST_F(ConnectionPages, MySqlPagesTestAWrongThenTheRightPasswordAndListTheDatabases)
{
    REQUIRE_MYSQL();
    const TStringList real = mysqlSettings();
    const QString password = real.value(QStringLiteral("MainProperty_Password"));
    TPagesHost host(dbkind::MySQL);
    // Charset is on no page, so it checks that leaving the pages does not drop settings they do
    // not show.
    host.settings().setValue(QStringLiteral("Charset"), QStringLiteral("utf-8")); // shown on no page
    host.enter(0);
    auto* frame = host.frame<TDBCfgMysql_Frame>();
    frame->remoteButton()->click();
    frame->serverEdit()->setText(real.value(QStringLiteral("MainProperty_Server")));
    frame->portEdit()->setText(real.value(QStringLiteral("MainProperty_Port")));
    frame->userEdit()->setText(real.value(QStringLiteral("MainProperty_Username")));
    frame->passwordEdit()->setText(QStringLiteral("wrong-secret-7"));
    // Settings are snapshotted before the failing Next, to show that a refused test writes
    // nothing.
    const QStringList before = host.settings().lines();

    host.form->next();
    ASSERT_EQ(dialogs.size(), 1);
    // The detail carries the server's own refusal but not the typed wrong password.
    EXPECT_TRUE(dialogs.at(0).contains(QStringLiteral("Access denied"))) << dialogs.at(0).toStdString();
    EXPECT_FALSE(dialogs.at(0).contains(QStringLiteral("wrong-secret-7")));
    EXPECT_EQ(titles.value(0), QStringLiteral("Database error"));
    EXPECT_EQ(host.current(), 0);
    EXPECT_EQ(host.settings().lines(), before);

    frame->passwordEdit()->setText(password);
    host.form->next();
    // A successful test shows no dialog, so the count stays at one.
    EXPECT_EQ(dialogs.size(), 1);
    ASSERT_EQ(host.current(), 1);
    EXPECT_EQ(host.settings().value(QStringLiteral("Charset")), QStringLiteral("utf-8"));

    // Page 2: the server's databases without its own schemas; none stored
    // yet, so none is chosen and Next asks for one.
    auto* page2 = host.frame<TDBCfgMysql_Frame_2>();
    ASSERT_NE(page2, nullptr);
    QListWidget* list = page2->databaseList();
    const QString database = real.value(QStringLiteral("MainProperty_Database"));
    ASSERT_FALSE(list->findItems(database, Qt::MatchExactly).isEmpty());
    // The server's own schemas are left out of the list. MatchFixedString ignores case, so no
    // casing of these names may appear.
    for (const char* system : {"mysql", "sys", "performance_schema", "information_schema"})
        EXPECT_TRUE(list->findItems(QString::fromLatin1(system), Qt::MatchFixedString).isEmpty()) << system;
    EXPECT_EQ(page2->statusLabel()->text(), QStringLiteral("Connection test succeeded."));
    EXPECT_TRUE(list->isVisibleTo(page2));
    // No database is stored yet, so nothing is selected and the text box stays empty.
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_TRUE(page2->databaseEdit()->text().isEmpty());
    seam.messages.clear();
    host.form->next();
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Please select database")});
    EXPECT_EQ(host.current(), 1);
    // Selecting the server's database lets Next pass and stores its name. The password typed on
    // page 1 is stored as well.
    list->setCurrentItem(list->findItems(database, Qt::MatchExactly).first());
    host.form->next();
    EXPECT_EQ(host.current(), 2);
    EXPECT_EQ(host.settings().value(QStringLiteral("MainProperty_Database")), database);
    EXPECT_EQ(host.settings().value(QStringLiteral("MainProperty_Password")), password);

    // A stored database the server does not have: nothing is chosen, Next refuses.
    host.settings().setValue(QStringLiteral("MainProperty_Database"), QStringLiteral("no_such_database_15a"));
    // Re-entering page 2 reloads the stored name and tries to select it in the list.
    host.enter(1);
    EXPECT_TRUE(page2->databaseEdit()->text().isEmpty()) << page2->databaseEdit()->text().toStdString() << " " << host.current();
    seam.messages.clear();
    host.form->next();
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Please select database")});
    EXPECT_EQ(host.current(), 1);
    // The stored name is found ignoring letter case.
    host.settings().setValue(QStringLiteral("MainProperty_Database"), database.toUpper());
    host.enter(1);
    // Selecting the uppercased name picks the list's own item, whose text keeps the server's
    // spelling.
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), database);
}

TEST_F(ConnectionPages, OraclePagesKeepTheConnectionStringAndTheSchemaAndTestAWrongThenTheRightPassword)
{
    REQUIRE_ORACLE();
    const TStringList real = oracleSettings();
    const QString password = real.value(QStringLiteral("MainProperty_Password"));
    TPagesHost host(dbkind::Oracle);
    TStringList& settings = host.settings();
    settings.setValue(QStringLiteral("ConnectionString"), real.value(QStringLiteral("ConnectionString")));
    settings.setValue(QStringLiteral("MainProperty_Username"), real.value(QStringLiteral("MainProperty_Username")));
    // The server value is a service name that must survive unchanged through both pages while the
    // connection string is used to connect.
    settings.setValue(QStringLiteral("MainProperty_Server"), QStringLiteral("standin"));
    settings.setValue(QStringLiteral("Schema"), QStringLiteral("HR"));

    host.enter(0);
    auto* page1 = host.frame<TDBCfgOracle_Frame_1>();
    ASSERT_NE(page1, nullptr);
    // No Direct setting is stored, so page 1 starts in client mode.
    EXPECT_TRUE(page1->clientButton()->isChecked());
    host.form->next();
    ASSERT_EQ(host.current(), 1);
    // Leaving page 1 writes Direct=False and the provider name, even though the user changed
    // nothing.
    EXPECT_EQ(settings.value(QStringLiteral("Direct")), QStringLiteral("False"));
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_ProviderName")), QStringLiteral("Oracle"));

    auto* page2 = host.frame<TDBCfgOracle_Frame>();
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(page2->serviceEdit()->text(), QStringLiteral("standin"));
    EXPECT_EQ(page2->schemaEdit()->text(), QStringLiteral("HR"));
    // Client mode hides the address box and shows the stored service and schema.
    EXPECT_TRUE(page2->ipEdit()->isHidden());
    page2->passwordEdit()->setText(QStringLiteral("wrong-secret-7"));
    const QStringList before = settings.lines();
    host.form->next();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.at(0).contains(QStringLiteral("password authentication failed"))) << dialogs.at(0).toStdString();
    EXPECT_FALSE(dialogs.at(0).contains(QStringLiteral("wrong-secret-7")));
    // Neither the wrong password nor the right one may appear in the error detail.
    EXPECT_FALSE(dialogs.at(0).contains(password));
    EXPECT_EQ(host.current(), 1);
    // A refused test answered No leaves the settings exactly as they were.
    EXPECT_EQ(settings.lines(), before);

    page2->passwordEdit()->setText(password);
    // The schema is cleared before the good test. Leaving the page must then remove the Schema key
    // rather than store it empty.
    page2->schemaEdit()->clear();
    host.form->next();
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(host.current(), 2);
    // The connection string and the service name pass through unchanged, and the password is
    // stored.
    EXPECT_EQ(settings.value(QStringLiteral("ConnectionString")), real.value(QStringLiteral("ConnectionString")));
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_Server")), QStringLiteral("standin"));
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_Password")), password);
    EXPECT_FALSE(settings.contains(QStringLiteral("Schema")));
    // What a saved job keeps of it carries no password.
    EXPECT_FALSE(host.config->getPublicSettingsText().contains(password));
    // The password sits only in its own line of the settings.
    EXPECT_EQ(withoutPasswordLine(settings).filter(password).size(), 0);
}

TEST_F(ConnectionPages, TheOraclePageOffersTheInstalledDriversAndSaysWhenTheConnectionStringIsUsed)
{
    REQUIRE_ORACLE();
    const TStringList real = oracleSettings();
    const QString missing = QStringLiteral("Oracle 21 ODBC driver");
    const QString installed = QStringLiteral("PostgreSQL Unicode"); // in the test servers' driver list
    TPagesHost host(dbkind::Oracle);
    TStringList& settings = host.settings();
    for (const char* key : {"MainProperty_Username", "MainProperty_Password"})
        settings.setValue(QString::fromLatin1(key), real.value(QString::fromLatin1(key)));
    settings.setValue(QStringLiteral("MainProperty_Server"), QStringLiteral("standin"));
    settings.setValue(QStringLiteral("Driver"), missing);
    // enter(1) opens the driver page directly, without passing page 1.
    host.enter(1);
    auto* page = host.frame<TDBCfgOracle_Frame>();
    ASSERT_NE(page, nullptr);
    QComboBox* drivers = page->driverBox();
    EXPECT_GE(drivers->findText(installed), 0);
    EXPECT_EQ(drivers->findText(missing), -1);
    EXPECT_EQ(drivers->currentText(), missing) << "a stored driver the list lacks is kept";
    // With no connection string set, the note saying the string is used stays hidden.
    EXPECT_FALSE(page->connectionStringNote()->isVisibleTo(page));
    host.form->next();
    ASSERT_EQ(dialogs.size(), 1);
    // The test fails, and the detail names the stored driver as not installed.
    EXPECT_TRUE(dialogs.at(0).contains(QStringLiteral("\"%1\", which is not installed").arg(missing)))
        << dialogs.at(0).toStdString();
    EXPECT_EQ(host.current(), 1);

    // A connection string is used in place of driver and service, and the page says so.
    page->connectionStringEdit()->setText(real.value(QStringLiteral("ConnectionString")));
    // The note appears as soon as a connection string is typed, before Next.
    EXPECT_TRUE(page->connectionStringNote()->isVisibleTo(page));
    EXPECT_TRUE(page->connectionStringNote()->text().startsWith(QStringLiteral("The connection string is used")));
    // The service is cleared and an installed driver is chosen. With a connection string, the
    // empty service is accepted and the test succeeds with no new dialog.
    page->serviceEdit()->clear();
    drivers->setCurrentIndex(drivers->findText(installed));
    host.form->next();
    EXPECT_EQ(dialogs.size(), 1) << dialogs.join(u'\n').toStdString();
    EXPECT_EQ(host.current(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("ConnectionString")), real.value(QStringLiteral("ConnectionString")));
    // The chosen driver is stored alongside the connection string.
    EXPECT_EQ(settings.value(QStringLiteral("Driver")), installed);

    // Without it the note goes and the service is needed again.
    host.enter(1);
    // Re-entering keeps the stored driver selected.
    EXPECT_EQ(drivers->currentText(), installed);
    page->connectionStringEdit()->clear();
    EXPECT_FALSE(page->connectionStringNote()->isVisibleTo(page));
    seam.messages.clear();
    host.form->next();
    // With the connection string gone, the empty service is refused again and the page stays.
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Please enter a service")});
    EXPECT_EQ(host.current(), 1);
}

TEST_F(ConnectionPages, ASavedJobReopenedShowsItsConnectionsAndAPassThroughChangesNoSetting)
{
    REQUIRE_MYSQL();
    REQUIRE_ORACLE();
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("job.txt"));
    const QString config = dir.filePath(QStringLiteral("job.Tvcfg"));
    TJobOptions options;
    // The source is set to client mode with a schema from the environment. The service value must
    // then show on the page as stored.
    options.sourceSettings = {QStringLiteral("MainProperty_Server=standin"), QStringLiteral("Direct=False"),
                              QStringLiteral("Schema=") + testEnv("QUENLOR_ORACLE_SCHEMA")};
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The job text carries one table mapping and these source options. The config tool then packs
    // it into the file the welcome page opens.
    file.write(jobText(QStringLiteral("[Config/Tables]\nDEMO_A=demo_a\n"), options).toUtf8());
    file.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUENLOR_CONFIG_EXE), {QStringLiteral("pack"), text, config}), 0);

    TMainForm form;
    form.show();
    // The welcome page is given the packed file and operation item 0. Next then loads the job and
    // opens its first connection page.
    form.welcomeFrame()->configEdit()->setText(config);
    form.welcomeFrame()->operation()->setItemIndex(0);
    form.next();
    ASSERT_NE(form.currentJob(), nullptr);
    // Both settings texts are captured right after loading, to compare once every page has been
    // passed.
    const QString source = form.currentJob()->getSourceConfig()->getSettings()->text();
    const QString dest = form.currentJob()->getDestConfig()->getSettings()->text();
    ASSERT_EQ(form.context()->getCurrentIndex(), 1);
    // Direct=False in the source settings selects client mode on the first Oracle page.
    EXPECT_TRUE(form.findChild<TDBCfgOracle_Frame_1*>()->clientButton()->isChecked());
    form.next();
    auto* oracle = form.findChild<TDBCfgOracle_Frame*>();
    EXPECT_EQ(oracle->userEdit()->text(), testEnv("QUENLOR_ORACLE_USER"));
    EXPECT_EQ(oracle->passwordEdit()->text(), testEnv("QUENLOR_ORACLE_PASSWORD"));
    EXPECT_EQ(oracle->serviceEdit()->text(), QStringLiteral("standin"));
    EXPECT_EQ(oracle->schemaEdit()->text(), testEnv("QUENLOR_ORACLE_SCHEMA"));
    form.next();
    // Index 3 is the first MySQL page. It shows remote mode with the host and port from the
    // environment.
    ASSERT_EQ(form.context()->getCurrentIndex(), 3);
    auto* mysql = form.findChild<TDBCfgMysql_Frame*>();
    EXPECT_TRUE(mysql->remoteButton()->isChecked());
    EXPECT_EQ(mysql->serverEdit()->text(), testEnv("QUENLOR_MYSQL_HOST"));
    EXPECT_EQ(mysql->portEdit()->text(), testEnv("QUENLOR_MYSQL_PORT"));
    form.next();
    ASSERT_EQ(form.context()->getCurrentIndex(), 4);
    auto* list = form.findChild<TDBCfgMysql_Frame_2*>()->databaseList();
    ASSERT_NE(list->currentItem(), nullptr);
    // The saved database is selected in the list of the server's databases.
    EXPECT_EQ(list->currentItem()->text(), testEnv("QUENLOR_MYSQL_DATABASE"));
    // Leaving the last connection page with the real servers reachable raises no error dialog and
    // no message.
    form.next();
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'\n').toStdString();
    EXPECT_TRUE(seam.messages.isEmpty()) << seam.messages.join(u'\n').toStdString();
    // Unchanged texts: the mapping keeps the tables and destination names it holds.
    EXPECT_EQ(form.currentJob()->getSourceConfig()->getSettings()->text(), source);
    EXPECT_EQ(form.currentJob()->getDestConfig()->getSettings()->text(), dest);
}

TEST_F(ConnectionPages, OraclePagesSplitAndJoinTheServerByMode)
{
    TPagesHost host(dbkind::Oracle);
    TStringList& settings = host.settings();
    // "true" in lower case is not direct mode.
    settings.setValue(QStringLiteral("Direct"), QStringLiteral("true"));
    // The stored server has address, port and service with blanks around the service part.
    settings.setValue(QStringLiteral("MainProperty_Server"), QStringLiteral("10.0.0.5:1522: orcl "));
    host.enter(0);
    auto* page1 = host.frame<TDBCfgOracle_Frame_1>();
    // The lowercase "true" leaves client mode selected. The direct box shows the stored text as it
    // is.
    EXPECT_TRUE(page1->clientButton()->isChecked());
    EXPECT_EQ(page1->directEdit()->text(), QStringLiteral("true"));
    page1->directButton()->click();
    // Clicking direct writes "True" with a capital T into the direct box.
    EXPECT_EQ(page1->directEdit()->text(), QStringLiteral("True"));
    host.form->next();
    ASSERT_EQ(host.current(), 1);

    auto* page2 = host.frame<TDBCfgOracle_Frame>();
    // The service is split out of the stored server and trimmed. Direct mode shows the address
    // box.
    EXPECT_EQ(page2->serviceEdit()->text(), QStringLiteral("orcl"));
    EXPECT_FALSE(page2->ipEdit()->isHidden());
    EXPECT_EQ(page2->portEdit()->text(), QStringLiteral("1521"));

    struct Case {
        const char* user;
        const char* service;
        const char* ip;
        const char* port;
        const char* message;
    };
    // Each case leaves one field bad, so Next shows only that field's message and stays on page 1.
    // A service of one blank counts as empty.
    const Case cases[] = {
        {"", "orcl", "10.0.0.5", "1522", "Please enter your user name"},
        {"scott", " ", "10.0.0.5", "1522", "Please enter a service"},
        {"scott", "orcl", "", "1522", "Please enter the correct IP"},
        {"scott", "orcl", "10.0.0.5", "", "Please enter the correct port number"},
    };
    for (const Case& c : cases) {
        seam.messages.clear();
        page2->userEdit()->setText(QString::fromLatin1(c.user));
        page2->serviceEdit()->setText(QString::fromLatin1(c.service));
        page2->ipEdit()->setText(QString::fromLatin1(c.ip));
        page2->portEdit()->setText(QString::fromLatin1(c.port));
        host.form->next();
        EXPECT_EQ(seam.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(host.current(), 1);
    }
    // Kept without a reachable server: direct mode stores address, port and service.
    keepSettings = true;
    // With a valid port and keepSettings, the failed test is answered Yes. The server is joined as
    // address:port:service with the service trimmed, and the address is also stored on its own.
    page2->portEdit()->setText(QStringLiteral("1522"));
    host.form->next();
    EXPECT_EQ(host.current(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_Server")), QStringLiteral("10.0.0.5:1522:orcl"));
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_IP")), QStringLiteral("10.0.0.5"));

    // Client mode hides address and port and stores the service alone.
    host.enter(0);
    // Back on page 1, client mode is chosen. Next hides the address box on page 2, and the
    // following Next stores the service alone with Direct=False.
    page1->clientButton()->click();
    host.form->next();
    EXPECT_TRUE(page2->ipEdit()->isHidden());
    host.form->next();
    EXPECT_EQ(settings.value(QStringLiteral("MainProperty_Server")), QStringLiteral("orcl"));
    EXPECT_EQ(settings.value(QStringLiteral("Direct")), QStringLiteral("False"));
}

TEST_F(ConnectionPages, TheGenericPageChecksThePortAndTheDatabase)
{
    TPagesHost host(dbkind::PostgreSQL);
    host.enter(0);
    auto* frame = host.frame<TDBCfgCommon_Frame>();
    ASSERT_NE(frame, nullptr);
    // A new generic connection shows the local address and port 5432 as defaults.
    EXPECT_EQ(frame->serverBox()->currentText(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(frame->portEdit()->text(), QStringLiteral("5432"));
    frame->portEdit()->setText(QStringLiteral("12a"));
    host.form->next();
    // A port that is not a number is refused with the message shown, and the page stays.
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Prot error not a Integer value.")});
    seam.messages.clear();
    frame->portEdit()->clear();
    host.form->next();
    // An empty port passes the port check, so the next check, for the missing database, gives the
    // message.
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral(" Not input Database value.")});
    EXPECT_EQ(host.current(), 0);

    // A language switch re-texts the open page.
    auto* label = frame->findChild<QLabel*>(QStringLiteral("Label_Server"));
    EXPECT_EQ(label->text(), QStringLiteral("Server:"));
    // Switching the language re-texts the label on the open page without re-entering it. English
    // is set back before the test ends.
    stringResourceManager().setLanguage(QStringLiteral("CN"));
    EXPECT_EQ(label->text(), QStringLiteral("服务器："));
    stringResourceManager().setLanguage(QStringLiteral("EN"));
}

} // namespace
