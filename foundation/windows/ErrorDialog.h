#pragma once
// The database error dialog: a short message, the database's whole error
// text, and Yes/No. Lower layers reach it only through the error-dialog hook
// (showErrorDialog), which the desktop program fills at start-up.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TForm_ErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ErrorDialog(QWidget* parent = nullptr);
    ~TForm_ErrorDialog() override;

    // The detail passes the password mask: a driver may echo its connection string.
    void setTexts(const QString& message, const QString& detail);
    bool result() const { return m_result; }
    void localize();

    QLabel* messageLabel() const { return m_message; }
    QPlainTextEdit* detailMemo() const { return m_detail; }
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

private:
    void showTexts();

    bool m_result = false;
    QString m_messageText;
    QString m_detailText;
    QLabel* m_message;
    QPlainTextEdit* m_detail;
    QPushButton* m_yes;
    QPushButton* m_no;
};

// Shows the dialog through the modal seam; true exactly when Yes was pressed.
bool showDatabaseErrorDialog(const QString& message, const QString& detail);
// Puts showDatabaseErrorDialog into the error-dialog hook.
void installErrorDialogHook();
