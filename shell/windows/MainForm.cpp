/*
 * Builds the wizard window and moves it between the pages held in the context's page list. next
 * and prior first run the handler the current page registered, then goTo clamps an index, swaps
 * the page widget in the page area, moves the step panel and enters the page. startOperation
 * replaces every page after the welcome page with a job's pages, tagging each group with a step
 * through stepForNew. refreshButtons makes the bottom buttons follow the current page. Closing
 * asks first: modally when no page entry is under way, otherwise without waiting.
 */
#include "shell/windows/MainForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/IConvertMapping.h"
#include "shell/IDBConnectConfig.h"
#include "shell/IDBConvert.h"
#include "shell/JobLoading.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/StopFlag.h"
#include "shell/UIFrameList.h"
#include "shell/windows/Artwork.h"
#include "shell/windows/LeftPanel.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/WelcomeFrame.h"
#include "shell/windows/WizardPages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kMainModule = QStringLiteral("MainDataResource");

// Looks up a key in the MainForm section of the main resource module.
QString mainFormText(const QString& key) { return resourceText(kMainModule, QStringLiteral("MainForm"), key); }

// Registered with the form as its object; the cast keeps the call to TMainForm objects.
void mainFormLanguageChanged(QObject* object)
{
    if (auto* form = qobject_cast<TMainForm*>(object))
        form->refreshCaptions();
}

} // namespace

// The left area over its painted background.
class TStepPanelWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintStepPanelBackground(painter, rect());
    }
};

