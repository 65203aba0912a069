/*
 * A modal picker that moves fields between an available list and a chosen list, in the order the
 * user moves them. Moves happen with the arrow buttons, a double click or Return, and each list
 * allows several selected items at once. OK refuses an empty chosen list. pick builds the dialog,
 * runs it through modalSeam, and turns the chosen fields into text with joinFields: a comma list,
 * or a row of "name= " conditions when the check box is ticked.
 */
#include "migration/windows/SelectFieldsForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("SelectFieldsForm");
} // namespace

TSelectFields_Form::TSelectFields_Form(const QStringList& fields, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectFields_Form"));
    resize(440, 340);
    auto* layout = new QGridLayout(this);
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("ListBox_FieldsList"));
    m_chosen = new QListWidget(this);
    m_chosen->setObjectName(QStringLiteral("ListBox_SelectFields"));
    // Extended selection lets several fields move in one click.
    for (QListWidget* list : {m_fields, m_chosen})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fields->addItems(fields);
    auto* moves = new QVBoxLayout;
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("SpeedButton1"));
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("SpeedButton2"));
    for (QToolButton* button : {add, remove}) {
        button->setText(resourceText(kModule, kSection, button->objectName())); // symbols in every language
        button->setMinimumSize(32, 25);
    }
    moves->addStretch(1);
    moves->addWidget(add);
    moves->addWidget(remove);
    moves->addStretch(1);
    m_expression = new QCheckBox(this);
    m_expression->setObjectName(QStringLiteral("CheckBox_WhereExpression"));
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button_OK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    layout->addWidget(m_fields, 0, 0);
    layout->addLayout(moves, 0, 1);
    layout->addWidget(m_chosen, 0, 2);
    layout->addWidget(m_expression, 1, 0, 1, 3);
    layout->addWidget(buttons, 2, 0, 1, 3);
    // Runs after every child has its object name, since the resource texts are looked up under the
    // same module and section.
    localizeComponent(this, kModule, kSection);
    setWindowTitle(resourceText(kModule, kSection, QStringLiteral("Caption")));

    // Both directions go through moveSelected, so a field is never in both lists.
    connect(add, &QToolButton::clicked, this, [this] { moveSelected(m_fields, m_chosen); });
    connect(remove, &QToolButton::clicked, this, [this] { moveSelected(m_chosen, m_fields); });
    // A double click or Return in a list moves its selection.
    for (QListWidget* list : {m_fields, m_chosen})
        actOnReturnInList(list);
    connect(m_fields, &QListWidget::itemActivated, this, [this] { moveSelected(m_fields, m_chosen); });
    connect(m_chosen, &QListWidget::itemActivated, this, [this] { moveSelected(m_chosen, m_fields); });
    connect(ok, &QPushButton::clicked, this, &TSelectFields_Form::applyChoice);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSelectFields_Form::~TSelectFields_Form() = default;

// The taken items are appended at the end of the target, so the chosen order is the order of
// moving. A field moved back also lands at the end of the available list, not at its old place.
void TSelectFields_Form::moveSelected(QListWidget* from, QListWidget* to)
{
    to->addItems(takeSelectedListItems(from));
}

QStringList TSelectFields_Form::chosen() const { return listItemTexts(m_chosen); }

void TSelectFields_Form::applyChoice()
{
    // With nothing chosen the message is shown and the dialog stays open, so an accepted dialog
    // always has at least one field.
    if (m_chosen->count() == 0) {
        modalSeam().showMessage(resourceText(kModule, kSection, QStringLiteral("ErrorMsg_NoSelectedFields")),
                                QStringLiteral("Varnoke"));
        return;
    }
    accept();
}

// For ["A","B"], a list gives "A,B". As conditions, "%s= " gives "A= ", then " and %s= " adds "
// and B= ", so the result is "A=  and B= ". An empty list gives empty text either way.
QString TSelectFields_Form::joinFields(const QStringList& fields, bool expression)
{
    QString text;
    for (int i = 0; i < fields.size(); ++i) {
        if (expression)
            text += formatText(i == 0 ? QStringLiteral("%s= ") : QStringLiteral(" and %s= "), {fields.at(i)});
        else
            text += i == 0 ? fields.at(i) : u',' + fields.at(i);
    }
    return text;
}

// Cancel returns the empty string, and callers take empty text to mean nothing should be inserted.
QString TSelectFields_Form::pick(const QStringList& fields, QWidget* parent)
{
    TSelectFields_Form form(fields, parent);
    if (modalSeam().execDialog(&form) != QDialog::Accepted)
        return QString();
    return joinFields(form.chosen(), form.expression()->isChecked());
}
