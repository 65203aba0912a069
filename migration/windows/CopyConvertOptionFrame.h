#pragma once
// The options page: the job's run options, the operation to start, and
// saving the job into its configuration file.

#include "shell/windows/WizardPages.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCopyConvert;
class TCopyMapping;

class TCopyConvertOption_Frame : public QWidget {
    Q_OBJECT
public:
    explicit TCopyConvertOption_Frame(QWidget* parent = nullptr);
    ~TCopyConvertOption_Frame() override;

    void showJob(const TCopyConvert& job, bool runNow);
    void copyInto(TCopyConvert& job) const;
    void refreshDescription();
    // The run types in the current language, the selection kept.
    void fillRunTypes();

    QCheckBox* quoteNames() const { return m_quote; }
    QCheckBox* upperCaseNames() const { return m_upper; }
    QCheckBox* clearDest() const { return m_clearDest; }
    QCheckBox* dropDest() const { return m_dropDest; }
    QCheckBox* timeSuffix() const { return m_timeSuffix; }
    QCheckBox* clearSource() const { return m_clearSource; }
    QSpinBox* parallel() const { return m_parallel; }
    QSpinBox* chunkRows() const { return m_chunkRows; }
    QCheckBox* foreignKeys() const { return m_foreignKeys; }
    QComboBox* profileNumbers() const { return m_profileNumbers; }
    QLineEdit* keyCollation() const { return m_keyCollation; }
    QComboBox* runType() const { return m_runType; }
    QLabel* description() const { return m_description; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* saveAsButton() const { return m_saveAs; }

private:
    QCheckBox* m_quote;
    QCheckBox* m_upper;
    QCheckBox* m_clearDest;
    QCheckBox* m_dropDest;
    QCheckBox* m_timeSuffix;
    QCheckBox* m_clearSource;
    QCheckBox* m_copyDefaults = nullptr;
    QCheckBox* m_copyChecks = nullptr;
    QCheckBox* m_copyIdentity = nullptr;
    QCheckBox* m_copyComments = nullptr;
    QSpinBox* m_parallel;  // 0: the global option
    QSpinBox* m_chunkRows; // 0: the global option
    QCheckBox* m_foreignKeys;
    QComboBox* m_profileNumbers; // None, Keys, All in this order
    QLineEdit* m_keyCollation;
    QComboBox* m_runType;
    QLabel* m_description;
    QPushButton* m_save;
    QPushButton* m_saveAs;
};

class TCopyOption_Module : public TFrameModule {
    Q_OBJECT
public:
    explicit TCopyOption_Module(TCopyMapping* mapping); // not owned
    ~TCopyOption_Module() override;

    void show(TFrameModuleUIFrame* page) override;
    bool apply() override;

    TCopyConvertOption_Frame* optionFrame() const;
    // Button_saveConfig (the job's file; a new job asks for one) and
    // Button_saveConfigAs (always asks; the job then belongs to the new
    // file): false when cancelled.
    bool saveConfig(bool asNewFile = false);

private:
    TCopyMapping* m_mapping;
};
