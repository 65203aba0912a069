#pragma once
// Oracle page 2: log-in, service, address and port (direct mode), the
// schema whose tables are listed and read, the ODBC driver and an optional
// whole connection string, which then replaces driver, service and address.

#include "connconfig/windows/DBCfgFrame.h"

class QComboBox;

class TDBCfgOracle_Frame : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgOracle_Frame(QWidget* parent = nullptr);

    void enterPage() override;

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* serviceEdit() const { return m_service; }
    QLineEdit* ipEdit() const { return m_ip; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* schemaEdit() const { return m_schema; }
    QLineEdit* serverEdit() const { return m_server; }
    QComboBox* driverBox() const { return m_driver; }
    QLineEdit* connectionStringEdit() const { return m_connectionString; }
    // Says that the connection string is used and what it replaces; shown only with one.
    QLabel* connectionStringNote() const { return m_connectionStringNote; }
    bool direct() const { return m_isDirect; }

protected:
    QString providerName() const override;
    bool validateInput() override;

private:
    // The stored server: "ip:port:service" in direct mode, else the service.
    void composeServer();
    // The installed ODBC drivers as the box's items, the typed text kept.
    void listDrivers();
    void refreshConnectionStringNote();
    bool usesConnectionString() const;

    bool m_isDirect = false;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_service;
    QLabel* m_ipLabel;
    QLineEdit* m_ip;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QLineEdit* m_schema;
    QLineEdit* m_direct;
    QLineEdit* m_server;
    QComboBox* m_driver;
    QLineEdit* m_connectionString;
    QLabel* m_connectionStringNote;
};