// White text on the painted panel; word wrap lets long details break within the fixed 177-pixel
// width.
QLabel* TMainForm::makeStepLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(programIcon());
    paintWhite(this);

    m_stepArea = new TStepPanelWidget(this);
    m_stepArea->setObjectName(QStringLiteral("Panel_Left"));
    m_stepArea->setFixedWidth(177);
    auto* steps = new QVBoxLayout(m_stepArea);
    steps->setContentsMargins(18, 30, 8, 12);
    steps->setSpacing(6);
    // The nine labels enter the layout in this order, so each step's detail sits directly under
    // its title.
    const char* names[] = {"Label_Welecome", "Label_SourceConnect", "Label_SourceDetail", "Label_DestConnect",
                           "Label_DestDetail", "Label_Mapping", "Label_MappingDetail", "Label_Run",
                           "Label_RunDetail"};
    QLabel* labels[9];
    for (int i = 0; i < 9; ++i) {
        labels[i] = makeStepLabel(names[i], m_stepArea);
        steps->addWidget(labels[i]);
    }
    steps->addStretch(1);
    // Step 0 gets no detail; step i from 1 to 4 pairs labels[2i-1] with labels[2i], so step 3
    // takes labels 5 and 6.
    m_leftPanel = std::make_unique<TLeftPanel>(std::array<TLeftPanel::TStep, TLeftPanel::kStepCount>{{
        {labels[0], nullptr, true},
        {labels[1], labels[2], true},
        {labels[3], labels[4], true},
        {labels[5], labels[6], true},
        {labels[7], labels[8], true},
    }});

    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("Panel_Page"));
    m_pageArea->setMinimumSize(451, 304);
    auto* pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The template of the pages' corner picture; the pages show copies.
    m_corner = new QLabel(this);
    m_corner->setObjectName(QStringLiteral("Image_Corner"));
    m_corner->setPixmap(cornerPicture());
    m_corner->hide();

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel_Bottom"));
    bottom->setMinimumHeight(41);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(12, 8, 16, 8);
    m_language = new QComboBox(bottom);
    m_language->setObjectName(QStringLiteral("ComboBox_Language"));
    m_language->addItems({QStringLiteral("中文"), QStringLiteral("English")});
    m_language->hide();
    buttons->addWidget(m_language);
    buttons->addStretch(1);
    m_back = new QPushButton(bottom);
    m_back->setObjectName(QStringLiteral("Button_Proir"));
    m_next = new QPushButton(bottom);
    m_next->setObjectName(QStringLiteral("Button_Next"));
    m_last = new QPushButton(bottom);
    m_last->setObjectName(QStringLiteral("Button_Finish"));
    for (QPushButton* button : {m_back, m_next, m_last}) {
        button->setMinimumSize(75, 25);
        buttons->addWidget(button);
    }
    // Inserting at the index of m_last puts a 12-pixel gap between Back/Next and the third button.
    buttons->insertSpacing(buttons->indexOf(m_last), 12);
    m_next->setDefault(true);

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    upper->addWidget(m_stepArea);
    upper->addWidget(m_pageArea, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(upper, 1);
    layout->addWidget(line);
    layout->addWidget(bottom);
    resize(710, 444);

    connect(m_back, &QPushButton::clicked, this, [this] { prior(1); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(1); });
    // The third button finishes on a finish page and cancels elsewhere, matching the text
    // refreshButtons gives it.
    connect(m_last, &QPushButton::clicked, this, [this] {
        const IUIFrame* page = m_context->getCurrentPage();
        if (page && page->isFinishPage())
            finish();
        else
            cancel();
    });
    connect(m_language, &QComboBox::activated, this, &TMainForm::onLanguageChosen);
    // Enter is Next (except in a list, see eventFilter) and Esc is Cancel, wherever the focus is on the page.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Going through click means a disabled Next ignores the key and the clicked handler does
        // the work.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_next->isEnabled())
                m_next->click();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // Set by eventFilter when the Escape override went to another window; that Escape belonged
        // to a popup or dialog, so it is consumed here once.
        if (m_escapeTaken) {
            m_escapeTaken = false;
            return;
        }
        const IUIFrame* page = m_context->getCurrentPage();
        // Escape only ever acts as Cancel, never as Finish.
        if (m_last->isEnabled() && !(page && page->isFinishPage()))
            m_last->click();
    });
    setTabOrder(m_back, m_next);
    setTabOrder(m_next, m_last);
    // A combo box's list closes on Escape before the shortcut runs: the
    // override event, sent first, tells whether another window (a popup or a
    // dialog) had the key.
    qApp->installEventFilter(this);

    // Command-line parameters are parsed only when none exist yet, before the context is made.
    if (!hasRunParam())
        createRunParam().parseCommandLine();
    // The lambdas above read m_context, so it must exist before any button or shortcut can fire.
    m_context = std::make_unique<TMyUIContext>(this);
    stringResourceManager().addLanguageHandler(&mainFormLanguageChanged, this);

    m_welcomeFrame = new TWelcome_Frame;
    auto welcome = std::make_unique<TEventUIFrame>(m_welcomeFrame, QStringLiteral("Title"), nullptr, true);
    welcome->setTitleModule(kMainModule)->setTitleSection(QStringLiteral("Welecome"));
    welcome->bindOwner(this);
    welcome->setCanPrior(false);
    TWelcome_Frame* frame = m_welcomeFrame;
    // The frame is captured as a raw pointer because the page owns it.
    welcome->setOnEnter([frame](TEventUIFrame*) { frame->enterPage(); });
    // From here the page list owns the welcome page.
    m_welcomePage = welcome.release();
    TUIFrameList* pages = m_context->getPageList();
    // The welcome page is added with stepForNew at 0, its step in the panel; the value goes back
    // to -1 for pages added later.
    pages->stepForNew = 0;
    pages->add(m_welcomePage);
    pages->stepForNew = -1;
    // With no current page, the first goTo(0) finds nothing to hide.
    m_context->setCurrentPage(nullptr);
    m_context->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Varnoke Quenlor 2.0"));
    refreshCaptions();
}

TMainForm::~TMainForm()
{
    stringResourceManager().removeLanguageHandler(&mainFormLanguageChanged, this);
    TUIFrameList* pages = m_context->getPageList();
    // deleteRange from 1 keeps the welcome page, which the list still holds.
    pages->deleteRange(1, pages->count());
    m_job.reset();
    m_context.reset();
}

