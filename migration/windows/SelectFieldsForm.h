#pragma once
// The field picker of the statement dialog: the fields of a table moved to
// the chosen list in order, as a list or as "name= " conditions.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;

class TSelectFields_Form : public QDialog {
    Q_OBJECT
public:
    explicit TSelectFields_Form(const QStringList& fields, QWidget* parent = nullptr);
    ~TSelectFields_Form() override;

    // The text to insert when applied ("A,B" or "A=  and B= "), else empty.
    static QString pick(const QStringList& fields, QWidget* parent);
    // The chosen fields joined as a list, or as conditions.
    static QString joinFields(const QStringList& fields, bool expression);

    QListWidget* fieldList() const { return m_fields; }
    QListWidget* chosenList() const { return m_chosen; }
    QCheckBox* expression() const { return m_expression; }
    QStringList chosen() const;
    void applyChoice();

private:
    static void moveSelected(QListWidget* from, QListWidget* to);

    QListWidget* m_fields;
    QListWidget* m_chosen;
    QCheckBox* m_expression;
};
