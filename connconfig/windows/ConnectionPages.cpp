/*
 * Builds the settings pages for a connection configuration according to its database kind, and
 * installs the desktop page maker, login dialog and error dialog hooks. Each frame is wrapped in a
 * TDBUIFrame whose enter callback calls the frame's enterPage. Before the wrapper joins the page
 * list, the frame receives pointers to the configuration and to its wrapper through two named
 * owner properties.
 */
#include "connconfig/windows/ConnectionPages.h"

#include "connconfig/DBConnectConfig.h"
#include "connconfig/windows/DBCfgCommonFrame.h"
#include "connconfig/windows/DBCfgMysqlFrame.h"
#include "connconfig/windows/DBCfgMysqlFrame2.h"
#include "connconfig/windows/DBCfgOracleFrame.h"
#include "connconfig/windows/DBCfgOracleFrame1.h"
#include "connconfig/windows/DBUIFrame.h"
#include "connconfig/windows/LoginDBForm.h"
#include "dbaccess/DBConnection.h"
#include "dbaccess/DataAccessModule.h"
#include "foundation/CommonUtils.h"
#include "foundation/DbKind.h"
#include "foundation/windows/ErrorDialog.h"
#include "shell/UIFrameList.h"

namespace {

void addPage(TDBConnectConfig& config, TUIFrameList& pages, TDBCfgFrame* frame)
{
    auto* page = new TDBUIFrame(frame, &config); // the list owns it: its owner is the configuration
    page->setOnEnter([frame](TEventUIFrame*) { frame->enterPage(); });
    // These names match the Q_PROPERTY declarations of TDBCfgFrame, which set the frame's
    // configuration and owner page pointers.
    bindOwnerProperty(frame, "frameOnwerObject", static_cast<IDBConnectConfig*>(&config));
    bindOwnerProperty(frame, "frameOnwerUIFrame", static_cast<IUIFrame*>(page));
    pages.add(page);
}

} // namespace

void makeConnectionPages(TDBConnectConfig& config, TUIFrameList& pages)
{
    switch (config.getDBType()) {
    // A kind of -1 gets no pages, so the list stays empty.
    case -1:
        return;
    case dbkind::MySQL:
        addPage(config, pages, new TDBCfgMysql_Frame);
        addPage(config, pages, new TDBCfgMysql_Frame_2);
        return;
    case dbkind::Oracle:
        // Pages appear in the order they are added, so the Oracle wizard shows the _1 frame before
        // the plain one.
        addPage(config, pages, new TDBCfgOracle_Frame_1);
        addPage(config, pages, new TDBCfgOracle_Frame);
        return;
    default:
        // Any other kind gets the generic page. It is given the provider name derived from the
        // kind's name, and uses it to enable or disable its port and database fields.
        addPage(config, pages, new TDBCfgCommon_Frame(providerNameOfKind(dbKindName(config.getDBType()))));
        return;
    }
}

void registerConnectionWindows()
{
    // Installs the page maker, then the login dialog hook, then the error dialog hook.
    setConnectionPagesMaker(&makeConnectionPages);
    setLoginDialogHook(&showLoginDialog);
    installErrorDialogHook();
}
