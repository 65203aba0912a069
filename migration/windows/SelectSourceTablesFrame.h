#pragma once
// The source table page: the source tables listed by the worker, the chosen
// tables and custom statements in copy order, and its page module.

#include "dbaccess/SplitKey.h"
#include "foundation/KwStringsComponent.h"
#include "shell/windows/WizardPages.h"

#include <QHash>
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

    // Fills the lists from the mapping and the source tables read, with the
    // dictionary's estimates of their sizes (by name; none for a table the
    // statistics do not cover).
    void fill(TCopyMapping& mapping, const QStringList& sourceTables,
              const QHash<QString, TTableSize>& sizes = {});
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
    // Shows the source tables matching the filter box's patterns (blank or
    // space-separated; shell-style, any letter case; a word without * ? [
    // matches anywhere in the name); hidden tables lose their selection.
    void applyFilter();
    void selectAllShown();
    void selectNone();
    void retranslate();

    QLineEdit* tableNameEdit() const { return m_tableName; }
    QListWidget* sourceList() const { return m_source; }
    QListWidget* matchList() const { return m_match; }
    QCheckBox* matchTableNames() const { return m_matchTableNames; }
    QLabel* failureLabel() const { return m_failure; }
    QLineEdit* filterEdit() const { return m_filter; }
    QLabel* filterCount() const { return m_filterCount; }
    // Data roles of a source table's item: estimated rows and bytes (-1 unknown).
    static constexpr int kRowsRole = Qt::UserRole + 1;
    static constexpr int kBytesRole = Qt::UserRole + 2;

private:
    // Opens the statement dialog; true with the name and text applied.
    bool runStatementDialog(QString& name, QString& text);
    bool inMatchList(const QString& name) const;
    void addSourceName(const QString& name);
    bool sourceHasTable(const QString& name) const;
    void showFilterCount();

    TKwStringsComponent m_statements;
    TCopyMapping* m_mapping = nullptr; // not owned
    QStringList m_sourceTables;
    QHash<QString, TTableSize> m_sizes;
    bool m_loaded = false; // the source's tables were listed
    QLineEdit* m_tableName;
    QListWidget* m_source;
    QListWidget* m_match;
    QCheckBox* m_matchTableNames;
    QLabel* m_failure;
    QLineEdit* m_filter;
    QLabel* m_filterCount;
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
    QHash<QString, TTableSize> m_sizes; // read by the worker
    QString m_failure;    // why the last load failed
};
