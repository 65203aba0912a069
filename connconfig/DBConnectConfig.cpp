#include "connconfig/DBConnectConfig.h"

#include "dbaccess/DBConnection.h"
#include "dbaccess/DataAccessModule.h"
#include "foundation/CommonUtils.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "shell/UIFrameList.h"

namespace {
const QString kPasswordKey = QStringLiteral("MainProperty_Password");
const QString kLoginPromptKey = QStringLiteral("MainProperty_LoginPrompt");
TConnectionPagesMaker g_pagesMaker = nullptr;
} // namespace

void setConnectionPagesMaker(TConnectionPagesMaker maker) { g_pagesMaker = maker; }

TDBConnectConfig::TDBConnectConfig(int kind) : m_kind(kind), m_settings(getSettings())
{
    // Line for line, empty values included: the defaults are not set through
    // setValue, which would drop them.
    if (const TStringList* defaults = dataAccessSection(QStringLiteral("Default_") + dbKindName(kind)))
        getSettings()->setLines(defaults->lines());
}

TDBConnectConfig::~TDBConnectConfig() = default;

TUIFrameList* TDBConnectConfig::getPages()
{
    TUIFrameList* pages = TAbsDBConnectConfig::getPages();
    if (pages->count() == 0 && g_pagesMaker)
        g_pagesMaker(*this, *pages);
    return pages;
}

QString TDBConnectConfig::getPublicSettingsText() const
{
    // Every password goes: a line of a password key (a hand-edited settings
    // text may repeat the name) and a password inside any value, such as the
    // PWD of a connection string. The public text must hold none at all.
    TStringList copy;
    for (const QString& line : m_settings->lines()) {
        const QString name = TStringList::nameOf(line);
        if (!TStringList::hasName(line))
            copy.add(withoutPasswords(line));
        else if (!isPasswordKey(name.section(u'.', -1))) // also as a provider's option "<provider>.PWD"
            copy.add(name + u'=' + withoutPasswords(line.mid(name.size() + 1)));
    }
    copy.setValue(kLoginPromptKey, QStringLiteral("True"));
    return copy.text();
}

void TDBConnectConfig::loadPassword(const TStringList& lines)
{
    if (lines.isEmpty())
        return;
    TStringList& settings = *getSettings();
    settings.setValue(kPasswordKey, lines.value(kPasswordKey));
    settings.setValue(kLoginPromptKey, QStringLiteral("False"));
}

std::unique_ptr<IDBConnection> TDBConnectConfig::createConnectionWith(const TStringList& settings)
{
    // The program's own context until a run gives its own.
    auto connection = std::make_unique<TDBConnection>(m_kind, TCopyContext::ofProcess());
    connection->setConnectParams(settings);
    return connection;
}

TDBConnectConfigCreator::TDBConnectConfigCreator(const QString& name)
    : TAbsDBConnectConfigCreator(name, QStringLiteral("UniDAC_DBTypeDescription"), name)
{
}

std::unique_ptr<IDBConnectConfig> TDBConnectConfigCreator::create()
{
    return std::make_unique<TDBConnectConfig>(dbKindCode(name()));
}

QString settingsPageText(const QString& key)
{
    return resourceText(QStringLiteral("UniDAC_UIResource"), QStringLiteral("global"), key);
}
