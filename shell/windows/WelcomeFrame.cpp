/*
 * Implements the first wizard page: the user picks a configuration file, a dump file for
 * operations that take one, and an operation. nextCheck validates the choice and starts it through
 * the main form. m_params starts as a copy of the run parameters and changes only when nextCheck
 * succeeds. refresh re-localises and refills every widget, then updateVisibility, describeChoice
 * and describeJob run in turn, so the edits, operation choice, next-action text and job
 * description follow what is chosen. When the run parameters set runFlag, the first refresh posts
 * an event that moves on by itself and drops the first error message.
 */
#include "shell/windows/WelcomeFrame.h"

#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/ZipUtils.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/OwnedWidgets.h"
#include "foundation/windows/WidgetLocalization.h"
#include "platform/windows/RadioGroup.h"
#include "shell/JobLoading.h"
#include "shell/RunParam.h"
#include "shell/UIContext.h"
#include "shell/windows/Artwork.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kMainModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("Welecome");

QString welcomeText(const QString& key) { return resourceText(kMainModule, kSection, key); }

// On a language change, refresh re-localises the page and refills its widgets.
void welcomeLanguageChanged(QObject* object)
{
    if (auto* frame = qobject_cast<TWelcome_Frame*>(object))
        frame->refresh();
}

// A blank name counts as missing without asking the file system.
bool isExistingFile(const QString& name) { return !name.trimmed().isEmpty() && QFileInfo(name).isFile(); }

// One describer shared by every frame, set by setJobDescriber; while it is empty, describeJob
// hides the description.
TJobDescriber& jobDescriber()
{
    static TJobDescriber describer;
    return describer;
}

// The dump edit is enabled only for export and import.
bool takesDumpFile(int operation) { return operation == opExport || operation == opImport; }

// The file-button column over its painted strip.
class TButtonStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintButtonStripBackground(painter, rect());
    }
};

} // namespace

TWelcome_Frame::TWelcome_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Welcome_Frame"));
    markSelfLocalizing(this);
    paintWhite(this);
    setMinimumSize(451, 304);
    // The page works on its own copy; refresh fills the edits and the choice from it.
    m_params.copyFrom(runParam());
    stringResourceManager().addLanguageHandler(&welcomeLanguageChanged, this);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(24, 20, 0, 4);
    auto* texts = new QVBoxLayout;
    m_label1 = new QLabel(top);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label2 = new QLabel(top);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->hide();
    m_label3 = new QLabel(top);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setWordWrap(true);
    texts->addWidget(m_label1);
    texts->addWidget(m_label2);
    texts->addWidget(m_label3);
    m_nextAction = new QLabel(top);
    m_nextAction->setObjectName(QStringLiteral("Label_NextAction"));
    m_nextAction->setWordWrap(true);
    texts->addWidget(m_nextAction);
    texts->addStretch(1);
    topLayout->addLayout(texts, 1);
    m_corner = new QLabel(top);
    m_corner->setObjectName(QStringLiteral("Image_Corner"));
    m_corner->setFixedSize(90, 100);
    m_corner->setScaledContents(true);
    topLayout->addWidget(m_corner, 0, Qt::AlignTop);

    auto* middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("Panel_Middle"));
    auto* grid = new QGridLayout(middle);
    grid->setContentsMargins(0, 6, 12, 6);
    grid->setHorizontalSpacing(10);
    auto* strip = new TButtonStrip(middle);
    strip->setObjectName(QStringLiteral("Panel_Buttons"));
    strip->setMinimumWidth(145);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(4, 6, 4, 6);
    m_configButton = new QPushButton(strip);
    m_configButton->setObjectName(QStringLiteral("Button_ConfigFile"));
    m_dumpButton = new QPushButton(strip);
    m_dumpButton->setObjectName(QStringLiteral("Button_ImportFile"));
    for (QPushButton* button : {m_configButton, m_dumpButton}) {
        button->setMinimumSize(137, 25);
        stripLayout->addWidget(button);
    }
    m_configEdit = new QLineEdit(middle);
    m_configEdit->setObjectName(QStringLiteral("Edit_ConfigFile"));
    m_dumpEdit = new QLineEdit(middle);
    m_dumpEdit->setObjectName(QStringLiteral("Edit_ImportFile"));
    for (QLineEdit* edit : {m_configEdit, m_dumpEdit}) {
        // Files come only from the dialogs or the recent-job buttons, never from typing.
        edit->setReadOnly(true);
        edit->setFrame(false);
    }
    // The button strip spans both rows, beside both edits.
    grid->addWidget(strip, 0, 0, 2, 1);
    grid->addWidget(m_configEdit, 0, 1);
    grid->addWidget(m_dumpEdit, 1, 1);
    grid->setColumnStretch(1, 1);
    middle->setMinimumHeight(81);

    m_operation = new TRadioGroup(this);
    m_operation->setObjectName(QStringLiteral("RadioGroup_Operation"));
    m_operation->setMinimumHeight(91);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Label_JobDescription"));
    m_description->setWordWrap(true);
    // Plain text, so a description is never read as rich text.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recentBox = new QGroupBox(this);
    m_recentBox->setObjectName(QStringLiteral("GroupBox_RecentJobs"));
    // The layout is owned by the group box and reached later through layout().
    new QVBoxLayout(m_recentBox);
    m_recentBox->layout()->setContentsMargins(6, 2, 6, 2);
    m_recentBox->layout()->setSpacing(0);
    auto* below = new QVBoxLayout;
    below->setContentsMargins(145, 6, 24, 12);
    below->setSpacing(8);
    below->addWidget(m_operation);
    below->addWidget(m_description);
    below->addWidget(m_recentBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(middle);
    layout->addLayout(below);
    layout->addStretch(1);

    connect(m_configButton, &QPushButton::clicked, this, &TWelcome_Frame::chooseConfigFile);
    connect(m_dumpButton, &QPushButton::clicked, this, &TWelcome_Frame::chooseDumpFile);
    // Changing the operation re-enables the dump edit for operations that take a dump, then
    // redescribes the choice.
    connect(m_operation, &TRadioGroup::itemIndexChanged, this, [this](int index) {
        m_dumpEdit->setEnabled(takesDumpFile(operationOfChoice(index)));
        describeChoice();
    });
}

