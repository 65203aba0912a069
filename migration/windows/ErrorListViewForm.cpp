/*
 * A dialog for browsing one migration run's errors and running failed rows again on the
 * destination. A grid model behind a filter lists every error of the run and keeps reading list
 * files on an idle timer after a short opening budget. A list box beside it shows the tracker's
 * currently loaded error file, either as tables or as one table's errors. Table and error pages
 * show mapping, metadata, message, statement and record editors. Choosing a grid row loads that
 * error's file and selects it in the list. Single errors run on the GUI thread through
 * runOnDestination, and bulk retries run on a worker thread that a 50 ms poll timer follows until
 * finishRetry joins it and writes the new states. The job is either the one given or one loaded
 * from a configuration file, and the destination connection opens on first use.
 */
#include "migration/windows/ErrorListViewForm.h"

#include "dbaccess/DBConnection.h"
#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/ErrorReexecution.h"
#include "migration/RunManifest.h"
#include "migration/SharedSources.h"
#include "migration/windows/EditSQLAndRunForm.h"
#include "migration/windows/ErrorGridFilter.h"
#include "migration/windows/ErrorGridModel.h"
#include "migration/windows/ErrorRecordEditors.h"
#include "platform/db/DbConnection.h"
#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/PlainFolderData.h"
#include "shell/ConvertManager.h"
#include "shell/DBOption.h"
#include "shell/IDBConnection.h"
#include "shell/IDBConvert.h"
#include "shell/MainConfigInfo.h"

#include <QRegularExpression>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QGroupBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("ErrorListViewForm");
// List items carry two roles: their kind, and an index into the groups or errors of the currently
// loaded file.
constexpr int kKindRole = Qt::UserRole;      // 0 table, 1 error
constexpr int kIndexRole = Qt::UserRole + 1; // group or error index in the loaded file
// State codes written to the tracker: 1 after the row was run again, 2 after an edited statement
// ran.
constexpr int kReexecuted = 1;
constexpr int kSqlExecuted = 2;
// The error type counted when a whole table is run again.
constexpr int kInsertError = 1;
// The files read while the window opens; the rest in slices while it answers.
constexpr int kOpeningBudgetMs = 150;
// The retry report lists at most this many failures; the summary still counts them all.
constexpr int kFailuresShown = 20;

// Registered as the language handler with this form as its object; the cast calls localize only
// when the object is this dialog type.
void viewerLanguageChanged(QObject* object)
{
    if (auto* form = qobject_cast<TErrorListView_Form*>(object))
        form->localize();
}

// SP_CustomBase stands for no icon, so a button has either a standard icon or its text, never
// both.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(parent->style()->standardIcon(icon));
    else
        button->setText(text);
    button->setAutoRaise(true);
    button->setMinimumSize(26, 24);
    return button;
}

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    return edit;
}

QGroupBox* box(QWidget* parent, const char* name, QWidget* content)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

// The list box opens an item with Enter as with a double click.
class TErrorListBox : public QListWidget {
public:
    TErrorListBox(QWidget* parent, TErrorListView_Form* form) : QListWidget(parent), m_form(form) {}

protected:
    // Enter goes to the form's openSelected, which drills into a table or shows an error; every
    // other key keeps the list's default handling.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_form->openSelected();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    TErrorListView_Form* m_form;
};
} // namespace

