/*
 * Provides the assessment page: a frame showing a verdict line and a grid of findings for a
 * TAssessment, and a module that computes the assessment or receives a given one, shows it and
 * saves it as a report. makeAssessmentPage wires module, frame and page together, and
 * registerAssessmentPage installs it as the summary page maker. The frame keeps a pointer to the
 * assessment it shows, which the module owns, so that retext can redraw it after a language
 * change.
 */
#include "migration/windows/AssessmentPage.h"

#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/CopyConvert.h"
#include "migration/windows/AssessmentReport.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunProgress.h"
#include "shell/UIContext.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");
const QString kSection = QStringLiteral("Assessment_Frame");

QString pageText(const char* key) { return resourceText(kModule, kSection, QLatin1String(key)); }

void languageChanged(QObject* object)
{
    if (auto* frame = qobject_cast<TAssessment_Frame*>(object))
        frame->retext();
}

// ColCount is the grid's column count.
enum TColumn { ColTable, ColFinding, ColRows, ColExamples, ColCount };

} // namespace

TAssessment_Frame::TAssessment_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Assessment_Frame"));
    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("Label_Heading"));
    heading->setWordWrap(true);
    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("Label_Verdict"));
    m_verdict->setWordWrap(true);
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_grid = new QTableWidget(0, ColCount, this);
    m_grid->setObjectName(QStringLiteral("TableWidget_Findings"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Findings are sentences: each is read whole, its row as tall as it needs.
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->verticalHeader()->hide();
    // Row headers are hidden but still size rows to their contents, which with word wrap makes
    // multi-line rows.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ColTable, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ColFinding, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(ColRows, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ColExamples, QHeaderView::ResizeToContents);
    heading->setBuddy(m_grid);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("Button_SaveReport"));
    auto* next = new QLabel(this);
    next->setObjectName(QStringLiteral("Label_NextRuns"));
    next->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(next, 1);
    bottom->addWidget(m_save, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 34, 12, 6);
    layout->addWidget(heading);
    layout->addWidget(m_verdict);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    // Paired with the removal in the destructor, so no handler outlives the frame.
    stringResourceManager().addLanguageHandler(&languageChanged, this);
}

TAssessment_Frame::~TAssessment_Frame() { stringResourceManager().removeLanguageHandler(&languageChanged, this); }

void TAssessment_Frame::retext()
{
    localizeComponent(this, kModule, kSection);
    m_grid->setHorizontalHeaderLabels({pageText("Column_Table"), pageText("Column_Finding"), pageText("Column_Rows"),
                                       pageText("Column_Examples")});
    // Redraws the shown assessment so its sentences change language too; nothing is drawn before
    // the first showAssessment.
    if (m_shown)
        showAssessment(*m_shown);
}

void TAssessment_Frame::showAssessment(const TAssessment& a)
{
    // Only the address is kept; the assessment must outlive the frame's later retext calls, which
    // holds for the module's own member.
    m_shown = &a;
    m_grid->setHorizontalHeaderLabels({pageText("Column_Table"), pageText("Column_Finding"), pageText("Column_Rows"),
                                       pageText("Column_Examples")});
    // Without a connection there is nothing to list or save: the failure text replaces the summary
    // and the grid is emptied.
    if (!a.connected) {
        m_verdict->setText(formatText(pageText("Failed"), {a.connectFailure}));
        m_grid->setRowCount(0);
        m_save->setEnabled(false);
        return;
    }
    m_save->setEnabled(true);
    qint64 rows = 0;
    // Negative row counts are left out of the total: tables with 10, -1 and 5 rows give 15.
    for (const TAssessTable& t : a.tables)
        rows += std::max<qint64>(0, t.rows);
    m_verdict->setText(formatText(pageText("Summary"), {int(a.tables.size()), rowsText(rows),
                                                        durationText(a.secondsFor(a.parallel)), a.parallel})
                       + u' '
                       + (a.refuses() ? assessText(QStringLiteral("verdictRefused"), {rowsText(a.refusedRows())})
                                      : assessText(QStringLiteral("verdictClean"))));
    struct TRow {
        QString table;
        const TAssessFinding* finding;
    };
    std::vector<TRow> ordered;
    // What the run does to the destination's tables first, then what it will refuse, then the rest.
    for (const TAssessFinding::Severity severity : {TAssessFinding::Change, TAssessFinding::Refused, TAssessFinding::Note}) {
        for (const TAssessFinding& f : a.jobFindings)
            if (f.severity == severity)
                ordered.push_back({QString(), &f});
        for (const TAssessTable& t : a.tables)
            for (const TAssessFinding& f : t.findings)
                if (f.severity == severity)
                    ordered.push_back({t.destination, &f});
    }
    // Tables that could not be assessed are listed after every finding, each with its failure
    // text.
    std::vector<std::pair<QString, QString>> failures;
    for (const TAssessTable& t : a.tables)
        if (!t.failure.isEmpty())
            failures.emplace_back(t.destination, assessText(QStringLiteral("notAssessed"), {t.failure}));
    m_grid->setRowCount(int(ordered.size() + failures.size()));
    const QColor colours[] = {QColor(0xff, 0xff, 0xff), QColor(0xff, 0xf2, 0xcc), QColor(0xfd, 0xe2, 0xe2)};
    int row = 0;
    // Captures row by reference, so each call writes into the row being filled; the tooltip
    // repeats long texts.
    const auto put = [&](int column, const QString& text, const QColor& colour) {
        auto* item = new QTableWidgetItem(text);
        item->setToolTip(text);
        item->setBackground(colour);
        if (column == ColRows)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(row, column, item);
    };
    for (const TRow& r : ordered) {
        // The severity's integer value indexes the three colours; failures below use the third.
        const QColor& colour = colours[int(r.finding->severity)];
        put(ColTable, r.table, colour);
        put(ColFinding, r.finding->text, colour);
        // A negative count leaves the cell empty.
        put(ColRows, r.finding->count >= 0 ? rowsText(r.finding->count) : QString(), colour);
        put(ColExamples, r.finding->examples.join(QStringLiteral("; ")), colour);
        ++row;
    }
    for (const auto& [table, text] : failures) {
        put(ColTable, table, colours[2]);
        put(ColFinding, text, colours[2]);
        put(ColRows, QString(), colours[2]);
        put(ColExamples, QString(), colours[2]);
        ++row;
    }
}