TWelcome_Frame::~TWelcome_Frame()
{
    stringResourceManager().removeLanguageHandler(&welcomeLanguageChanged, this);
}

// Replaces the describer for every frame, not just this one.
void TWelcome_Frame::setJobDescriber(TJobDescriber describer) { jobDescriber() = std::move(describer); }

// form must point to a QObject; qobject_cast leaves m_form null for anything that is not a
// TMainForm.
void TWelcome_Frame::setOwnerObject(void* form) { setOwnerForm(static_cast<QObject*>(form)); }

QObject* TWelcome_Frame::ownerForm() const { return m_form; }

void TWelcome_Frame::setOwnerForm(QObject* form) { m_form = qobject_cast<TMainForm*>(form); }

QString TWelcome_Frame::initialFolder() const
{
    const QString exportFolder = dataSubfolderPath(QStringLiteral("Export"), QString());
    // The Export subfolder when it exists, otherwise the data folder.
    return QFileInfo(exportFolder).isDir() ? exportFolder : dataFolder();
}

void TWelcome_Frame::chooseConfigFile()
{
    const QString file = modalSeam().openFileName(m_configButton->text(), initialFolder(),
                                                  fileDialogFilter(QStringLiteral("config"), QStringLiteral(".Tvcfg")),
                                                  QStringLiteral(".Tvcfg"));
    // A cancelled dialog returns an empty name and keeps the old file; the page is updated either
    // way.
    if (!file.isEmpty())
        m_configEdit->setText(file);
    updateVisibility();
}

void TWelcome_Frame::chooseDumpFile()
{
    const QString file = modalSeam().openFileName(m_dumpButton->text(), initialFolder(),
                                                  fileDialogFilter(QStringLiteral("dump"), QStringLiteral(".Tvdump")),
                                                  QStringLiteral(".Tvdump"));
    if (!file.isEmpty()) {
        m_dumpEdit->setText(file);
        updateVisibility();
    }
}

void TWelcome_Frame::enterPage()
{
    // The Next check is installed again on each entry, since the context holds one check at a
    // time.
    if (m_form)
        m_form->context()->setOnNext([this] { return nextCheck(); });
    // The corner picture is copied from the main form once, while this frame has none.
    if (m_corner->pixmap().isNull() && m_form) {
        if (auto* corner = qobject_cast<QLabel*>(m_form->cornerImage()))
            m_corner->setPixmap(corner->pixmap());
    }
    refresh();
}

