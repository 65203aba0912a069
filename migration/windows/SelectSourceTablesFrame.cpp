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
#include "platform/db/DbLinkLost.h"
#include "shell/GlobalOptions.h"
#include "shell/UIContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("SelectSourceTables_Frame");
const QString kSqlSectionPrefix = QStringLiteral("Config/SQL/");

QString pageText(const QString& key) { return resourceText(QStringLiteral("CopyConvertUIResource"), kSection, key); }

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
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

void addSourceName(QListWidget* list, const QString& name) { new TNameItem(name, list); }

} // namespace

TSelectSourceTables_Frame::TSelectSourceTables_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SelectSourceTables_Frame"));
    setMinimumSize(451, 304);
    auto* layout = new QVBoxLayout(this);

    auto* typed = new QHBoxLayout;
    m_tableName = new QLineEdit(this);
    m_tableName->setObjectName(QStringLiteral("Edit_TableName"));
    QToolButton* add = toolButton("SpeedButton_add", this);
    QToolButton* sql = toolButton("SpeedButton1", this);
    typed->addWidget(m_tableName, 1);
    typed->addWidget(add);
    typed->addWidget(sql);
    layout->addLayout(typed);

    auto* lists = new QGridLayout;
    auto* sourceLabel = new QLabel(this);
    sourceLabel->setObjectName(QStringLiteral("Label_Tables"));
    auto* matchLabel = new QLabel(this);
    matchLabel->setObjectName(QStringLiteral("Label_Selected"));
    m_source = new QListWidget(this);
    m_source->setObjectName(QStringLiteral("ListBox_Source"));
    m_source->setSortingEnabled(true);
    m_match = new QListWidget(this);
    m_match->setObjectName(QStringLiteral("ListBox_match"));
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
    lists->addWidget(m_source, 1, 0);
    lists->addLayout(buttons, 1, 1);
    lists->addWidget(m_match, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    layout->addLayout(lists, 1);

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
    m_matchTableNames->setObjectName(QStringLiteral("CheckBox_MacthTableName"));
    layout->addWidget(m_matchTableNames);

    connect(add, &QToolButton::clicked, this, &TSelectSourceTables_Frame::addTypedName);
    connect(m_tableName, &QLineEdit::returnPressed, this, &TSelectSourceTables_Frame::addTypedName);
    connect(sql, &QToolButton::clicked, this, &TSelectSourceTables_Frame::addStatement);
    connect(select, &QToolButton::clicked, this, &TSelectSourceTables_Frame::selectTables);
    connect(remove, &QToolButton::clicked, this, &TSelectSourceTables_Frame::removeTables);
    connect(m_source, &QListWidget::itemDoubleClicked, this, &TSelectSourceTables_Frame::selectTables);
    connect(m_match, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { editStatement(item->text()); });
    connect(m_matchTableNames, &QCheckBox::toggled, this,
            [](bool checked) { setOptionBool(QStringLiteral("MatchTableNames"), checked); });
}

TSelectSourceTables_Frame::~TSelectSourceTables_Frame() = default;

void TSelectSourceTables_Frame::fill(TCopyMapping& mapping, const QStringList& sourceTables)
{
    m_mapping = &mapping;
    m_sourceTables = sourceTables;
    m_failure->hide();
    m_statements.clearSections();
    const TKwStringsComponent& table = *mapping.getMappingTable();
    for (qsizetype i = 0; i < table.sectionCount(); ++i)
        if (table.sectionName(i).startsWith(kSqlSectionPrefix, Qt::CaseSensitive))
            m_statements.addSection(table.sectionName(i).mid(kSqlSectionPrefix.size()), table.sectionAt(i)->text());

    m_source->clear();
    for (const QString& name : sourceTables)
        addSourceName(m_source, name);
    // Other source settings make the chosen tables meaningless; other
    // destination settings only the names proposed for it.
    if (mapping.sourceSettingsChanged())
        mapping.tableLines().clear();
    if (mapping.destSettingsChanged()) {
        TStringList& lines = mapping.tableLines();
        for (qsizetype i = 0; i < lines.count(); ++i)
            lines.set(i, lines.name(i) + u'=');
    }
    mapping.rememberSettings();
    m_match->clear();
    const TStringList& lines = mapping.tableLines();
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const QString name = TStringList::hasName(lines.at(i)) ? lines.name(i) : lines.at(i);
        m_match->addItem(name);
        const int row = listRowOf(m_source, name);
        if (row >= 0)
            delete m_source->takeItem(row);
    }
    const QSignalBlocker blocker(m_matchTableNames);
    m_matchTableNames->setChecked(getOptionBool(QStringLiteral("MatchTableNames")));
}

