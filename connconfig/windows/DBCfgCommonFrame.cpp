/*
 * Implements the generic connection page: user, password, server, port and database in a
 * two-column grid. The port and database controls are enabled according to what the named provider
 * takes. Entering the page installs its Next handler, applies captions and fills the controls from
 * the configuration's settings. Focusing the database box tests a connection without a database
 * and fills the box with the server's list. Validation checks the port only when it is enabled and
 * not blank, and asks for a database only when that box is enabled.
 */
#include "connconfig/windows/DBCfgCommonFrame.h"

#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "platform/db/DbLinkLost.h"
#include "platform/db/DbProviderRegistry.h"
#include "shell/IDBConnection.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TDBCfgCommon_Frame::TDBCfgCommon_Frame(const QString& provider, QWidget* parent)
    : TDBCfgFrame(QStringLiteral("CommonFrame_ComponentNameMapping"), QStringLiteral("CommonFrame"), parent),
      m_provider(provider)
{
    setObjectName(QStringLiteral("DBCfgCommon_Frame"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Each row pairs a label, whose object name selects its caption, with its control as buddy;
    // row then advances so the next call lands on the line below.
    auto add = [this, grid, &row](const char* labelName, QWidget* control) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    auto* user = new QLineEdit(this);
    user->setObjectName(QStringLiteral("Edit_UserName"));
    add("Label_UserName", user);
    auto* password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("Edit_Password"));
    password->setEchoMode(QLineEdit::Password);
    add("Label_Password", password);
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("ComboBox_Server"));
    m_server->setEditable(true);
    add("Label_Server", m_server);
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("Edit_Port"));
    // The validator keeps out anything but digits and still allows a blank port, which
    // validateInput also lets through.
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    m_port->setMaximumWidth(120);
    add("Label_Port", m_port);
    m_database = new QComboBox(this);
    m_database->setObjectName(QStringLiteral("ComboBox_DataBase"));
    m_database->setEditable(true);
    // Sends this box's focus-in events to eventFilter, which refreshes the box's list of
    // databases.
    m_database->installEventFilter(this);
    add("Label_DataBase", m_database);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void TDBCfgCommon_Frame::enterPage()
{
    installAcceptSettings();
    localize();
    applySettings();
    const DbProviderRegistry& providers = DbProviderRegistry::instance();
    // A blank or unknown provider leaves both controls as they are, and Qt widgets start out
    // enabled.
    if (!isBlankText(m_provider) && providers.find(m_provider)) {
        m_port->setEnabled(providers.takesPort(m_provider));
        m_database->setEnabled(providers.takesDatabase(m_provider));
    }
}

bool TDBCfgCommon_Frame::eventFilter(QObject* watched, QEvent* event)
{
    // Every focus-in runs a new test connection, so each visit to the box asks the server again.
    if (watched == m_database && event->type() == QEvent::FocusIn)
        listDatabases();
    return TDBCfgFrame::eventFilter(watched, event);
}

void TDBCfgCommon_Frame::listDatabases()
{
    QString failure;
    // A failed test leaves the box's items as they were.
    if (!testConnection(failure, false))
        return;
    std::unique_ptr<TStringList> names;
    try {
        names = lastTestConnection()->getDatabaseList();
    } catch (const DbLinkLost&) {
        // Gone since it answered the test: nothing to offer, as when it is not reached.
    }
    if (names) {
        // The typed text is saved before clearing and restored afterwards, because addItems on the
        // emptied box makes the first listed name current.
        const QString typed = m_database->currentText();
        m_database->clear();
        m_database->addItems(names->lines());
        m_database->setCurrentText(typed);
    }
    // Closed whether or not a list came back; the connection object stays in the base frame until
    // the next test replaces it.
    lastTestConnection()->closeConnect();
}

bool TDBCfgCommon_Frame::validateInput()
{
    const QString port = m_port->text().trimmed();
    // A disabled port is never checked, and a blank one passes; only non-numeric text is refused.
    if (m_port->isEnabled() && !isBlankText(port) && !isIntegerText(port))
        return refuse(QStringLiteral("inputPortError"), m_port);
    if (m_database->isEnabled() && isBlankText(m_database->currentText()))
        return refuse(QStringLiteral("inputDataBaseError"), m_database);
    return true;
}