// Builds all widgets, then reads the run grid within the opening budget and registers for language
// changes; texts are set later by localize.
TErrorListView_Form::TErrorListView_Form(TErrInfoList* list, IDBConvert* job, QWidget* parent)
    : QDialog(parent), m_list(list), m_givenJob(job)
{
    setObjectName(QStringLiteral("ErrorListView_Form"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_fileInfo = new QLabel(this);
    m_fileInfo->setObjectName(QStringLiteral("Label_NowFileInfo"));
    m_errorCount = new QLabel(this);
    m_errorCount->setObjectName(QStringLiteral("Label_ErrorCount"));
    auto* first = toolButton(this, "SpeedButton_First", QStringLiteral("<<"));
    auto* prior = toolButton(this, "SpeedButton_Prior", QStringLiteral("<"));
    auto* next = toolButton(this, "SpeedButton_Next", QStringLiteral(">"));
    auto* last = toolButton(this, "SpeedButton_Last", QStringLiteral(">>"));
    auto* top = new QHBoxLayout;
    top->addWidget(m_fileInfo);
    top->addSpacing(16);
    top->addWidget(m_errorCount);
    top->addStretch(1);
    for (QToolButton* b : {first, prior, next, last})
        top->addWidget(b);

    auto* left = new QWidget(this);
    m_up = toolButton(left, "SpeedButton_up", QString(), QStyle::SP_ArrowUp);
    m_open = toolButton(left, "SpeedButton_Open", QString(), QStyle::SP_ArrowRight);
    m_listBox = new TErrorListBox(left, this);
    m_listBox->setObjectName(QStringLiteral("ListBox1"));
    // The column is narrow and a group's line long: lines wrap rather than lose their end.
    m_listBox->setWordWrap(true);
    m_listBox->setResizeMode(QListView::Adjust);
    m_listBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* leftBar = new QHBoxLayout;
    leftBar->addWidget(m_up);
    leftBar->addWidget(m_open);
    leftBar->addStretch(1);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(leftBar);
    leftLayout->addWidget(m_listBox, 1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_tablePage = new QWidget(m_pages);
    m_tablePage->setObjectName(QStringLiteral("TabSheet_TableInfo"));
    m_errorPage = new QWidget(m_pages);
    m_errorPage->setObjectName(QStringLiteral("TabSheet_ErrorInfo"));
    m_pages->addTab(m_tablePage, QString());
    m_pages->addTab(m_errorPage, QString());

    // The table page.
    auto* labels = new QGridLayout;
    int row = 0;
    // Each tuple names a caption label, a value label and the member that keeps the value label,
    // so the three rows are built by one loop.
    for (const auto& [name, valueName, target] :
         {std::tuple{"Label_GroupName", "Label_GroupNameValue", &m_groupName},
          std::tuple{"Label_GroupErrorCount", "Label_GroupErrorCountValue", &m_groupErrors},
          std::tuple{"Label_DestTableName", "Label_DestTableNameValue", &m_destName}}) {
        auto* label = new QLabel(m_tablePage);
        label->setObjectName(QString::fromLatin1(name));
        *target = new QLabel(m_tablePage);
        (*target)->setObjectName(QString::fromLatin1(valueName));
        (*target)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        labels->addWidget(label, row, 0, Qt::AlignRight);
        labels->addWidget(*target, row++, 1);
    }
    labels->setColumnStretch(1, 1);
    m_mapping = memo(m_tablePage, "Memo_Mapping");
    m_metadata = memo(m_tablePage, "Memo_MetaData");
    auto* tableLayout = new QVBoxLayout(m_tablePage);
    tableLayout->addLayout(labels);
    tableLayout->addWidget(box(m_tablePage, "GroupBox_Mapping", m_mapping), 1);
    tableLayout->addWidget(box(m_tablePage, "GroupBox_MetaData", m_metadata), 1);

    // The error page.
    m_message = memo(m_errorPage, "Memo_ErrorMsg");
    m_message->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_kindPanel = new QWidget(m_errorPage);
    m_kindPanel->setObjectName(QStringLiteral("Panel_DBType"));
    m_kind = new QLabel(m_kindPanel);
    m_kind->setObjectName(QStringLiteral("Label_DBType"));
    m_code = new QLabel(m_kindPanel);
    m_code->setObjectName(QStringLiteral("Label_ErrorCode"));
    auto* kindLayout = new QHBoxLayout(m_kindPanel);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(m_kind);
    kindLayout->addSpacing(24);
    kindLayout->addWidget(m_code);
    kindLayout->addStretch(1);
    auto* messageBox = new QGroupBox(m_errorPage);
    messageBox->setObjectName(QStringLiteral("GroupBox_ErrorInfo"));
    auto* messageLayout = new QVBoxLayout(messageBox);
    messageLayout->addWidget(m_message, 1);
    messageLayout->addWidget(m_kindPanel);
    m_sql = memo(m_errorPage, "Memo_SQL");
    m_sql->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* record = new QGroupBox(m_errorPage);
    record->setObjectName(QStringLiteral("GroupBox_record"));
    m_reexecute = toolButton(record, "SpeedButton_reExecute", QString(), QStyle::SP_BrowserReload);
    m_runSql = toolButton(record, "SpeedButton_RunSQL", QString(), QStyle::SP_MediaPlay);
    m_checkField = toolButton(record, "SpeedButton_checkField", QString(), QStyle::SP_DialogApplyButton);
    m_state = new QLabel(record);
    m_state->setObjectName(QStringLiteral("Label_state"));
    auto* toolBar = new QHBoxLayout;
    for (QToolButton* b : {m_reexecute, m_runSql, m_checkField})
        toolBar->addWidget(b);
    toolBar->addSpacing(16);
    toolBar->addWidget(m_state, 1);
    auto* scroll = new QScrollArea(record);
    scroll->setObjectName(QStringLiteral("ScrollBox_Record"));
    scroll->setWidgetResizable(true);
    auto* fields = new QWidget(scroll);
    fields->setObjectName(QStringLiteral("Panel_Record"));
    scroll->setWidget(fields);
    m_editors = std::make_unique<TErrorRecordEditors>(fields);
    auto* recordLayout = new QVBoxLayout(record);
    recordLayout->addLayout(toolBar);
    recordLayout->addWidget(scroll, 1);

    auto* errorSplit = new QSplitter(Qt::Vertical, m_errorPage);
    errorSplit->addWidget(messageBox);
    errorSplit->addWidget(box(m_errorPage, "GroupBox_SQL", m_sql));
    errorSplit->addWidget(record);
    errorSplit->setStretchFactor(0, 1);
    errorSplit->setStretchFactor(1, 1);
    errorSplit->setStretchFactor(2, 3);
    errorSplit->setSizes({110, 90, 400});
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addWidget(errorSplit);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(m_pages);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 620});

    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("Button_Close"));
    m_config = new QPushButton(this);
    m_config->setObjectName(QStringLiteral("Button_Config"));
    // A given job cannot be replaced, so loading a configuration is offered only when none was
    // given.
    m_config->setEnabled(job == nullptr);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_config);
    bottom->addStretch(1);
    bottom->addWidget(close);
    for (QPushButton* b : {m_config, close})
        b->setMinimumSize(75, 25);

    auto* gridBox = new QGroupBox(this);
    gridBox->setObjectName(QStringLiteral("GroupBox_AllErrors"));
    buildGrid(gridBox);
    auto* runSplit = new QSplitter(Qt::Vertical, this);
    runSplit->addWidget(gridBox);
    runSplit->addWidget(split);
    runSplit->setStretchFactor(0, 2);
    runSplit->setStretchFactor(1, 3);
    runSplit->setSizes({330, 370});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(runSplit, 1);
    layout->addLayout(bottom);
    resize(1000, 760);

    connect(first, &QToolButton::clicked, this, &TErrorListView_Form::firstFile);
    connect(prior, &QToolButton::clicked, this, &TErrorListView_Form::priorFile);
    connect(next, &QToolButton::clicked, this, &TErrorListView_Form::nextFile);
    connect(last, &QToolButton::clicked, this, &TErrorListView_Form::lastFile);
    connect(m_open, &QToolButton::clicked, this, &TErrorListView_Form::openSelected);
    connect(m_up, &QToolButton::clicked, this, &TErrorListView_Form::leaveTable);
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
    connect(m_listBox, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_config, &QPushButton::clicked, this, &TErrorListView_Form::loadConfiguration);
    connect(m_reexecute, &QToolButton::clicked, this, &TErrorListView_Form::reexecute);
    connect(m_runSql, &QToolButton::clicked, this, &TErrorListView_Form::runSql);
    connect(m_checkField, &QToolButton::clicked, this, &TErrorListView_Form::checkFields);

    m_pages->setCurrentIndex(0);
    // The tables as the run created them (a time suffix included).
    if (m_list)
        m_manifest = TRunManifest::readIfAny(m_list->tracker().folderPath());
    if (m_list) {
        m_grid = std::make_unique<TErrorGridModel>(&m_list->tracker());
        // A small run is read whole before the window shows; a large one goes on while it answers.
        QElapsedTimer opening;
        opening.start();
        // Reads files until 150 ms have passed or every file is read; for example, three small
        // files are all read before the window shows, while a large run leaves the rest to the
        // idle timer.
        while (opening.elapsed() < kOpeningBudgetMs && m_grid->readMore()) {
        }
        m_filter = std::make_unique<TErrorGridFilter>(m_grid.get());
        m_gridView->setModel(m_filter.get());
        // Rows start in error-number order.
        m_gridView->sortByColumn(TErrorGridModel::NumberColumn, Qt::AscendingOrder);
        const QFontMetrics metrics(m_gridView->font());
        QHeaderView* header = m_gridView->horizontalHeader();
        // Widths come from sample texts in the grid's font, so they scale with the language font;
        // only the message column stretches.
        header->resizeSection(TErrorGridModel::NumberColumn, metrics.horizontalAdvance(QStringLiteral("000000")) + 24);
        header->resizeSection(TErrorGridModel::TableColumn, metrics.horizontalAdvance(QStringLiteral("DEMO_CUSTOMERS__")) + 12);
        header->resizeSection(TErrorGridModel::KeysColumn, metrics.horizontalAdvance(QString(34, u'n')));
        header->resizeSection(TErrorGridModel::StateColumn, metrics.horizontalAdvance(QStringLiteral("SQL has been executed")) + 12);
        header->setSectionResizeMode(TErrorGridModel::MessageColumn, QHeaderView::Stretch);
        connect(m_grid.get(), &TErrorGridModel::filesRead, this, &TErrorListView_Form::gridFilesRead);
        // The count label follows every change in the filtered rows: inserts, removals, resets and
        // re-sorts.
        connect(m_filter.get(), &QAbstractItemModel::rowsInserted, this, &TErrorListView_Form::updateGridCount);
        connect(m_filter.get(), &QAbstractItemModel::rowsRemoved, this, &TErrorListView_Form::updateGridCount);
        connect(m_filter.get(), &QAbstractItemModel::modelReset, this, &TErrorListView_Form::updateGridCount);
        connect(m_filter.get(), &QAbstractItemModel::layoutChanged, this, &TErrorListView_Form::updateGridCount);
        connect(m_gridView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { showGridRow(current); });
        // A zero-interval timer runs one readGridSlice whenever the event loop is idle, so reading
        // goes on while the window answers; it starts only if files remain.
        m_gridTimer.setInterval(0);
        connect(&m_gridTimer, &QTimer::timeout, this, &TErrorListView_Form::readGridSlice);
        if (!m_grid->runIndex().complete())
            m_gridTimer.start();
    }
    // The interval at which a running retry's progress is shown.
    m_retryPoll.setInterval(50);
    connect(&m_retryPoll, &QTimer::timeout, this, &TErrorListView_Form::pollRetry);
    stringResourceManager().addLanguageHandler(&viewerLanguageChanged, this);
    localize();
}

