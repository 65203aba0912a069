/*
 * Shows a dialog in which the user picks, table by table, which source fields to copy and names
 * each field's destination column, with the types the run would use. The constructor copies the
 * mapping's Config/FieldMatch/ sections into a working copy, m_working. Each table switch first
 * saves the grid rows into that table's working section (saveRows), then rebuilds the lists and
 * rows from the working section (switchToTable). Apply checks every table that is not a statement
 * entry and then replaces the mapping's field-match sections with the working ones; Cancel leaves
 * the mapping untouched. runMatchFieldForm runs the dialog modally and reports whether it was
 * applied.
 */
#include "migration/windows/MatchFieldForm.h"

#include "foundation/DbKind.h"
#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "migration/PlannedTable.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "shell/IDBConnection.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");
const QString kSection = QStringLiteral("MatchField_Form");
// Each table's matches live in a section named by this prefix plus the table, with one
// source=destination line per field.
const QString kFieldMatchPrefix = QStringLiteral("Config/FieldMatch/");

QString formText(const QString& key) { return resourceText(kModule, kSection, key); }

void say(const QString& text) { modalSeam().showMessage(text, QStringLiteral("Varnoke")); }

// Returns an empty list for a null or disconnected connection or an empty table name; a failure
// while reading is shown with passwords masked, and the names read so far are returned.
QStringList fieldNames(IDBConnection* connection, const QString& table)
{
    QStringList names;
    if (!connection || !connection->isConnected() || table.isEmpty())
        return names;
    try {
        const std::unique_ptr<TFieldMetadataList> fields = connection->getFieldList(table);
        for (int i = 0; fields && i < fields->getCount(); ++i)
            names << fields->getItem(i)->getName();
    } catch (const std::exception& e) {
        say(maskPasswords(exceptionMessage(e)));
    }
    return names;
}

QToolButton* toolButton(const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(formText(button->objectName())); // symbols in every language
    button->setMinimumSize(32, 25);
    return button;
}

} // namespace

