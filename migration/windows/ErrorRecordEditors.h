#pragma once
// The failed row of an error laid out as editors, one per field with its
// name: memos for memo and blob fields, one-line edits for the others; blob,
// byte and unknown fields are read-only. The values are the exact ones the
// error folder kept; what the user changes is taken as text.

#include "platform/db/DbValue.h"

#include <QString>

#include <vector>

class QGridLayout;
class QLabel;
class QWidget;
class TErrInfo;
class TErrTrack;

class TErrorRecordEditors {
public:
    // container: the scroll box's widget (not owned); the editors become its children.
    explicit TErrorRecordEditors(QWidget* container);

    // Lays out the editors of the error's group (built anew when the table
    // differs from the last one) and fills them; without an error (a table
    // shown) they are laid out empty and the next error builds them anew.
    void showError(const TErrInfo& error, int number, const TErrTrack& track);
    void showTable(const TErrInfo* anyErrorOfTable);
    void clear();

    int count() const { return int(m_rows.size()); }
    QWidget* editorAt(int field) const;
    QLabel* labelAt(int field) const;
    // The value to bind: the shown value while the editor is unchanged (NULL
    // stays NULL, blobs keep their bytes), else the editor's text.
    DbValue valueOf(int field) const;

private:
    struct TRow {
        QLabel* label = nullptr;
        QWidget* editor = nullptr;
        bool readOnly = false;
        DbValue value;
        QString text; // as shown
    };
    void build(const TErrInfo& error);
    QString editorText(int field) const;
    void setEditorText(int field, const QString& text);

    QWidget* m_container; // not owned
    QGridLayout* m_grid;  // owned by the container
    QString m_table;
    std::vector<TRow> m_rows;
};