// A running retry is cancelled and joined without a report, and the view drops the filter before
// the filter and the model it wraps are destroyed, in that order.
TErrorListView_Form::~TErrorListView_Form()
{
    stringResourceManager().removeLanguageHandler(&viewerLanguageChanged, this);
    m_gridTimer.stop();
    if (m_retryThread.joinable()) {
        m_retryCancel = true;
        finishRetry(false);
    }
    m_gridView->setModel(nullptr);
    m_filter.reset();
    m_grid.reset();
    m_destination.reset();
}

// Builds the grid box: the filter row, the grid, a notes label for file problems, and the retry
// buttons with their progress bar.
void TErrorListView_Form::buildGrid(QWidget* box)
{
    const auto label = [box](const char* name, QWidget* buddy) {
        auto* l = new QLabel(box);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    m_tableFilter = new QComboBox(box);
    m_tableFilter->setObjectName(QStringLiteral("ComboBox_TableFilter"));
    m_tableFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_textFilter = new QLineEdit(box);
    m_textFilter->setObjectName(QStringLiteral("Edit_TextFilter"));
    m_textFilter->setClearButtonEnabled(true);
    m_stateFilter = new QComboBox(box);
    m_stateFilter->setObjectName(QStringLiteral("ComboBox_StateFilter"));
    // The longest state's text is a sentence: the list shows it whole, the box need not.
    m_stateFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stateFilter->setMinimumContentsLength(16);
    m_gridCount = new QLabel(box);
    m_gridCount->setObjectName(QStringLiteral("Label_GridCount"));
    auto* filters = new QHBoxLayout;
    filters->addWidget(label("Label_TableFilter", m_tableFilter));
    filters->addWidget(m_tableFilter);
    filters->addSpacing(12);
    filters->addWidget(label("Label_TextFilter", m_textFilter));
    filters->addWidget(m_textFilter, 1);
    filters->addSpacing(12);
    filters->addWidget(label("Label_StateFilter", m_stateFilter));
    filters->addWidget(m_stateFilter);
    filters->addSpacing(12);
    filters->addWidget(m_gridCount);

    m_gridView = new QTableView(box);
    m_gridView->setObjectName(QStringLiteral("TableView_Errors"));
    m_gridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_gridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridView->setSortingEnabled(true);
    m_gridView->setWordWrap(false);
    m_gridView->setTabKeyNavigation(false);
    m_gridView->verticalHeader()->setVisible(false);
    m_gridView->verticalHeader()->setDefaultSectionSize(m_gridView->fontMetrics().height() + 6);
    m_gridView->horizontalHeader()->setStretchLastSection(false);
    m_gridView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_gridView->horizontalHeader()->setMinimumSectionSize(40);

    m_retrySelected = new QPushButton(box);
    m_retrySelected->setObjectName(QStringLiteral("Button_ReexecuteSelected"));
    m_retryTable = new QPushButton(box);
    m_retryTable->setObjectName(QStringLiteral("Button_ReexecuteTable"));
    m_retryProgress = new QProgressBar(box);
    m_retryProgress->setObjectName(QStringLiteral("ProgressBar_Reexecute"));
    m_retryProgress->setVisible(false);
    m_retryStop = new QPushButton(box);
    m_retryStop->setObjectName(QStringLiteral("Button_ReexecuteStop"));
    m_retryStop->setVisible(false);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_retrySelected);
    actions->addWidget(m_retryTable);
    actions->addWidget(m_retryProgress, 1);
    actions->addWidget(m_retryStop);
    actions->addStretch(0);
    m_gridNotes = new QLabel(box);
    m_gridNotes->setObjectName(QStringLiteral("Label_GridNotes"));
    m_gridNotes->setWordWrap(true);
    m_gridNotes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_gridNotes->setStyleSheet(QStringLiteral("color: #a00000"));
    m_gridNotes->setVisible(false);

    auto* layout = new QVBoxLayout(box);
    layout->addLayout(filters);
    layout->addWidget(m_gridView, 1);
    layout->addWidget(m_gridNotes);
    layout->addLayout(actions);

    // Item data -1 means all tables, -2 means errors without a table, and any other value is a
    // table index; an item without data also counts as all.
    connect(m_tableFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filter)
            m_filter->setTable(m_tableFilter->currentData().isValid() ? m_tableFilter->currentData().toInt() : -1);
        updateTools();
    });
    connect(m_textFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filter)
            m_filter->setText(text.trimmed());
    });
    connect(m_stateFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filter)
            m_filter->setState(m_stateFilter->currentData().isValid() ? m_stateFilter->currentData().toInt() : -1);
    });
    // Enter in these widgets is handled by eventFilter below.
    for (QWidget* w : std::initializer_list<QWidget*>{m_gridView, m_tableFilter, m_textFilter, m_stateFilter})
        w->installEventFilter(this);
    connect(m_retrySelected, &QPushButton::clicked, this, &TErrorListView_Form::reexecuteSelected);
    connect(m_retryTable, &QPushButton::clicked, this, &TErrorListView_Form::reexecuteTable);
    // Stop only raises the flag; the worker reads it through hooks.stop and ends on its own.
    connect(m_retryStop, &QPushButton::clicked, this, [this] { m_retryCancel = true; });
}

