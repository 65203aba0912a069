/*
 * A modal error dialog that shows a message above a read-only detail text and asks a yes/no
 * question. Yes, or the Y key, sets m_result and accepts; No, the N key or Return reject.
 * showDatabaseErrorDialog builds it on the active window, runs it through modalSeam and returns
 * its result, and installErrorDialogHook registers that function. The dialog keeps its own copies
 * of both texts, so that localize, which runs again on every language change, can reapply them
 * after the resource texts are set.
 */
#include "foundation/windows/ErrorDialog.h"

#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("From_ErrorDialog");

// The handler gets back the object it was registered with; the cast leaves out anything that is
// not this dialog.
void errorDialogLanguageChanged(QObject* object)
{
    if (auto* dialog = qobject_cast<TForm_ErrorDialog*>(object))
        dialog->localize();
}

} // namespace

TForm_ErrorDialog::TForm_ErrorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("From_ErrorDialog"));
    paintWhite(this);
    resize(480, 300);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label_Message"));
    m_message->setWordWrap(true);
    // Plain text, so a message that holds markup is shown as it stands and not rendered.
    m_message->setTextFormat(Qt::PlainText);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox_detail"));
    m_detail = new QPlainTextEdit(group);
    m_detail->setObjectName(QStringLiteral("Memo_detail"));
    m_detail->setReadOnly(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_detail);
    m_no = new QPushButton(this);
    m_no->setObjectName(QStringLiteral("Button_No"));
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("Button_Yes"));
    // No is the default, so a plain Return answers No.
    m_no->setDefault(true);

    auto* right = new QVBoxLayout;
    right->addWidget(m_message);
    right->addWidget(group, 1);
    // The order puts Yes to the left of No.
    layOutQuestionDialog(this, QStyle::SP_MessageBoxCritical, right, {m_yes, m_no})
        ->setObjectName(QStringLiteral("Image_Error"));

    connect(m_yes, &QPushButton::clicked, this, [this] {
        m_result = true;
        accept();
    });
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    // Y and N answer wherever the focus is (the detail text takes no typing).
    for (auto [key, button] : {std::pair{Qt::Key_Y, m_yes}, std::pair{Qt::Key_N, m_no}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    // This registration is undone in the destructor, so the handler never reaches a destroyed
    // dialog.
    stringResourceManager().addLanguageHandler(&errorDialogLanguageChanged, this);
    localize();
}

TForm_ErrorDialog::~TForm_ErrorDialog()
{
    stringResourceManager().removeLanguageHandler(&errorDialogLanguageChanged, this);
}

void TForm_ErrorDialog::setTexts(const QString& message, const QString& detail)
{
    m_messageText = message;
    // The detail is masked before it is stored, so re-showing it after a language change never
    // shows passwords. CRLF pairs become single LFs.
    m_detailText = maskPasswords(detail);
    m_detailText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    showTexts();
}

void TForm_ErrorDialog::showTexts()
{
    m_message->setText(m_messageText);
    m_detail->setPlainText(m_detailText);
}

void TForm_ErrorDialog::localize()
{
    QFont font = this->font();
    applyLanguageFont(font);
    setFont(font);
    QFont messageFont = font;
    // A font is sized either in points or in pixels, and pointSizeF is -1 for the latter. The +2
    // therefore applies in whichever unit is set, for example 9 pt becomes 11 pt.
    if (font.pointSizeF() > 0)
        messageFont.setPointSizeF(font.pointSizeF() + 2);
    else
        messageFont.setPixelSize(font.pixelSize() + 2);
    m_message->setFont(messageFont);
    localizeComponent(this, kModule, kSection);
    setWindowTitle(resourceText(kModule, kSection, QStringLiteral("Title")));
    // The section has no keys for the message and the detail: they keep their texts.
    showTexts();
}

bool showDatabaseErrorDialog(const QString& message, const QString& detail)
{
    // The active window may be null; the dialog then has no parent.
    TForm_ErrorDialog dialog(QApplication::activeWindow());
    dialog.setTexts(message, detail);
    modalSeam().execDialog(&dialog);
    return dialog.result();
}

void installErrorDialogHook() { setErrorDialogHook(&showDatabaseErrorDialog); }
