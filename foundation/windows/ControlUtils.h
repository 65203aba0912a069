#pragma once
// Moving values between a form's edit controls and name=value lists, and
// small helpers for list boxes, progress panels and the help image.

#include "foundation/StringList.h"

#include <QStyle>

#include <initializer_list>
#include <memory>

class QAbstractItemView;
class QBoxLayout;
class QEvent;
class QObject;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TImageLabel;

// For every QLineEdit, QComboBox and QPlainTextEdit the form or frame owns
// directly (OwnedWidgets.h): the map gives the key for the control's name;
// a non-empty key is set in the target to the control's text (an empty text
// removes it). With stripLineBreaks, plain text edits lose TAB, CR and LF.
void collectControlValues(const QWidget* formOrFrame, const TStringList* map, TStringList* target,
                          bool stripLineBreaks = false);
// The reverse: each such control's text becomes the value of its mapped key,
// or the empty text when unmapped or missing. A non-editable combo box
// selects the item with that text (none when there is no such item).
void applyControlValues(const QWidget* formOrFrame, const TStringList* map, const TStringList* values);

// Texts of the selected items, in row order.
std::unique_ptr<TStringList> selectedListItems(const QListWidget* listBox);
// Texts of all items, in row order.
QStringList listItemTexts(const QListWidget* listBox);
// Row of the first item whose text equals name ignoring letter case, or -1.
int listRowOf(const QListWidget* listBox, const QString& name);
// Removes the selected items; their texts in row order.
QStringList takeSelectedListItems(QListWidget* listBox);

// Return and Enter in a list act on the list: its current item is activated,
// as a double click activates it, and neither a window's Return shortcut nor a
// dialog's default button gets the key. The view owns the filter it installs.
void actOnReturnInList(QAbstractItemView* view);
// The same as an event filter's step: true when the event (to watched) was
// Return in a list and has been dealt with.
bool listTookReturn(QObject* watched, QEvent* event);

// Repaints the panel, then processes pending UI events 101 times, so that a
// progress text shows during a long step on the UI thread.
void pumpMessages(QWidget* panel);

// The white background of the wizard's pages, forms and dialogs.
void paintWhite(QWidget* widget);

// The layout of the program's question dialogs: the standard icon at the top
// left, the content beside it, the buttons in their order at the bottom
// right. The icon's label (the dialog owns it).
QLabel* layOutQuestionDialog(QWidget* dialog, QStyle::StandardPixmap icon, QBoxLayout* content,
                             std::initializer_list<QPushButton*> buttons);

// A visible copy of the template image on the parent (picture, geometry,
// cursor, size policy, alignment, transparency, click handler) carrying the
// tag; nullptr when there is no template or no parent. The parent owns it.
TImageLabel* copyTemplateImage(const TImageLabel* templateImage, int tag, QWidget* parent);
