/*
 * Implements what all settings frames share. It localizes captions from a resource section and
 * re-localizes when the language changes. It fills controls from the configuration's settings, and
 * stores them back, through a component map. It also builds test connections from a copy of those
 * settings. Pages call installAcceptSettings on entering, so the wizard's Next runs
 * acceptSettings: validateInput, then testConnection, then storeSettings. The frame keeps the last
 * test connection and its settings copy until the next test replaces them.
 */
#include "connconfig/windows/DBCfgFrame.h"

#include "connconfig/DBConnectConfig.h"
#include "dbaccess/DataAccessModule.h"
#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/ImageLabel.h"
#include "foundation/windows/OwnedWidgets.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/IDBConnectConfig.h"
#include "shell/IDBConnection.h"
#include "shell/UIContext.h"
#include "shell/windows/WizardPages.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QString kModule = QStringLiteral("UniDAC_UIResource");
const QString kProviderKey = QStringLiteral("MainProperty_ProviderName");
const QString kPasswordKey = QStringLiteral("MainProperty_Password");
const QString kLoginPromptKey = QStringLiteral("MainProperty_LoginPrompt");

void frameLanguageChanged(QObject* object)
{
    // The cast skips any registered object that is not a frame.
    if (auto* frame = qobject_cast<TDBCfgFrame*>(object))
        frame->localize();
}

} // namespace

TDBCfgFrame::TDBCfgFrame(const QString& mapSection, const QString& captionSection, QWidget* parent)
    : QWidget(parent), m_mapSection(mapSection), m_captionSection(captionSection),
      m_scratch(std::make_unique<TStringList>())
{
    markSelfLocalizing(this);
    paintWhite(this);
    setMinimumSize(451, 304);
    // The destructor removes this same handler and object pair, so a deleted frame is not called
    // back on a language change.
    stringResourceManager().addLanguageHandler(&frameLanguageChanged, this);
}

TDBCfgFrame::~TDBCfgFrame()
{
    stringResourceManager().removeLanguageHandler(&frameLanguageChanged, this);
}

void TDBCfgFrame::setOwnerObject(void* config) { m_config = static_cast<IDBConnectConfig*>(config); }

void TDBCfgFrame::localize() { localizeComponent(this, kModule, m_captionSection); }

QString TDBCfgFrame::captionText(const QString& key) const { return resourceText(kModule, m_captionSection, key); }

IUIContext* TDBCfgFrame::context() const
{
    // The owner page is stored untyped. The cast yields null when no page is set or the page is
    // not a TAbsUIFrame, and the callers then do nothing.
    auto* page = dynamic_cast<TAbsUIFrame*>(static_cast<IUIFrame*>(m_page));
    return page ? page->context() : nullptr;
}

void TDBCfgFrame::installNext(std::function<bool()> handler)
{
    if (IUIContext* ctx = context())
        ctx->setOnNext(std::move(handler));
}

void TDBCfgFrame::showHelpImage(int tag)
{
    // The image is made once; the template belongs to the main window.
    if (findChild<TImageLabel*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (IUIContext* ctx = context())
        copyTemplateImage(qobject_cast<const TImageLabel*>(ctx->getHelpImage()), tag, this);
}

const TStringList* TDBCfgFrame::componentMap() const { return dataAccessSection(m_mapSection); }

void TDBCfgFrame::applySettings()
{
    // Without an owner configuration, the controls keep their current values.
    if (m_config)
        applyControlValues(this, componentMap(), m_config->getSettings());
}

void TDBCfgFrame::storeSettings()
{
    TStringList* settings = m_config->getSettings();
    collectControlValues(this, componentMap(), settings);
    // The provider name is written after the controls, so the stored provider always matches this
    // page's kind.
    settings->setValue(kProviderKey, providerName());
}

QLineEdit* TDBCfgFrame::hiddenEdit(const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->hide();
    return edit;
}

QLabel* TDBCfgFrame::helpLabel()
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label_Help"));
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

bool TDBCfgFrame::refuse(const QString& key, QWidget* focus)
{
    modalSeam().showMessage(captionText(key), QStringLiteral("Varnoke"));
    if (focus)
        focus->setFocus();
    return false;
}

bool TDBCfgFrame::testConnection(QString& failureText, bool withDatabase)
{
    failureText.clear();
    if (!m_config)
        return false;
    // The copy starts from every stored setting, so options that have no control still reach the
    // test.
    m_scratch->setLines(m_config->getSettings()->lines());
    // The test uses what was typed: a saved job's login prompt is not asked here.
    while (m_scratch->contains(kLoginPromptKey))
        m_scratch->removeAt(m_scratch->indexOfName(kLoginPromptKey));
    // Control values then overwrite the mapped keys in the copy; the configuration itself is not
    // changed until storeSettings.
    collectControlValues(this, componentMap(), m_scratch.get());
    m_scratch->setValue(kProviderKey, providerName());
    if (!withDatabase)
        m_scratch->setValue(QStringLiteral("MainProperty_Database"), QString());
    // The old connection is destroyed before the new one is created, so two test connections are
    // never alive at once.
    m_test.reset();
    m_test = m_config->createConnectionWith(*m_scratch);
    if (m_test->connect(failureText, false))
        return true;
    // A server may echo what it was given; the password typed never shows.
    const QString password = m_scratch->value(kPasswordKey);
    // Passwords shorter than three characters are not replaced, so one or two characters do not
    // mask every match in the message; maskPasswords then runs over the whole text.
    if (password.size() >= 3)
        failureText.replace(password, QString::fromLatin1(kPasswordMask));
    failureText = maskPasswords(failureText);
    return false;
}

bool TDBCfgFrame::acceptSettings()
{
    if (!validateInput())
        return false;
    QString failure;
    bool accepted = testConnection(failure);
    // A passed test closes its connection at once. A failed one asks the user, and a true answer
    // from the dialog keeps the settings anyway.
    if (accepted)
        m_test->closeConnect();
    else
        accepted = showErrorDialog(settingsPageText(QStringLiteral("testDBConnectFail")), failure);
    if (!accepted)
        return false;
    storeSettings();
    return true;
}
