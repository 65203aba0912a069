/*
 * Builds one labelled editor per field definition of an error's group in a grid on the given
 * container, and keeps them while errors of the same group are shown. showError fills the editors
 * with the failed row's values, remembering each value and the text shown for it. valueOf then
 * gives back the original value when the text is untouched, and a string value when the user typed
 * something else.
 */
#include "migration/windows/ErrorRecordEditors.h"

#include "records/DatasetFieldDef.h"
#include "records/ErrInfo.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"
#include "records/ReadDataFieldType.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// At most 32768 bytes of a blob are shown, as two hex digits each.
constexpr int kBlobTextLimit = 65536; // hex digits shown of a blob; its bytes are bound unchanged

// Null shows as empty text and bytes as upper-case hex after "0x", with "…" added when cut; for
// example the bytes 0A FF show as "0x0AFF".
QString shownText(const DbValue& value)
{
    if (value.isNull())
        return QString();
    if (value.kind() == DbValue::Kind::Bytes) {
        const QByteArray hex = value.toBytes().left(kBlobTextLimit / 2).toHex().toUpper();
        return QStringLiteral("0x") + QString::fromLatin1(hex)
               + (value.toBytes().size() > kBlobTextLimit / 2 ? QStringLiteral("…") : QString());
    }
    return value.toString();
}
} // namespace

TErrorRecordEditors::TErrorRecordEditors(QWidget* container) : m_container(container)
{
    m_grid = new QGridLayout(container);
    // Column 1 holds the editors, so they take any spare width.
    m_grid->setColumnStretch(1, 1);
    m_grid->setVerticalSpacing(8);
}

void TErrorRecordEditors::clear()
{
    for (TRow& row : m_rows) {
        delete row.label;
        delete row.editor;
    }
    // m_table is emptied too, so the next build makes its editors anew.
    m_rows.clear();
    m_table.clear();
}

void TErrorRecordEditors::build(const TErrInfo& error)
{
    const QString table = error.group ? error.group->name : QString();
    // Same group name with editors present: the existing editors are reused, and only their texts
    // change.
    if (table == m_table && !m_rows.empty())
        return;
    clear();
    m_table = table;
    const TDatasetFieldDefList* defs = error.group ? error.group->definitions() : nullptr;
    for (int i = 0; defs && i < defs->defCount(); ++i) {
        const TDatasetFieldDef& def = defs->defAt(i);
        const TReadDataFieldType type = readDataFieldTypeOf(def.dataType);
        TRow row;
        // Unknown, bytes and blob fields cannot be edited, so valueOf returns their original
        // value.
        row.readOnly = type == rftUnknown || type == rftBytes || type == rftBlob;
        if (type == rftMemo || type == rftBlob) {
            auto* memo = new QPlainTextEdit(m_container);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setReadOnly(row.readOnly);
            memo->setFixedHeight(89);
            row.editor = memo;
        } else {
            auto* edit = new QLineEdit(m_container);
            edit->setReadOnly(row.readOnly);
            row.editor = edit;
        }
        row.editor->setObjectName(QStringLiteral("Edit_") + def.name);
        row.editor->setMinimumWidth(200);
        if (row.readOnly) {
            QPalette pal = row.editor->palette();
            // Read-only editors get the button colour as background, so they stand apart from
            // editable ones.
            pal.setColor(QPalette::Base, pal.color(QPalette::Button));
            row.editor->setPalette(pal);
        }
        row.label = new QLabel(def.name, m_container);
        // Labels of multi-line editors sit at the top, beside their first line.
        row.label->setAlignment(Qt::AlignRight | (qobject_cast<QLineEdit*>(row.editor) ? Qt::AlignVCenter : Qt::AlignTop));
        row.label->setBuddy(row.editor);
        m_grid->addWidget(row.label, i, 0);
        m_grid->addWidget(row.editor, i, 1);
        m_rows.push_back(row);
    }
    // A stretching row after the last field keeps the fields packed at the top.
    m_grid->setRowStretch(int(m_rows.size()), 1);
}

void TErrorRecordEditors::showError(const TErrInfo& error, int number, const TErrTrack& track)
{
    build(error);
    for (int i = 0; i < count(); ++i) {
        TRow& row = m_rows[size_t(i)];
        try {
            row.value = errorFieldValue(track, number, error, i).value;
        } catch (const std::exception&) {
            row.value = DbValue();
        }
        // The shown text is kept so valueOf can tell whether the user changed it.
        row.text = shownText(row.value);
        setEditorText(i, row.text);
    }
}

void TErrorRecordEditors::showTable(const TErrInfo* anyErrorOfTable)
{
    if (anyErrorOfTable)
        build(*anyErrorOfTable);
    for (int i = 0; i < count(); ++i) {
        m_rows[size_t(i)].value = DbValue();
        m_rows[size_t(i)].text.clear();
        setEditorText(i, QString());
    }
    m_table.clear(); // the next error builds its editors anew
}

QWidget* TErrorRecordEditors::editorAt(int field) const
{
    return field >= 0 && field < count() ? m_rows[size_t(field)].editor : nullptr;
}

QLabel* TErrorRecordEditors::labelAt(int field) const
{
    return field >= 0 && field < count() ? m_rows[size_t(field)].label : nullptr;
}

QString TErrorRecordEditors::editorText(int field) const
{
    QWidget* editor = editorAt(field);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        return memo->toPlainText();
    return QString();
}

void TErrorRecordEditors::setEditorText(int field, const QString& text)
{
    QWidget* editor = editorAt(field);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
    }
}

DbValue TErrorRecordEditors::valueOf(int field) const
{
    if (field < 0 || field >= count())
        return DbValue();
    const TRow& row = m_rows[size_t(field)];
    if (row.readOnly)
        return row.value;
    const QString text = editorText(field);
    // If the editor shows "12" as loaded, the original value comes back with its own type; if the
    // user typed "13", a string "13" comes back instead.
    return text == row.text ? row.value : DbValue::string(text);
}
