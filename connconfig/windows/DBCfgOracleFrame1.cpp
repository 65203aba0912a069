/*
 * Builds the first Oracle settings page, where two radio buttons choose between client software
 * and direct mode, each with explanation labels below it. The choice is kept as the text "True" or
 * "False" in a hidden edit. Toggling either button rewrites that text. Entering the page loads the
 * settings and sets the buttons from the stored text with their signals blocked. Next writes the
 * text once more and stores the settings without testing a connection.
 */
#include "connconfig/windows/DBCfgOracleFrame1.h"

#include "dbaccess/DataAccessModule.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A word-wrapped label indented 22 pixels on the left with 6 below, placed after a radio button in
// the group's layout; its text is not set here.
QLabel* explanation(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setContentsMargins(22, 0, 0, 6);
    return label;
}

} // namespace

TDBCfgOracle_Frame_1::TDBCfgOracle_Frame_1(QWidget* parent)
    : TDBCfgFrame(QStringLiteral("OracleFrame_ComponentNameMapping"), QStringLiteral("OracleFrame"), parent)
{
    setObjectName(QStringLiteral("DBCfgOracle_Frame_1"));
    resize(495, 405);
    QLabel* help = helpLabel();
    auto* link = new QGroupBox(this);
    link->setObjectName(QStringLiteral("RadioGroup_Link"));
    m_client = new QRadioButton(link);
    m_client->setObjectName(QStringLiteral("RadioButton_Client"));
    m_client->setChecked(true);
    QLabel* client = explanation(link, "Label_Client");
    m_direct = new QRadioButton(link);
    m_direct->setObjectName(QStringLiteral("RadioButton_Direct"));
    QLabel* direct = explanation(link, "Label_Direct");
    QLabel* direct2 = explanation(link, "Label_Direct2");
    auto* linkLayout = new QVBoxLayout(link);
    linkLayout->addWidget(m_client);
    linkLayout->addWidget(client);
    linkLayout->addWidget(m_direct);
    linkLayout->addWidget(direct);
    linkLayout->addWidget(direct2);
    m_directEdit = hiddenEdit("Edit_Direct");
    hiddenEdit("Edit_Server");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->addWidget(help);
    layout->addWidget(link);
    layout->addStretch(1);

    // Both buttons are connected because a click toggles both, and modeClicked reads only
    // m_direct, so either call writes the same text: choosing Direct fires toggled on both buttons
    // and each call writes "True".
    connect(m_client, &QRadioButton::toggled, this, &TDBCfgOracle_Frame_1::modeClicked);
    connect(m_direct, &QRadioButton::toggled, this, &TDBCfgOracle_Frame_1::modeClicked);
}

QString TDBCfgOracle_Frame_1::providerName() const { return providerNameOfKind(QStringLiteral("Oracle")); }

void TDBCfgOracle_Frame_1::modeClicked()
{
    m_directEdit->setText(m_direct->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void TDBCfgOracle_Frame_1::enterPage()
{
    showHelpImage(7201);
    installNext([this] { return storeMode(); });
    localize();
    // The hidden edit holds the stored mode only after the settings are applied, so the buttons
    // are set afterwards.
    applySettings();
    // Showing the stored mode must not rewrite the stored text.
    const QSignalBlocker quietClient(m_client);
    const QSignalBlocker quietDirect(m_direct);
    // Any text other than exactly "True", the empty one included, shows client mode.
    const bool direct = m_directEdit->text() == QLatin1String("True");
    m_direct->setChecked(direct);
    m_client->setChecked(!direct);
}

bool TDBCfgOracle_Frame_1::storeMode()
{
    // Client is checked in the constructor before the connections exist, so a page left untouched
    // never toggles; this call still writes "False" before the settings are stored.
    modeClicked();
    storeSettings();
    return true;
}
