/*
 * Edits a named select statement against an open source connection. Tool buttons replace the text
 * with "select * from" a picked table, insert a table name, insert field names from the field
 * picker, or execute the text into the result tab through TSQLResultModel. OK accepts only a
 * non-empty name and text identical to the last successful execution. m_pickedTable carries the
 * last picked table between the tools. runSelectSQLDialog loads a statement, shows the form
 * modally and writes the name and text back only on acceptance.
 */
#include "migration/windows/SelectSQLForm.h"

#include "foundation/ModalSeam.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/windows/SQLResultModel.h"
#include "migration/windows/SelectFieldsForm.h"
#include "migration/windows/SelectTableNameForm.h"
#include "platform/db/DbQuery.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "shell/IDBConnection.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("SelectSQLForm");

QString formText(const QString& key) { return resourceText(kModule, kSection, key); }

// Every error and refusal of this form is shown as a message box through modalSeam.
void say(const QString& text) { modalSeam().showMessage(text, QStringLiteral("Varnoke")); }

} // namespace

TSelectSQL_Form::TSelectSQL_Form(IDBConnection* connection, const QStringList& tables, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_tables(tables)
{
    setObjectName(QStringLiteral("SelectSQL_Form"));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("Label_SQLName"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit_SQLName"));
    nameLabel->setBuddy(m_name);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);

    auto* tools = new QHBoxLayout;
    // The four buttons are wired by index below: 0 generates, 1 inserts a table, 2 inserts fields,
    // 3 executes.
    const char* const toolNames[] = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4"};
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
                                            QStyle::SP_FileDialogListView, QStyle::SP_MediaPlay};
    QToolButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QToolButton(this);
        buttons[i]->setObjectName(QString::fromLatin1(toolNames[i]));
        buttons[i]->setIcon(style()->standardIcon(icons[i]));
        buttons[i]->setMinimumSize(28, 28);
        tools->addWidget(buttons[i]);
    }
    tools->addStretch(1);
    layout->addLayout(tools);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto* sqlPage = new QWidget;
    sqlPage->setObjectName(QStringLiteral("TabSheet_SQL"));
    auto* sqlLayout = new QVBoxLayout(sqlPage);
    m_memo = new QPlainTextEdit(sqlPage);
    m_memo->setObjectName(QStringLiteral("Memo_SQL"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    sqlLayout->addWidget(m_memo);
    auto* resultPage = new QWidget;
    resultPage->setObjectName(QStringLiteral("TabSheet_Result"));
    auto* resultLayout = new QVBoxLayout(resultPage);
    m_grid = new QTableView(resultPage);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    resultLayout->addWidget(m_grid);
    m_pages->addTab(sqlPage, QString());
    m_pages->addTab(resultPage, QString());
    layout->addWidget(m_pages, 1);

    auto* box = new QDialogButtonBox(this);
    auto* ok = box->addButton(QString(), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button_OK"));
    auto* cancel = box->addButton(QString(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    layout->addWidget(box);
    localizeComponent(this, kModule, kSection);
    // Tab captions: the tab sheets are inside the page control.
    localizeComponent(sqlPage, kModule, kSection);
    // The captions are set on the tab widget itself, since a tab's text is held by the page
    // control rather than by its page.
    m_pages->setTabText(0, formText(QStringLiteral("TabSheet_SQL")));
    m_pages->setTabText(1, formText(QStringLiteral("TabSheet_Result")));

    connect(buttons[0], &QToolButton::clicked, this, &TSelectSQL_Form::generateSelect);
    connect(buttons[1], &QToolButton::clicked, this, &TSelectSQL_Form::insertTableName);
    connect(buttons[2], &QToolButton::clicked, this, &TSelectSQL_Form::insertFieldNames);
    connect(buttons[3], &QToolButton::clicked, this, &TSelectSQL_Form::executeQuery);
    connect(ok, &QPushButton::clicked, this, &TSelectSQL_Form::applyStatement);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSelectSQL_Form::~TSelectSQL_Form()
{
    // The view drops the model first, so it never points at the model m_result destroys.
    m_grid->setModel(nullptr);
}

// Clears the picked table and the test state, so even a loaded statement must be executed again
// before OK accepts it.
void TSelectSQL_Form::setStatement(const QString& name, const QString& text)
{
    m_name->setText(name);
    m_memo->setPlainText(text);
    m_pickedTable.clear();
    m_testedText.clear();
    m_tested = false;
    m_pages->setCurrentIndex(0);
}

QString TSelectSQL_Form::statementName() const { return m_name->text().trimmed(); }

QString TSelectSQL_Form::statementText() const { return m_memo->toPlainText(); }

QString TSelectSQL_Form::pickTable()
{
    // The table picker opens on the last picked table. A cancel returns empty and keeps the
    // earlier choice.
    const QString name = TFrm_SelectTableName::pick(m_tables, m_pickedTable, this);
    if (!name.isEmpty())
        m_pickedTable = name;
    return name;
}

void TSelectSQL_Form::generateSelect()
{
    const QString table = pickTable();
    // Replaces the whole text, unlike the two insert tools, which insert at the cursor.
    if (!table.isEmpty())
        m_memo->setPlainText(formatText(QStringLiteral("select * from %s"), {table}));
}

void TSelectSQL_Form::insertTableName()
{
    const QString table = pickTable();
    if (!table.isEmpty())
        m_memo->insertPlainText(table);
}

void TSelectSQL_Form::insertFieldNames()
{
    // Uses the remembered table and asks for one only when none has been picked yet. If that ask
    // is cancelled, nothing happens.
    if (m_pickedTable.isEmpty() && pickTable().isEmpty())
        return;
    QStringList names;
    try {
        // With no connection the list stays empty, and the picker opens with no fields.
        const std::unique_ptr<TFieldMetadataList> fields =
            m_connection ? m_connection->getFieldList(m_pickedTable) : nullptr;
        for (int i = 0; fields && i < fields->getCount(); ++i)
            names << fields->getItem(i)->getName();
    } catch (const std::exception& e) {
        // Source errors can carry connection details, so passwords are masked before the message
        // is shown.
        say(maskPasswords(exceptionMessage(e)));
        return;
    }
    const QString text = TSelectFields_Form::pick(names, this);
    if (!text.isEmpty())
        m_memo->insertPlainText(text);
}

void TSelectSQL_Form::executeQuery()
{
    // The old result is detached and released before the new statement opens, so two result sets
    // are never held together. A failed run leaves the grid empty and the earlier test record in
    // place.
    m_grid->setModel(nullptr);
    m_result.reset();
    if (!m_connection)
        return;
    const QString text = statementText();
    try {
        m_result = std::make_unique<TSQLResultModel>(m_connection->openSQL(text));
    } catch (const std::exception& e) {
        say(maskPasswords(exceptionMessage(e)));
        return;
    }
    m_grid->setModel(m_result.get());
    // The exact text is recorded, so any later edit, even one space, makes OK ask for another
    // execution.
    m_testedText = text;
    m_tested = true;
    m_pages->setCurrentIndex(1);
}

void TSelectSQL_Form::applyStatement()
{
    if (statementName().isEmpty()) {
        say(formText(QStringLiteral("ErrorMsg_EmptyName")));
        m_pages->setCurrentIndex(0);
        m_name->setFocus();
        return;
    }
    // For example, if "select * from T" is executed and then "where" is typed, the texts differ
    // and the not-tested message is shown.
    if (m_tested && statementText() == m_testedText) {
        accept();
        return;
    }
    say(formText(QStringLiteral("ErrorMsg_notTestQuery")));
}

// Accept and cancel both pass through here, so the cursor is released and a reshown form needs a
// fresh execution.
void TSelectSQL_Form::done(int result)
{
    // The open result holds a cursor on the source: it goes with the showing.
    m_grid->setModel(nullptr);
    m_result.reset();
    m_tested = false;
    m_testedText.clear();
    QDialog::done(result);
}

// name and text are both input and output. They change only on acceptance, and the returned name
// is trimmed.
bool runSelectSQLDialog(QString& name, QString& text, IDBConnection* connection, const QStringList& tables)
{
    TSelectSQL_Form form(connection, tables);
    form.setStatement(name, text);
    if (modalSeam().execDialog(&form) != QDialog::Accepted)
        return false;
    name = form.statementName();
    text = form.statementText();
    return true;
}