TMatchField_Form::TMatchField_Form(TCopyMapping& mapping, QWidget* parent) : QDialog(parent), m_mapping(mapping)
{
    setObjectName(QStringLiteral("MatchField_Form"));
    resize(1100, 520); // room for the types beside the names
    auto* layout = new QGridLayout(this);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("ListBox_TableNames"));
    m_sourceFields = new QListWidget(this);
    m_sourceFields->setObjectName(QStringLiteral("ListBox_SourceFields"));
    m_selectedFields = new QListWidget(this);
    m_selectedFields->setObjectName(QStringLiteral("ListBox_SelectedFields"));
    // Several fields can be moved or removed in one step.
    for (QListWidget* list : {m_sourceFields, m_selectedFields})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fieldEdit = new QLineEdit(this);
    m_fieldEdit->setObjectName(QStringLiteral("Edit_SourceField"));
    m_add = toolButton("SpeedButton1", this);
    m_select = toolButton("SpeedButton_select", this);
    m_remove = toolButton("SpeedButton_remove", this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox_Match"));
    scroll->setWidgetResizable(true);
    m_rowsWidget = new QWidget;
    m_grid = new QGridLayout(m_rowsWidget);
    m_grid->setAlignment(Qt::AlignTop);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(3, 1);
    scroll->setWidget(m_rowsWidget);
    m_destModel = new QStringListModel(this);

    auto* edit = new QHBoxLayout;
    edit->addWidget(m_fieldEdit, 1);
    edit->addWidget(m_add);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(m_select);
    moves->addWidget(m_remove);
    moves->addStretch(1);
    layout->addWidget(label("Label_Tables"), 0, 0);
    layout->addWidget(label("Label_SourceFields"), 0, 1);
    layout->addWidget(label("Label_SelectedFields"), 0, 3, 1, 2);
    layout->addWidget(m_tables, 1, 0, 2, 1);
    layout->addLayout(edit, 1, 1);
    layout->addWidget(m_sourceFields, 2, 1);
    layout->addLayout(moves, 1, 2, 2, 1);
    layout->addWidget(m_selectedFields, 1, 3, 2, 1);
    layout->addWidget(scroll, 1, 4, 2, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(3, 2);
    layout->setColumnStretch(4, 8);
    layout->setRowStretch(2, 1);
    auto* box = new QDialogButtonBox(this);
    auto* apply = box->addButton(QString(), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("Button_Apply"));
    auto* cancel = box->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    auto* statement = box->addButton(QString(), QDialogButtonBox::ActionRole);
    statement->setObjectName(QStringLiteral("Button_Statement"));
    statement->setAutoDefault(false);
    layout->addWidget(box, 3, 0, 1, 5);
    // Sets the captions of the named controls, buttons included, from the resources by object
    // name.
    localizeComponent(this, kModule, kSection);

    // Rows are saved before the switch because switchToTable rebuilds them from the working
    // section; clicking the table already shown only saves.
    connect(m_tables, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        saveRows();
        switchToTable(item->text());
    });
    connect(m_tables, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        saveRows();
        switchToTable(item->text());
    });
    connect(m_select, &QToolButton::clicked, this, &TMatchField_Form::selectFields);
    connect(m_sourceFields, &QListWidget::itemActivated, this, &TMatchField_Form::selectFields);
    // Return in a list acts on it (a table switches, source fields move), never on Apply.
    for (QListWidget* list : {m_tables, m_sourceFields, m_selectedFields})
        actOnReturnInList(list);
    connect(m_remove, &QToolButton::clicked, this, &TMatchField_Form::removeFields);
    connect(m_add, &QToolButton::clicked, this, &TMatchField_Form::addTypedField);
    connect(m_fieldEdit, &QLineEdit::returnPressed, this, &TMatchField_Form::addTypedField);
    connect(apply, &QPushButton::clicked, this, &TMatchField_Form::applyMatches);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(statement, &QPushButton::clicked, this, &TMatchField_Form::showStatement);

    const TStringList& tables = m_mapping.tableLines();
    for (qsizetype i = 0; i < tables.count(); ++i)
        m_tables->addItem(tables.name(i));
    const TKwStringsComponent& table = *m_mapping.getMappingTable();
    // Only field-match sections are copied, so edits stay inside the form until applyMatches
    // writes them back.
    for (qsizetype i = 0; i < table.sectionCount(); ++i)
        if (table.sectionName(i).startsWith(kFieldMatchPrefix, Qt::CaseSensitive))
            m_working.sectionLines(table.sectionName(i)).setText(table.sectionAt(i)->text());
    // The first table is shown at once; with no tables, the lists and the grid stay empty.
    if (m_tables->count() > 0) {
        m_tables->setCurrentRow(0);
        switchToTable(m_tables->item(0)->text());
    }
}

TMatchField_Form::~TMatchField_Form() = default;

// Falls back to dbkind::MySQL when there is no destination connection, so the length limit still
// has a kind.
int TMatchField_Form::destKind() const
{
    IDBConnection* dest = m_mapping.destConnection();
    return dest ? dest->getDBType() : dbkind::MySQL;
}

void TMatchField_Form::clearRows()
{
    // Every grid widget, arrows and type labels included, is deleted along with its layout item;
    // m_rows then holds only stale pointers, so it is emptied.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
}

