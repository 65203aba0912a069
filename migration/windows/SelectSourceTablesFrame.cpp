/*
 * Builds the source-table page: a sorted, filterable list of the source tables, a list of chosen
 * tables and custom statements in the order they will be copied, and buttons that move names
 * between the two lists. TMatchTable_Module drives the page. Its load runs on a worker thread,
 * connects both sides and reads table names and size estimates. Its show hands these to fill,
 * validate refuses to continue after a failed load or with nothing chosen, and apply passes the
 * chosen entries and statements on. Custom statements live in m_statements, keyed by their
 * prefixed entry name; fill rebuilds them from the mapping's saved sections, and the statement
 * dialog writes them.
 */
#include "migration/windows/SelectSourceTablesFrame.h"

#include "foundation/Errors.h"
#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/ControlUtils.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "migration/windows/SelectSQLForm.h"
#include "dbaccess/DBConnection.h"
#include "platform/db/DbLinkLost.h"
#include "records/FieldMetadata.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConnection.h"
#include "shell/RunProgress.h"
#include "shell/UIContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <QVBoxLayout>

namespace {

// The page's resource section: pageText reads every caption, message and format string from it.
const QString kSection = QStringLiteral("SelectSourceTables_Frame");
// Mapping-table sections under this prefix hold saved custom statements; fill copies each one into
// m_statements under the rest of its section name.
const QString kSqlSectionPrefix = QStringLiteral("Config/SQL/");

QString pageText(const QString& key) { return resourceText(QStringLiteral("CopyConvertUIResource"), kSection, key); }

// The caption is looked up by the button's object name, so the name is also its resource key; the
// minimum size keeps the symbol buttons from shrinking.
QToolButton* toolButton(const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(pageText(button->objectName())); // symbols, alike in every language
    button->setMinimumSize(32, 25);
    return button;
}

// Source tables sort as names do, without regard to letter case.
class TNameItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // With a case-sensitive comparison "Zeta" would sort before "alpha"; comparing without case
    // puts "alpha" first.
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// "12,345 rows · 1.2 MB" from a table's item; empty when nothing is known.
QString estimateText(const QModelIndex& index)
{
    // A missing role reads as 0 from toLongLong, so the rows role's validity is checked on its
    // own; an item without estimates then gets no text instead of showing "0 rows".
    const qint64 rows = index.data(TSelectSourceTables_Frame::kRowsRole).toLongLong();
    const qint64 bytes = index.data(TSelectSourceTables_Frame::kBytesRole).toLongLong();
    // No estimate, or -1 rows for unknown, gives the empty text, which the delegate treats as
    // nothing to draw.
    if (!index.data(TSelectSourceTables_Frame::kRowsRole).isValid() || rows < 0)
        return QString();
    // Rows are known but the size is not, so only the rows format is used.
    if (bytes < 0)
        return formatText(pageText(QStringLiteral("estimateRows")), {rowsText(rows)});
    // The size uses one decimal in the traditional 1024-based units.
    return formatText(pageText(QStringLiteral("estimateRowsSize")),
                      {rowsText(rows), QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat)});
}

// A source table's name on the left, its estimated rows and size on the right.
class TEstimateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the normal item first, then draws the estimate right-aligned over the same rect, 4
    // pixels in from the right edge. Selected rows use the highlighted text colour so the estimate
    // stays readable on the highlight.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString text = estimateText(index);
        if (text.isEmpty())
            return;
        // Saving and restoring keep the pen change from carrying over to later items.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }

    // Widens the hint by the estimate's width plus 16 pixels so that the name and the estimate
    // need not overlap.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = estimateText(index);
        if (!text.isEmpty())
            size.rwidth() += option.fontMetrics.horizontalAdvance(text) + 16;
        return size;
    }
};

// The filter's patterns: a word without a wildcard matches anywhere in the name.
QList<QRegularExpression> filterPatterns(const QString& text)
{
    QList<QRegularExpression> patterns;
    // Words split on whitespace, commas and semicolons. For example, "ord, cust" gives "*ord*" and
    // "*cust*", while "ord*" stays as written and matches only from the start, as tableNamePattern
    // makes it.
    for (QString word : text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        if (!word.contains(u'*') && !word.contains(u'?') && !word.contains(u'['))
            word = u'*' + word + u'*';
        patterns << tableNamePattern(word);
    }
    return patterns;
}

