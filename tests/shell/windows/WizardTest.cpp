// The wizard framework on real widgets: step panel, page modules and their
// worker, navigation of the main window, and the welcome page's checks.

#include "ScriptedSeam.h"

#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"
#include "migration/EditionRegistration.h"
#include "migration/windows/DesktopOperations.h"
#include "platform/windows/RadioGroup.h"
#include "shell/IDBConnectConfig.h"
#include "shell/IDBConvert.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/StopFlag.h"
#include "shell/UIFrameList.h"
#include "shell/windows/LeftPanel.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/WaitFrame.h"
#include "shell/windows/WelcomeFrame.h"
#include "shell/windows/WizardPages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <utility>

namespace {

// Edition registration, startup and desktop registration run once per process behind the static
// flag. The steps after it run on every call: the language goes back to EN, the stop flag is
// cleared, and the run parameters are rebuilt. This keeps the process-wide state of one test out
// of the next.
void startWindows(const QStringList& arguments = {})
{
    ensureWidgetApp();
    static bool started = false;
    if (!started) {
        setEditionRegistration(&registerEdition);
        startUp();
        registerDesktop(QStringLiteral("EN"));
        started = true;
    }
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    clearStopForTests();
    destroyRunParam();
    // The first list element takes the place of the program name, so the given arguments are
    // parsed as if they followed it.
    createRunParam().parseCommandLine(QStringList{QStringLiteral("quenlor")} + arguments);
}

// A page that counts its entries; its Next answers as told.
struct TCountingPage {
    TEventUIFrame* page;
    int entries = 0;
};

// form is captured by reference and entries by pointer, so both must outlive any entry into the
// page.
TEventUIFrame* addCountingPage(TMainForm& form, int* entries, std::function<bool()> onNext = {})
{
    auto* page = new TEventUIFrame(new QWidget, QStringLiteral("counting"), nullptr, false);
    page->setOnEnter([&form, entries, onNext](TEventUIFrame*) {
        ++*entries;
        // The check is installed on each entry, so it guards the Next that leaves this page; the
        // form's earlier check stays when onNext is empty.
        if (onNext)
            form.context()->setOnNext(onNext);
    });
    form.context()->getPageList()->add(page);
    return page;
}

TEST(StepPanelTest, ModesShowTheirStepsAndStepZeroTakesTheDetailAsItsTitle)
{
    startWindows();
    TMainForm form;
    form.show();
    TLeftPanel* panel = form.leftPanel();
    // Builds one character per step, '1' if its title is visible: "10001" means only the first and
    // last steps show.
    auto visible = [panel] {
        QString marks;
        for (int i = 0; i < TLeftPanel::kStepCount; ++i)
            marks += panel->stepAt(i).title->isVisible() ? u'1' : u'0';
        return marks;
    };
    panel->showRunOnly();
    EXPECT_EQ(visible(), QStringLiteral("10001"));
    panel->showConfigSteps();
    EXPECT_EQ(visible(), QStringLiteral("11110"));
    panel->showAllSteps();
    EXPECT_EQ(visible(), QStringLiteral("11111"));

    // On step 0 the detail replaces the title text; on later steps it goes into the detail label
    // with a leading space, and the bold title moves off step 0.
    ASSERT_EQ(panel->step(), 0);
    panel->setStepDetail(QStringLiteral("Start here"));
    EXPECT_EQ(panel->stepAt(0).title->text(), QStringLiteral("Start here"));
    EXPECT_TRUE(panel->stepAt(0).title->font().bold());
    panel->setStep(2);
    panel->setStepDetail(QStringLiteral("MySQL server"));
    EXPECT_EQ(panel->stepAt(2).detail->text(), QStringLiteral(" MySQL server"));
    EXPECT_TRUE(panel->stepAt(2).detail->isVisible());
    EXPECT_FALSE(panel->stepAt(1).detail->isVisible());
    EXPECT_FALSE(panel->stepAt(0).title->font().bold());
}

// A module that counts apply and show calls, answers validate with validResult, and can throw from
// load to test the failure path.
class TRecordingModule : public TFrameModule {
public:
    bool validResult = true;
    bool throwInLoad = false;
    int applied = 0;
    int shown = 0;
    bool buttonsDisabledDuringLoad = false;
    QPushButton* watched = nullptr;
    void load(TFrameModuleUIFrame*) override
    {
        // Read while load runs, so for a worker load this shows whether the buttons were locked
        // during the load.
        buttonsDisabledDuringLoad = watched && !watched->isEnabled();
        QThread::msleep(30);
        if (throwInLoad)
            throw std::runtime_error("cannot list the tables");
    }
    void show(TFrameModuleUIFrame*) override { ++shown; }
    bool validate() override { return validResult; }
    bool apply() override
    {
        ++applied;
        return true;
    }
};

TEST(FrameModuleTest, RefusedValidationNeverAppliesAndAFailedWorkerLoadRestoresButtonsWithoutShow)
{
    startWindows();
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    // The first round loads on the calling thread and succeeds; the second loads in a worker that
    // throws.
    for (bool worker : {false, true}) {
        auto module = std::make_unique<TRecordingModule>();
        TRecordingModule* raw = module.get();
        raw->frame = new QWidget;
        raw->waitText = QStringLiteral("Reading the tables");
        raw->watched = form.nextButton();
        raw->throwInLoad = worker;
        auto* page = new TFrameModuleUIFrame(std::move(module), nullptr);
        raw->page = page;
        page->loadInWorker = worker;
        TUIFrameList* pages = form.context()->getPageList();
        // Drops every page after the welcome page, so the new page always lands at index 1.
        pages->deleteRange(1, pages->count());
        pages->add(page);
        form.context()->setOnNext({}); // the welcome page's check would start an operation
        form.next();
        ASSERT_EQ(form.context()->getCurrentPage(), page) << "worker " << worker;
        // A throwing worker load leaves show uncalled and both buttons enabled again. Once queued
        // events run, the wait frame is hidden, and no message reaches the seam.
        if (worker) {
            EXPECT_TRUE(raw->buttonsDisabledDuringLoad);
            EXPECT_EQ(raw->shown, 0);
            EXPECT_TRUE(form.nextButton()->isEnabled());
            EXPECT_TRUE(form.backButton()->isEnabled());
            QCoreApplication::processEvents();
            EXPECT_FALSE(form.context()->waitFrame()->isVisible());
            EXPECT_TRUE(seam.messages.isEmpty());
        } else {
            EXPECT_EQ(raw->shown, 1);
            raw->validResult = false;
            form.next();
            EXPECT_EQ(raw->applied, 0);
            EXPECT_EQ(form.context()->getCurrentPage(), page);
            raw->validResult = true;
            form.next(); // the last page: entered again
            EXPECT_EQ(raw->applied, 1);
            EXPECT_EQ(raw->shown, 2);
        }
        // Both rounds go back to index 0, so the next round starts from the welcome page.
        form.prior();
        EXPECT_EQ(form.context()->getCurrentIndex(), 0);
    }
}

TEST(NavigationTest, NextAndBackClampAnExceptionKeepsThePageAndFinishClosesWithoutAsking)
{
    startWindows();
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    int first = 0;
    int second = 0;
    // Entering the first counting page installs a Next check that throws; the form shows the
    // exception text through the seam and stays.
    addCountingPage(form, &first, [] () -> bool { throw std::runtime_error("Table list is empty"); });
    TEventUIFrame* last = addCountingPage(form, &second);
    form.context()->setOnNext({}); // the welcome page's check is not under test here
    form.next(1);
    EXPECT_EQ(form.context()->getCurrentIndex(), 1);
    form.next(1);
    EXPECT_EQ(form.context()->getCurrentIndex(), 1) << "an exception keeps the page";
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Table list is empty")});
    form.context()->setOnNext({});
    // Asking for five steps from index 1 stops at the last page, index 2.
    form.next(5);
    EXPECT_EQ(form.context()->getCurrentPage(), last);
    form.next(1);
    EXPECT_EQ(second, 2) << "Next on the last page enters it again";
    // Nine steps back stop at index 0, where Back is disabled.
    form.prior(9);
    EXPECT_EQ(form.context()->getCurrentIndex(), 0);
    EXPECT_FALSE(form.backButton()->isEnabled());

    // Cancel asks; No keeps the window.
    QTest::mouseClick(form.lastButton(), Qt::LeftButton);
    // answer is false, so the exit question is refused: the window stays and no stop is requested.
    EXPECT_EQ(seam.questions, QStringList{QStringLiteral("Are you sure to exit the system?")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(stopRequested());

    // A finish page closes without the question.
    form.context()->setOnNext({});
    // Two steps from index 0 reach the last page. Finish appears only after refreshButtons
    // re-reads the page's flags.
    form.next(2);
    last->setFinishPage(true);
    last->setCanFinish(true);
    form.refreshButtons();
    EXPECT_EQ(form.lastButton()->text(), QStringLiteral("Finish"));
    QTest::mouseClick(form.lastButton(), Qt::LeftButton);
    EXPECT_EQ(seam.questions.size(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(stopRequested());
}

TEST(NavigationTest, EnterIsNextAndEscapeAsksToCancel)
{
    startWindows();
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    int entries = 0;
    addCountingPage(form, &entries);
    form.context()->setOnNext({});
    // Key clicks need an active window; each goes to the focused widget, or to the form when
    // nothing has focus.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Return acts as Next (index 0 to 1) and Escape as Cancel, each asking one question.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Return);
    EXPECT_EQ(form.context()->getCurrentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    EXPECT_EQ(seam.questions.size(), 1);

    // Escape closing a combo box's list is the list's own.
    auto* combo = new QComboBox(form.context()->getCurrentPage()->getControl());
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo->show();
    combo->setFocus();
    combo->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Escape in the open list only closes the list and asks nothing; the next Escape on the form
    // asks a second time.
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(seam.questions.size(), 1);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    EXPECT_EQ(seam.questions.size(), 2);
}

// Closing asks about a job edited since it was loaded or saved, else the plain question.
TEST(NavigationTest, ClosingNamesUnsavedChangesOfTheEditedJob)
{
    startWindows();
    TScriptedSeam seam;
    QTemporaryDir dir;
    TMainForm form;
    form.show();
    // Starting a modify operation with empty names creates the current job that the closes below
    // inspect.
    form.startOperation(opModify, QString(), QString());
    ASSERT_NE(form.currentJob(), nullptr);
    const QString plain = QStringLiteral("Are you sure to exit the system?");
    const QString unsaved = QStringLiteral("The configuration has changes that are not saved. Exit without saving them?");
    // The three closes give three questions: plain for the untouched job, the unsaved warning
    // after the Schema setting changes, and plain again once the job is written to a file. All are
    // refused.
    form.close();
    form.currentJob()->getSourceConfig()->getSettings()->setValue(QStringLiteral("Schema"), QStringLiteral("HR"));
    form.close();
    form.context()->getConfigInfo()->writeConfigFile(dir.filePath(QStringLiteral("job.Tvcfg")), form.currentJob(), false);
    form.close();
    EXPECT_EQ(seam.questions, (QStringList{plain, unsaved, plain}));
    EXPECT_TRUE(form.isVisible());
}

TEST(WelcomePageTest, EveryRefusalOfCheckFilesHasItsMessage)
{
    startWindows();
    QTemporaryDir dir;
    // Named like a dump but holding plain text, so it fails the package check rather than the
    // existence check.
    const QString notZip = dir.filePath(QStringLiteral("plain.Tvdump"));
    QFile file(notZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a package");
    file.close();
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    TWelcome_Frame* welcome = form.welcomeFrame();
    struct TCase {
        int operation;
        QString config;
        QString dump;
        QString message;
    } cases[] = {
        {1, QString(), QString(), QStringLiteral("Configuration file can't be found")},
        {2, dir.filePath(QStringLiteral("missing.Tvcfg")), QString(), QStringLiteral("Configuration file can't be found")},
        {3, QString(), dir.filePath(QStringLiteral("none.Tvdump")),
         QStringLiteral("Empty file name, or file does not exist,\r\n") + dir.filePath(QStringLiteral("none.Tvdump"))},
        {3, QString(), notZip,
         QStringLiteral("Incorrect data file, \"ExportData/head.expinfo\" not found in \"%1\"").arg(notZip)},
    };
    // For each case the fields are filled and the operation chosen before Next. Each refusal must
    // keep index 0 and show exactly one message, e.g. operation 3 with a missing dump reports that
    // file's path.
    for (const TCase& c : cases) {
        seam.messages.clear();
        welcome->configEdit()->setText(c.config);
        welcome->dumpEdit()->setText(c.dump);
        welcome->updateVisibility();
        welcome->operation()->setItemIndex(c.operation);
        form.next();
        EXPECT_EQ(form.context()->getCurrentIndex(), 0);
        EXPECT_EQ(seam.messages, QStringList{c.message}) << c.operation;
    }
}

TEST(WelcomePageTest, AutomaticNextWithAMissingFileIsSilentAndANextByHandReportsIt)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.Tvcfg"));
    // The config path comes with surrounding spaces and /run asks for an automatic Next; the
    // config edit is expected to hold the path without them.
    startWindows({QStringLiteral("/operation:MOVE"), QStringLiteral("/config: ") + missing + u' ',
                  QStringLiteral("/run")});
    TScriptedSeam seam;
    TMainForm form;
    form.show();
    // The automatic Next is posted, so events run twice before it has taken effect.
    QCoreApplication::processEvents(); // the posted automatic Next
    QCoreApplication::processEvents();
    EXPECT_EQ(form.context()->getCurrentIndex(), 0);
    EXPECT_TRUE(seam.messages.isEmpty());
    // The automatic Next fails without a message but marks the failure, giving exit status 2. The
    // Next by hand below reports the same file.
    EXPECT_TRUE(form.commandLineFileFailed);
    EXPECT_EQ(desktopExitStatus(form), 2);
    EXPECT_EQ(form.welcomeFrame()->configEdit()->text(), missing);
    // /operation:MOVE selects item 1 of the operation choices.
    EXPECT_EQ(form.welcomeFrame()->operation()->itemIndex(), 1);
    form.next();
    EXPECT_EQ(seam.messages, QStringList{QStringLiteral("Configuration file can't be found")});
}

TEST(WelcomePageTest, EachOperationSelectsItsChoiceAndNoFileOffersNoChoice)
{
    // Operations the page does not offer start a new configuration.
    const std::pair<const char*, const char*> cases[] = {
        {"modify", "New/Modify configuration"}, {"move", "Execute Migration"}, {"export", "Execute Export"},
        {"import", "Execute Import"},           {"struct", "Create Struct"},   {"showerror", "New/Modify configuration"},
    };
    // Each case starts fresh with a config argument, so the operation group shows. Without
    // arguments, neither the group nor the config edit is visible.
    for (const auto& [name, choice] : cases) {
        startWindows({QStringLiteral("/operation:") + QLatin1String(name), QStringLiteral("/config:/tmp/some.Tvcfg")});
        TMainForm form;
        form.show();
        TRadioGroup* operation = form.welcomeFrame()->operation();
        EXPECT_EQ(operation->items().value(operation->itemIndex()), QLatin1String(choice)) << name;
        EXPECT_TRUE(operation->isVisible());
    }
    startWindows();
    TMainForm plain;
    plain.show();
    EXPECT_FALSE(plain.welcomeFrame()->operation()->isVisible());
    EXPECT_FALSE(plain.welcomeFrame()->configEdit()->isVisible());
}

TEST(LanguageTest, SwitchingTheLanguageRetextsTheOpenWindow)
{
    startWindows();
    TMainForm form;
    form.show();
    EXPECT_EQ(form.nextButton()->text(), QStringLiteral("Next"));
    // Switching the language retexts the form that is already open: the buttons and the label
    // found by object name take the CN texts, and switching back restores the English ones.
    stringResourceManager().setLanguage(QStringLiteral("CN"));
    EXPECT_EQ(form.nextButton()->text(), QStringLiteral("下一步"));
    EXPECT_EQ(form.lastButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("欢迎使用数据库迁移向导"));
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label_SourceConnect"))->text(),
              QStringLiteral("Source Settings"));
}

} // namespace
