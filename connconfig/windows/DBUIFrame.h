#pragma once
// A connection settings page: its title names the configuration's kind
// ("%s configuration").

#include "shell/windows/WizardPages.h"

class IDBConnectConfig;

class TDBUIFrame : public TEventUIFrame {
public:
    // frame: owned; config: not owned, the page's owner.
    TDBUIFrame(QWidget* frame, IDBConnectConfig* config);

    QString getDisplayTitle() const override;
    IDBConnectConfig* configuration() const { return m_config; }

private:
    IDBConnectConfig* m_config; // not owned
};
