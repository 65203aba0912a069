#pragma once
// A connection's settings (the "MainProperty_..." lines of its
// configuration) as the data-access layer takes them: login, server and
// port go to their fields, the rest to the provider's options.

#include <QString>
#include <QStringList>

class DbConnection;
class TStringList;

// Applies the settings; true when they ask for a login prompt.
bool applyConnectSettings(DbConnection& connection, int kind, const TStringList& settings);
// The names of `settings` that neither applyConnectSettings nor the provider
// read (asked after opening): they have no effect.
QStringList unreadConnectSettings(const DbConnection& connection, int kind, const TStringList& settings);
// The run's provider options for one side: "DestCon.@name=value" lines
// (destination) or "SourceCon.@name=value" lines set option `name`.
void applyRunConnectOptions(DbConnection& connection, const QStringList& optionLines, bool destination);
