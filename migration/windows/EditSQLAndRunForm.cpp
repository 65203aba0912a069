/*
 * Builds a dialog that shows a statement in a plain-text editor, with a run button (F9) above it
 * and Apply and Cancel below. Running passes the editor's current text to the runner the caller
 * supplied. Apply accepts the dialog and stays disabled until a run reports no failure. Texts come
 * from the string tables and are set again on each language switch through a handler that the
 * constructor registers and the destructor removes.
 */
#include "migration/windows/EditSQLAndRunForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The string manager calls this with the registered object on a language switch; the cast skips
// any object that is not this form.
void editSqlLanguageChanged(QObject* object)
{
    if (auto* form = qobject_cast<TFrom_EditSQLAndRun*>(object))
        form->localize();
}
} // namespace

TFrom_EditSQLAndRun::TFrom_EditSQLAndRun(const QString& statement, std::function<QString(const QString&)> run,
                                         QWidget* parent)
    : QDialog(parent), m_runner(std::move(run))
{
    setObjectName(QStringLiteral("From_EditSQLAndRun"));
    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("RichEdit_SQL"));
    // Plain text only, so pasted formatting never reaches the statement handed to the runner.
    m_editor->setAcceptRichText(false);
    m_editor->setPlainText(statement);
    m_run = new QToolButton(this);
    m_run->setObjectName(QStringLiteral("SpeedButton_runSQL"));
    m_run->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_run->setShortcut(QKeySequence(Qt::Key_F9));
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("Button_ok"));
    // Stays disabled until runStatement sees a run with no failure text.
    m_apply->setEnabled(false);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_run);
    bar->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_apply, cancel}) {
        button->setMinimumSize(75, 25);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_editor, 1);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(m_run, &QToolButton::clicked, this, &TFrom_EditSQLAndRun::runStatement);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Paired with the removal in the destructor, so that a later language switch never reaches a
    // deleted form.
    stringResourceManager().addLanguageHandler(&editSqlLanguageChanged, this);
    // Sets the texts once now; later switches arrive through the handler.
    localize();
}

TFrom_EditSQLAndRun::~TFrom_EditSQLAndRun()
{
    stringResourceManager().removeLanguageHandler(&editSqlLanguageChanged, this);
}

void TFrom_EditSQLAndRun::localize()
{
    applyLanguageFont(this);
    localizeComponent(this, QStringLiteral("MainDataResource"), QStringLiteral("From_EditSQLAndRun"));
}

void TFrom_EditSQLAndRun::runStatement()
{
    // With no runner the failure text is blank, so the statement counts as run and Apply is
    // enabled.
    const QString failure = m_runner ? m_runner(m_editor->toPlainText()) : QString();
    if (failure.isEmpty()) {
        // Once enabled, Apply stays enabled even if a later run fails.
        m_apply->setEnabled(true);
        modalSeam().showMessage(stringResourceText(1001), windowTitle());
    } else {
        modalSeam().showMessage(formatStringResource(1000, {failure}), windowTitle());
    }
}