QWidget* TMainForm::cornerImage() const { return m_corner; }

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Return in a list of a page acts on the list, not on Next.
    if (auto* view = qobject_cast<QAbstractItemView*>(watched); view && view->window() == this
        && listTookReturn(watched, event))
        return true;
    // The override goes to the focus widget and its parents up to their window.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A focus widget in a popup or dialog has another window, which marks the coming Escape as
        // taken.
        if (auto* widget = qobject_cast<QWidget*>(watched))
            m_escapeTaken = widget->window() != this;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show enters page 0; later show events keep the current page.
    if (m_shown)
        return;
    m_shown = true;
    goTo(0);
    // The step panel reaches the context with the first posted event, as pages expect.
    QMetaObject::invokeMethod(this, [this] { m_context->setLeftPanel(m_leftPanel.get()); }, Qt::QueuedConnection);
}

void TMainForm::goTo(int index)
{
    TUIFrameList* pages = m_context->getPageList();
    // The previous page is hidden and removed so the page area holds one page at a time.
    if (IUIFrame* current = m_context->getCurrentPage()) {
        if (QWidget* control = current->getControl()) {
            control->hide();
            m_pageArea->layout()->removeWidget(control);
        }
    }
    // Index and page are set before refreshButtons so the buttons follow the new page. clearEvents
    // drops the old page's handlers before enter lets the new page register its own.
    m_context->setCurrentIndex(index);
    IUIFrame* page = pages->item(index);
    m_context->setCurrentPage(page);
    m_context->clearEvents();
    refreshButtons();
    // A null page, such as an index on an empty list, leaves the page area empty.
    if (!page)
        return;
    if (QWidget* control = page->getControl()) {
        control->setParent(m_pageArea);
        m_pageArea->layout()->addWidget(control);
        control->show();
        control->setFocus();
        // Focus goes to the first enabled, visible, focusable child in findChildren order; if
        // there is none, the control keeps it.
        for (QWidget* child : control->findChildren<QWidget*>()) {
            if (child->isEnabled() && child->isVisible() && child->focusPolicy() != Qt::NoFocus) {
                child->setFocus();
                break;
            }
        }
    }
    // Pages with a negative step index leave the step panel unchanged.
    if (page->stepIndex >= 0) {
        m_leftPanel->setStep(page->stepIndex);
        m_leftPanel->setStepDetail(page->getDisplayTitle());
    }
    // The scope guard undoes the count even when enter throws, so closeEvent sees 0 again
    // afterwards.
    ++m_entering;
    const TScopeExit entered([this] { --m_entering; });
    page->enter(m_context.get());
}

void TMainForm::refreshButtons()
{
    const IUIFrame* page = m_context->getCurrentPage();
    if (!page)
        return;
    m_back->setEnabled(page->canPrior());
    m_next->setEnabled(page->canNext());
    if (page->isFinishPage()) {
        m_last->setText(mainFormText(QStringLiteral("Button_Finish")));
        m_last->setEnabled(page->canFinish());
    } else {
        m_last->setText(mainFormText(QStringLiteral("Button_Cancel")));
        m_last->setEnabled(page->canCancel());
    }
}

void TMainForm::disableButtons()
{
    // Saves the states at the time of the call; restoreButtons puts back exactly these, not what
    // refreshButtons would compute.
    m_savedEnabled[0] = m_back->isEnabled();
    m_savedEnabled[1] = m_next->isEnabled();
    m_savedEnabled[2] = m_last->isEnabled();
    for (QPushButton* button : {m_back, m_next, m_last})
        button->setEnabled(false);
}

void TMainForm::restoreButtons()
{
    m_back->setEnabled(m_savedEnabled[0]);
    m_next->setEnabled(m_savedEnabled[1]);
    m_last->setEnabled(m_savedEnabled[2]);
}