void TMatchField_Form::appendRows(const QStringList& names)
{
    // Destination values come from the current table's saved section, so m_current and
    // m_destFields must already be set for the new table.
    const TStringList* section = m_working.findSectionLines(kFieldMatchPrefix + m_current);
    for (const QString& name : names) {
        // Numbering continues from the existing rows, so appended rows go below them in the grid
        // and get unique object names.
        const int row = int(m_rows.size());
        TMatchFieldInfo info;
        info.source = new QLineEdit(name, m_rowsWidget);
        info.source->setReadOnly(true);
        info.destination = new QComboBox(m_rowsWidget);
        info.destination->setObjectName(QStringLiteral("ComboBox_Field%1").arg(row));
        info.destination->setEditable(true);
        info.destination->setInsertPolicy(QComboBox::NoInsert);
        info.destination->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        info.destination->setMinimumContentsLength(12);
        info.destination->setModel(m_destModel);
        info.destination->setCurrentIndex(-1);
        QString value = section ? section->value(name) : QString();
        // With no saved value and no destination columns to choose from, the source name is
        // proposed: a field ID with nothing saved shows ID.
        if (value.trimmed().isEmpty() && m_destFields.isEmpty())
            value = name;
        info.destination->setEditText(value);
        // Unnamed: the captions of a change of language would blank them.
        info.sourceType = new QLabel(m_rowsWidget);
        info.destType = new QLabel(m_rowsWidget);
        for (QLabel* type : {info.sourceType, info.destType})
            type->setForegroundRole(QPalette::PlaceholderText);
        // Another destination column may have another type: shown once the name is chosen.
        connect(info.destination, &QComboBox::activated, this, &TMatchField_Form::showTypes);
        connect(info.destination->lineEdit(), &QLineEdit::editingFinished, this, &TMatchField_Form::showTypes);
        m_grid->addWidget(info.source, row, 0);
        m_grid->addWidget(info.sourceType, row, 1);
        m_grid->addWidget(new QLabel(QStringLiteral("->"), m_rowsWidget), row, 2);
        m_grid->addWidget(info.destination, row, 3);
        m_grid->addWidget(info.destType, row, 4);
        m_rows.push_back(info);
    }
    // Types are recomputed once, after the whole batch.
    showTypes();
}

// The types of the rows as the run will have them: the source's, and the
// destination column's (or the one the run creates when the table is missing).
void TMatchField_Form::showTypes()
{
    if (m_rows.empty() || m_current.isEmpty() || m_current.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
        return;
    // Built from the live boxes rather than the working section, so the types follow unsaved
    // edits; plan types are read by row position, and a missing entry gives an empty label.
    TStringList lines;
    for (const TMatchFieldInfo& row : m_rows)
        lines.add(row.source->text() + u'=' + row.destination->currentText().trimmed());
    const TPlannedTable plan = planTable(m_mapping, m_current, lines);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].sourceType->setText(plan.sourceTypes.value(qsizetype(i)));
        m_rows[i].destType->setText(plan.destTypes.value(qsizetype(i)));
    }
}

