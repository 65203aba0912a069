/*
 * Builds the Oracle page: user, password, service, address and port, schema, an ODBC driver box
 * and an optional connection string. Hidden Direct and Server edits hold the stored mode and
 * server text. Entering the page lists the installed drivers, fills the controls and takes the
 * service from the stored server text. It shows the address and port only in direct mode. Before
 * validation the server text is rebuilt from the visible fields: address:port:service in direct
 * mode, the service alone otherwise.
 */
#include "connconfig/windows/DBCfgOracleFrame.h"

#include "dbaccess/DataAccessModule.h"
#include "foundation/TextUtils.h"
#include "platform/db/OdbcSupport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TDBCfgOracle_Frame::TDBCfgOracle_Frame(QWidget* parent)
    : TDBCfgFrame(QStringLiteral("OracleFrame_ComponentNameMapping"), QStringLiteral("OracleFrame"), parent)
{
    setObjectName(QStringLiteral("DBCfgOracle_Frame"));
    QLabel* help = helpLabel();
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call adds a labelled edit on the next row. labelOut hands back the label for the
    // address and port rows, whose labels are shown or hidden with direct mode.
    auto field = [this, grid, &row](const char* labelName, const char* editName, QLabel** labelOut = nullptr) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        if (labelOut)
            *labelOut = label;
        return edit;
    };
    m_user = field("Label_UserName", "Edit_UserName");
    m_password = field("Label_Password", "Edit_Password");
    m_password->setEchoMode(QLineEdit::Password);
    m_service = field("Label_Service", "Edit_Service");
    m_ip = field("Label_IP", "Edit_IP", &m_ipLabel);
    m_port = field("Label_Port", "Edit_Port", &m_portLabel);
    m_port->setMaximumWidth(120);
    m_schema = field("Label_Schema", "Edit_Schema");
    auto* driverLabel = new QLabel(this);
    driverLabel->setObjectName(QStringLiteral("Label_Driver"));
    m_driver = new QComboBox(this);
    m_driver->setObjectName(QStringLiteral("ComboBox_Driver"));
    m_driver->setEditable(true);
    // NoInsert keeps typed names out of the list, so the list holds only the drivers found.
    m_driver->setInsertPolicy(QComboBox::NoInsert);
    // Without a choice the provider asks for the driver named "Oracle".
    m_driver->lineEdit()->setPlaceholderText(QStringLiteral("Oracle"));
    driverLabel->setBuddy(m_driver);
    grid->addWidget(driverLabel, row, 0);
    grid->addWidget(m_driver, row, 1);
    ++row;
    m_connectionString = field("Label_ConnectionString", "Edit_ConnectionString");
    m_connectionStringNote = new QLabel(this);
    m_connectionStringNote->setObjectName(QStringLiteral("Label_ConnectionStringUsed"));
    m_connectionStringNote->setWordWrap(true);
    // Shown by refreshConnectionStringNote while the connection string has text.
    m_connectionStringNote->hide();
    grid->addWidget(m_connectionStringNote, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Both carry settings that the page edits through other fields: Server is split on entry and
    // rebuilt by composeServer.
    m_direct = hiddenEdit("Edit_Direct");
    m_server = hiddenEdit("Edit_Server");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->addWidget(help);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch(1);

    connect(m_connectionString, &QLineEdit::textChanged, this, &TDBCfgOracle_Frame::refreshConnectionStringNote);
}

QString TDBCfgOracle_Frame::providerName() const { return providerNameOfKind(QStringLiteral("Oracle")); }

void TDBCfgOracle_Frame::enterPage()
{
    showHelpImage(7202);
    installAcceptSettings();
    localize();
    // The list is refilled before the settings are applied, so the stored driver text is set last
    // and is not lost in the refill.
    listDrivers();
    applySettings();
    const QString server = m_server->text();
    m_service->setText(server.mid(server.lastIndexOf(u':') + 1).trimmed());
    // Only the exact text True selects direct mode; any other text, or none, means the service
    // alone names the server.
    m_isDirect = m_direct->text() == QLatin1String("True");
    for (QWidget* w : {static_cast<QWidget*>(m_ipLabel), static_cast<QWidget*>(m_portLabel),
                       static_cast<QWidget*>(m_ip), static_cast<QWidget*>(m_port)})
        w->setVisible(m_isDirect);
    // The default port is filled in only in direct mode and only when the port is blank.
    if (m_isDirect && isBlankText(m_port->text()))
        m_port->setText(QStringLiteral("1521"));
    m_ip->setEnabled(true);
    m_port->setEnabled(true);
    refreshConnectionStringNote();
    m_user->setFocus();
}

void TDBCfgOracle_Frame::listDrivers()
{
    QStringList drivers;
    try {
        drivers = odbc::installedDrivers();
    } catch (const std::exception&) {
        // No driver manager answer: the box still takes a typed name.
    }
    const QString typed = m_driver->currentText();
    // The signals are blocked during the refill, and the typed text is put back afterwards because
    // clear drops it.
    const QSignalBlocker quiet(m_driver);
    m_driver->clear();
    m_driver->addItems(drivers);
    m_driver->setEditText(typed);
}

bool TDBCfgOracle_Frame::usesConnectionString() const { return !isBlankText(m_connectionString->text()); }

void TDBCfgOracle_Frame::refreshConnectionStringNote()
{
    m_connectionStringNote->setVisible(usesConnectionString());
}

void TDBCfgOracle_Frame::composeServer()
{
    if (m_isDirect)
        m_server->setText(m_ip->text() + u':' + m_port->text() + u':' + m_service->text());
    else
        m_server->setText(m_service->text());
}

bool TDBCfgOracle_Frame::validateInput()
{
    // Runs first because acceptSettings tests and stores right after this returns true, and both
    // read the hidden Server edit.
    composeServer();
    if (isBlankText(m_user->text()))
        return refuse(QStringLiteral("inputUsernameError"), m_user);
    // A connection string names the server itself.
    if (usesConnectionString())
        return true;
    if (isBlankText(m_service->text()))
        return refuse(QStringLiteral("inputServiceError"), m_service);
    // Address and port are required only in direct mode, where they are shown.
    if (m_isDirect && isBlankText(m_ip->text()))
        return refuse(QStringLiteral("inputIpError"), m_ip);
    if (m_isDirect && isBlankText(m_port->text()))
        return refuse(QStringLiteral("inputPortError"), m_port);
    return true;
}
