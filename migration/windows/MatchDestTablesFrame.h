#pragma once
// The destination table page: one row per chosen entry with its destination
// name, in a scrolling layout; its module checks and stores the names and
// writes the field matches.

#include "shell/windows/WizardPages.h"

#include <QEvent>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QScrollArea;
class QStringListModel;
class TCopyMapping;

// One row: the source entry, an arrow, the destination name.
struct TCopyTableInfo {
    int index = 0;
    QLineEdit* source = nullptr;    // owned by the frame's row widget
    QComboBox* destination = nullptr;
};

class TmatchDestTables_Frame : public QWidget {
    Q_OBJECT
public:
    static constexpr QEvent::Type kShownEvent = QEvent::Type(QEvent::User + 2228);

    explicit TmatchDestTables_Frame(QWidget* parent = nullptr);
    ~TmatchDestTables_Frame() override;

    // Replaces the rows: sources with their destination names; every box
    // offers the destination's tables.
    void setRows(const QStringList& sources, const QStringList& names, const QStringList& destTables);
    void clearRows();
    QStringList destNames() const;
    const std::vector<TCopyTableInfo>& rows() const { return m_rows; }

    QCheckBox* selectFields() const { return m_selectFields; }
    QScrollArea* scrollBox() const { return m_scroll; }

    // Called when the posted event arrives: the page is on screen.
    std::function<void()> onShown;

protected:
    bool event(QEvent* event) override;

private:
    void replaceRowsWidget();

    QGroupBox* m_group;
    QScrollArea* m_scroll;
    QWidget* m_rowsWidget;
    QGridLayout* m_grid;
    QStringListModel* m_destModel; // shared by every row's box
    QCheckBox* m_selectFields;
    std::vector<TCopyTableInfo> m_rows;
};

class TMatchDescTable_Module : public TFrameModule {
    Q_OBJECT
public:
    explicit TMatchDescTable_Module(TCopyMapping* mapping); // not owned
    ~TMatchDescTable_Module() override;

    void show(TFrameModuleUIFrame* page) override;
    bool apply() override;
    void revert() override;
    bool validate() override;

    TmatchDestTables_Frame* destFrame() const;

private:
    int destKind() const;
    // The field matching dialog on the mapping; true when applied.
    bool matchFields();
    void passOver();

    TCopyMapping* m_mapping;
};