void TMainForm::next(int steps)
{
    // The last action is 1 for Next and 2 for Back; the context sets 3 when it reports a message.
    m_lastAction = 1;
    // A Next handler that returns false, or throws after its message is shown, keeps the wizard on
    // the page.
    if (const TUIContextEvent& onNext = m_context->getOnNext()) {
        bool accepted = false;
        try {
            accepted = onNext();
        } catch (const std::exception& e) {
            modalSeam().showMessage(QString::fromUtf8(e.what()), QStringLiteral("Varnoke"));
        }
        if (!accepted)
            return;
    }
    const int count = int(m_context->getPageList()->count());
    // The index is clamped to the list, so with 4 pages at index 3, Next gives 4, clamped to 3,
    // and re-enters the last page. max keeps the bound at 0 on an empty list.
    goTo(std::clamp(m_context->getCurrentIndex() + steps, 0, std::max(0, count - 1)));
}

void TMainForm::prior(int steps)
{
    m_lastAction = 2;
    // Only a throw stops Back; the handler's result is ignored.
    if (const TUIContextEvent& onPrior = m_context->getOnPrior()) {
        try {
            onPrior();
        } catch (const std::exception& e) {
            modalSeam().showMessage(QString::fromUtf8(e.what()), QStringLiteral("Varnoke"));
            return;
        }
    }
    // prior(0) runs the handler without moving.
    if (steps == 0)
        return;
    const int count = int(m_context->getPageList()->count());
    goTo(std::clamp(m_context->getCurrentIndex() - steps, 0, std::max(0, count - 1)));
}

void TMainForm::finish()
{
    if (const TUIContextEvent& onFinish = m_context->getOnFinish())
        onFinish();
    // The stop request makes closeEvent accept without asking.
    requestStop();
    close();
}

void TMainForm::cancel()
{
    if (const TUIContextEvent& onCancel = m_context->getOnCancel())
        onCancel();
    // No stop is requested here, so closeEvent still asks its question.
    close();
}

bool TMainForm::hasUnsavedChanges() const
{
    // Only a job opened for editing can have unsaved changes.
    return m_editing && m_context->getConfigInfo()->hasUnsavedChanges(m_job.get());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (stopRequested()) {
        event->accept();
        return;
    }
    if (m_closeAsked) { // the question is open already
        event->ignore();
        return;
    }
    // The question names unsaved changes only when hasUnsavedChanges finds some.
    const QString key = hasUnsavedChanges() ? QStringLiteral("exitUnsaved") : QStringLiteral("exitapp");
    const QString question = resourceText(kMainModule, QStringLiteral("global"), key);
    // When no page entry is under way, the question is modal and decides this close event
    // directly.
    if (m_entering == 0) {
        if (!modalSeam().askYesNo(question, QStringLiteral("Varnoke"))) {
            event->ignore();
            return;
        }
        requestStop();
        event->accept();
        return;
    }
    // A page is at work and pumps events from inside it (a run's copy): a
    // question with a loop of its own would hold that work still while it is
    // open. It is asked without waiting; Yes stops the run and closes then.
    event->ignore();
    m_closeAsked = true;
    // asking stays true while askYesNoLater has not returned. An answer given inside that call
    // lands in answeredAtOnce (-1 none, 0 no, 1 yes) and decides this event below. A later answer
    // goes through self, which is null once the form is gone.
    auto asking = std::make_shared<bool>(true);
    auto answeredAtOnce = std::make_shared<int>(-1);
    QPointer<TMainForm> self(this);
    modalSeam().askYesNoLater(question, QStringLiteral("Varnoke"), [self, asking, answeredAtOnce](bool yes) {
        if (*asking) {
            *answeredAtOnce = yes ? 1 : 0;
            return;
        }
        if (!self)
            return;
        self->m_closeAsked = false;
        if (!yes)
            return;
        requestStop();
        self->close();
    });
    *asking = false;
    // When no answer has come yet, m_closeAsked stays true, so further close attempts are ignored
    // until it does.
    if (*answeredAtOnce < 0)
        return;
    m_closeAsked = false;
    if (*answeredAtOnce == 1) {
        requestStop();
        event->accept();
    }
}

