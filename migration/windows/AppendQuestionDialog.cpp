/*
 * Builds the modal question listing destination tables that already hold rows, and returns which
 * of its three buttons ended it. askAppendQuestion creates the dialog on the stack over the active
 * window, runs it through modalSeam and maps its result code to a TAppendAnswer. All texts come
 * from one resource section; localize rebuilds them on creation and again whenever the language
 * handler fires.
 */
#include "migration/windows/AppendQuestionDialog.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");
const QString kSection = QStringLiteral("AppendQuestion_Form");

// The handler receives the object it was registered with; the cast skips anything else.
void appendQuestionLanguageChanged(QObject* object)
{
    if (auto* dialog = qobject_cast<TAppendQuestion_Form*>(object))
        dialog->localize();
}

} // namespace

TAppendQuestion_Form::TAppendQuestion_Form(const std::vector<THeldRows>& tables, QWidget* parent)
    : QDialog(parent), m_held(tables)
{
    setObjectName(QStringLiteral("AppendQuestion_Form"));
    paintWhite(this);
    resize(520, 300);

    m_question = new QLabel(this);
    m_question->setObjectName(QStringLiteral("Label_Question"));
    m_question->setWordWrap(true);
    m_question->setTextFormat(Qt::PlainText);
    m_tables = new QPlainTextEdit(this);
    m_tables->setObjectName(QStringLiteral("Memo_Tables"));
    m_tables->setReadOnly(true);
    m_append = new QPushButton(this);
    m_append->setObjectName(QStringLiteral("Button_Append"));
    m_empty = new QPushButton(this);
    m_empty->setObjectName(QStringLiteral("Button_Empty"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("Button_Cancel"));
    // Nothing is written unless asked for.
    m_cancel->setDefault(true);
    m_cancel->setFocus();

    auto* right = new QVBoxLayout;
    right->addWidget(m_question);
    right->addWidget(m_tables, 1);
    layOutQuestionDialog(this, QStyle::SP_MessageBoxWarning, right, {m_append, m_empty, m_cancel});

    // Each button ends the dialog with its own code; Escape and closing end it through reject,
    // whose code 0 is kCancel.
    connect(m_append, &QPushButton::clicked, this, [this] { done(kAppend); });
    connect(m_empty, &QPushButton::clicked, this, [this] { done(kEmptyFirst); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    // Registered with this dialog as the object, so the destructor must remove it before the
    // dialog is gone.
    stringResourceManager().addLanguageHandler(&appendQuestionLanguageChanged, this);
    localize();
}

TAppendQuestion_Form::~TAppendQuestion_Form()
{
    stringResourceManager().removeLanguageHandler(&appendQuestionLanguageChanged, this);
}

void TAppendQuestion_Form::localize()
{
    applyLanguageFont(this);
    localizeComponent(this, kModule, kSection);
    setWindowTitle(resourceText(kModule, kSection, QStringLiteral("Title")));
    QStringList lines;
    // One line per table, from the keyed or keyless resource text, with the table name and its row
    // count as arguments.
    for (const THeldRows& table : m_held)
        lines << formatText(resourceText(kModule, kSection, table.keyed ? QStringLiteral("TableKeyed")
                                                                         : QStringLiteral("TableWithoutKey")),
                            {table.table, table.rows});
    m_tables->setPlainText(lines.join(u'\n'));
}

TAppendAnswer askAppendQuestion(const std::vector<THeldRows>& tables)
{
    TAppendQuestion_Form dialog(tables, QApplication::activeWindow());
    // Any code other than the two write answers, including a rejected dialog, is treated as
    // Cancel.
    switch (modalSeam().execDialog(&dialog)) {
    case TAppendQuestion_Form::kAppend: return TAppendAnswer::Append;
    case TAppendQuestion_Form::kEmptyFirst: return TAppendAnswer::EmptyFirst;
    default: return TAppendAnswer::Cancel;
    }
}
