#include "connconfig/windows/DBCfgMysqlFrame2.h"

#include "dbaccess/DataAccessModule.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "shell/IDBConnection.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TDBCfgMysql_Frame_2::TDBCfgMysql_Frame_2(QWidget* parent)
    : TDBCfgFrame(QStringLiteral("MysqlFrame_ComponentNameMapping"), QStringLiteral("MysqlFrame"), parent)
{
    setObjectName(QStringLiteral("DBCfgMysql_Frame_2"));
    QLabel* help = helpLabel();
    auto* select = new QLabel(this);
    select->setObjectName(QStringLiteral("Label_SelectDatabase"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox_database"));
    select->setBuddy(m_list);
    for (const char* name : {"Edit_UserName", "Edit_Password", "Edit_Server", "Edit_Port"})
        hiddenEdit(name);
    m_database = hiddenEdit("Edit_Database");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->addWidget(help);
    layout->addWidget(select);
    layout->addWidget(m_list, 1);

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
    m_list->setFocus();
}

void TDBCfgMysql_Frame_2::fillDatabaseList()
{
    QString failure;
    if (!testConnection(failure, false))
        return;
    // A server that opens but lists nothing shows an empty list.
    std::unique_ptr<TStringList> names = lastTestConnection()->getDatabaseList();
    const QStringList items = names ? names->lines() : QStringList();
    const QString stored = m_database->text();
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        m_list->addItems(items);
    }
    if (isBlankText(stored)) {
        if (items.isEmpty()) {
            m_database->clear();
        } else {
            m_list->setCurrentRow(0);
            m_database->setText(items.first());
        }
    } else {
        qsizetype found = -1;
        for (qsizetype i = 0; i < items.size() && found < 0; ++i) {
            if (items.at(i).compare(stored, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0) {
            m_database->clear();
        } else {
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentRow(int(found));
        }
    }
    lastTestConnection()->closeConnect();
}

bool TDBCfgMysql_Frame_2::validateInput()
{
    if (isBlankText(m_database->text()))
        return refuse(QStringLiteral("inputDatabaseError"), m_list);
    return true;
}
