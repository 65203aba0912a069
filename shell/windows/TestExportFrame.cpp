/*
 * Implements the progress page and the display a running job reports through. Each
 * TestExportShowProcess call updates the frame's widgets and then pumps: it refreshes the run
 * panel and runs pending events of the lower panel, so the page stays current between timer ticks.
 * createProgressPage builds the frame and wraps it, with the module, in a TFrameModuleUIFrame. It
 * then makes the frame's display the current show process's display, with an idle pump that
 * processes events. The frame's destructor clears both, but only while they are still its own.
 */
#include "shell/windows/TestExportFrame.h"

#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/OwnedWidgets.h"
#include "shell/CacheCurrentShowProcess.h"
#include "shell/windows/Artwork.h"
#include "shell/windows/RunProgressPanel.h"
#include "shell/windows/WizardPages.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

// The figures are read at every update too, so that the page is current when
// the run returns (the panel's timer serves the time between).
void TestExportShowProcess::pump()
{
    m_frame->runPanel()->refresh();
    pumpMessages(m_frame->lowerPanel());
}

void TestExportShowProcess::startProgress(int minimum, int maximum)
{
    // A new range starts the bar at its minimum and empties the memo, so each run starts from an
    // empty log.
    m_frame->progressBar()->setRange(minimum, maximum);
    m_frame->progressBar()->setValue(minimum);
    m_frame->memo()->clear();
    pump();
}

void TestExportShowProcess::setProgress(int position, const QString& text)
{
    // Once the run's rows have a total, the bar shows them instead of the tables' share.
    m_frame->runPanel()->refresh();
    // The panel is refreshed first so drivesBar reflects this moment; while the panel drives the
    // bar, the job's position is ignored.
    if (!m_frame->runPanel()->drivesBar() && m_frame->progressBar()->value() != position)
        m_frame->progressBar()->setValue(position);
    // Blank or whitespace-only text adds no memo line.
    if (!text.trimmed().isEmpty())
        m_frame->memo()->appendPlainText(text);
    pump();
}

void TestExportShowProcess::setCaption(const QString& text)
{
    m_frame->caption()->setText(text);
    pump();
}

void TestExportShowProcess::setBottomText(const QString& text)
{
    m_frame->bottom()->setText(text);
    pump();
}

void TestExportShowProcess::showStep(const QString& text)
{
    // A step sets the caption and also logs it in the memo.
    m_frame->caption()->setText(text);
    if (!text.trimmed().isEmpty())
        m_frame->memo()->appendPlainText(text);
    pump();
}

void TestExportShowProcess::addLine(const QString& text)
{
    if (!text.trimmed().isEmpty())
        m_frame->memo()->appendPlainText(text);
    pump();
}

// Nothing to update; a final pump so the last figures and events are shown.
void TestExportShowProcess::finishProgress() { pump(); }

TTestExport_Frame::TTestExport_Frame(QWidget* parent)
    : QWidget(parent), m_display(std::make_unique<TestExportShowProcess>(this))
{
    setObjectName(QStringLiteral("TestExport_Frame"));
    markSelfLocalizing(this);
    paintWhite(this);
    setMinimumSize(451, 304);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(30, 24, 0, 6);
    auto* texts = new QVBoxLayout;
    m_caption = new QLabel(top);
    m_caption->setObjectName(QStringLiteral("Label_caption"));
    m_caption->setWordWrap(true);
    m_caption->setMinimumHeight(26);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bar = new QProgressBar(top);
    m_bar->setObjectName(QStringLiteral("ProgressBar_Process"));
    m_bar->setTextVisible(true);
    m_bar->setMinimumHeight(17);
    m_bottom = new QLabel(top);
    m_bottom->setObjectName(QStringLiteral("Label_Bottom"));
    m_bottom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    texts->addWidget(m_caption);
    texts->addWidget(m_bar);
    texts->addWidget(m_bottom);
    topLayout->addLayout(texts, 1);
    m_corner = new QLabel(top);
    m_corner->setObjectName(QStringLiteral("Image_Corner"));
    // Fixed 90 by 100 area; the picture is scaled to fit it.
    m_corner->setFixedSize(90, 100);
    m_corner->setScaledContents(true);
    topLayout->addWidget(m_corner, 0, Qt::AlignTop);

    m_lower = new QWidget(this);
    m_lower->setObjectName(QStringLiteral("Panel_Process"));
    auto* lowerLayout = new QVBoxLayout(m_lower);
    lowerLayout->setContentsMargins(30, 8, 50, 20);
    m_group = new QGroupBox(m_lower);
    m_group->setObjectName(QStringLiteral("GroupBox_Process"));
    auto* groupLayout = new QVBoxLayout(m_group);
    m_memo = new QPlainTextEdit(m_group);
    m_memo->setObjectName(QStringLiteral("Memo_Process"));
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(m_memo);
    // The table list and a stop's message take room from the memo, which
    // scrolls: a few lines of it are enough.
    m_memo->setMinimumHeight(3 * m_memo->fontMetrics().lineSpacing());
    // The panel drives the page's own bar and memo. Panel and memo group share the height 3 to 2.
    m_run = new TRunProgressPanel(m_bar, m_memo, m_lower);
    lowerLayout->addWidget(m_run, 3);
    lowerLayout->addWidget(m_group, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_lower, 1);
    setCornerPixmap(cornerPicture());
}

TTestExport_Frame::~TTestExport_Frame()
{
    // Only while the process still uses this frame's display are the display and the idle pump
    // cleared, so a newer page's display is left alone.
    if (currentShowProcess().display() == m_display.get()) {
        currentShowProcess().setDisplay(nullptr);
        currentShowProcess().setIdlePump(nullptr);
    }
}

void TTestExport_Frame::setCornerPixmap(const QPixmap& pixmap) { m_corner->setPixmap(pixmap); }

TProgressPage createProgressPage(ITitled* moduleOwner, std::unique_ptr<TFrameModule> module, ITitled* pageOwner)
{
    auto* frame = new TTestExport_Frame;
    module->frame = frame;
    module->startPage = false;
    module->owner = moduleOwner;
    module->setTitleKey(QStringLiteral("Title"))
        ->setCaptionSource(QStringLiteral("MainDataResource"), QStringLiteral("TestExport_Frame"));
    // The raw pointer is kept because the module moves into the page; it is used afterwards to
    // link the page and apply the captions.
    TFrameModule* raw = module.get();
    TProgressPage result;
    result.page = std::make_unique<TFrameModuleUIFrame>(std::move(module), pageOwner);
    // Module and page now point to each other.
    raw->page = result.page.get();
    result.page->setTitleModule(QStringLiteral("MainDataResource"))
        ->setTitleSection(QStringLiteral("TestExport_Frame"));
    // The page is stored through a void* property, so it is cast to IUIFrame* first; a reader that
    // casts the pointer back to IUIFrame* then gets the right address.
    frame->setPage(static_cast<IUIFrame*>(result.page.get()));
    result.display = frame->display();
    currentShowProcess().setDisplay(result.display);
    // While this page is current, the idle pump processes all pending events.
    currentShowProcess().setIdlePump([] { QCoreApplication::processEvents(); });
    // Captions are applied last, once the module has its frame and its page.
    raw->applyCaptions();
    return result;
}
