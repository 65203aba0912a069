#pragma once
// Oracle page 1: the connection mode, client software or direct TCP/IP.

#include "connconfig/windows/DBCfgFrame.h"

class QRadioButton;

class TDBCfgOracle_Frame_1 : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgOracle_Frame_1(QWidget* parent = nullptr);

    void enterPage() override;
    // Next: stores the mode; no test, the log-in is on the next page.
    bool storeMode();

    QRadioButton* clientButton() const { return m_client; }
    QRadioButton* directButton() const { return m_direct; }
    QLineEdit* directEdit() const { return m_directEdit; }

protected:
    QString providerName() const override;

private:
    void modeClicked();

    QRadioButton* m_client;
    QRadioButton* m_direct;
    QLineEdit* m_directEdit;
};
