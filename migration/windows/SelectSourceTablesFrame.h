#pragma once
// The source table page: the source tables listed by the worker, the chosen
// tables and custom statements in copy order, and its page module.

#include "foundation/KwStringsComponent.h"
#include "shell/windows/WizardPages.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class TCopyMapping;

class TSelectSourceTables_Frame : public QWidget {
    Q_OBJECT
public:
    explicit TSelectSourceTables_Frame(QWidget* parent = nullptr);
    ~TSelectSourceTables_Frame() override;

    // Fills the lists from the mapping and the source tables read.
    void fill(TCopyMapping& mapping, const QStringList& sourceTables);
    // The lists emptied and the reason shown (a failed load).
    void showLoadFailure(const QString& text);
    // The chosen entries in order.
    QStringList chosenEntries() const;
    // Statements while the page is open: sections "SQL@<name>".
    const TKwStringsComponent& statements() const { return m_statements; }

    void addTypedName();
    void selectTables();
    void removeTables();
    void addStatement();
    void editStatement(const QString& entry);

    QLineEdit* tableNameEdit() const { return m_tableName; }
    QListWidget* sourceList() const { return m_source; }
    QListWidget* matchList() const { return m_match; }
    QCheckBox* matchTableNames() const { return m_matchTableNames; }
    QLabel* failureLabel() const { return m_failure; }

private:
    // Opens the statement dialog; true with the name and text applied.
    bool runStatementDialog(QString& name, QString& text);
    bool inMatchList(const QString& name) const;

    TKwStringsComponent m_statements;
    TCopyMapping* m_mapping = nullptr; // not owned
    QStringList m_sourceTables;
    QLineEdit* m_tableName;
    QListWidget* m_source;
    QListWidget* m_match;
    QCheckBox* m_matchTableNames;
    QLabel* m_failure;
};

class TMatchTable_Module : public TFrameModule {
    Q_OBJECT
public:
    explicit TMatchTable_Module(TCopyMapping* mapping); // not owned
    ~TMatchTable_Module() override;

    void load(TFrameModuleUIFrame* page) override; // worker thread
    void show(TFrameModuleUIFrame* page) override;
    bool apply() override;
    void revert() override;
    bool validate() override;

    TSelectSourceTables_Frame* tablesFrame() const;
    QString loadFailure() const { return m_failure; }

private:
    TCopyMapping* m_mapping;
    QStringList m_tables; // read by the worker
    QString m_failure;    // why the last load failed
};