// Enter in the grid shows the current row and moves the focus to the list when the list has a
// current item; Enter in a filter box moves the focus to the grid. Either way the key is consumed.
bool TErrorListView_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_gridView) {
                showGridRow(m_gridView->currentIndex());
                if (m_listBox->currentItem())
                    m_listBox->setFocus();
            } else {
                m_gridView->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Refills the state filter in the new language. Signals stay blocked while it is rebuilt, so
// clearing it does not reset the filter; the previous choice is restored by position.
void TErrorListView_Form::localizeGrid()
{
    m_textFilter->setPlaceholderText(text(QStringLiteral("Grid_TextHint")));
    {
        const QSignalBlocker block(m_stateFilter);
        const int current = m_stateFilter->currentIndex();
        m_stateFilter->clear();
        // Data -1 matches any state, 0 waiting, and 1 to 3 the codes errorStateName names.
        m_stateFilter->addItem(text(QStringLiteral("Grid_AnyState")), -1);
        m_stateFilter->addItem(text(QStringLiteral("Grid_StateWaiting")), 0);
        for (int state = 1; state <= 3; ++state)
            m_stateFilter->addItem(errorStateName(state), state);
        // On the first fill the index is -1, so the first item (any state) is chosen.
        m_stateFilter->setCurrentIndex(std::max(0, current));
    }
    if (m_grid)
        m_grid->retranslate();
    fillTableFilter();
    // Rebuilds the notes, counts and list texts in the new language.
    gridFilesRead();
}

// Stops the idle timer once every file is read, or at once if there is no grid.
void TErrorListView_Form::readGridSlice()
{
    if (!m_grid || !m_grid->readMore())
        m_gridTimer.stop();
}

// Runs after each file the grid reads: it refreshes the table filter, the notes about unreadable,
// out-of-order or cut files, the count, and the run-wide counts shown in the list and on the table
// page.
void TErrorListView_Form::gridFilesRead()
{
    if (!m_grid)
        return;
    fillTableFilter();
    QStringList notes;
    for (const TErrRunNote& note : m_grid->runIndex().notes()) {
        switch (note.kind) {
        case TErrRunNote::Unreadable:
            notes << formatText(text(QStringLiteral("Grid_FileUnreadable")), {note.path, note.reason});
            break;
        case TErrRunNote::OutOfOrder:
            notes << formatText(text(QStringLiteral("Grid_FileOutOfOrder")), {note.path, note.first, note.after});
            break;
        case TErrRunNote::Cut:
            notes << formatText(text(QStringLiteral("Grid_FileCut")), {note.path, note.reason, note.listed});
            break;
        }
    }
    m_gridNotes->setText(notes.join(u'\n'));
    m_gridNotes->setVisible(!notes.isEmpty());
    updateGridCount();
    // The tables' counts of the run in the list and on the table page.
    for (int i = 0; i < m_listBox->count(); ++i) {
        QListWidgetItem* item = m_listBox->item(i);
        // Only table items (kind 0) show run counts; error items are left alone.
        if (item->data(kKindRole).toInt() == 0)
            item->setText(groupItemText(m_list->groupAt(item->data(kIndexRole).toInt())));
    }
    // The table page is refilled for the selected table or, failing that, for the shown error's
    // table.
    if (QListWidgetItem* item = m_listBox->currentItem(); item && item->data(kKindRole).toInt() == 0)
        fillTableInfo(m_list->groupAt(item->data(kIndexRole).toInt()));
    else if (m_error)
        fillTableInfo(m_error->group, m_error, m_errorNumber);
}

// Builds the table choices: all tables with the run's total, each table sorted case-insensitively
// with its count, and a no-table entry only when such errors exist.
void TErrorListView_Form::fillTableFilter()
{
    if (!m_grid)
        return;
    const TErrRunIndex& index = m_grid->runIndex();
    std::vector<std::pair<QString, int>> entries; // text, table
    entries.emplace_back(formatText(text(QStringLiteral("Grid_AllTables")), {index.count()}), -1);
    std::vector<int> order(index.tables().size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return index.tables()[size_t(a)].name.compare(index.tables()[size_t(b)].name, Qt::CaseInsensitive) < 0;
    });
    for (int t : order) {
        const TErrRunTable& table = index.tables()[size_t(t)];
        entries.emplace_back(formatText(text(QStringLiteral("Grid_TableItem")), {table.name, table.count}), t);
    }
    if (index.withoutTable() > 0)
        entries.emplace_back(formatText(text(QStringLiteral("Grid_NoTable")), {index.withoutTable()}), -2);
    const QSignalBlocker block(m_tableFilter);
    // The same tables: only the counts change, and an open list stays open.
    bool same = m_tableFilter->count() == int(entries.size());
    for (int i = 0; same && i < m_tableFilter->count(); ++i)
        same = m_tableFilter->itemData(i).toInt() == entries[size_t(i)].second;
    if (same) {
        for (int i = 0; i < m_tableFilter->count(); ++i)
            m_tableFilter->setItemText(i, entries[size_t(i)].first);
        return;
    }
    // On a rebuild the chosen table is kept by its data; if it is gone, findData gives -1 and max
    // picks all tables.
    const QVariant chosen = m_tableFilter->currentData();
    m_tableFilter->clear();
    for (const auto& [label, table] : entries)
        m_tableFilter->addItem(label, table);
    m_tableFilter->setCurrentIndex(std::max(0, m_tableFilter->findData(chosen.isValid() ? chosen : QVariant(-1))));
}

// An empty name selects all tables; a name that matches no item falls back to the first item, all
// tables.
void TErrorListView_Form::filterTable(const QString& name)
{
    if (!m_grid)
        return;
    const int table = name.isEmpty() ? -1 : m_grid->runIndex().tableOf(name);
    m_tableFilter->setCurrentIndex(std::max(0, m_tableFilter->findData(table)));
}

// Shows the filtered rows against the run's total, and while reading goes on also the files read
// against the file count.
void TErrorListView_Form::updateGridCount()
{
    if (!m_grid)
        return;
    const TErrRunIndex& index = m_grid->runIndex();
    QString shown = formatText(text(QStringLiteral("Grid_Shown")), {m_filter->rowCount(), index.count()});
    if (!index.complete())
        shown += QStringLiteral("  ") + formatText(text(QStringLiteral("Grid_Reading")), {index.filesRead(), index.fileCount()});
    m_gridCount->setText(shown);
}

