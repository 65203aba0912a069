/*
 * Builds the first MySQL page: a local or remote choice with the server address, the user name and
 * password, and the port. A hidden database edit carries the database setting through the page.
 * Entering the page chooses local or remote by whether a server text was stored, then linkChanged
 * shows and enables the address only for remote. Validation requires a user and a port, and an
 * address when remote. For a local server it clears the address before the settings are tested and
 * stored.
 */
#include "connconfig/windows/DBCfgMysqlFrame.h"

#include "dbaccess/DataAccessModule.h"
#include "foundation/TextUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TDBCfgMysql_Frame::TDBCfgMysql_Frame(QWidget* parent)
    : TDBCfgFrame(QStringLiteral("MysqlFrame_ComponentNameMapping"), QStringLiteral("MysqlFrame"), parent)
{
    setObjectName(QStringLiteral("DBCfgMysql_Frame"));
    QLabel* help = helpLabel();

    auto* link = new QGroupBox(this);
    link->setObjectName(QStringLiteral("RadioGroup_Link"));
    m_local = new QRadioButton(link);
    m_local->setObjectName(QStringLiteral("RadioButton_Local"));
    // Local is the starting choice until enterPage reads the stored server.
    m_local->setChecked(true);
    m_remote = new QRadioButton(link);
    m_remote->setObjectName(QStringLiteral("RadioButton_Remote"));
    m_ipLabel = new QLabel(link);
    m_ipLabel->setObjectName(QStringLiteral("Label_IP"));
    m_server = new QLineEdit(link);
    m_server->setObjectName(QStringLiteral("Edit_Server"));
    // Starts disabled to match the local default; linkChanged keeps the address and its label in
    // step with the buttons.
    m_server->setEnabled(false);
    m_ipLabel->setBuddy(m_server);
    auto* linkLayout = new QGridLayout(link);
    linkLayout->addWidget(m_local, 0, 0);
    linkLayout->addWidget(m_remote, 0, 1);
    linkLayout->addWidget(m_ipLabel, 0, 2);
    linkLayout->addWidget(m_server, 0, 3);
    linkLayout->setColumnStretch(3, 1);

    auto* userBox = new QGroupBox(this);
    userBox->setObjectName(QStringLiteral("GroupBox_User"));
    auto* userLabel = new QLabel(userBox);
    userLabel->setObjectName(QStringLiteral("Label_UserName"));
    m_user = new QLineEdit(userBox);
    m_user->setObjectName(QStringLiteral("Edit_UserName"));
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(userBox);
    passwordLabel->setObjectName(QStringLiteral("Label_Password"));
    m_password = new QLineEdit(userBox);
    m_password->setObjectName(QStringLiteral("Edit_Password"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    auto* userLayout = new QGridLayout(userBox);
    userLayout->addWidget(userLabel, 0, 0);
    userLayout->addWidget(m_user, 0, 1);
    userLayout->addWidget(passwordLabel, 1, 0);
    userLayout->addWidget(m_password, 1, 1);
    userLayout->setColumnStretch(1, 1);

    auto* portBox = new QGroupBox(this);
    portBox->setObjectName(QStringLiteral("GroupBox_Port"));
    m_port = new QLineEdit(portBox);
    m_port->setObjectName(QStringLiteral("Edit_Port"));
    m_port->setMaximumWidth(120);
    auto* portLayout = new QHBoxLayout(portBox);
    portLayout->addWidget(m_port);
    portLayout->addStretch(1);

    // Carries the database setting through this page without showing it.
    hiddenEdit("Edit_Database");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->addWidget(help);
    layout->addWidget(link);
    layout->addWidget(userBox);
    layout->addWidget(portBox);
    layout->addStretch(1);
    // Tab order is set across the three group boxes, whose controls sit in separate layouts.
    setTabOrder(m_local, m_remote);
    setTabOrder(m_remote, m_server);
    setTabOrder(m_server, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_port);

    // clicked is emitted only for user actions, not for setChecked, so enterPage calls linkChanged
    // itself after setting the buttons.
    connect(m_local, &QRadioButton::clicked, this, &TDBCfgMysql_Frame::linkChanged);
    connect(m_remote, &QRadioButton::clicked, this, &TDBCfgMysql_Frame::linkChanged);
}

QString TDBCfgMysql_Frame::providerName() const { return providerNameOfKind(QStringLiteral("MySQL")); }

void TDBCfgMysql_Frame::linkChanged()
{
    const bool remote = m_remote->isChecked();
    m_server->setEnabled(remote);
    m_ipLabel->setEnabled(remote);
    m_ipLabel->setVisible(remote);
    m_server->setVisible(remote);
}

void TDBCfgMysql_Frame::enterPage()
{
    showHelpImage(7101);
    installAcceptSettings();
    localize();
    applySettings();
    // Any stored text, blanks too, means a remote server.
    const bool remote = !m_server->text().isEmpty();
    m_remote->setChecked(remote);
    m_local->setChecked(!remote);
    linkChanged();
    // The default port is filled in only when the port is blank; for example, a stored 3307 stays.
    if (!m_port->isHidden() && isBlankText(m_port->text()))
        m_port->setText(QStringLiteral("3306"));
    m_user->setFocus();
}

bool TDBCfgMysql_Frame::validateInput()
{
    if (isBlankText(m_user->text()))
        return refuse(QStringLiteral("inputUsernameError"), m_user);
    // A local server's address box is disabled, so it is not checked.
    if (m_server->isEnabled() && isBlankText(m_server->text()))
        return refuse(QStringLiteral("inputIpError"), m_server);
    if (isBlankText(m_port->text()))
        return refuse(QStringLiteral("inputPortError"), m_port);
    // A local server has no address: the stored settings lose it.
    if (m_local->isChecked())
        m_server->clear();
    return true;
}
