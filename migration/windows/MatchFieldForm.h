#pragma once
// The field matching dialog: per table the source fields to copy, in order,
// and their destination names. It edits copies of the field-match sections
// and writes them back only when every table passes its checks.

#include "foundation/KwStringsComponent.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class IDBConnection;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStringListModel;
class QToolButton;
class TCopyMapping;
class TFieldMetadataList;

// One row: the source field and its type, an arrow, the destination field
// and the type it has or will get.
struct TMatchFieldInfo {
    QLineEdit* source = nullptr;
    QComboBox* destination = nullptr;
    QLabel* sourceType = nullptr;
    QLabel* destType = nullptr;
};

class TMatchField_Form : public QDialog {
    Q_OBJECT
public:
    explicit TMatchField_Form(TCopyMapping& mapping, QWidget* parent = nullptr); // not owned
    ~TMatchField_Form() override;

    void switchToTable(const QString& table);
    void saveRows();
    void selectFields();
    void removeFields();
    void addTypedField();
    void applyMatches();
    // Shows the statement that creates the current table's destination, as
    // the run will send it (built by the run's own code).
    void showStatement();
    // The statement dialog's text for the current table, as showStatement shows it.
    QString statementText();
    std::unique_ptr<QDialog> makeStatementDialog();

    QListWidget* tableList() const { return m_tables; }
    QListWidget* sourceList() const { return m_sourceFields; }
    QListWidget* selectedList() const { return m_selectedFields; }
    QLineEdit* fieldEdit() const { return m_fieldEdit; }
    const std::vector<TMatchFieldInfo>& rows() const { return m_rows; }
    const TKwStringsComponent& working() const { return m_working; }

private:
    void appendRows(const QStringList& names);
    void clearRows();
    void showTypes();
    // The first problem of a table's working section, or the empty text.
    QString tableProblem(const QString& table) const;
    int destKind() const;

    TCopyMapping& m_mapping;
    TKwStringsComponent m_working;
    QString m_current;
    QStringList m_destFields;
    std::vector<TMatchFieldInfo> m_rows;
    QListWidget* m_tables;
    QListWidget* m_sourceFields;
    QListWidget* m_selectedFields;
    QLineEdit* m_fieldEdit;
    QToolButton* m_add;
    QToolButton* m_select;
    QToolButton* m_remove;
    QWidget* m_rowsWidget;
    QGridLayout* m_grid;
    QStringListModel* m_destModel;
};

// Shows the dialog modally on the mapping; true when applied.
bool runMatchFieldForm(TCopyMapping& mapping);