// Shows the error behind a grid row in the list and on the pages, loading its list file first. Its
// position in the loaded file is its number minus the file's first number: number 1205 in a file
// starting at 1201 is position 4.
void TErrorListView_Form::showGridRow(const QModelIndex& current)
{
    if (!current.isValid() || !m_grid)
        return;
    const TErrRunEntry& entry = m_grid->runIndex().at(m_filter->mapToSource(current).row());
    TErrTrack& track = m_list->tracker();
    // The file is also loaded when the loaded list is empty, even if its index already matches.
    if (track.currentFileIndex() != entry.file || m_list->errorCount() == 0) {
        try {
            track.loadErrorFile(entry.file);
        } catch (const std::exception& e) {
            modalSeam().showMessage(exceptionMessage(e), windowTitle());
            // A file that fails to load is reported, and the list and pages are left as they were.
            return;
        }
    }
    const int position = entry.number - m_list->firstNumber();
    // An entry whose number lies outside the loaded file's range shows nothing.
    if (position < 0 || position >= m_list->errorCount())
        return;
    const TErrInfo* error = m_list->errorAt(position);
    // An error in a named table opens that table's list; any other error is shown at the top
    // level.
    m_drilled = error->group && !isBlankText(error->group->name);
    if (m_drilled)
        m_table = error->group->name;
    refresh();
    // refresh blocks the list's signals only while it rebuilds, so this selection does emit
    // currentRowChanged, and showSelected then shows the error.
    for (int i = 0; i < m_listBox->count(); ++i) {
        QListWidgetItem* item = m_listBox->item(i);
        if (item->data(kKindRole).toInt() == 1 && item->data(kIndexRole).toInt() == position) {
            m_listBox->setCurrentRow(i);
            break;
        }
    }
}

// Takes the larger of the loaded file's count and the run index's count for the same name: 7
// errors in this file and 40 in the run give 40. Without a grid, or for a name the index does not
// know, the file's count stands.
int TErrorListView_Form::runCountOf(const TErrGroup* group) const
{
    if (!group || !m_grid)
        return group ? group->errorCount() : 0;
    const int table = m_grid->runIndex().tableOf(group->name);
    return table < 0 ? group->errorCount() : std::max(group->errorCount(), m_grid->runIndex().tables()[size_t(table)].count);
}

// The extra run count appears only when it differs from the file's count.
QString TErrorListView_Form::groupItemText(const TErrGroup* group) const
{
    const int run = runCountOf(group);
    if (run == group->errorCount())
        return formatText(text(QStringLiteral("ListBox1Item_Group")), {group->name, group->errorCount()});
    return formatText(text(QStringLiteral("ListBox1Item_GroupOfRun")), {group->name, group->errorCount(), run});
}

// Collects the selected rows that are still waiting and carry a row; the others are counted as
// skipped and reported after the retry.
void TErrorListView_Form::reexecuteSelected()
{
    if (!m_grid || !job() || reexecuting())
        return;
    TRetryChoice choice;
    int skipped = 0;
    for (const QModelIndex& row : m_gridView->selectionModel()->selectedRows()) {
        const TErrRunEntry& entry = m_grid->runIndex().at(m_filter->mapToSource(row).row());
        // A row run again already would only arrive twice.
        if (entry.state == 0 && entry.hasRow)
            choice.errors.insert(entry.number);
        else
            ++skipped;
    }
    if (choice.errors.isEmpty()) {
        modalSeam().showMessage(text(QStringLiteral("Reexecute_NoneWaiting")), windowTitle());
        return;
    }
    startRetry(choice, skipped);
}

// Needs a single table chosen in the filter. It counts that table's waiting insert errors among
// the rows read so far, and it asks with a different text while reading goes on, since the count
// can still grow.
void TErrorListView_Form::reexecuteTable()
{
    if (!m_grid || !job() || reexecuting() || m_filter->table() < 0)
        return;
    const TErrRunIndex& index = m_grid->runIndex();
    const TErrRunTable& table = index.tables()[size_t(m_filter->table())];
    int waiting = 0;
    for (int row = 0; row < index.count(); ++row) {
        const TErrRunEntry& entry = index.at(row);
        waiting += entry.table == m_filter->table() && entry.state == 0 && entry.errorType == kInsertError ? 1 : 0;
    }
    if (waiting == 0) {
        modalSeam().showMessage(text(QStringLiteral("Reexecute_NoneWaiting")), windowTitle());
        return;
    }
    const QString question = index.complete()
        ? formatText(text(QStringLiteral("Reexecute_TableQuestion")), {waiting, table.name})
        : formatText(text(QStringLiteral("Reexecute_TableQuestionReading")), {waiting, table.name});
    if (!modalSeam().askYesNo(question, windowTitle()))
        return;
    TRetryChoice choice;
    choice.tables << table.name;
    startRetry(choice, 0);
}

// The connection is looked up on the GUI thread before the worker starts, and the shared results,
// notes and failure are cleared under the lock. The bar shows a busy indicator (range 0 to 0)
// until the worker reports a total.
void TErrorListView_Form::startRetry(const TRetryChoice& choice, int skipped)
{
    TDBConnection* connection = nullptr;
    try {
        connection = dynamic_cast<TDBConnection*>(&destination());
        if (!connection)
            throw Exception(QStringLiteral("The destination cannot run statements here"));
    } catch (const std::exception& e) {
        modalSeam().showMessage(maskPasswords(exceptionMessage(e)), windowTitle());
        return;
    }
    m_retrySkipped = skipped;
    m_retryCancel = false;
    m_retryFinished = false;
    m_retryPhase = 0;
    m_retryDone = 0;
    m_retryTotal = 0;
    {
        const std::lock_guard<std::mutex> guard(m_retryLock);
        m_retryResults.clear();
        m_retryNotes.clear();
        m_retryFailure.clear();
    }
    m_retryProgress->setRange(0, 0);
    m_retryProgress->setFormat(QString());
    m_retryProgress->setVisible(true);
    m_retryStop->setVisible(true);
    m_retryStop->setFocus();
    IDBConvert* retryJob = job();
    const TRunManifest* manifest = m_manifest.get();
    const QString folderPath = m_list->tracker().folderPath();
    // Its own reading of the files: the window's list stays as it is shown.
    m_retryThread = std::thread([this, choice, connection, retryJob, manifest, folderPath] {
        std::vector<TRetryResult> results;
        QString failure;
        TRetryHooks hooks;
        // Notes are appended under the lock; progress values are written without it and read by
        // pollRetry.
        hooks.note = [this](const QString& line) {
            const std::lock_guard<std::mutex> guard(m_retryLock);
            m_retryNotes << line;
        };
        hooks.progress = [this](int phase, int done, int total) {
            m_retryTotal = total;
            m_retryDone = done;
            m_retryPhase = phase;
        };
        // The worker checks the stop flag that the Stop button and the destructor raise.
        hooks.stop = &m_retryCancel;
        try {
            TPlainFolderData folder(folderPath);
            TErrInfoList list(&folder);
            list.tracker().openErrorInfo();
            results = retryErrors(list, *retryJob, *connection, manifest, choice, false, hooks);
        } catch (const std::exception& e) {
            failure = maskPasswords(exceptionMessage(e));
        }
        {
            const std::lock_guard<std::mutex> guard(m_retryLock);
            m_retryResults = std::move(results);
            m_retryFailure = failure;
        }
        m_retryFinished = true;
    });
    updateTools();
    m_retryPoll.start();
}

