/*
 * Asks one of two questions about a job's last run in a dialog whose texts come from string
 * resources. The first is whether to resume an unfinished run or start anew; the second is whether
 * to go on appending after a completed run or cancel. The two free functions build the dialog over
 * the active window and run it through the modal seam. The dialog localizes itself again on each
 * language change, through a handler it registers when built and removes when destroyed.
 */
#include "migration/windows/LastRunQuestionDialog.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");
const QString kSection = QStringLiteral("LastRunQuestion_Form");

// The handler is registered with the dialog as its object, and the cast limits it to dialogs of
// this class.
void lastRunQuestionLanguageChanged(QObject* object)
{
    if (auto* dialog = qobject_cast<TLastRunQuestion_Form*>(object))
        dialog->localize();
}

QString text(const char* key) { return resourceText(kModule, kSection, QLatin1String(key)); }

// Only kYes gives true. kNo equals QDialog's rejected code 0, so Escape or closing the window also
// give false.
bool ask(TLastRunQuestion_Form::TKind kind, const QString& said)
{
    TLastRunQuestion_Form dialog(kind, said, QApplication::activeWindow());
    return modalSeam().execDialog(&dialog) == TLastRunQuestion_Form::kYes;
}

} // namespace

TLastRunQuestion_Form::TLastRunQuestion_Form(TKind kind, const QString& said, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_said(said)
{
    setObjectName(QStringLiteral("LastRunQuestion_Form"));
    paintWhite(this);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("Label_LastRun"));
    m_text->setWordWrap(true);
    // Plain text, so the ledger's words are never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_question = new QLabel(this);
    m_question->setObjectName(QStringLiteral("Label_Question"));
    m_question->setWordWrap(true);
    m_question->setTextFormat(Qt::PlainText);
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("Button_Yes"));
    m_no = new QPushButton(this);
    m_no->setObjectName(QStringLiteral("Button_No"));
    // Enter resumes an interrupted run, but never appends without being asked to.
    QPushButton* preferred = kind == Resume ? m_yes : m_no;
    preferred->setDefault(true);
    preferred->setFocus();

    auto* right = new QVBoxLayout;
    right->addWidget(m_text);
    right->addWidget(m_question);
    right->addStretch(1);
    layOutQuestionDialog(this, kind == Resume ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxWarning, right,
                         {m_yes, m_no});

    connect(m_yes, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(m_no, &QPushButton::clicked, this, [this] { done(kNo); });
    stringResourceManager().addLanguageHandler(&lastRunQuestionLanguageChanged, this);
    localize();
    // As tall as the wrapped text needs: a long list of tables stays whole.
    constexpr int kWidth = 540;
    // The height is what the layout needs at 540 pixels wide, but at least 150. A layout needing
    // 320 gives 540×320; one needing 100 gives 540×150.
    resize(kWidth, std::max(150, layout()->totalHeightForWidth(kWidth)));
}

TLastRunQuestion_Form::~TLastRunQuestion_Form()
{
    // Unregistering keeps a later language change from calling into a destroyed dialog.
    stringResourceManager().removeLanguageHandler(&lastRunQuestionLanguageChanged, this);
}

void TLastRunQuestion_Form::localize()
{
    applyLanguageFont(this);
    const bool resume = m_kind == Resume;
    // This runs again on every language change, and it reads only m_kind and m_said, which are set
    // once in the constructor.
    setWindowTitle(text(resume ? "TitleResume" : "TitleRerun"));
    m_text->setText(m_said);
    // The resume offer is a question itself.
    m_question->setText(resume ? QString() : text("QuestionRerun"));
    m_question->setVisible(!resume);
    m_yes->setText(text(resume ? "Button_Resume" : "Button_GoOn"));
    m_no->setText(text(resume ? "Button_Anew" : "Button_Cancel"));
}

bool askResumeLastRun(const QString& question) { return ask(TLastRunQuestion_Form::Resume, question); }

bool askRerunCompleted(const QString& warning) { return ask(TLastRunQuestion_Form::Rerun, warning); }