void TSelectSourceTables_Frame::showLoadFailure(const QString& text)
{
    m_source->clear();
    const QSignalBlocker blocker(m_matchTableNames);
    m_matchTableNames->setChecked(getOptionBool(QStringLiteral("MatchTableNames")));
    m_failure->setText(formatText(pageText(QStringLiteral("loadFailed")), {text}));
    m_failure->show();
}

QStringList TSelectSourceTables_Frame::chosenEntries() const { return listItemTexts(m_match); }

bool TSelectSourceTables_Frame::inMatchList(const QString& name) const { return listRowOf(m_match, name) >= 0; }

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
    name = name.trimmed();
    const int row = listRowOf(m_source, name);
    if (row >= 0)
        delete m_source->takeItem(row);
    if (inMatchList(name)) {
        modalSeam().showMessage(formatStringResource(5000, {name}), QStringLiteral("Varnoke"));
        return;
    }
    m_match->addItem(name);
}

void TSelectSourceTables_Frame::selectTables()
{
    for (QListWidgetItem* item : m_source->selectedItems())
        if (inMatchList(item->text()))
            item->setSelected(false);
    m_match->addItems(takeSelectedListItems(m_source));
}

void TSelectSourceTables_Frame::removeTables()
{
    const std::unique_ptr<TStringList> selected = selectedListItems(m_match);
    for (const QString& name : selected->lines())
        if (!name.startsWith(kCustomEntryPrefix, Qt::CaseSensitive) && listRowOf(m_source, name) < 0)
            addSourceName(m_source, name);
    takeSelectedListItems(m_match);
}

bool TSelectSourceTables_Frame::runStatementDialog(QString& name, QString& text)
{
    return runSelectSQLDialog(name, text, m_mapping ? m_mapping->sourceConnection() : nullptr, m_sourceTables);
}

void TSelectSourceTables_Frame::addStatement()
{
    QString name;
    QString text;
    if (!runStatementDialog(name, text))
        return;
    const QString entry = kCustomEntryPrefix + name;
    m_statements.sectionLines(entry).setText(text);
    if (!inMatchList(entry))
        m_match->addItem(entry);
}

void TSelectSourceTables_Frame::editStatement(const QString& entry)
{
    if (!entry.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
        return;
    QString name = entry.mid(kCustomEntryPrefix.size());
    const qsizetype section = m_statements.indexOfSection(entry);
    QString text = section >= 0 ? m_statements.sectionAt(section)->text() : QString();
    if (!runStatementDialog(name, text))
        return;
    const QString renamed = kCustomEntryPrefix + name;
    if (section < 0) {
        m_statements.addSection(renamed, text);
    } else {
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
    return static_cast<TSelectSourceTables_Frame*>(frame);
}

void TMatchTable_Module::load(TFrameModuleUIFrame*)
{
    m_tables.clear();
    m_failure.clear();
    QString text;
    int kind = -1;
    int code = 0;
    const auto fail = [this](const QString& failure) {
        m_failure = maskPasswords(failure);
        // The frame lives on the UI thread, which runs this while it waits.
        QMetaObject::invokeMethod(
            tablesFrame(), [frame = tablesFrame(), shown = m_failure] { frame->showLoadFailure(shown); },
            Qt::QueuedConnection);
        raiseMessage(m_failure);
    };
    if (!m_mapping->connectBoth(text, kind, code, false))
        fail(text);
    try {
        m_tables = connectionTableNames(m_mapping->sourceConnection());
    } catch (const DbLinkLost& lost) {
        fail(lost.message());
    }
}

void TMatchTable_Module::show(TFrameModuleUIFrame*) { tablesFrame()->fill(*m_mapping, m_tables); }

bool TMatchTable_Module::validate()
{
    IUIContext* context = getContext();
    auto say = [context](const QString& text) {
        if (context)
            context->showMessage(text);
        else
            modalSeam().showMessage(text, QStringLiteral("Varnoke"));
    };
    if (!m_failure.isEmpty()) {
        say(formatText(pageText(QStringLiteral("loadFailed")), {m_failure}));
        return false;
    }
    if (tablesFrame()->matchList()->count() == 0) {
        say(pageText(QStringLiteral("noSelectTables")));
        return false;
    }
    return true;
}

bool TMatchTable_Module::apply()
{
    applyChosenTables(*m_mapping, tablesFrame()->chosenEntries(), tablesFrame()->statements());
    return true;
}

void TMatchTable_Module::revert() { m_mapping->releaseConnections(); }