void TMainForm::startOperation(int operation, const QString& configFile, const QString& dumpFile)
{
    TUIFrameList* pages = m_context->getPageList();
    // The old pages and job go first, so a load that returns null leaves only the welcome page and
    // no job.
    pages->deleteRange(1, pages->count());
    m_job.reset();
    m_editing = false;
    m_job = loadJobForOperation(operation, configFile, dumpFile, *m_context->getConfigInfo());
    if (!m_job)
        return;
    // The loaded state becomes the baseline that hasUnsavedChanges compares against.
    m_context->getConfigInfo()->markSaved(m_job.get());
    m_editing = operation == opModify;
    // Only modify builds configuration pages, and only the four run operations build a run page;
    // any other value builds none.
    if (operation == opModify)
        buildConfigPages();
    else if (operation == opMove || operation == opStruct || operation == opExport || operation == opImport)
        buildRunPages(operation, dumpFile);
}

void TMainForm::buildConfigPages()
{
    TUIFrameList* pages = m_context->getPageList();
    const int saved = pages->stepForNew;
    // stepForNew is restored on every exit, so pages added later keep the previous tag.
    const TScopeExit restore([pages, saved] { pages->stepForNew = saved; });
    // A job with its own pages shows them all under step 0, instead of separate source,
    // destination and mapping pages.
    if (IUIFrame* own = m_job->getOwnPages()) {
        pages->stepForNew = 0;
        pages->add(own);
    } else {
        if (IDBConnectConfig* source = m_job->getSourceConfig()) {
            pages->stepForNew = 1;
            pages->addAll(source->getPages());
        }
        if (IDBConnectConfig* dest = m_job->getDestConfig()) {
            pages->stepForNew = 2;
            pages->addAll(dest->getPages());
        }
        if (IConvertMapping* mapping = m_job->getMapping()) {
            pages->stepForNew = 3;
            pages->addAll(mapping->getPages());
        }
    }
    m_leftPanel->showConfigSteps();
}

void TMainForm::buildRunPages(int operation, const QString& dumpFile)
{
    TUIFrameList* pages = m_context->getPageList();
    const int saved = pages->stepForNew;
    const TScopeExit restore([pages, saved] { pages->stepForNew = saved; });
    // The run page is tagged with step 4, the only step showRunOnly leaves among the later ones.
    pages->stepForNew = 4;
    m_leftPanel->showRunOnly();
    m_job->addRunPage(m_job.get(), operation, dumpFile, pages);
}

void TMainForm::refreshCaptions()
{
    QFont font = this->font();
    applyLanguageFont(font);
    setFont(font);
    localizeComponent(this, kMainModule, QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varnoke Quenlor 2.0"));
    auto* source = findChild<QLabel*>(QStringLiteral("Label_SourceConnect"));
    auto* dest = findChild<QLabel*>(QStringLiteral("Label_DestConnect"));
    // localizeComponent has just reset the label texts, and formatText fills in the database
    // names.
    source->setText(formatText(source->text(), {QStringLiteral("Oracle")}));
    dest->setText(formatText(dest->text(), {QStringLiteral("MySQL")}));
    QFont stepFont = font;
    // Step labels use one pixel more than the form font, so a 12-pixel form font gives 13-pixel
    // steps.
    stepFont.setPixelSize(QFontInfo(font).pixelSize() + 1);
    for (int i = 0; i < TLeftPanel::kStepCount; ++i) {
        const TLeftPanel::TStep& step = m_leftPanel->stepAt(i);
        step.title->setFont(stepFont);
        if (step.detail)
            step.detail->setFont(stepFont);
    }
    // refresh must follow, because the fonts just set carry no bold for the current step.
    m_leftPanel->refresh();
    if (IUIFrame* page = m_context->getCurrentPage()) {
        if (page->stepIndex >= 0)
            m_leftPanel->setStepDetail(page->getDisplayTitle());
        refreshButtons();
    }
}

void TMainForm::onLanguageChosen(int index)
{
    // Item 0 selects CN and any other item selects EN; the language handler then calls
    // refreshCaptions.
    stringResourceManager().setLanguage(index == 0 ? QStringLiteral("CN") : QStringLiteral("EN"));
}
