/*
 * Declares the first MySQL page, with its radio buttons and edits exposed through accessors, and
 * its own validation and provider name overriding the base frame.
 */
#pragma once
// MySQL page 1: local or remote server, port and log-in.

#include "connconfig/windows/DBCfgFrame.h"

class QGroupBox;
class QRadioButton;

class TDBCfgMysql_Frame : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgMysql_Frame(QWidget* parent = nullptr);

    void enterPage() override;

    // These hand out the page's own child widgets, which the page deletes with itself.
    QRadioButton* localButton() const { return m_local; }
    QRadioButton* remoteButton() const { return m_remote; }
    QLineEdit* serverEdit() const { return m_server; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* portEdit() const { return m_port; }

protected:
    QString providerName() const override;
    bool validateInput() override;

private:
    // Shows and enables the address and its label only while Remote is checked.
    void linkChanged();

    QRadioButton* m_local;
    QRadioButton* m_remote;
    // Hidden and disabled together with the address edit.
    QLabel* m_ipLabel;
    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_port;
};
