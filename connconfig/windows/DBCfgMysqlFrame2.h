#pragma once
// MySQL page 2: the database, chosen from the server's list.

#include "connconfig/windows/DBCfgFrame.h"

class QListWidget;

class TDBCfgMysql_Frame_2 : public TDBCfgFrame {
    Q_OBJECT
public:
    explicit TDBCfgMysql_Frame_2(QWidget* parent = nullptr);

    void enterPage() override;
    // Lists the server's databases and selects the stored one; silent when
    // the server cannot be reached.
    void fillDatabaseList();

    QListWidget* databaseList() const { return m_list; }
    QLineEdit* databaseEdit() const { return m_database; }

protected:
    QString providerName() const override;
    bool validateInput() override;

private:
    QListWidget* m_list;
    QLineEdit* m_database;
};
