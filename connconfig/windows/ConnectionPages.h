#pragma once
// The connection side of the desktop program: the settings pages of a
// connection configuration (two for MySQL, two for Oracle, one generic page
// for any other kind), the login dialog in the connection's login prompt and
// the database error dialog in its hook. Headless programs install none of
// them, so a login prompt there fails with its message.

class TDBConnectConfig;
class TUIFrameList;

// Adds the pages of the configuration's kind to its empty page list.
void makeConnectionPages(TDBConnectConfig& config, TUIFrameList& pages);
void registerConnectionWindows();
