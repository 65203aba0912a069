/*
 * Drives the connection settings pages and two dialogs into set states and hands each one to the
 * save callback under a fixed picture name. Each brace block builds one TPagesWindow: a main form
 * whose page list is filled from a TDBConnectConfig preloaded with sample settings. The block then
 * moves between pages with goTo or next, changing settings between shots. Leaving the block tears
 * the window down before the next one is built. Order inside a block matters, because a page shows
 * the settings as they are when it is entered.
 */
#include "migration/windows/ConnectionScreens.h"

#include "connconfig/DBConnectConfig.h"
#include "connconfig/windows/DBCfgMysqlFrame.h"
#include "connconfig/windows/DBCfgMysqlFrame2.h"
#include "connconfig/windows/DBCfgOracleFrame1.h"
#include "connconfig/windows/LoginDBForm.h"
#include "foundation/DbKind.h"
#include "foundation/StringList.h"
#include "foundation/windows/ErrorDialog.h"
#include "shell/UIFrameList.h"
#include "shell/windows/LeftPanel.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

// Nothing listens on port 1: the pages that connect on entry fail at once.
const QString kNoServerPort = QStringLiteral("1");

// Holds a config and the main form that shows its pages. The config is declared before the form,
// so it is filled and alive before any page reads it.
struct TPagesWindow {
    TPagesWindow(int kind, int step, const QStringList& settings) : config(kind)
    {
        // Each settings line is name=value, and the value is whatever follows the first '='. A
        // line without '=' gives indexOf -1, so mid(0) stores the whole line as the value.
        for (const QString& line : settings)
            config.getSettings()->setValue(TStringList::nameOf(line), line.mid(line.indexOf(u'=') + 1));
        form = std::make_unique<TMainForm>();
        form->show();
        TUIFrameList* pages = form->context()->getPageList();
        // Set before addAll so it is already in place when the config's pages are added.
        pages->stepForNew = step;
        pages->addAll(config.getPages());
        form->leftPanel()->showConfigSteps();
    }
    // Destroys the form first, while the config its pages were built from still exists.
    ~TPagesWindow() { form.reset(); }

    TDBConnectConfig config;
    std::unique_ptr<TMainForm> form;
};

const QStringList kOracleSettings = {
    QStringLiteral("MainProperty_Username=QUENLOR"),
    QStringLiteral("MainProperty_Password=x"),
    QStringLiteral("MainProperty_Server=10.20.30.40:1521:ORCLPDB1"),
    QStringLiteral("MainProperty_IP=10.20.30.40"),
    QStringLiteral("MainProperty_Port=1521"),
    QStringLiteral("Schema=QUENLOR_HR"),
};

} // namespace

void connectionScreens(const TSaveScreen& save)
{
    {
        TPagesWindow window(dbkind::Oracle, 1, kOracleSettings);
        window.form->goTo(1);
        save(window.form.get(), QStringLiteral("page-oracle-1-client"));
        // Clicking the direct button on page 1 changes the settings before next, so page 2 is
        // entered in its direct form.
        window.form->findChild<TDBCfgOracle_Frame_1*>()->directButton()->click();
        window.form->next();
        save(window.form.get(), QStringLiteral("page-oracle-2-direct"));
        // Setting Direct back to False and entering page 2 again with goTo makes the same page
        // show its client form. The connection string shot that follows works the same way.
        window.config.getSettings()->setValue(QStringLiteral("Direct"), QStringLiteral("False"));
        window.form->goTo(2);
        save(window.form.get(), QStringLiteral("page-oracle-2-client"));
        window.config.getSettings()->setValue(QStringLiteral("ConnectionString"),
                                              QStringLiteral("Driver={Oracle 21 ODBC driver};DBQ=//db7:1521/ORCLPDB1"));
        window.form->goTo(2);
        save(window.form.get(), QStringLiteral("page-oracle-2-connection-string"));
    }
    {
        TPagesWindow window(dbkind::MySQL, 2,
                            {QStringLiteral("MainProperty_Username=quenlor"), QStringLiteral("MainProperty_Password=x"),
                             QStringLiteral("MainProperty_Server=127.0.0.1"),
                             QStringLiteral("MainProperty_Database=demo_target")});
        window.form->goTo(1);
        save(window.form.get(), QStringLiteral("page-mysql-1"));
        // With the port pointed where no server listens, entering page 2 again pictures its
        // unreachable state.
        window.config.getSettings()->setValue(QStringLiteral("MainProperty_Port"), kNoServerPort);
        window.form->goTo(2);
        save(window.form.get(), QStringLiteral("page-mysql-2-unreachable"));
        // The page is found by type among the form's children, and its database list is filled
        // directly, so the last MySQL picture needs no server.
        auto* page2 = window.form->findChild<TDBCfgMysql_Frame_2*>();
        page2->showDatabases({QStringLiteral("information_schema"), QStringLiteral("demo_target"),
                              QStringLiteral("mysql"), QStringLiteral("performance_schema"),
                              QStringLiteral("quenlor_demo"), QStringLiteral("quenlor_test"),
                              QStringLiteral("sales_archive_2026")});
        save(window.form.get(), QStringLiteral("page-mysql-2"));
    }
    {
        // A PostgreSQL config with only a database name set gives the generic settings page.
        TPagesWindow window(dbkind::PostgreSQL, 1,
                            {QStringLiteral("MainProperty_Database=warehouse")});
        window.form->goTo(1);
        save(window.form.get(), QStringLiteral("page-generic"));
    }
    {
        // The error dialog is pictured on its own, with the localized failure title over a long
        // sample driver message.
        TForm_ErrorDialog dialog;
        dialog.setTexts(settingsPageText(QStringLiteral("testDBConnectFail")),
                        QStringLiteral("[unixODBC][Oracle][ODBC][Ora]ORA-12514: TNS:listener does not currently know of "
                                       "service requested in connect descriptor\r\n"
                                       "Connect string: Driver={Oracle};DBQ=//10.20.30.40:1521/ORCLPDB1;UID=QUENLOR;PWD=secret;\r\n"
                                       "The listener at 10.20.30.40:1521 knows these services: XE, XEPDB1, "
                                       "CLRExtProc, ORCLCDB. Check the service name on the second Oracle page, or "
                                       "ask the database administrator which service the tables are in."));
        dialog.show();
        save(&dialog, QStringLiteral("dialog-database-error"));
    }
    {
        // The login dialog is pictured with its user and password fields already typed in.
        TForm_LoginDB dialog;
        dialog.userEdit()->setText(QStringLiteral("QUENLOR"));
        dialog.passwordEdit()->setText(QStringLiteral("typed"));
        dialog.show();
        save(&dialog, QStringLiteral("dialog-login"));
    }
}
