#include "connconfig/windows/DBCfgMysqlFrame2.h"

#include "dbaccess/DataAccessModule.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "foundation/windows/ControlUtils.h"
#include "platform/db/DbLinkLost.h"
#include "shell/IDBConnection.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The server's own schemas: never a migration's destination.
bool isSystemSchema(const QString& name)
{
    for (const char* system : {"mysql", "sys", "performance_schema", "information_schema"})
        if (name.compare(QLatin1String(system), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TDBCfgMysql_Frame_2::TDBCfgMysql_Frame_2(QWidget* parent)
    : TDBCfgFrame(QStringLiteral("MysqlFrame_ComponentNameMapping"), QStringLiteral("MysqlFrame"), parent)
{
    setObjectName(QStringLiteral("DBCfgMysql_Frame_2"));
    QLabel* help = helpLabel();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label_Status"));
    m_status->setWordWrap(true);
    m_select = new QLabel(this);
    m_select->setObjectName(QStringLiteral("Label_SelectDatabase"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox_database"));
    m_select->setBuddy(m_list);
    for (const char* name : {"Edit_UserName", "Edit_Password", "Edit_Server", "Edit_Port"})
        hiddenEdit(name);
    // Hidden while the list serves; typed into when the server is out of reach.
    m_database = hiddenEdit("Edit_Database");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->addWidget(help);
    layout->addWidget(m_status);
    layout->addWidget(m_select);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_database);
    // Takes the list's room while the list is hidden.
    layout->addStretch(0);

    // A click or the arrow keys: a selection that picks no item changes nothing.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (QListWidgetItem* item = m_list->currentItem(); item && item->isSelected())
            m_database->setText(item->text());
    });
}

QString TDBCfgMysql_Frame_2::providerName() const { return providerNameOfKind(QStringLiteral("MySQL")); }

void TDBCfgMysql_Frame_2::enterPage()
{
    showHelpImage(7102);
    installAcceptSettings();
    localize();
    applySettings();
    fillDatabaseList();
}

void TDBCfgMysql_Frame_2::localize()
{
    TDBCfgFrame::localize();
    m_status->setText(m_statusKey.isEmpty() ? QString() : captionText(m_statusKey));
}

void TDBCfgMysql_Frame_2::showStatus(const QString& key, bool typed)
{
    m_statusKey = key;
    m_status->setText(captionText(key));
    m_select->setBuddy(typed ? static_cast<QWidget*>(m_database) : m_list);
    m_list->setVisible(!typed);
    m_database->setVisible(typed);
    (typed ? static_cast<QWidget*>(m_database) : m_list)->setFocus();
}

void TDBCfgMysql_Frame_2::fillDatabaseList()
{
    QString failure;
    bool reached = testConnection(failure, false);
    std::unique_ptr<TStringList> names;
    if (reached) {
        try {
            names = lastTestConnection()->getDatabaseList();
        } catch (const DbLinkLost&) {
            reached = false; // gone since it answered the test
        }
        lastTestConnection()->closeConnect();
    }
    if (!reached) {
        {
            const QSignalBlocker quiet(m_list);
            m_list->clear();
        }
        showStatus(QStringLiteral("serverNotReached"), true);
        return;
    }
    showDatabases(names ? names->lines() : QStringList());
}

void TDBCfgMysql_Frame_2::showDatabases(QStringList names)
{
    // A stored system schema stays offered: it is the job's own choice.
    const QString stored = m_database->text();
    names.removeIf([&stored](const QString& name) {
        return isSystemSchema(name) && name.compare(stored, Qt::CaseInsensitive) != 0;
    });
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        m_list->addItems(names);
    }
    // A server that lists none of its users' databases takes a typed name.
    showStatus(names.isEmpty() ? QStringLiteral("serverListsNone") : QStringLiteral("serverReached"), names.isEmpty());
    if (names.isEmpty() || isBlankText(stored))
        return; // nothing is chosen for the user: Next asks for a choice
    const int found = listRowOf(m_list, stored);
    if (found < 0) {
        m_database->clear();
    } else {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(found);
    }
}

bool TDBCfgMysql_Frame_2::validateInput()
{
    if (isBlankText(m_database->text()))
        return refuse(QStringLiteral("inputDatabaseError"),
                      m_list->isHidden() ? static_cast<QWidget*>(m_database) : m_list);
    return true;
}
