#pragma once
// The options dialog: data folder, matching options and the provider option
// frames of both sides; Save writes the global options list, and the caller
// then moves the data folder and writes the options file.

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class TAbsOptionFrame;

class TForm_Config : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Config(QWidget* parent = nullptr);
    ~TForm_Config() override;

    void localize();
    void save();
    bool saved() const { return m_saved; }
    QLineEdit* pathEdit() const { return m_path; }
    QCheckBox* foreignKeys() const { return m_foreignKeys; }
    QComboBox* profileNumbers() const { return m_profileNumbers; }
    QLineEdit* keyCollation() const { return m_keyCollation; }
    // "As the system", Chinese, English: the global option "Language".
    QComboBox* languageBox() const { return m_language; }
    QCheckBox* checkBox(const QString& name) const;
    TAbsOptionFrame* sourceFrame() const { return m_sourceFrame.get(); }
    TAbsOptionFrame* destFrame() const { return m_destFrame.get(); }

private:
    void choosePath();
    void placeFrame(std::unique_ptr<TAbsOptionFrame>& frame, QGroupBox* box, const QString& typeName, bool source);

    bool m_saved = false;
    QLineEdit* m_path;
    QToolButton* m_pathButton;
    QCheckBox* m_foreignKeys;
    QComboBox* m_profileNumbers; // None, Keys, All in this order
    QLineEdit* m_keyCollation;
    QComboBox* m_language;
    QGroupBox* m_sourceBox;
    QGroupBox* m_destBox;
    std::unique_ptr<TAbsOptionFrame> m_sourceFrame;
    std::unique_ptr<TAbsOptionFrame> m_destFrame;
};

// Operation "config": runs the dialog; after Save moves the data folder when
// it changed and writes the global options file. True when saved.
bool runConfigDialog();
// The same for a dialog already made (tests answer the modal seam).
void applySavedConfig(const TForm_Config& dialog);
