/*
 * Implements the desktop modal seam with Qt widgets: message boxes, yes/no questions, file and
 * folder pickers, and running the program's dialogs. Every box and picker is parented to the
 * application's active window. The open and save pickers share one runner that differs only in
 * accept mode and file mode. qtFileDialogFilter rewrites the program's pipe-separated filter text
 * into Qt's form before a file dialog is built.
 */
#include "platform/windows/WidgetModalSeam.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QWidget* dialogParent()
{
    // Null when no window of the application is active, in which case the dialogs open top-level.
    return QApplication::activeWindow();
}

QString runFileDialog(QFileDialog::AcceptMode mode, const QString& caption, const QString& folder,
                      const QString& filter, const QString& defaultExt)
{
    QFileDialog dialog(dialogParent(), caption, folder, qtFileDialogFilter(filter));
    dialog.setAcceptMode(mode);
    // Opening needs an existing file, while saving accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString suffix = defaultExt;
    // Leading dots are stripped, so ".csv" and "csv" both give the suffix csv, which Qt adds to a
    // typed name that has none.
    while (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    // A cancelled dialog, or an accepted one with no selection, gives an empty string.
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

void TWidgetModalSeam::showMessage(const QString& text, const QString& caption)
{
    // An empty caption falls back to the application's display name.
    QMessageBox::information(dialogParent(), caption.isEmpty() ? QApplication::applicationDisplayName() : caption,
                             text);
}

bool TWidgetModalSeam::askYesNo(const QString& question, const QString& caption)
{
    // No is the default button, and any answer other than Yes returns false.
    return QMessageBox::question(dialogParent(), caption, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void TWidgetModalSeam::askYesNoLater(const QString& question, const QString& caption,
                                     const std::function<void(bool yes)>& answered)
{
    auto* box = new QMessageBox(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No,
                                dialogParent());
    box->setDefaultButton(QMessageBox::No);
    // WA_DeleteOnClose frees the box once it closes. The lambda uses the box as its context
    // object, so it is disconnected when the box is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, answered](int) {
        // Any outcome other than the Yes button answers false.
        answered(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
    });
    box->open();
}

QString TWidgetModalSeam::openFileName(const QString& caption, const QString& folder, const QString& filter,
                                       const QString& defaultExt)
{
    return runFileDialog(QFileDialog::AcceptOpen, caption, folder, filter, defaultExt);
}

QString TWidgetModalSeam::saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                       const QString& defaultExt)
{
    return runFileDialog(QFileDialog::AcceptSave, caption, folder, filter, defaultExt);
}

QString TWidgetModalSeam::folderName(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
}

int TWidgetModalSeam::execDialog(QObject* dialog)
{
    auto* d = qobject_cast<QDialog*>(dialog);
    return d ? d->exec() : 0;
}

QString qtFileDialogFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Entries are read in pairs: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)",
    // and a lone trailing description is kept as it is.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        if (i + 1 >= parts.size()) {
            entries.append(description);
            break;
        }
        QString pattern = parts.at(i + 1);
        pattern.replace(u';', u' ');
        entries.append(description + QStringLiteral(" (") + pattern.simplified() + u')');
    }
    return entries.join(QStringLiteral(";;"));
}