// Runs every 50 ms during a retry. Once the worker has finished it hands over to finishRetry;
// before a total is known the busy indicator stays.
void TErrorListView_Form::pollRetry()
{
    if (m_retryFinished) {
        finishRetry(true);
        return;
    }
    const int total = m_retryTotal;
    if (total <= 0)
        return;
    m_retryProgress->setRange(0, total);
    // The value is clamped to the total; phase 0 is labelled as reading, any other phase as
    // running.
    m_retryProgress->setValue(std::min(int(m_retryDone), total));
    m_retryProgress->setFormat(formatText(text(m_retryPhase == 0 ? QStringLiteral("Reexecute_Reading")
                                                                  : QStringLiteral("Reexecute_Running")),
                                          {int(m_retryDone), total}));
}

// Joins the worker and takes its results. Each result without a problem becomes state kReexecuted
// in one write to the tracker, and up to kFailuresShown failures are listed. With report false, as
// from the destructor, nothing is shown.
void TErrorListView_Form::finishRetry(bool report)
{
    m_retryPoll.stop();
    if (m_retryThread.joinable())
        m_retryThread.join();
    std::vector<TRetryResult> results;
    QStringList notes;
    QString failure;
    {
        const std::lock_guard<std::mutex> guard(m_retryLock);
        results = std::move(m_retryResults);
        notes = m_retryNotes;
        failure = m_retryFailure;
    }
    std::vector<std::pair<int, int>> arrived;
    QStringList failures;
    for (const TRetryResult& result : results) {
        if (result.problem.isEmpty())
            arrived.emplace_back(result.number, kReexecuted);
        else if (failures.size() < kFailuresShown)
            failures << errorNumberText(result.number) + u' ' + result.table + QStringLiteral(": ")
                            + maskPasswords(result.problem).simplified();
    }
    QString stateFailure;
    try {
        if (!arrived.empty())
            m_list->tracker().setErrorStates(arrived);
    } catch (const std::exception& e) {
        stateFailure = exceptionMessage(e);
    }
    // The grid follows the states even when writing them to the tracker failed; that failure is
    // added to the report.
    for (const auto& [number, state] : arrived)
        if (m_grid)
            m_grid->setState(number, state);
    m_retryProgress->setVisible(false);
    m_retryStop->setVisible(false);
    if (m_error)
        m_state->setText(errorStateName(m_error->state));
    updateTools();
    if (!report)
        return;
    QStringList lines;
    if (!failure.isEmpty())
        lines << failure;
    else
        lines << formatText(text(QStringLiteral("Reexecute_Summary")),
                            {int(results.size()), int(arrived.size()), int(results.size() - arrived.size())});
    if (m_retrySkipped > 0)
        lines << formatText(text(QStringLiteral("Reexecute_Skipped")), {m_retrySkipped});
    if (m_retryCancel)
        lines << text(QStringLiteral("Reexecute_Stopped"));
    if (!stateFailure.isEmpty())
        lines << stateFailure;
    if (!failures.isEmpty())
        lines << QString() << failures;
    if (!notes.isEmpty())
        lines << QString() << notes;
    modalSeam().showMessage(lines.join(QStringLiteral("\r\n")), windowTitle());
}

QString TErrorListView_Form::text(const QString& key) const { return resourceText(kModule, kSection, key); }

// A given job takes precedence over one loaded from a configuration.
IDBConvert* TErrorListView_Form::job() const { return m_givenJob ? m_givenJob : m_ownJob.get(); }

// clearErrorKind runs after localizeComponent because the kind and code labels now hold format
// texts; refresh then fills them again for the shown error.
void TErrorListView_Form::localize()
{
    applyLanguageFont(this);
    localizeComponent(this, kModule, kSection);
    // The kind and code labels' texts are formats: filled for an error only.
    clearErrorKind();
    localizeGrid();
    if (m_list)
        refresh();
}

void TErrorListView_Form::clearErrorKind()
{
    m_kind->setText(QString());
    m_code->setText(QString());
    m_kindPanel->setVisible(false);
}

// A shared source's group can feed several tables, so all of them are listed; otherwise the
// manifest's recorded name is used.
QString TErrorListView_Form::createdTable(const TErrGroup* group) const
{
    if (!group)
        return QString();
    if (const TSharedSources* shared = sharing(); shared && shared->shared(group->name))
        return shared->tablesOf(group->name).join(QStringLiteral(", "));
    return groupTable(*group);
}

// Without a manifest, the group's display name stands for the table.
QString TErrorListView_Form::groupTable(const TErrGroup& group) const
{
    return m_manifest ? m_manifest->createdTable(group.name, group.displayName()) : group.displayName();
}

// For a shared source, the error's own table is chosen by its number; when that gives no table,
// the group's table is used.
QString TErrorListView_Form::errorTable(const TErrInfo& error, int number) const
{
    if (!error.group)
        return QString();
    if (const TSharedSources* shared = sharing(); shared && shared->shared(error.group->name)) {
        QString why;
        const QString table = shared->tableOf(number, error, why);
        if (!table.isEmpty())
            return table;
    }
    return groupTable(*error.group);
}

// Built on first use and kept until loadConfiguration clears it; without a job there is no sharing
// information.
const TSharedSources* TErrorListView_Form::sharing() const
{
    IDBConvert* shown = job();
    if (!shown)
        return nullptr;
    if (!m_sharing)
        m_sharing = std::make_unique<TSharedSources>(*shown, m_list->tracker(), m_manifest.get());
    return m_sharing.get();
}

// Rebuilds the header texts and the list. At the top level it shows every named table that has
// errors, then the errors without a named table; when drilled in, it shows the errors of m_table,
// compared case-insensitively.
void TErrorListView_Form::refresh()
{
    const TErrTrack& track = m_list->tracker();
    m_errorCount->setText(formatText(text(QStringLiteral("Label_ErrorCount")), {track.totalErrors()}));
    m_fileInfo->setText(formatText(text(QStringLiteral("Label_NowFileInfo")),
                                   {m_list->firstNumber(), qMin(m_list->lastNumber(), track.totalErrors())}));
    // Blocked so that clearing and filling the list does not show each item in turn; the first row
    // is shown once, at the end.
    const QSignalBlocker block(m_listBox);
    m_listBox->clear();
    auto addError = [this](int e) {
        const TErrInfo* error = m_list->errorAt(e);
        auto* item = new QListWidgetItem(formatText(text(QStringLiteral("ListBox1Item")),
                                                    {errorNumberText(m_list->errorNumber(e))})
                                         + errorTypeName(error->errorType));
        item->setData(kKindRole, 1);
        item->setData(kIndexRole, e);
        m_listBox->addItem(item);
    };
    if (!m_drilled) {
        for (int g = 0; g < m_list->groupCount(); ++g) {
            const TErrGroup* group = m_list->groupAt(g);
            if (isBlankText(group->name) || group->errorCount() == 0)
                continue;
            auto* item = new QListWidgetItem(groupItemText(group));
            item->setToolTip(item->text());
            item->setData(kKindRole, 0);
            item->setData(kIndexRole, g);
            m_listBox->addItem(item);
        }
        for (int e = 0; e < m_list->errorCount(); ++e) {
            const TErrInfo* error = m_list->errorAt(e);
            if (!error->group || isBlankText(error->group->name))
                addError(e);
        }
    } else {
        for (int e = 0; e < m_list->errorCount(); ++e) {
            const TErrInfo* error = m_list->errorAt(e);
            if (error->group && error->group->name.compare(m_table, Qt::CaseInsensitive) == 0)
                addError(e);
        }
    }
    if (m_listBox->count() > 0)
        m_listBox->setCurrentRow(0);
    showSelected();
}