void TWelcome_Frame::refresh()
{
    localizeComponent(this, kMainModule, kSection);
    QFont bold = m_label1->font();
    bold.setBold(true);
    // The heading is bold, at 1.45 times the frame's point size.
    bold.setPointSizeF(QFontInfo(font()).pointSizeF() * 1.45);
    m_label1->setFont(bold);
    // Fills the placeholders of Label3's just-localised text with the two database names.
    m_label3->setText(formatText(replaceEscapes(m_label3->text()), {QStringLiteral("Oracle"), QStringLiteral("MySQL")}));
    m_operation->setItems(operationChoiceTexts());
    m_configEdit->setText(m_params.configFile);
    m_dumpEdit->setText(m_params.dumpFile);
    // An operation the page does not offer starts a new configuration.
    const int index = std::clamp(choiceOfOperation(m_params.operation), 0, std::max(0, int(m_operation->itemCount()) - 1));
    m_operation->setItemIndex(index);
    m_dumpEdit->setEnabled(takesDumpFile(operationOfChoice(index)));
    m_describedFile.clear(); // the description again, in the current language
    updateVisibility();
    fillRecentJobs();
    // Happens only on the first refresh.
    if (m_firstEntry) {
        m_firstEntry = false;
        if (hasRunParam() && runParam().runFlag) {
            // The first report is suppressed. Posting defers Next until the event loop runs, after
            // enterPage has installed the check.
            m_showMessages = false;
            QCoreApplication::postEvent(this, new QEvent(kAutoNextEvent));
        }
    }
}

bool TWelcome_Frame::event(QEvent* event)
{
    if (event->type() == kAutoNextEvent) {
        // Moves one page on, as if Next were pressed.
        if (m_form)
            m_form->context()->goNext(1);
        return true;
    }
    return QWidget::event(event);
}

void TWelcome_Frame::updateVisibility()
{
    for (QLineEdit* edit : {m_configEdit, m_dumpEdit}) {
        const bool visible = !edit->text().trimmed().isEmpty();
        edit->setVisible(visible);
        // The tooltip shows the full path, which the frameless edit may cut off.
        edit->setToolTip(visible ? edit->text() : QString());
    }
    // isHidden reflects only explicit hiding, so this works before the frame itself is shown, when
    // isVisible would be false for everything.
    m_operation->setVisible(!m_configEdit->isHidden() || !m_dumpEdit->isHidden());
    // Recent jobs show only while no operation is offered and the list has buttons.
    m_recentBox->setVisible(m_operation->isHidden() && !m_recentBox->layout()->isEmpty());
    describeChoice();
}

void TWelcome_Frame::describeChoice()
{
    const bool chosen = !m_operation->isHidden();
    if (!chosen) {
        m_nextAction->setText(welcomeText(QStringLiteral("NextNewJob")));
    } else {
        const QStringList items = operationChoiceTexts();
        // value() gives an empty string for an index out of range; the '&' mnemonic marker is
        // stripped below.
        QString operation = items.value(m_operation->itemIndex());
        operation.remove(u'&');
        m_nextAction->setText(formatText(welcomeText(QStringLiteral("NextOperation")), {operation}));
    }
    describeJob(false);
}

void TWelcome_Frame::describeJob(bool force)
{
    const QString file = m_configEdit->isHidden() ? QString() : m_configEdit->text();
    // The same non-empty file is not described twice unless forced; refresh clears m_describedFile
    // to force it.
    if (!force && file == m_describedFile && !file.isEmpty())
        return;
    m_describedFile = file;
    // Each attempt bumps the round; a late answer counts only while its round is still current and
    // the frame still exists.
    const int round = ++m_describeRound;
    if (file.trimmed().isEmpty() || !jobDescriber()) {
        m_description->clear();
        m_description->hide();
        return;
    }
    m_description->show();
    if (!isExistingFile(file)) {
        m_description->setText(welcomeText(QStringLiteral("ErrorMsg_ConfigFile")));
        return;
    }
    QPointer<TWelcome_Frame> self(this);
    // later replaces the last line, the "checking" placeholder, with the answer.
    auto later = [self, round](const QString& line) {
        if (!self || self->m_describeRound != round)
            return;
        QStringList lines = self->m_description->text().split(u'\n');
        lines.last() = line;
        self->m_description->setText(lines.join(u'\n'));
    };
    try {
        // The last line waits for the destination's answer.
        const QString text = jobDescriber()(file, later);
        m_description->setText(text + u'\n' + welcomeText(QStringLiteral("JobLastRunChecking")));
    } catch (const std::exception& e) {
        // Bumping the round again makes any late answer from this attempt ignored, so it cannot
        // overwrite the error.
        ++m_describeRound;
        m_description->setText(
            formatText(welcomeText(QStringLiteral("ErrorMsg_LoadConfig")), {QString::fromUtf8(e.what())}));
    }
}

