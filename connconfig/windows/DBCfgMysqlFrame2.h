#pragma once
// MySQL page 2: the database, chosen from the server's list (its own
// schemas left out), or typed when the server could not be reached or
// lists none.

#include "connconfig/windows/DBCfgFrame.h"

class QListWidget;

class TDBCfgMysql_Frame_2 : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgMysql_Frame_2(QWidget* parent = nullptr);

    void enterPage() override;
    // Lists the server's databases and selects the stored one, if any; when
    // the server cannot be reached the name is typed instead. Both say so.
    void fillDatabaseList();
    // The listed names without the server's own schemas, the stored one chosen
    // when listed (else it is cleared); none listed: the name is typed.
    void showDatabases(QStringList names);
    void localize() override;

    QListWidget* databaseList() const { return m_list; }
    QLineEdit* databaseEdit() const { return m_database; }
    QLabel* statusLabel() const { return m_status; }

protected:
    QString providerName() const override;
    bool validateInput() override;

private:
    // The status line; typed: the name edit in place of the list.
    void showStatus(const QString& key, bool typed);

    QListWidget* m_list;
    QLabel* m_select;
    QLabel* m_status;
    QString m_statusKey;
    QLineEdit* m_database;
};
