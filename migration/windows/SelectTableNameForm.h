#pragma once
// The table-name picker of the statement dialog: the source tables, or a
// name typed by hand.

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

class TFrm_SelectTableName : public QDialog {
    Q_OBJECT
public:
    TFrm_SelectTableName(const QStringList& tables, const QString& preset, QWidget* parent = nullptr);
    ~TFrm_SelectTableName() override;

    // The name when applied, else the empty text.
    static QString pick(const QStringList& tables, const QString& preset, QWidget* parent);

    QListWidget* tableList() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    void applyName();

private:
    QListWidget* m_list;
    QLineEdit* m_name;
};