void TWelcome_Frame::fillRecentJobs()
{
    QLayout* layout = m_recentBox->layout();
    // Deletes the old buttons along with their layout items.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const QString& file : recentJobFiles()) {
        if (!isExistingFile(file))
            continue;
        auto* button = new QPushButton(QFileInfo(file).fileName(), m_recentBox);
        // Object names count only the buttons shown: files that no longer exist are skipped
        // without a number.
        button->setObjectName(QStringLiteral("Button_RecentJob%1").arg(shown++));
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setToolTip(file);
        // The file is captured by value, so the click still has it after the list is rebuilt.
        connect(button, &QPushButton::clicked, this, [this, file] {
            m_configEdit->setText(file);
            updateVisibility();
        });
        layout->addWidget(button);
    }
    // They help choose a job: once one is chosen, its description takes their place.
    m_recentBox->setVisible(shown > 0 && m_operation->isHidden());
}

void TWelcome_Frame::reportOnce(const QString& text)
{
    // When m_showMessages is false, one message is swallowed and the flag goes back to true, so
    // later messages show.
    if (m_showMessages) {
        if (m_form)
            m_form->context()->reportMessage(text);
        else
            modalSeam().showMessage(text, QStringLiteral("Varnoke"));
    } else {
        m_showMessages = true;
    }
}

bool TWelcome_Frame::checkFiles()
{
    const int operation = operationOfChoice(m_operation->itemIndex());
    const QString config = m_configEdit->text();
    // The configuration file must exist unless the operation is Modify or Import.
    if (!(isExistingFile(config) || operation == opModify || operation == opImport)) {
        reportOnce(welcomeText(QStringLiteral("ErrorMsg_ConfigFile")));
        m_configButton->setFocus();
        return false;
    }
    if (operation == opImport) {
        const QString dump = m_dumpEdit->text();
        if (!isExistingFile(dump)) {
            reportOnce(formatStringResource(7000, {dump}));
            m_dumpButton->setFocus();
            return false;
        }
        // The dump must be a zip holding kDumpHeadEntry.
        if (!zipContains(dump, kDumpHeadEntry)) {
            reportOnce(formatStringResource(6000, {kDumpHeadEntry, dump}));
            m_dumpButton->setFocus();
            return false;
        }
    }
    return true;
}

bool TWelcome_Frame::nextCheck()
{
    const QString config = m_configEdit->text();
    // A failure with the command line's own configuration file is recorded on the form through
    // failed().
    const bool commandLineFile = hasRunParam() && !runParam().configFile.trimmed().isEmpty()
        && config == runParam().configFile;
    auto failed = [&] {
        if (m_form && commandLineFile)
            m_form->commandLineFileFailed = true;
        return false;
    };
    if (!checkFiles())
        return failed();
    const int operation = operationOfChoice(m_operation->itemIndex());
    // An exception from starting the operation is reported as a load error, and the page stays.
    try {
        if (m_form)
            m_form->startOperation(operation, config, m_dumpEdit->text());
    } catch (const std::exception& e) {
        reportOnce(formatText(welcomeText(QStringLiteral("ErrorMsg_LoadConfig")), {QString::fromUtf8(e.what())}));
        return failed();
    }
    // Success clears the command-line failure mark.
    if (m_form)
        m_form->commandLineFileFailed = false;
    // Only an existing configuration is remembered, as an absolute path, and the list is rebuilt.
    if (isExistingFile(config)) {
        rememberRecentJob(QFileInfo(config).absoluteFilePath());
        fillRecentJobs();
    }
    // m_params now holds the chosen operation and files, so a later refresh shows them again.
    m_params.operation = operation;
    m_params.configFile = config;
    m_params.dumpFile = m_dumpEdit->text();
    if (m_form) {
        m_form->context()->setConfigFileName(config);
        m_form->context()->setDumpFileName(m_dumpEdit->text());
    }
    return true;
}