QString TMatchField_Form::statementText()
{
    // Saved first so that the statement reflects the rows as they are currently edited.
    saveRows();
    const TStringList* section = m_working.findSectionLines(kFieldMatchPrefix + m_current);
    if (m_current.isEmpty() || !section || m_current.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
        return formText(QStringLiteral("StatementNone"));
    const TPlannedTable plan = planTable(m_mapping, m_current, *section);
    // If the plan gives a reason, or produces no statement, the text becomes that reason.
    if (!plan.why.isEmpty() || plan.statement.isEmpty())
        return formatText(formText(QStringLiteral("StatementNotMade")), {plan.why});
    QString text = plan.statement;
    // When the destination table already exists, a note naming it, taken from the table's mapping
    // line, comes before the statement, followed by a blank line.
    if (plan.tableExists)
        text = formatText(formText(QStringLiteral("StatementTableExists")),
                          {m_mapping.tableLines().value(m_current).trimmed()})
            + QStringLiteral("\n\n") + text;
    return text;
}

std::unique_ptr<QDialog> TMatchField_Form::makeStatementDialog()
{
    // Parented to the form; the caller's unique_ptr deletes it once it closes.
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setObjectName(QStringLiteral("Form_CreateStatement"));
    dialog->setWindowTitle(formatText(formText(QStringLiteral("StatementCaption")), {m_current}));
    dialog->resize(620, 360);
    auto* layout = new QVBoxLayout(dialog.get());
    auto* memo = new QPlainTextEdit(dialog.get());
    memo->setObjectName(QStringLiteral("Memo_Statement"));
    memo->setReadOnly(true);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setPlainText(statementText());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(memo, 1);
    layout->addWidget(buttons);
    return dialog;
}

void TMatchField_Form::showStatement()
{
    const std::unique_ptr<QDialog> dialog = makeStatementDialog();
    modalSeam().execDialog(dialog.get());
}

void TMatchField_Form::switchToTable(const QString& table)
{
    // Switching to the table already shown, compared case-insensitively, does nothing, so repeated
    // clicks keep the rows as they are.
    if (!m_current.isEmpty() && table.compare(m_current, Qt::CaseInsensitive) == 0)
        return;
    m_current = table;
    // Statement entries have no source fields of their own, so their lists stay empty and the
    // editing controls are disabled below.
    const bool custom = table.startsWith(kCustomEntryPrefix, Qt::CaseSensitive);
    m_sourceFields->clear();
    if (!custom)
        m_sourceFields->addItems(fieldNames(m_mapping.sourceConnection(), table));
    m_selectedFields->clear();
    // Fields already matched move from the source list to the selected list; a line without '='
    // counts as a whole field name.
    if (const TStringList* section = m_working.findSectionLines(kFieldMatchPrefix + table)) {
        for (qsizetype i = 0; i < section->count(); ++i) {
            const QString name = TStringList::hasName(section->at(i)) ? section->name(i) : section->at(i);
            m_selectedFields->addItem(name);
            const int row = listRowOf(m_sourceFields, name);
            if (row >= 0)
                delete m_sourceFields->takeItem(row);
        }
    }
    // The destination's columns are read for the table's mapped destination name, and they must be
    // set before appendRows, which uses them for its defaults.
    m_destFields =
        custom ? QStringList() : fieldNames(m_mapping.destConnection(), m_mapping.tableLines().value(table));
    m_destModel->setStringList(m_destFields);
    clearRows();
    appendRows(listItemTexts(m_selectedFields));
    // A statement's columns follow the statement.
    for (QWidget* w : {static_cast<QWidget*>(m_sourceFields), static_cast<QWidget*>(m_select),
                       static_cast<QWidget*>(m_remove), static_cast<QWidget*>(m_fieldEdit),
                       static_cast<QWidget*>(m_add)})
        w->setEnabled(!custom);
}

void TMatchField_Form::saveRows()
{
    // A statement's entry gets no section: an empty one would copy no column.
    if (m_current.isEmpty() || m_current.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
        return;
    // The section is rewritten from the rows in order, one source=destination line each; a blank
    // destination is kept as source= so that tableProblem reports it.
    TStringList& section = m_working.sectionLines(kFieldMatchPrefix + m_current);
    section.clear();
    for (const TMatchFieldInfo& row : m_rows)
        section.add(row.source->text() + u'=' + row.destination->currentText().trimmed());
}

void TMatchField_Form::selectFields()
{
    // Selected source items are taken out of the list and become rows, then entries of the
    // selected list, in the same order.
    const QStringList moved = takeSelectedListItems(m_sourceFields);
    appendRows(moved);
    m_selectedFields->addItems(moved);
}

void TMatchField_Form::removeFields()
{
    // Walks backwards so that taking an item does not shift the rows still to visit; a removed
    // name goes back to the source list unless it is already there.
    for (int row = m_selectedFields->count() - 1; row >= 0; --row) {
        if (!m_selectedFields->item(row)->isSelected())
            continue;
        const QString name = m_selectedFields->item(row)->text();
        if (listRowOf(m_sourceFields, name) < 0)
            m_sourceFields->addItem(name);
        delete m_selectedFields->takeItem(row);
    }
    // The grid is rebuilt from the remaining names, with destination values read from the working
    // section.
    clearRows();
    appendRows(listItemTexts(m_selectedFields));
}

void TMatchField_Form::addTypedField()
{
    const QString name = m_fieldEdit->text().trimmed();
    if (name.isEmpty())
        return;
    // A name already selected is refused; a typed name need not be a source field, and it is taken
    // out of the source list only if it is there.
    if (listRowOf(m_selectedFields, name) >= 0) {
        say(formatText(formText(QStringLiteral("Message_SourceFieldDuplication")), {name}));
        return;
    }
    appendRows({name});
    const int row = listRowOf(m_sourceFields, name);
    if (row >= 0)
        delete m_sourceFields->takeItem(row);
    m_selectedFields->addItem(name);
}

// Checks one table's working section and returns the first problem's message, or an empty string
// when there is none; the line checks run in this order.
QString TMatchField_Form::tableProblem(const QString& table) const
{
    const TStringList* section = m_working.findSectionLines(kFieldMatchPrefix + table);
    if (!section || section->text().trimmed().isEmpty())
        return formatText(formText(QStringLiteral("Message_NotFoundTableConfiguration")), {table});
    const int limit = nameLengthLimit(destKind());
    for (qsizetype i = 0; i < section->count(); ++i) {
        const QString& line = section->at(i);
        if (!TStringList::hasName(line))
            return formatText(formText(QStringLiteral("Message_NotFoundFieldConfiguration")), {table + u'.' + line});
        const QString source = section->name(i);
        const QString dest = section->valueFromIndex(i);
        if (dest.trimmed().isEmpty())
            return formatText(formText(QStringLiteral("Message_NotFoundFieldConfiguration")), {table + u'.' + source});
        // The count includes the line itself, so more than one means another line uses the same
        // destination: with A=x and B=X both count 2, and T.A is reported first.
        int uses = 0;
        for (qsizetype j = 0; j < section->count(); ++j)
            uses += section->valueFromIndex(j).compare(dest, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (uses > 1)
            return formatText(formText(QStringLiteral("Message_DestFieldDuplication")), {table + u'.' + source});
        // A limit of 0 or less skips the length check; with a limit of 30, a 31-character
        // destination is reported.
        if (limit > 0 && dest.size() > limit)
            return formatText(resourceText(kModule, QStringLiteral("matchDestTablesFrame"),
                                           QStringLiteral("Message_DestFieldisLong")),
                              {table + u'.' + source, limit});
    }
    return QString();
}

void TMatchField_Form::applyMatches()
{
    saveRows();
    // Statement entries are skipped; the first table with a problem is selected and shown before
    // its message, and the dialog stays open.
    for (int row = 0; row < m_tables->count(); ++row) {
        const QString table = m_tables->item(row)->text();
        if (table.startsWith(kCustomEntryPrefix, Qt::CaseSensitive))
            continue;
        const QString problem = tableProblem(table);
        if (problem.isEmpty())
            continue;
        m_tables->setCurrentRow(row);
        switchToTable(table);
        say(problem);
        return;
    }
    TKwStringsComponent& target = *m_mapping.getMappingTable();
    // Deleting from the end keeps the indices of the sections still to visit; the mapping's
    // field-match sections are then replaced as a whole by the working copy.
    for (qsizetype i = target.sectionCount() - 1; i >= 0; --i)
        if (target.sectionName(i).startsWith(kFieldMatchPrefix, Qt::CaseSensitive))
            target.deleteSection(i);
    for (qsizetype i = 0; i < m_working.sectionCount(); ++i)
        target.sectionLines(m_working.sectionName(i)).setText(m_working.sectionAt(i)->text());
    accept();
}

bool runMatchFieldForm(TCopyMapping& mapping)
{
    TMatchField_Form form(mapping);
    // True only when applyMatches accepted the dialog; Cancel or closing it returns false.
    return modalSeam().execDialog(&form) == QDialog::Accepted;
}