TAssessment_Module::TAssessment_Module(TCopyConvert& job) : m_job(job)
{
    waitText = pageText("Waiting");
}

TAssessment_Frame* TAssessment_Module::assessmentFrame() const { return qobject_cast<TAssessment_Frame*>(frame); }

void TAssessment_Module::load(TFrameModuleUIFrame*)
{
    // An assessment given through setAssessment is not recomputed.
    if (m_given)
        return;
    const IUIContext* context = getContext();
    // Only the configuration file's name, without its folder, is passed on; with no context it is
    // empty.
    const QString file = context ? QFileInfo(context->getConfigFileName()).fileName() : QString();
    m_assessment = assessJob(m_job, file);
}

void TAssessment_Module::show(TFrameModuleUIFrame* page)
{
    if (TAssessment_Frame* f = assessmentFrame())
        f->showAssessment(m_assessment);
    // A run whose rows will be refused still runs when the user goes on.
    if (page)
        page->setCanNext(true);
    if (IUIContext* context = getContext())
        context->refreshButtons();
}

void TAssessment_Module::setAssessment(TAssessment assessment)
{
    m_assessment = std::move(assessment);
    // Set before show so that a later load keeps this assessment; show accepts a null page.
    m_given = true;
    show(page);
}

void TAssessment_Module::saveReport()
{
    const QString file = modalSeam().saveFileName(pageText("SaveCaption"), QDir::homePath(), pageText("SaveFilter"),
                                                  QStringLiteral("html"));
    // An empty name means the save dialog was cancelled; an empty failure from
    // writeAssessmentReport means success.
    if (file.isEmpty())
        return;
    const QString failure = writeAssessmentReport(m_assessment, file);
    modalSeam().showMessage(failure.isEmpty() ? assessText(QStringLiteral("reportWritten"), {file})
                                              : assessText(QStringLiteral("reportFailed"), {file, failure}),
                            QStringLiteral("Varnoke"));
}

std::unique_ptr<IUIFrame> makeAssessmentPage(TCopyConvert& job, ITitled* owner)
{
    auto module = std::make_unique<TAssessment_Module>(job);
    auto* frame = new TAssessment_Frame;
    module->frame = frame;
    module->owner = owner;
    module->setTitleKey(QStringLiteral("Title"))->setCaptionSource(kModule, kSection);
    // The raw pointer is taken before the module moves into the page, then given the page back, so
    // the module can reach its page later.
    TAssessment_Module* raw = module.get();
    auto page = std::make_unique<TFrameModuleUIFrame>(std::move(module), owner);
    raw->page = page.get();
    page->setTitleModule(kModule)->setTitleSection(kSection);
    page->loadInWorker = true;
    // Captions and headers are set before the page is first shown; the connection below uses the
    // module as context, so it ends with the module.
    raw->applyCaptions();
    frame->retext();
    QObject::connect(frame->saveButton(), &QPushButton::clicked, raw, [raw] { raw->saveReport(); });
    return page;
}

void registerAssessmentPage() { setSummaryPageMaker(&makeAssessmentPage); }