bool matchesAny(const QList<QRegularExpression>& patterns, const QString& name)
{
    // A blank filter, or one made only of separators, shows every table.
    if (patterns.isEmpty())
        return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression& p) { return p.match(name).hasMatch(); });
}

// Language handler registered by the constructor; it does nothing for an object that is not a
// frame.
void sourceFrameLanguageChanged(QObject* object)
{
    if (auto* frame = qobject_cast<TSelectSourceTables_Frame*>(object))
        frame->retranslate();
}

} // namespace

TSelectSourceTables_Frame::TSelectSourceTables_Frame(QWidget* parent) : QWidget(parent)
{
    // Object names are the keys the page's localisation uses for captions.
    setObjectName(QStringLiteral("SelectSourceTables_Frame"));
    setMinimumSize(451, 304);
    auto* layout = new QVBoxLayout(this);

    auto* typed = new QHBoxLayout;
    auto* nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("Label_TableName"));
    m_tableName = new QLineEdit(this);
    m_tableName->setObjectName(QStringLiteral("Edit_TableName"));
    nameLabel->setBuddy(m_tableName);
    // SpeedButton_add adds the typed name; SpeedButton1 opens the statement dialog, as the
    // connections below show.
    QToolButton* add = toolButton("SpeedButton_add", this);
    QToolButton* sql = toolButton("SpeedButton1", this);
    typed->addWidget(nameLabel);
    typed->addWidget(m_tableName, 1);
    typed->addWidget(add);
    typed->addWidget(sql);
    layout->addLayout(typed);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(this);
    filterLabel->setObjectName(QStringLiteral("Label_Filter"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Edit_Filter"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);
    auto* all = new QPushButton(this);
    all->setObjectName(QStringLiteral("Button_All"));
    auto* none = new QPushButton(this);
    none->setObjectName(QStringLiteral("Button_None"));
    // Return then does not press All or None when the frame sits in a dialog.
    for (QPushButton* button : {all, none})
        button->setAutoDefault(false);
    // Unnamed: the page's captions would blank it; the frame writes it.
    m_filterCount = new QLabel(this);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(all);
    choiceRow->addWidget(none);
    choiceRow->addWidget(m_filterCount, 1);

    auto* lists = new QGridLayout;
    auto* sourceLabel = new QLabel(this);
    sourceLabel->setObjectName(QStringLiteral("Label_Tables"));
    auto* matchLabel = new QLabel(this);
    matchLabel->setObjectName(QStringLiteral("Label_Selected"));
    m_source = new QListWidget(this);
    m_source->setObjectName(QStringLiteral("ListBox_Source"));
    // Items stay sorted with TNameItem's comparison, both on fill and when removeTables puts
    // tables back. The chosen list is not sorted, because its order is the copy order.
    m_source->setSortingEnabled(true);
    m_source->setItemDelegate(new TEstimateDelegate(m_source));
    m_match = new QListWidget(this);
    m_match->setObjectName(QStringLiteral("ListBox_match"));
    // Extended selection lets Shift and Ctrl pick several tables to move at once.
    for (QListWidget* list : {m_source, m_match}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setUniformItemSizes(true);
    }
    sourceLabel->setBuddy(m_source);
    matchLabel->setBuddy(m_match);
    auto* buttons = new QVBoxLayout;
    QToolButton* select = toolButton("SpeedButton_select", this);
    QToolButton* remove = toolButton("SpeedButton_remove", this);
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    lists->addWidget(sourceLabel, 0, 0);
    lists->addWidget(matchLabel, 0, 2);
    // The filter belongs to the source tables: it stands above their list only.
    lists->addLayout(filterRow, 1, 0);
    lists->addWidget(m_source, 2, 0);
    lists->addLayout(choiceRow, 3, 0);
    // The move buttons span rows 1 to 3 in the middle column, and the chosen list spans the same
    // rows on the right.
    lists->addLayout(buttons, 1, 1, 3, 1);
    lists->addWidget(m_match, 1, 2, 3, 1);
    // Only the two list columns stretch; the button column stays narrow.
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    layout->addLayout(lists, 1);

    // Hidden until showLoadFailure shows it; the text can be selected and copied.
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("Label_LoadFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = m_failure->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    m_failure->setPalette(warning);
    m_failure->hide();
    layout->addWidget(m_failure);

    m_matchTableNames = new QCheckBox(this);
    // The object name is used exactly as spelled, because it is the key for the caption.
    m_matchTableNames->setObjectName(QStringLiteral("CheckBox_MacthTableName"));
    layout->addWidget(m_matchTableNames);

    connect(add, &QToolButton::clicked, this, &TSelectSourceTables_Frame::addTypedName);
    connect(m_tableName, &QLineEdit::returnPressed, this, &TSelectSourceTables_Frame::addTypedName);
    connect(sql, &QToolButton::clicked, this, &TSelectSourceTables_Frame::addStatement);
    connect(select, &QToolButton::clicked, this, &TSelectSourceTables_Frame::selectTables);
    connect(remove, &QToolButton::clicked, this, &TSelectSourceTables_Frame::removeTables);
    // A double click or Return moves the selected tables; Return in the chosen list edits a statement.
    connect(m_source, &QListWidget::itemActivated, this, &TSelectSourceTables_Frame::selectTables);
    connect(m_filter, &QLineEdit::textChanged, this, &TSelectSourceTables_Frame::applyFilter);
    connect(all, &QPushButton::clicked, this, &TSelectSourceTables_Frame::selectAllShown);
    connect(none, &QPushButton::clicked, this, &TSelectSourceTables_Frame::selectNone);
    // Tab follows the layout: the typed name, the filter, the source tables
    // and their choice, the move buttons, then the chosen list.
    QWidget* order[] = {m_tableName, add, sql, m_filter, m_source, all, none, select, remove, m_match,
                        m_matchTableNames};
    // Starting at 1 links each widget to the one before it: the 11 widgets give 10 pairs.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Paired with the removal in the destructor.
    stringResourceManager().addLanguageHandler(&sourceFrameLanguageChanged, this);
    retranslate();
    // Activating a chosen entry opens the statement dialog; editStatement ignores plain table
    // names.
    connect(m_match, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { editStatement(item->text()); });
    // Toggling stores the option at once. fill and showLoadFailure block signals while they set
    // the box from the option, so setting it does not write the option back.
    connect(m_matchTableNames, &QCheckBox::toggled, this,
            [](bool checked) { setOptionBool(QStringLiteral("MatchTableNames"), checked); });
}

TSelectSourceTables_Frame::~TSelectSourceTables_Frame()
{
    stringResourceManager().removeLanguageHandler(&sourceFrameLanguageChanged, this);
}

void TSelectSourceTables_Frame::retranslate()
{
    // Captions come from the page's localisation; the counts and estimates are the frame's own.
    m_filter->setPlaceholderText(pageText(QStringLiteral("Edit_Filter.Placeholder")));
    // The count's format comes from the resources too, so the count text is rebuilt.
    showFilterCount();
    // Repaints so the delegate draws the estimates with the new language's texts.
    m_source->viewport()->update();
}

void TSelectSourceTables_Frame::addSourceName(const QString& name)
{
    // The item joins the sorted list through its constructor. It gets estimate roles only when
    // m_sizes holds the name in exactly this case; without them, estimateText draws nothing.
    auto* item = new TNameItem(name, m_source);
    const auto size = m_sizes.constFind(name);
    if (size != m_sizes.cend()) {
        item->setData(kRowsRole, size->rows);
        item->setData(kBytesRole, size->bytes);
    }
}

void TSelectSourceTables_Frame::fill(TCopyMapping& mapping, const QStringList& sourceTables,
                                     const QHash<QString, TTableSize>& sizes)
{
    // The mapping is kept because sourceHasTable and the statement dialog later use its source
    // connection.
    m_mapping = &mapping;
    m_sourceTables = sourceTables;
    m_sizes = sizes;
    // Lets sourceHasTable ask the source's dictionary for unlisted names.
    m_loaded = true;
    m_failure->hide();
    // Statements are rebuilt from the mapping's saved sections on each fill, so ones added since
    // the last fill are dropped.
    m_statements.clearSections();
    const TKwStringsComponent& table = *mapping.getMappingTable();
    for (qsizetype i = 0; i < table.sectionCount(); ++i)
        if (table.sectionName(i).startsWith(kSqlSectionPrefix, Qt::CaseSensitive))
            m_statements.addSection(table.sectionName(i).mid(kSqlSectionPrefix.size()), table.sectionAt(i)->text());

    // Updates are paused while the items are inserted, so the list repaints once.
    m_source->clear();
    m_source->setUpdatesEnabled(false);
    for (const QString& name : sourceTables)
        addSourceName(name);
    m_source->setUpdatesEnabled(true);
    // Other source settings make the chosen tables meaningless; other
    // destination settings only the names proposed for it.
    if (mapping.sourceSettingsChanged())
        mapping.tableLines().clear();
    // Keeps each name but empties its destination: "ORDERS=DEST_ORDERS" becomes "ORDERS=".
    if (mapping.destSettingsChanged()) {
        TStringList& lines = mapping.tableLines();
        for (qsizetype i = 0; i < lines.count(); ++i)
            lines.set(i, lines.name(i) + u'=');
    }
    mapping.rememberSettings();
    m_match->clear();
    const TStringList& lines = mapping.tableLines();
    // Each chosen line, either "NAME=DEST" or a bare name, is listed by its name and taken out of
    // the source list, so the table does not appear in both lists.
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const QString name = TStringList::hasName(lines.at(i)) ? lines.name(i) : lines.at(i);
        m_match->addItem(name);
        const int row = listRowOf(m_source, name);
        if (row >= 0)
            delete m_source->takeItem(row);
    }
    // The box is set from the option without firing toggled, which would write the option again.
    const QSignalBlocker blocker(m_matchTableNames);
    m_matchTableNames->setChecked(getOptionBool(QStringLiteral("MatchTableNames")));
    // The filter text left from the last visit is applied to the fresh items, which also updates
    // the count.
    applyFilter();
}

void TSelectSourceTables_Frame::showLoadFailure(const QString& text)
{
    // Stops sourceHasTable from asking the dictionary of a source whose listing failed.
    m_loaded = false;
    m_source->clear();
    showFilterCount();
    const QSignalBlocker blocker(m_matchTableNames);
    m_matchTableNames->setChecked(getOptionBool(QStringLiteral("MatchTableNames")));
    m_failure->setText(formatText(pageText(QStringLiteral("loadFailed")), {text}));
    m_failure->show();
}

QStringList TSelectSourceTables_Frame::chosenEntries() const { return listItemTexts(m_match); }

bool TSelectSourceTables_Frame::inMatchList(const QString& name) const { return listRowOf(m_match, name) >= 0; }

void TSelectSourceTables_Frame::applyFilter()
{
    const QList<QRegularExpression> patterns = filterPatterns(m_filter->text());
    // Updates are paused while items are hidden and shown, so the list repaints once.
    m_source->setUpdatesEnabled(false);
    for (int row = 0; row < m_source->count(); ++row) {
        QListWidgetItem* item = m_source->item(row);
        const bool shown = matchesAny(patterns, item->text());
        item->setHidden(!shown);
        // What is not shown is not moved by ">".
        if (!shown && item->isSelected())
            item->setSelected(false);
    }
    m_source->setUpdatesEnabled(true);
    showFilterCount();
}

void TSelectSourceTables_Frame::showFilterCount()
{
    // Counts the items the filter leaves visible; for example, 3 shown of 120 fills the format
    // with 3 and 120.
    int shown = 0;
    for (int row = 0; row < m_source->count(); ++row)
        shown += m_source->item(row)->isHidden() ? 0 : 1;
    m_filterCount->setText(formatText(pageText(QStringLiteral("filterCount")), {shown, int(m_source->count())}));
}

void TSelectSourceTables_Frame::selectAllShown()
{
    // Builds one selection of all visible rows and replaces the current selection with it. Hidden
    // tables stay unselected, so selectTables moves only what the filter shows.
    QItemSelection selection;
    for (int row = 0; row < m_source->count(); ++row)
        if (!m_source->item(row)->isHidden()) {
            const QModelIndex index = m_source->model()->index(row, 0);
            selection.select(index, index);
        }
    m_source->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // With focus on the list, Return activates it, and activation moves the selection.
    m_source->setFocus();
}

void TSelectSourceTables_Frame::selectNone() { m_source->clearSelection(); }

bool TSelectSourceTables_Frame::sourceHasTable(const QString& name) const
{
    // Listed names match without regard to letter case.
    if (m_sourceTables.contains(name, Qt::CaseInsensitive))
        return true;
    // Another owner's table ("OWNER.TABLE") is not listed: the dictionary is asked.
    IDBConnection* source = m_mapping ? m_mapping->sourceConnection() : nullptr;
    // Without a finished listing or a connected source, an unlisted name counts as missing.
    if (!m_loaded || !source || !source->isConnected())
        return false;
    try {
        // A table the source knows has at least one field. An error while reading the fields
        // counts as not found and is not shown to the user.
        const std::unique_ptr<TFieldMetadataList> fields = source->getFieldList(name);
        return fields && fields->getCount() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

void TSelectSourceTables_Frame::addTypedName()
{
    QString name = m_tableName->text();
    if (name.trimmed().isEmpty())
        return;
    if (name.startsWith(kCustomEntryPrefix, Qt::CaseSensitive)) {
        // A custom statement's entry comes only from the statement dialog.
        m_tableName->setText(name.mid(kCustomEntryPrefix.size()));
        QApplication::beep();
        return;
    }
    // The checks below use the trimmed name; whitespace-only input was refused above.
    name = name.trimmed();
    // A name that is already chosen passes this check, so the duplicate message below can be
    // reached. An unknown name leaves focus in the box for correction.
    if (!inMatchList(name) && !sourceHasTable(name)) {
        modalSeam().showMessage(formatText(pageText(QStringLiteral("notInSource")), {name}), QStringLiteral("Varnoke"));
        m_tableName->setFocus();
        return;
    }
    // The name leaves the source list even when it turns out to be chosen already, so it does not
    // stay in both lists.
    const int row = listRowOf(m_source, name);
    if (row >= 0)
        delete m_source->takeItem(row);
    if (inMatchList(name)) {
        modalSeam().showMessage(formatStringResource(5000, {name}), QStringLiteral("Varnoke"));
        return;
    }
    // Typed names go to the end of the chosen list, spelled as the user typed them.
    m_match->addItem(name);
    showFilterCount();
}

void TSelectSourceTables_Frame::selectTables()
{
    // Names that are already chosen are deselected, so they stay in the source list and are not
    // added twice.
    for (QListWidgetItem* item : m_source->selectedItems())
        if (inMatchList(item->text()))
            item->setSelected(false);
    m_match->addItems(takeSelectedListItems(m_source));
    showFilterCount();
}

void TSelectSourceTables_Frame::removeTables()
{
    // Names are read before the items are taken. Statements have no source item and simply leave
    // the list; tables return to the sorted source list unless they are already there.
    const std::unique_ptr<TStringList> selected = selectedListItems(m_match);
    for (const QString& name : selected->lines())
        if (!name.startsWith(kCustomEntryPrefix, Qt::CaseSensitive) && listRowOf(m_source, name) < 0)
            addSourceName(name);
    takeSelectedListItems(m_match);
    // Reapplying the filter hides returned tables that do not match it and refreshes the count.
    applyFilter();
}

bool TSelectSourceTables_Frame::runStatementDialog(QString& name, QString& text)
{
    // Without a mapping, the dialog gets no connection.
    return runSelectSQLDialog(name, text, m_mapping ? m_mapping->sourceConnection() : nullptr, m_sourceTables);
}

void TSelectSourceTables_Frame::addStatement()
{
    QString name;
    QString text;
    if (!runStatementDialog(name, text))
        return;
    // The prefixed name keys both the list entry and the statement's section.
    const QString entry = kCustomEntryPrefix + name;
    m_statements.sectionLines(entry).setText(text);
    // Adding under a name that is already chosen replaces the section's text and leaves the list
    // unchanged.
    if (!inMatchList(entry))
        m_match->addItem(entry);
}

void TSelectSourceTables_Frame::editStatement(const QString& entry)
{
    if (!entry.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
        return;
    QString name = entry.mid(kCustomEntryPrefix.size());
    // A statement without a section opens with empty text and gets a new section once it is
    // applied.
    const qsizetype section = m_statements.indexOfSection(entry);
    QString text = section >= 0 ? m_statements.sectionAt(section)->text() : QString();
    if (!runStatementDialog(name, text))
        return;
    const QString renamed = kCustomEntryPrefix + name;
    if (section < 0) {
        m_statements.addSection(renamed, text);
    } else {
        // The section is renamed in place and keeps its position; the list item below gets the
        // same new entry text.
        m_statements.renameSection(section, renamed);
        m_statements.sectionAt(section)->lines.setText(text);
    }
    const int row = listRowOf(m_match, entry);
    if (row >= 0)
        m_match->item(row)->setText(renamed);
}

// ---------------------------------------------------------------- module

namespace {
void waitTextLanguageChanged(QObject* object)
{
    // Keeps the module's waiting text in the current language; the constructor registers this
    // handler and the destructor removes it.
    if (auto* module = qobject_cast<TMatchTable_Module*>(object))
        module->waitText = pageText(QStringLiteral("loadTablesInfo"));
}
} // namespace

TMatchTable_Module::TMatchTable_Module(TCopyMapping* mapping) : m_mapping(mapping)
{
    waitText = pageText(QStringLiteral("loadTablesInfo"));
    stringResourceManager().addLanguageHandler(&waitTextLanguageChanged, this);
}

TMatchTable_Module::~TMatchTable_Module()
{
    stringResourceManager().removeLanguageHandler(&waitTextLanguageChanged, this);
}

TSelectSourceTables_Frame* TMatchTable_Module::tablesFrame() const
{
    // Casts the base module's frame to this page's frame type without a runtime check.
    return static_cast<TSelectSourceTables_Frame*>(frame);
}

void TMatchTable_Module::load(TFrameModuleUIFrame*)
{
    // The previous load's results are cleared first, so a failed load leaves no stale table names
    // behind.
    m_tables.clear();
    m_failure.clear();
    QString text;
    int kind = -1;
    int code = 0;
    const auto fail = [this](const QString& failure) {
        // Passwords are masked before the failure text is stored, shown on the frame or raised.
        m_failure = maskPasswords(failure);
        // The frame lives on the UI thread, which runs this while it waits.
        QMetaObject::invokeMethod(
            tablesFrame(), [frame = tablesFrame(), shown = m_failure] { frame->showLoadFailure(shown); },
            Qt::QueuedConnection);
        raiseMessage(m_failure);
    };
    if (!m_mapping->connectBoth(text, kind, code, false))
        fail(text);
    m_sizes.clear();
    try {
        m_tables = connectionTableNames(m_mapping->sourceConnection());
        // Size estimates come only from a TDBConnection source that has tables; otherwise m_sizes
        // stays empty and no estimates are drawn.
        if (auto* source = dynamic_cast<TDBConnection*>(m_mapping->sourceConnection()); source && !m_tables.isEmpty())
            m_sizes = dictionaryTableSizes(*source);
    } catch (const DbLinkLost& lost) {
        fail(lost.message());
    }
}

void TMatchTable_Module::show(TFrameModuleUIFrame*) { tablesFrame()->fill(*m_mapping, m_tables, m_sizes); }

bool TMatchTable_Module::validate()
{
    IUIContext* context = getContext();
    // Messages go through the page's context when there is one, and otherwise through a plain
    // message.
    auto say = [context](const QString& text) {
        if (context)
            context->showMessage(text);
        else
            modalSeam().showMessage(text, QStringLiteral("Varnoke"));
    };
    // A failed load blocks going on, even if tables were chosen during an earlier visit.
    if (!m_failure.isEmpty()) {
        say(formatText(pageText(QStringLiteral("loadFailed")), {m_failure}));
        return false;
    }
    // At least one chosen table or statement is required.
    if (tablesFrame()->matchList()->count() == 0) {
        say(pageText(QStringLiteral("noSelectTables")));
        return false;
    }
    return true;
}

bool TMatchTable_Module::apply()
{
    // Hands the chosen entries, in list order, and the current statements to applyChosenTables.
    applyChosenTables(*m_mapping, tablesFrame()->chosenEntries(), tablesFrame()->statements());
    return true;
}

// Leaving the page without applying releases the connections.
void TMatchTable_Module::revert() { m_mapping->releaseConnections(); }
