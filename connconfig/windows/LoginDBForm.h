#pragma once
// The login dialog asked for when a stored connection carries no password.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TForm_LoginDB : public QDialog {
    Q_OBJECT
public:
    explicit TForm_LoginDB(QWidget* parent = nullptr);
    ~TForm_LoginDB() override;

    bool confirmed() const { return m_confirmed; }
    void localize();

    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    bool m_confirmed = false;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the dialog through the modal seam with the given texts; when OK is
// pressed they become what was typed and the result is true. Called from
// another thread, it waits while the UI thread shows the dialog.
bool showLoginDialog(QString& userName, QString& password);
