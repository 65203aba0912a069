/*
 * Builds a login dialog with a user name field, a masked password field, and OK and Cancel
 * buttons. Its texts and font are refreshed on each language change through a handler that the
 * constructor registers and the destructor removes. showLoginDialog fills the fields, shows the
 * dialog and hands back what was typed only when OK was pressed. Called off the UI thread, it runs
 * itself on the UI thread instead.
 */
#include "connconfig/windows/LoginDBForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The manager passes back the object the handler was registered with; the cast leaves out any
// object that is not a login form.
void loginLanguageChanged(QObject* object)
{
    if (auto* form = qobject_cast<TForm_LoginDB*>(object))
        form->localize();
}

} // namespace

TForm_LoginDB::TForm_LoginDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_LoginDB"));
    resize(412, 247);
    auto* userLabel = new QLabel(this);
    userLabel->setObjectName(QStringLiteral("Label_UserName"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("Edit_UserName"));
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(this);
    passwordLabel->setObjectName(QStringLiteral("Label_PassWord"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_PassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("Button_OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("Button_Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 40, 32, 20);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The flag is set only here: Cancel and closing the window both leave it false, and
    // showLoginDialog reads this flag, not the dialog's exec result.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_confirmed = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Paired with the removal in the destructor, so the manager never calls back into a destroyed
    // form.
    stringResourceManager().addLanguageHandler(&loginLanguageChanged, this);
    localize();
}

TForm_LoginDB::~TForm_LoginDB()
{
    stringResourceManager().removeLanguageHandler(&loginLanguageChanged, this);
}

void TForm_LoginDB::localize()
{
    // The language's font is applied before the texts, which are looked up by object name under
    // Form_LoginDB.
    QFont font = this->font();
    applyLanguageFont(font);
    setFont(font);
    localizeComponent(this, QStringLiteral("MainDataResource"), QStringLiteral("Form_LoginDB"));
}

bool showLoginDialog(QString& userName, QString& password)
{
    // The source table page connects in its worker; a window lives only on the
    // UI thread, which serves this call while it polls the worker.
    QCoreApplication* app = QCoreApplication::instance();
    // With no application instance the dialog is shown on the current thread.
    if (app && QThread::currentThread() != app->thread()) {
        bool confirmed = false;
        // The calling thread blocks until the lambda has run on the application's thread, so the
        // captured references stay valid. There the nested call takes the direct path below.
        QMetaObject::invokeMethod(
            app, [&] { confirmed = showLoginDialog(userName, password); }, Qt::BlockingQueuedConnection);
        return confirmed;
    }
    // The active window may be null, and then the dialog has no parent.
    TForm_LoginDB dialog(QApplication::activeWindow());
    dialog.userEdit()->setText(userName);
    dialog.passwordEdit()->setText(password);
    modalSeam().execDialog(&dialog);
    // On Cancel, userName and password keep the values passed in.
    if (!dialog.confirmed())
        return false;
    userName = dialog.userEdit()->text();
    password = dialog.passwordEdit()->text();
    return true;
}
