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
#include "migration/windows/EditSQLAndRunForm.h"
#include "migration/windows/ErrorRecordEditors.h"
#include "platform/db/DbConnection.h"
#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "shell/ConvertManager.h"
#include "shell/DBOption.h"
#include "shell/IDBConnection.h"
#include "shell/IDBConvert.h"
#include "shell/MainConfigInfo.h"

#include <QRegularExpression>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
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
constexpr int kKindRole = Qt::UserRole;      // 0 table, 1 error
constexpr int kIndexRole = Qt::UserRole + 1; // group or error index in the loaded file
constexpr int kReexecuted = 1;
constexpr int kSqlExecuted = 2;

void viewerLanguageChanged(QObject* object)
{
    if (auto* form = qobject_cast<TErrorListView_Form*>(object))
        form->localize();
}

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
    m_config->setEnabled(job == nullptr);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_config);
    bottom->addStretch(1);
    bottom->addWidget(close);
    for (QPushButton* b : {m_config, close})
        b->setMinimumSize(75, 25);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(900, 640);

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
    stringResourceManager().addLanguageHandler(&viewerLanguageChanged, this);
    localize();
}

TErrorListView_Form::~TErrorListView_Form()
{
    stringResourceManager().removeLanguageHandler(&viewerLanguageChanged, this);
    m_destination.reset();
}

QString TErrorListView_Form::text(const QString& key) const { return resourceText(kModule, kSection, key); }

IDBConvert* TErrorListView_Form::job() const { return m_givenJob ? m_givenJob : m_ownJob.get(); }

void TErrorListView_Form::localize()
{
    applyLanguageFont(this);
    localizeComponent(this, kModule, kSection);
    // The kind and code labels' texts are formats: filled for an error only.
    clearErrorKind();
    if (m_list)
        refresh();
}

void TErrorListView_Form::clearErrorKind()
{
    m_kind->setText(QString());
    m_code->setText(QString());
    m_kindPanel->setVisible(false);
}

QString TErrorListView_Form::createdTable(const TErrGroup* group) const
{
    if (!group)
        return QString();
    return m_manifest ? m_manifest->createdTable(group->name, group->displayName()) : group->displayName();
}

void TErrorListView_Form::refresh()
{
    const TErrTrack& track = m_list->tracker();
    m_errorCount->setText(formatText(text(QStringLiteral("Label_ErrorCount")), {track.totalErrors()}));
    m_fileInfo->setText(formatText(text(QStringLiteral("Label_NowFileInfo")),
                                   {m_list->firstNumber(), qMin(m_list->lastNumber(), track.totalErrors())}));
    const QSignalBlocker block(m_listBox);
    m_listBox->clear();
    auto addError = [this](int e) {
        const TErrInfo* error = m_list->errorAt(e);
        auto* item = new QListWidgetItem(formatText(text(QStringLiteral("ListBox1Item")),
                                                    {zeroPadNumber(m_list->errorNumber(e), 4)})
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
            auto* item = new QListWidgetItem(
                formatText(text(QStringLiteral("ListBox1Item_Group")), {group->name, group->errorCount()}));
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

void TErrorListView_Form::fillTableInfo(const TErrGroup* group)
{
    m_mapping->setPlainText(group ? group->fieldMapping.text() : QString());
    const QString metadata = group && group->metadata() ? group->metadata()->ToString() : QString();
    // Tab-separated columns: a stop past the widest cell keeps them apart.
    const QFontMetricsF metrics(m_metadata->font());
    qreal widest = 0;
    for (const QString& cell : metadata.split(QRegularExpression(QStringLiteral("[\t\r\n]+"))))
        widest = std::max(widest, metrics.horizontalAdvance(cell));
    m_metadata->setTabStopDistance(widest + metrics.horizontalAdvance(QStringLiteral("  ")));
    m_metadata->setPlainText(metadata);
    m_groupName->setText(group ? group->name : QString());
    m_destName->setText(createdTable(group));
    m_groupErrors->setText(group ? QString::number(group->errorCount()) : QString());
}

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
    fillTableInfo(error->group);
    if (error->record() && error->group)
        m_editors->showError(*error, number, m_list->tracker());
    else
        m_editors->clear();
    m_state->setText(errorStateName(error->state));
    updateTools();
    m_pages->setCurrentWidget(m_errorPage);
}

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

void TErrorListView_Form::updateTools()
{
    const bool loaded = job() != nullptr;
    // Once its row was run again (or its statement), running it again would
    // only add the row twice.
    m_reexecute->setEnabled(loaded && m_error && m_error->record() && m_error->state == 0);
    m_checkField->setEnabled(loaded && m_error && m_error->record());
    m_runSql->setEnabled(loaded && m_error && !isBlankText(m_error->statement));
}

void TErrorListView_Form::firstFile()
{
    m_list->tracker().firstErrorFile();
    m_drilled = false;
    refresh();
}

void TErrorListView_Form::priorFile()
{
    m_list->tracker().priorErrorFile();
    m_drilled = false;
    refresh();
}

void TErrorListView_Form::nextFile()
{
    m_list->tracker().nextErrorFile();
    m_drilled = false;
    refresh();
}

void TErrorListView_Form::lastFile()
{
    m_list->tracker().lastErrorFile();
    m_drilled = false;
    refresh();
}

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

void TErrorListView_Form::loadConfiguration()
{
    const QString file = modalSeam().openFileName(windowTitle(), dataSubfolderPath(QStringLiteral("Export"), QString()),
                                                  fileDialogFilter(QStringLiteral("config"), QStringLiteral(".Tvcfg")),
                                                  QStringLiteral(".Tvcfg"));
    if (file.isEmpty())
        return;
    m_destination.reset();
    m_ownJob.reset();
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

IDBConnection& TErrorListView_Form::destination()
{
    if (!m_destination || !m_destination->isConnected()) {
        if (!job())
            throw Exception(QStringLiteral("No configuration is loaded"));
        m_destination = openJobDestination(*job());
    }
    return *m_destination;
}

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
        try {
            if (link && link->inTransaction())
                link->rollback();
        } catch (const std::exception&) {
        }
        const QString message = maskPasswords(exceptionMessage(e));
        return message.isEmpty() ? QStringLiteral("failed") : message;
    }
}

void TErrorListView_Form::reexecute()
{
    if (!m_error || !job() || !m_error->record() || m_error->state != 0)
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

void TErrorListView_Form::runSql()
{
    if (!m_error || !job())
        return;
    TFrom_EditSQLAndRun dialog(m_error->statement,
                               [this](const QString& statement) { return runOnDestination(statement, m_error->record() != nullptr); },
                               this);
    if (modalSeam().execDialog(&dialog) != QDialog::Accepted)
        return;
    keepState(kSqlExecuted);
}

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
    m_state->setText(errorStateName(state));
    updateTools();
}

void TErrorListView_Form::checkFields()
{
    if (!m_error || !job() || !m_error->record())
        return;
    try {
        const QStringList invalid = invalidErrorFields(
            destination(), *m_error, fieldMatchesOfJob(*job(), m_error->group ? m_error->group->name : QString()),
            [this](int field) { return m_editors->valueOf(field); }, createdTable(m_error->group));
        modalSeam().showMessage(invalid.isEmpty() ? stringResourceText(1003)
                                                  : formatStringResource(1002, {invalid.join(QStringLiteral("\r\n"))}),
                                windowTitle());
    } catch (const std::exception& e) {
        modalSeam().showMessage(maskPasswords(exceptionMessage(e)), windowTitle());
    }
}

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