// The arrows follow the level: up only when drilled in, open only at the top level with an item
// selected.
void TErrorListView_Form::showSelected()
{
    QListWidgetItem* item = m_listBox->currentItem();
    m_up->setEnabled(m_drilled);
    m_open->setEnabled(!m_drilled && item);
    if (!item) {
        m_error = nullptr;
        clearErrorKind();
        updateTools();
        return;
    }
    const int index = item->data(kIndexRole).toInt();
    if (item->data(kKindRole).toInt() == 1)
        showError(m_list->errorAt(index), m_list->errorNumber(index));
    else
        showGroup(m_list->groupAt(index));
}

// With an error, the destination name is that error's own table, which matters for shared sources;
// without one it is the group's table.
void TErrorListView_Form::fillTableInfo(const TErrGroup* group, const TErrInfo* error, int number)
{
    m_mapping->setPlainText(group ? group->fieldMapping.text() : QString());
    const QString metadata = group && group->metadata() ? group->metadata()->ToString() : QString();
    // Tab-separated columns: a stop past the widest cell keeps them apart.
    const QFontMetricsF metrics(m_metadata->font());
    qreal widest = 0;
    for (const QString& cell : metadata.split(QRegularExpression(QStringLiteral("[\t\r\n]+"))))
        widest = std::max(widest, metrics.horizontalAdvance(cell));
    // Tab stops are set one width past the widest cell: a widest cell of 90 px with a two-space
    // advance of 8 px gives stops every 98 px.
    m_metadata->setTabStopDistance(widest + metrics.horizontalAdvance(QStringLiteral("  ")));
    m_metadata->setPlainText(metadata);
    m_groupName->setText(group ? group->name : QString());
    m_destName->setText(error ? errorTable(*error, number) : createdTable(group));
    const int run = runCountOf(group);
    m_groupErrors->setText(!group ? QString()
                           : run == group->errorCount()
                               ? QString::number(group->errorCount())
                               : formatText(text(QStringLiteral("GroupErrorCountOfRun")), {group->errorCount(), run}));
}

// Fills the error page. A kind or code of -1 means none was recorded and shows a single space; the
// panel hides when both are missing. Record editors appear only for an error with a record and a
// table.
void TErrorListView_Form::showError(TErrInfo* error, int number)
{
    m_error = error;
    m_errorNumber = number;
    m_message->setPlainText(error->message);
    m_sql->setPlainText(error->statement);
    m_kind->setText(error->dbKind == -1 ? QStringLiteral(" ")
                                        : formatText(text(QStringLiteral("Label_DBType")), {dbKindOrCategoryName(error->dbKind)}));
    m_code->setText(error->errorCode == -1 ? QStringLiteral(" ")
                                           : formatText(text(QStringLiteral("Label_ErrorCode")), {error->errorCode}));
    m_kindPanel->setVisible(!(error->dbKind == -1 && error->errorCode == -1));
    fillTableInfo(error->group, error, number);
    if (error->record() && error->group)
        m_editors->showError(*error, number, m_list->tracker());
    else
        m_editors->clear();
    m_state->setText(errorStateName(error->state));
    updateTools();
    m_pages->setCurrentWidget(m_errorPage);
}

// Fills the table page; the editors lay out the table's fields from its first error, or get
// nothing for an empty group.
void TErrorListView_Form::showGroup(TErrGroup* group)
{
    m_error = nullptr;
    fillTableInfo(group);
    m_editors->showTable(group && group->errorCount() > 0 ? group->errorAt(0) : nullptr);
    m_message->clear();
    m_sql->clear();
    m_state->clear();
    clearErrorKind();
    updateTools();
    m_pages->setCurrentWidget(m_tablePage);
}

// No database tool is enabled without a job or while a retry runs. Retrying a table needs one
// table chosen, and checking fields needs a record.
void TErrorListView_Form::updateTools()
{
    // While a retry runs, the destination's connection is its own.
    const bool loaded = job() != nullptr && !reexecuting();
    m_config->setEnabled(m_givenJob == nullptr && !reexecuting());
    m_retrySelected->setEnabled(loaded && m_grid != nullptr);
    m_retryTable->setEnabled(loaded && m_filter && m_filter->table() >= 0);
    // Once its row was run again (or its statement), running it again would
    // only add the row twice.
    m_reexecute->setEnabled(loaded && m_error && m_error->record() && m_error->state == 0);
    m_checkField->setEnabled(loaded && m_error && m_error->record());
    m_runSql->setEnabled(loaded && m_error && !isBlankText(m_error->statement));
}

void TErrorListView_Form::firstFile()
{
    navigate([this] { m_list->tracker().firstErrorFile(); });
}

void TErrorListView_Form::priorFile()
{
    navigate([this] { m_list->tracker().priorErrorFile(); });
}

void TErrorListView_Form::nextFile()
{
    navigate([this] { m_list->tracker().nextErrorFile(); });
}

void TErrorListView_Form::lastFile()
{
    navigate([this] { m_list->tracker().lastErrorFile(); });
}

// A failed move is reported, and the list is still rebuilt at the top level from whatever the
// tracker holds.
void TErrorListView_Form::navigate(const std::function<void()>& move)
{
    // A damaged list file is said, and the list shows what it held before.
    try {
        move();
    } catch (const std::exception& e) {
        modalSeam().showMessage(exceptionMessage(e), windowTitle());
    }
    m_drilled = false;
    refresh();
}

// A table item drills into its errors; an error item is shown again.
void TErrorListView_Form::openSelected()
{
    QListWidgetItem* item = m_listBox->currentItem();
    if (!item)
        return;
    if (item->data(kKindRole).toInt() == 0) {
        m_drilled = true;
        m_table = m_list->groupAt(item->data(kIndexRole).toInt())->name;
        refresh();
    } else {
        showSelected();
    }
}

void TErrorListView_Form::leaveTable()
{
    m_drilled = false;
    refresh();
}

