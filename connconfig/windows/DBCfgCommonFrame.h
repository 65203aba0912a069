#pragma once
// The one page of a kind without pages of its own: log-in, server, port and
// database, as far as the provider takes them.

#include "connconfig/windows/DBCfgFrame.h"

class QComboBox;

class TDBCfgCommon_Frame : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgCommon_Frame(const QString& provider, QWidget* parent = nullptr);

    void enterPage() override;

    QLineEdit* portEdit() const { return m_port; }
    QComboBox* serverBox() const { return m_server; }
    QComboBox* databaseBox() const { return m_database; }

protected:
    QString providerName() const override { return m_provider; }
    bool validateInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The database box's items: the server's databases, when it can be reached.
    void listDatabases();

    QString m_provider;
    QLineEdit* m_port;
    QComboBox* m_server;
    QComboBox* m_database;
};
