/*
 * A modal picker for one table name. It shows the given names in a wrapping list, an edit box
 * filled with the preset, and OK and Cancel. Clicking a name, moving through the list or
 * double-clicking copies the name into the box, and a double click also applies it. pick returns
 * the trimmed text after the dialog is accepted, or an empty string otherwise.
 */
#include "migration/windows/SelectTableNameForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/windows/WidgetLocalization.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("SelectTableNameForm");
} // namespace

TFrm_SelectTableName::TFrm_SelectTableName(const QStringList& tables, const QString& preset, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_SelectTableName"));
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true); // two columns and more, as many as fit
    m_list->setResizeMode(QListView::Adjust);
    m_list->addItems(tables);
    layout->addWidget(m_list, 1);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label_TableName"));
    m_name = new QLineEdit(preset, this);
    m_name->setObjectName(QStringLiteral("ET_TableName"));
    label->setBuddy(m_name);
    layout->addWidget(label);
    layout->addWidget(m_name);
    auto* buttons = new QDialogButtonBox(this);
    // Button captions start empty and come from localizeComponent below, keyed by object name.
    auto* ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    layout->addWidget(buttons);
    localizeComponent(this, kModule, kSection);
    setWindowTitle(resourceText(kModule, kSection, QStringLiteral("Caption")));

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { m_name->setText(item->text()); });
    // Arrow keys pick too; the first current item the list sets itself does not.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item, QListWidgetItem* previous) {
        if (item && previous)
            m_name->setText(item->text());
    });
    // A double click takes the name and applies it at once, with the same blank check as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        m_name->setText(item->text());
        applyName();
    });
    // OK goes through applyName rather than accept, so a blank name cannot close the dialog.
    connect(ok, &QPushButton::clicked, this, &TFrm_SelectTableName::applyName);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_SelectTableName::~TFrm_SelectTableName() = default;

void TFrm_SelectTableName::applyName()
{
    // Whitespace-only text counts as blank; after the message the dialog stays open.
    if (m_name->text().trimmed().isEmpty()) {
        modalSeam().showMessage(resourceText(kModule, kSection, QStringLiteral("ErrorMsg_EmptyTableName")),
                                QStringLiteral("Varnoke"));
        return;
    }
    accept();
}

QString TFrm_SelectTableName::pick(const QStringList& tables, const QString& preset, QWidget* parent)
{
    TFrm_SelectTableName form(tables, preset, parent);
    // A dialog that is not accepted gives an empty string; an accepted one has passed applyName's
    // blank check.
    if (modalSeam().execDialog(&form) != QDialog::Accepted)
        return QString();
    return form.nameEdit()->text().trimmed();
}
