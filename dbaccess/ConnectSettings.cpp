/*
 * Turns a connection's settings into fields and provider options, and reports which settings have
 * no effect. applyConnectSettings copies every setting into the options and sets the login,
 * server, database and port fields. It then drops the names held as fields from the options, and
 * adds the dialect's own connect options. unreadConnectSettings runs after the connection opens,
 * because it needs the names the provider asked for. applyRunConnectOptions overlays per-run
 * options for one side.
 */
#include "dbaccess/ConnectSettings.h"

#include "foundation/StringList.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbDialect.h"
#include "shell/GlobalOptions.h"

#include <QSet>

namespace {
const QString kProviderName = QStringLiteral("MainProperty_ProviderName");
const QString kUserName = QStringLiteral("MainProperty_Username");
const QString kPassword = QStringLiteral("MainProperty_Password");
const QString kServer = QStringLiteral("MainProperty_Server");
const QString kDatabase = QStringLiteral("MainProperty_Database");
const QString kPort = QStringLiteral("MainProperty_Port");
const QString kLoginPrompt = QStringLiteral("MainProperty_LoginPrompt");
} // namespace

bool applyConnectSettings(DbConnection& c, int kind, const TStringList& settings)
{
    c.setProviderName(settings.value(kProviderName));
    // All settings are copied first, and the names taken as fields are removed below; LoginPrompt
    // is not removed and stays among the options.
    c.options() = settings;
    c.setUserName(settings.value(kUserName));
    c.setPassword(settings.value(kPassword));
    c.setServer(settings.value(kServer));
    c.setDatabase(settings.value(kDatabase));
    bool portOk = false;
    const int port = settings.value(kPort).trimmed().toInt(&portOk);
    const DbDialect& dialect = dbDialect(kind);
    // A port that fails to parse or is below 1 falls back to the dialect default: " 3307 " gives
    // 3307, while "0" or "abc" gives the default.
    c.setPort(portOk && port >= 1 ? port : dialect.defaultPort);
    bool promptOk = false;
    // A LoginPrompt that does not parse as a boolean means no prompt.
    const bool prompt = textToBool(settings.value(kLoginPrompt), promptOk);
    for (const QString& name : {kProviderName, kUserName, kPassword, kServer, kDatabase, kPort}) {
        qsizetype index;
        // Every copy of a name is removed, not just the first.
        while ((index = c.options().indexOfName(name)) >= 0)
            c.options().removeAt(index);
    }
    // Only an exact case-insensitive match such as "utf-8" adds UseUnicode.
    if (dialect.charsetSelectsUnicode &&
        c.options().value(QStringLiteral("Charset")).compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
        c.options().setValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    setOptionValues(c.options(), dialect.connectOptions);
    return promptOk && prompt;
}

QStringList unreadConnectSettings(const DbConnection& connection, int kind, const TStringList& settings)
{
    // What setConnectParams reads itself; the rest is for the provider.
    static const QStringList readHere = {kProviderName, kUserName, kPassword, kServer, kDatabase, kPort, kLoginPrompt,
                                         QStringLiteral("Charset")};
    // The provider's asked names are kept in lower case, so each name is lowered before lookup.
    const QSet<QString>& asked = connection.settings().askedOptions;
    QStringList unread;
    for (qsizetype i = 0; i < settings.count(); ++i) {
        if (!TStringList::hasName(settings.at(i)))
            continue;
        const QString name = settings.name(i).trimmed();
        if (name.isEmpty() || readHere.contains(name, Qt::CaseInsensitive) || asked.contains(name.toLower()))
            continue;
        if (dbDialect(kind).ownerSchemas && name.compare(QStringLiteral("Schema"), Qt::CaseInsensitive) == 0)
            continue; // the owner whose tables are read
        unread << name;
    }
    return unread;
}

void applyRunConnectOptions(DbConnection& connection, const QStringList& optionLines, bool destination)
{
    const QString prefix = destination ? QStringLiteral("DestCon.@") : QStringLiteral("SourceCon.@");
    for (const QString& line : optionLines) {
        const QString name = TStringList::nameOf(line);
        // "DestCon.@Timeout=30" sets option Timeout to 30; a bare prefix is ignored.
        if (name.startsWith(prefix, Qt::CaseSensitive) && name.size() > prefix.size())
            connection.options().setValue(name.mid(prefix.size()), line.mid(name.size() + 1));
    }
}
