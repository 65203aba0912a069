#pragma once
// The custom statement dialog: name and text of a statement, tool buttons
// that write SELECT statements from the source tables and fields, and the
// statement's result read on demand. A statement applies only after it was
// executed unchanged.

#include <QDialog>
#include <QStringList>

#include <memory>

class IDBConnection;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TSQLResultModel;

class TSelectSQL_Form : public QDialog {
    Q_OBJECT
public:
    TSelectSQL_Form(IDBConnection* connection, const QStringList& tables, QWidget* parent = nullptr); // not owned
    ~TSelectSQL_Form() override;

    void setStatement(const QString& name, const QString& text);
    QString statementName() const;
    QString statementText() const;

    void generateSelect();   // ToolButton1
    void insertTableName();  // ToolButton2
    void insertFieldNames(); // ToolButton3
    void executeQuery();     // ToolButton4
    void applyStatement();   // Button_OK

    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* memo() const { return m_memo; }
    QTabWidget* pages() const { return m_pages; }
    QTableView* grid() const { return m_grid; }
    TSQLResultModel* resultModel() const { return m_result.get(); }

protected:
    void done(int result) override;

private:
    QString pickTable();

    IDBConnection* m_connection; // not owned
    QStringList m_tables;
    QString m_pickedTable;
    QString m_testedText;
    bool m_tested = false;
    QLineEdit* m_name;
    QPlainTextEdit* m_memo;
    QTabWidget* m_pages;
    QTableView* m_grid;
    std::unique_ptr<TSQLResultModel> m_result;
};

// Shows the dialog modally with the name and text; true when the user
// applied, and then name and text hold the dialog's values.
bool runSelectSQLDialog(QString& name, QString& text, IDBConnection* connection, const QStringList& tables);
