/*
 * Copies texts from a named string-table section onto the controls a form or frame owns directly,
 * sets the current language's font, and keeps Qt's built-in texts in the current language.
 * localizeComponent looks the section up once and hands it to localizeWidget, which picks what to
 * set by the control's class. Tab pages are recognised by their parent chain before any class test
 * is made. followLanguageInQtTexts registers one process-wide translator with the string resource
 * manager, so that each change of language swaps the loaded Qt catalogue.
 */
#include "foundation/windows/WidgetLocalization.h"

#include "foundation/StringResource.h"
#include "foundation/TextUtils.h"
#include "foundation/windows/ImageLabel.h"
#include "foundation/windows/OwnedWidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

QString valueOf(const TStringList& lines, const QString& key)
{
    // Every text taken from the table passes through replaceEscapes before any widget receives it,
    // so captions, hints and memo texts all get the same escape handling.
    return replaceEscapes(lines.value(key));
}

void applyHint(QWidget* w, const TStringList& lines)
{
    const QString hint = valueOf(lines, w->objectName() + QStringLiteral(".Hint"));
    w->setToolTip(isBlankText(hint) ? QString() : hint);
}

// The tab widget whose page the widget is, or nullptr.
QTabWidget* tabOwner(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    // A tab page sits inside the QStackedWidget that QTabWidget keeps internally, so the check
    // climbs two parents. indexOf then confirms the widget really is one of the tab widget's pages
    // and not some other child of that stack.
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

bool isImage(const QLabel* label)
{
    // A TImageLabel counts as an image whatever it currently shows. A plain QLabel counts as one
    // only while it holds a pixmap or a movie, so a text label keeps getting its text.
    return qobject_cast<const TImageLabel*>(label) || !label->pixmap().isNull() || label->movie();
}

void localizeWidget(QWidget* w, const TStringList& lines)
{
    const QString name = w->objectName();
    // The tab test comes first, so a page that is also a label or a group box gets only its tab
    // text and no tool tip.
    if (QTabWidget* tabs = tabOwner(w)) {
        tabs->setTabText(tabs->indexOf(w), valueOf(lines, name));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (isImage(label))
            return;
        label->setText(valueOf(lines, name));
        applyHint(w, lines);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(valueOf(lines, name));
        applyHint(w, lines);
    } else if (qobject_cast<QToolButton*>(w)) {
        applyHint(w, lines);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setPlainText(valueOf(lines, name));
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        radio->setText(valueOf(lines, name));
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        check->setText(valueOf(lines, name));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(valueOf(lines, name));
    }
}

} // namespace

void localizeComponent(QWidget* formOrFrame, const QString& module, const QString& section)
{
    if (!formOrFrame)
        return;
    const TStringList* lines = resourceSection(module, section);
    if (!lines)
        return;
    // Only top-level dialogs and main windows take the Caption key. Frames embedded in a form
    // never get a window title from here.
    if (qobject_cast<QDialog*>(formOrFrame) || qobject_cast<QMainWindow*>(formOrFrame)) {
        const QString caption = valueOf(*lines, QStringLiteral("Caption"));
        if (!isBlankText(caption))
            formOrFrame->setWindowTitle(caption);
    }
    for (QWidget* w : directlyOwnedWidgets(formOrFrame))
        localizeWidget(w, *lines);
}

void applyLanguageFont(QFont& font)
{
    const QString language = stringResourceManager().currentLanguage();
    // Language codes are compared without regard to letter case, so "cn" and "CN" choose the same
    // font.
    if (language.compare(QLatin1String("CN"), Qt::CaseInsensitive) == 0) {
        font.setFamily(QStringLiteral("宋体"));
        font.setPointSize(9);
    } else if (language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0) {
        font.setFamily(QStringLiteral("Tahoma"));
        font.setPointSize(8);
    }
}

void applyLanguageFont(QWidget* widget)
{
    if (!widget)
        return;
    // The font is edited on a copy and then set back, because a widget's font cannot be changed in
    // place.
    QFont font = widget->font();
    applyLanguageFont(font);
    widget->setFont(font);
}

namespace {

// The Qt catalogue of a language, or nothing for English (Qt's own texts).
QString qtCatalogueOf(const QString& language)
{
    return language.compare(QStringLiteral("CN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("qtbase_zh_CN")
                                                                             : QString();
}

class TQtTextsTranslator : public QObject {
public:
    void follow()
    {
        const QString catalogue = qtCatalogueOf(stringResourceManager().currentLanguage());
        // Nothing happens when the catalogue is unchanged, so a repeated language event neither
        // reloads nor reinstalls the translator.
        if (catalogue == m_catalogue)
            return;
        // The translator is removed first, so a switch to English leaves no Chinese translator
        // installed, and a new catalogue is loaded while it is out of Qt's list.
        QCoreApplication::removeTranslator(&m_translator);
        // m_catalogue is updated even when loading fails. A missing catalogue file is therefore
        // not tried again until the language changes to something else.
        m_catalogue = catalogue;
        if (!catalogue.isEmpty()
            && m_translator.load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_translator);
    }

private:
    QTranslator m_translator;
    QString m_catalogue;
};

// A plain function callback: the manager hands back the object it was registered with, which here
// is always the static translator.
void qtTextsLanguageChanged(QObject* object) { static_cast<TQtTextsTranslator*>(object)->follow(); }

} // namespace

void followLanguageInQtTexts()
{
    // One for the process; registered again with each string resource manager.
    static TQtTextsTranslator translator;
    // Removing before adding stops the handler from being registered twice when this is called
    // again on the same manager.
    stringResourceManager().removeLanguageHandler(&qtTextsLanguageChanged, &translator);
    stringResourceManager().addLanguageHandler(&qtTextsLanguageChanged, &translator);
    // Applies the current language at once instead of waiting for the next change of language.
    translator.follow();
}
