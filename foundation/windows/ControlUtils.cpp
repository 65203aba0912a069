/*
 * Moves text between a form's edit controls and name=value lists, and adds helpers for list boxes,
 * question dialogs and keeping the UI responsive. collectControlValues and applyControlValues walk
 * only the widgets the form owns directly. Each control's object name is looked up in the map, and
 * the mapped value is the key in the target or values list. actOnReturnInList installs a filter
 * that the view owns. For a plain Return the filter routes both ShortcutOverride and KeyPress
 * through listTookReturn, which another filter may also call itself.
 */
#include "foundation/windows/ControlUtils.h"

#include "foundation/TextUtils.h"
#include "foundation/windows/ImageLabel.h"
#include "foundation/windows/OwnedWidgets.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPalette>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Each processEvents call handles only the events pending at that moment. Running many rounds lets
// events that earlier rounds posted run as well.
constexpr int kPumpRounds = 101;

bool isValueControl(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QPlainTextEdit*>(w);
}

// Keypad Enter carries KeypadModifier, which is masked out, so it still counts as plain. Shift,
// Ctrl or Alt with Return does not.
bool isPlainReturn(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class TListReturnFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return listTookReturn(watched, event); }
};

} // namespace

void actOnReturnInList(QAbstractItemView* view) { view->installEventFilter(new TListReturnFilter(view)); }

bool listTookReturn(QObject* watched, QEvent* event)
{
    // Both event types are needed. Accepting ShortcutOverride keeps a shortcut or default button
    // from taking the key, and only the following KeyPress activates the item. Returning true in
    // either case keeps the event from the view itself.
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress)
        return false;
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view || !isPlainReturn(static_cast<QKeyEvent*>(event)))
        return false;
    if (override) {
        // Accepted, the key comes to the list instead of a shortcut.
        event->accept();
        return true;
    }
    const QModelIndex current = view->currentIndex();
    // Emits the view's activated signal by name with a direct connection, so connected slots run
    // before this returns. Without a valid current item the key is still swallowed.
    if (current.isValid())
        QMetaObject::invokeMethod(view, "activated", Qt::DirectConnection, Q_ARG(QModelIndex, current));
    return true;
}

void collectControlValues(const QWidget* formOrFrame, const TStringList* map, TStringList* target,
                          bool stripLineBreaks)
{
    if (!map || !target)
        return;
    // Only direct children count, so controls inside a nested frame need a call of their own for
    // that frame.
    for (QWidget* w : directlyOwnedWidgets(formOrFrame)) {
        if (!isValueControl(w))
            continue;
        const QString key = map->value(w->objectName());
        // A control whose name the map lacks is skipped, so the target keeps whatever value it had
        // for it.
        if (key.isEmpty())
            continue;
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            text = stripLineBreaks ? removeLineBreaks(memo->toPlainText()) : memo->toPlainText();
        target->setValue(key, text);
    }
}

void applyControlValues(const QWidget* formOrFrame, const TStringList* map, const TStringList* values)
{
    if (!map || !values)
        return;
    for (QWidget* w : directlyOwnedWidgets(formOrFrame)) {
        if (!isValueControl(w))
            continue;
        const QString key = map->value(w->objectName());
        // Unlike collecting, an unmapped control is cleared here rather than left untouched.
        const QString text = key.isEmpty() ? QString() : values->value(key);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(text);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The find is exact and case-sensitive. When no item matches, findText gives -1 and
            // setCurrentIndex(-1) clears the selection.
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->setPlainText(text);
        }
    }
}

std::unique_ptr<TStringList> selectedListItems(const QListWidget* listBox)
{
    auto out = std::make_unique<TStringList>();
    if (!listBox)
        return out;
    for (int row = 0; row < listBox->count(); ++row) {
        const QListWidgetItem* item = listBox->item(row);
        if (item->isSelected())
            out->add(item->text());
    }
    return out;
}

QStringList listItemTexts(const QListWidget* listBox)
{
    QStringList texts;
    for (int row = 0; listBox && row < listBox->count(); ++row)
        texts << listBox->item(row)->text();
    return texts;
}

int listRowOf(const QListWidget* listBox, const QString& name)
{
    for (int row = 0; listBox && row < listBox->count(); ++row)
        if (listBox->item(row)->text().compare(name, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

QStringList takeSelectedListItems(QListWidget* listBox)
{
    QStringList texts;
    // The row advances only when the item stays. takeItem shifts later rows up, so after removing
    // row 2 the next item to check is again at row 2.
    for (int row = 0; listBox && row < listBox->count();) {
        if (listBox->item(row)->isSelected()) {
            // The taken item no longer belongs to the list, and the unique_ptr deletes it once its
            // text is copied.
            const std::unique_ptr<QListWidgetItem> item(listBox->takeItem(row));
            texts << item->text();
        } else {
            ++row;
        }
    }
    return texts;
}

void pumpMessages(QWidget* panel)
{
    // repaint paints immediately instead of scheduling an update, so the panel shows before the
    // event rounds start.
    if (panel)
        panel->repaint();
    for (int i = 0; i < kPumpRounds; ++i)
        QCoreApplication::processEvents();
}

TImageLabel* copyTemplateImage(const TImageLabel* templateImage, int tag, QWidget* parent)
{
    if (!templateImage || !parent)
        return nullptr;
    auto* copy = new TImageLabel(parent);
    copy->setPixmap(templateImage->pixmap());
    copy->setScaledContents(templateImage->hasScaledContents());
    copy->setAlignment(templateImage->alignment());
    copy->setGeometry(templateImage->geometry());
    copy->setSizePolicy(templateImage->sizePolicy());
    copy->setCursor(templateImage->cursor());
    copy->setAutoFillBackground(templateImage->autoFillBackground());
    copy->setAttribute(Qt::WA_TranslucentBackground,
                       templateImage->testAttribute(Qt::WA_TranslucentBackground));
    copy->setClickHandler(templateImage->clickHandler());
    copy->setToolTip(templateImage->toolTip());
    copy->setTag(tag);
    // A child created after its parent is already visible stays hidden until shown.
    copy->show();
    return copy;
}

void paintWhite(QWidget* widget)
{
    // Without auto-fill the white Window colour of the palette would not be painted behind the
    // widget.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Qt::white);
    widget->setPalette(pal);
}

QLabel* layOutQuestionDialog(QWidget* dialog, QStyle::StandardPixmap icon, QBoxLayout* content,
                             std::initializer_list<QPushButton*> buttons)
{
    auto* image = new QLabel(dialog);
    image->setPixmap(dialog->style()->standardIcon(icon).pixmap(48, 48));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    top->addLayout(content, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // Passing the dialog makes this its top-level layout, which then owns top, row and the content
    // layout.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top, 1);
    layout->addLayout(row);
    return image;
}
