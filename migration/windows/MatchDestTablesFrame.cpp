/*
 * Builds and runs the wizard page that pairs each source entry of the mapping with an editable
 * destination table name. TmatchDestTables_Frame keeps the rows in a grid inside a scroll area and
 * builds a fresh row widget for each fill. TMatchDescTable_Module fills the page in show, checks
 * the names in validate, and in apply writes the names, the field-selection choice and the field
 * matches back to the mapping. After show, a posted event lets the module pass over the page once
 * it is on screen, unless the MatchTableNames option is set.
 */
#include "migration/windows/MatchDestTablesFrame.h"

#include "foundation/DbKind.h"
#include "foundation/LogUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "migration/windows/MatchFieldForm.h"
#include "platform/db/DbLinkLost.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConnection.h"
#include "shell/UIContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// Looks up the page's texts in the matchDestTablesFrame section of the CopyConvertUIResource
// texts.
QString pageText(const QString& key)
{
    return resourceText(QStringLiteral("CopyConvertUIResource"), QStringLiteral("matchDestTablesFrame"), key);
}

} // namespace

TmatchDestTables_Frame::TmatchDestTables_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("matchDestTables_Frame"));
    setMinimumSize(451, 304);
    auto* layout = new QVBoxLayout(this);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("GroupBox_title"));
    auto* groupLayout = new QVBoxLayout(m_group);
    m_scroll = new QScrollArea(m_group);
    m_scroll->setObjectName(QStringLiteral("ScrollBox_Match"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    replaceRowsWidget();
    groupLayout->addWidget(m_scroll);
    layout->addWidget(m_group, 1);
    m_selectFields = new QCheckBox(this);
    m_selectFields->setObjectName(QStringLiteral("CheckBox_SelectFields"));
    layout->addWidget(m_selectFields);
    m_destModel = new QStringListModel(this);
    // The option is written on every toggle, which is why show blocks the box's signals while it
    // loads the job's value.
    connect(m_selectFields, &QCheckBox::toggled, this,
            [](bool checked) { setOptionBool(QStringLiteral("SelectFields"), checked); });
}

TmatchDestTables_Frame::~TmatchDestTables_Frame() = default;

void TmatchDestTables_Frame::replaceRowsWidget()
{
    // The rows are built in a widget not yet shown and put in at once: adding
    // them one by one to a shown layout lays it out again each time.
    m_rowsWidget = new QWidget;
    m_rowsWidget->setObjectName(QStringLiteral("Panel_Rows"));
    // In the page's font from the start: a font arriving with the parent
    // would be handed to every row control again (seconds for 500 rows).
    m_rowsWidget->setFont(font());
    m_grid = new QGridLayout(m_rowsWidget);
    m_grid->setVerticalSpacing(10); // with a 30-pixel box, a row every 40 pixels
    // Columns 0 and 2 share the spare width, so the source and destination columns grow evenly
    // while the arrow column stays narrow.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(2, 1);
    m_grid->setAlignment(Qt::AlignTop);
}

void TmatchDestTables_Frame::clearRows()
{
    // The row records point into the old widget, so they are dropped before that widget is
    // replaced and deleted.
    m_rows.clear();
    replaceRowsWidget();
    m_scroll->setWidget(m_rowsWidget); // the old rows go with the old widget
}

void TmatchDestTables_Frame::setRows(const QStringList& sources, const QStringList& names,
                                     const QStringList& destTables)
{
    // Each call starts from an empty widget; the previous one is deleted when setWidget at the end
    // hands the scroll area the new one.
    m_rows.clear();
    replaceRowsWidget();
    // One model feeds every box, so a long list of destination tables is held only once.
    m_destModel->setStringList(destTables);
    const QString arrow = QStringLiteral("->");
    for (int i = 0; i < sources.size(); ++i) {
        TCopyTableInfo row;
        row.index = i;
        row.source = new QLineEdit(sources.at(i), m_rowsWidget);
        row.source->setReadOnly(true);
        row.source->setObjectName(QStringLiteral("Edit_Source%1").arg(i));
        row.source->setMinimumHeight(30);
        auto* label = new QLabel(arrow, m_rowsWidget);
        row.destination = new QComboBox(m_rowsWidget);
        row.destination->setObjectName(QStringLiteral("ComboBox_Dest%1").arg(i));
        row.destination->setEditable(true);
        row.destination->setInsertPolicy(QComboBox::NoInsert);
        // Sized by a text length, not by measuring every name of the list.
        row.destination->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.destination->setMinimumContentsLength(16);
        row.destination->setModel(m_destModel);
        row.destination->setMinimumHeight(30);
        // With no list entry chosen, the box shows the proposed name as typed text even when it is
        // not among the destination's tables; names shorter than sources leave the extra boxes
        // empty.
        row.destination->setCurrentIndex(-1);
        row.destination->setEditText(names.value(i));
        m_grid->addWidget(row.source, i, 0);
        m_grid->addWidget(label, i, 1);
        m_grid->addWidget(row.destination, i, 2);
        m_rows.push_back(row);
    }
    m_scroll->setWidget(m_rowsWidget);
}

// Gives the boxes' texts in row order, so entry i belongs to sources[i] as passed to setRows; the
// list is empty when there are no rows.
QStringList TmatchDestTables_Frame::destNames() const
{
    QStringList names;
    for (const TCopyTableInfo& row : m_rows)
        names << row.destination->currentText();
    return names;
}

bool TmatchDestTables_Frame::event(QEvent* event)
{
    // The posted shown event is consumed here; if onShown is unset, nothing runs.
    if (event->type() == kShownEvent) {
        if (onShown)
            onShown();
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- module

TMatchDescTable_Module::TMatchDescTable_Module(TCopyMapping* mapping) : m_mapping(mapping) {}

TMatchDescTable_Module::~TMatchDescTable_Module() = default;

TmatchDestTables_Frame* TMatchDescTable_Module::destFrame() const
{
    return static_cast<TmatchDestTables_Frame*>(frame);
}

// Falls back to dbkind::MySQL when the mapping has no destination connection, so the name checks
// still get a kind.
int TMatchDescTable_Module::destKind() const
{
    IDBConnection* dest = m_mapping->destConnection();
    return dest ? dest->getDBType() : dbkind::MySQL;
}

void TMatchDescTable_Module::show(TFrameModuleUIFrame*)
{
    QStringList destTables;
    try {
        destTables = connectionTableNames(m_mapping->destConnection());
    } catch (const DbLinkLost& lost) {
        // Only the proposals miss the existing tables; the run connects anew.
        appLog().logWarning(QStringLiteral("Listing the tables failed: %1").arg(lost.message()));
    }
    const bool sameTableName = getOptionBool(QStringLiteral("SameTableName"));
    QStringList sources;
    // Only lines in name=value form count as sources, and their name part becomes the row's source
    // text.
    const TStringList& lines = m_mapping->tableLines();
    for (qsizetype i = 0; i < lines.count(); ++i)
        if (TStringList::hasName(lines.at(i)))
            sources << lines.name(i);
    TmatchDestTables_Frame* page = destFrame();
    page->setRows(sources, proposedDestNames(*m_mapping, destTables, sameTableName), destTables);
    {
        // Blocked so that loading the job's value does not fire toggled and rewrite the
        // SelectFields option.
        const QSignalBlocker blocker(page->selectFields());
        page->selectFields()->setChecked(m_mapping->job()->selectFields);
    }
    page->onShown = [this] { passOver(); };
    // Posted rather than called, so passOver runs from the event loop after the page has been
    // shown.
    QCoreApplication::postEvent(page, new QEvent(TmatchDestTables_Frame::kShownEvent));
}

void TMatchDescTable_Module::passOver()
{
    IUIContext* context = getContext();
    // Leaves the page alone when the MatchTableNames option is on, or when another page has become
    // current by the time the event arrives.
    if (!context || getOptionBool(QStringLiteral("MatchTableNames")) || context->getCurrentPage() != page)
        return;
    // Passed over in the direction of travel; a refused name stops here.
    if (context->getLastAction() == 2)
        context->goPrior(1);
    else
        context->goNext(1);
}

bool TMatchDescTable_Module::validate()
{
    QString message;
    // checkDestNames gives the row of the first refused name, or a negative value when every name
    // passes; message receives the text to show.
    const int row = checkDestNames(destFrame()->destNames(), destKind(), message);
    if (row < 0)
        return true;
    modalSeam().showMessage(message, QStringLiteral("Varnoke"));
    // The refused box is scrolled into view and focused, and returning false keeps the wizard on
    // this page.
    QComboBox* box = destFrame()->rows().at(size_t(row)).destination;
    destFrame()->scrollBox()->ensureWidgetVisible(box);
    box->setFocus();
    return false;
}

bool TMatchDescTable_Module::matchFields()
{
    // If the dialog is cancelled, apply fails and the mapping's field matches stay as they were.
    if (!runMatchFieldForm(*m_mapping))
        return false;
    removeStaleFieldMatches(*m_mapping);
    return true;
}

bool TMatchDescTable_Module::apply()
{
    TmatchDestTables_Frame* page = destFrame();
    // The names and the checkbox state are stored before either branch, so both paths work on the
    // names now shown.
    setDestNames(*m_mapping, page->destNames());
    m_mapping->job()->selectFields = page->selectFields()->isChecked();
    if (page->selectFields()->isChecked())
        return matchFields();
    const int kind = destKind();
    // Without field selection, default matches are written; a non-empty result is the field name
    // that is too long for this kind.
    const QString tooLong = writeDefaultFieldMatches(*m_mapping, kind);
    if (tooLong.isEmpty()) {
        removeStaleFieldMatches(*m_mapping);
        return true;
    }
    // The message gets the offending name and the kind's limit; the box is then ticked and the
    // dialog opened so the user can choose shorter names.
    modalSeam().showMessage(formatText(pageText(QStringLiteral("Message_DestFieldisLong")),
                                       {tooLong, nameLengthLimit(kind)}),
                            QStringLiteral("Varnoke"));
    page->selectFields()->setChecked(true);
    return matchFields();
}

// Swaps in an empty rows widget; the destination model keeps its last list until the next setRows.
void TMatchDescTable_Module::revert() { destFrame()->clearRows(); }