// Choosing a file first drops the destination, the loaded job and the sharing cache, so nothing
// stays tied to the old configuration. A file that cannot be read as a configuration is ignored in
// silence. A configuration whose id differs from the run's recorded one must be confirmed.
void TErrorListView_Form::loadConfiguration()
{
    if (reexecuting())
        return;
    const QString file = modalSeam().openFileName(windowTitle(), dataSubfolderPath(QStringLiteral("Export"), QString()),
                                                  fileDialogFilter(QStringLiteral("config"), QStringLiteral(".Tvcfg")),
                                                  QStringLiteral(".Tvcfg"));
    if (file.isEmpty())
        return;
    m_destination.reset();
    m_ownJob.reset();
    m_sharing.reset();
    updateTools();
    TMainConfigInfo container;
    try {
        if (!container.loadFromFile(file))
            return;
    } catch (const std::exception&) {
        return; // not a configuration: no job, no message
    }
    const QString recorded = m_list->tracker().configId();
    if (!isBlankText(recorded) && recorded.compare(container.guid, Qt::CaseInsensitive) != 0
        && !modalSeam().askYesNo(stringResourceText(3000), QString()))
        return;
    try {
        std::unique_ptr<IDBConvert> loaded = hasConvertManager() ? convertManager().createConvert(container.convertName)
                                                                 : nullptr;
        if (!loaded)
            throw Exception(QStringLiteral("No converter \"%1\"").arg(container.convertName));
        loaded->loadConfig(container.table());
        loaded->applyRunOptions();
        m_ownJob = std::move(loaded);
    } catch (const std::exception& e) {
        modalSeam().showMessage(exceptionMessage(e), windowTitle());
    }
    // A job's options may ask for the time suffix: a re-executed row goes into the recorded table.
    dbOption().timeSuffix = false;
    dbOption().suffixText.clear();
    updateTools();
}

// Opens a connection on first use and again whenever the last one is no longer connected; it
// throws when no job is loaded.
IDBConnection& TErrorListView_Form::destination()
{
    if (!m_destination || !m_destination->isConnected()) {
        if (!job())
            throw Exception(QStringLiteral("No configuration is loaded"));
        m_destination = openJobDestination(*job());
    }
    return *m_destination;
}

// Returns an empty string on success, otherwise the message with passwords masked, or "failed"
// when the message is empty. Parameters are bound from the record editors only when asked and when
// the statement has parameters. The statement runs in its own transaction.
QString TErrorListView_Form::runOnDestination(const QString& statement, bool bindRecord)
{
    DbConnection* link = nullptr;
    try {
        auto* connection = dynamic_cast<TDBConnection*>(&destination());
        if (!connection)
            throw Exception(QStringLiteral("The destination cannot run statements here"));
        DbParamList params;
        if (bindRecord && DbParamList::fromStatement(statement).count() > 0)
            params = errorStatementParams(*m_error, statement, fieldMatchesOfJob(*job(), m_error->group ? m_error->group->name : QString()),
                                          [this](int field) { return m_editors->valueOf(field); });
        link = &connection->packConnection();
        link->startTransaction();
        executeErrorStatement(*connection, statement, params);
        link->commit();
        return QString();
    } catch (const std::exception& e) {
        // A failed rollback is swallowed so that the original error is the one reported.
        try {
            if (link && link->inTransaction())
                link->rollback();
        } catch (const std::exception&) {
        }
        const QString message = maskPasswords(exceptionMessage(e));
        return message.isEmpty() ? QStringLiteral("failed") : message;
    }
}

// Runs the shown error's statement with its record's values. When some fields' exact values are
// unknown, the user must agree first; the question also names the damaged exact-value file when
// there is one.
void TErrorListView_Form::reexecute()
{
    if (!m_error || !job() || !m_error->record() || m_error->state != 0 || reexecuting())
        return;
    const TErrTrack& track = m_list->tracker();
    const QStringList unknown = fieldsOfUnknownExactValue(track, m_errorNumber, *m_error);
    const QString question = track.loadedExactDamagePath().isEmpty()
        ? formatText(text(QStringLiteral("ExactUnknown")), {unknown.join(QStringLiteral(", "))})
        : formatText(text(QStringLiteral("ExactDamaged")), {unknown.join(QStringLiteral(", ")), track.loadedExactDamagePath()});
    if (!unknown.isEmpty() && !modalSeam().askYesNo(question, windowTitle()))
        return;
    const QString failure = runOnDestination(m_error->statement, true);
    if (!failure.isEmpty()) {
        modalSeam().showMessage(formatStringResource(1000, {failure}), windowTitle());
        return;
    }
    keepState(kReexecuted);
    modalSeam().showMessage(stringResourceText(1001), windowTitle());
}

// The dialog runs each edited statement through runOnDestination, binding record values when the
// error has a record; only an accepted dialog marks the error.
void TErrorListView_Form::runSql()
{
    if (!m_error || !job() || reexecuting())
        return;
    TFrom_EditSQLAndRun dialog(m_error->statement,
                               [this](const QString& statement) { return runOnDestination(statement, m_error->record() != nullptr); },
                               this);
    if (modalSeam().execDialog(&dialog) != QDialog::Accepted)
        return;
    keepState(kSqlExecuted);
}

// Writes the state to the tracker, then to the shown error, the grid and the tools.
void TErrorListView_Form::keepState(int state)
{
    try {
        m_list->tracker().setErrorState(m_errorNumber, state);
    } catch (const std::exception& e) {
        modalSeam().showMessage(exceptionMessage(e), windowTitle());
    }
    // The statement ran whether or not the states file could be written: the
    // shown error's tools follow what happened.
    m_error->state = state;
    if (m_grid)
        m_grid->setState(m_errorNumber, state);
    m_state->setText(errorStateName(state));
    updateTools();
}

// Checks the record editors' values against the destination table of this error and lists the
// fields that fail.
void TErrorListView_Form::checkFields()
{
    if (!m_error || !job() || !m_error->record() || reexecuting())
        return;
    try {
        const QStringList invalid = invalidErrorFields(
            destination(), *m_error, fieldMatchesOfJob(*job(), m_error->group ? m_error->group->name : QString()),
            [this](int field) { return m_editors->valueOf(field); }, errorTable(*m_error, m_errorNumber));
        modalSeam().showMessage(invalid.isEmpty() ? stringResourceText(1003)
                                                  : formatStringResource(1002, {invalid.join(QStringLiteral("\r\n"))}),
                                windowTitle());
    } catch (const std::exception& e) {
        modalSeam().showMessage(maskPasswords(exceptionMessage(e)), windowTitle());
    }
}

// Shows the dialog with the time suffix turned off and restores the saved suffix settings
// afterwards. The form's scope ends first, so its retry thread is joined and its language handler
// removed before the options change back.
void showErrorList(TErrInfoList* list, IDBConvert* job)
{
    if (!list)
        return;
    TDBOption& option = dbOption();
    const bool suffix = option.timeSuffix;
    const QString suffixText = option.suffixText;
    option.timeSuffix = false;
    option.suffixText.clear();
    {
        TErrorListView_Form form(list, job);
        modalSeam().execDialog(&form);
    }
    option.timeSuffix = suffix;
    option.suffixText = suffixText;
}
