/*
 * Replaces the installed modal seam with a scripted one for as long as the object lives, recording
 * each message, question and open-dialog start folder, and answering from values and lists the
 * test fills beforehand. The constructor installs it through setModalSeam and keeps what that call
 * returned; the destructor reinstalls it, so nested seams unwind in scope order. ensureWidgetApp
 * creates at most one offscreen QApplication per process.
 */
#pragma once
// A modal seam whose answers the test scripts, recording what was shown.

#include "foundation/ModalSeam.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>

#include <functional>

class TScriptedSeam : public IModalSeam {
public:
    TScriptedSeam() : m_previous(setModalSeam(this)) {}
    ~TScriptedSeam() override { setModalSeam(m_previous); }

    QStringList messages;
    QStringList questions;
    bool answer = false;
    QStringList files;     // answers of the open dialogs, in order
    QStringList saveFiles; // answers of the save dialogs, in order
    QStringList openedIn;  // the folders the open dialogs started in
    std::function<int(QDialog*)> onDialog;

    void showMessage(const QString& text, const QString&) override { messages << text; }
    bool askYesNo(const QString& question, const QString&) override
    {
        questions << question;
        return answer;
    }
    QString openFileName(const QString&, const QString& folder, const QString&, const QString&) override
    {
        openedIn << folder;
        // Answers are used front to back and removed; an empty list gives a null QString.
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return saveFiles.isEmpty() ? QString() : saveFiles.takeFirst();
    }
    // Takes from the same files list as openFileName, so a test using both must queue their
    // answers in call order.
    QString folderName(const QString&, const QString&) override { return files.isEmpty() ? QString() : files.takeFirst(); }
    int execDialog(QObject* dialog) override
    {
        auto* d = qobject_cast<QDialog*>(dialog);
        // Gives 0 when no onDialog is set or the object is not a QDialog.
        return d && onDialog ? onDialog(d) : 0;
    }

private:
    IModalSeam* m_previous;
};

inline void ensureWidgetApp()
{
    // Static because QApplication keeps referring to argc and argv after construction.
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}
