#pragma once
// The welcome page: introduction, configuration file and dump package, the
// operation; its Next checks the files and has the main window build the
// job's pages. Started with "/run" it presses Next by itself once.

#include "shell/RunParam.h"

#include <QEvent>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TMainForm;
class TRadioGroup;

class TWelcome_Frame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(void* frameOnwerObject READ ownerObject WRITE setOwnerObject)
    Q_PROPERTY(void* frameOnwerUIFrame READ ownerPage WRITE setOwnerPage)
    Q_PROPERTY(QObject* frameOwnerObject READ ownerForm WRITE setOwnerForm)
public:
    static constexpr QEvent::Type kAutoNextEvent = QEvent::Type(QEvent::User + 2105);

    explicit TWelcome_Frame(QWidget* parent = nullptr);
    ~TWelcome_Frame() override;

    // The main window, untyped (as the older property hands it over) and typed.
    void* ownerObject() const { return m_form; }
    void setOwnerObject(void* form);
    QObject* ownerForm() const;
    void setOwnerForm(QObject* form);
    void* ownerPage() const { return m_page; }
    void setOwnerPage(void* page) { m_page = page; }

    void enterPage();
    void refresh();
    bool nextCheck();
    bool checkFiles();
    void updateVisibility();

    TRadioGroup* operation() const { return m_operation; }
    QLineEdit* configEdit() const { return m_configEdit; }
    QLineEdit* dumpEdit() const { return m_dumpEdit; }
    QPushButton* configButton() const { return m_configButton; }
    QPushButton* dumpButton() const { return m_dumpButton; }
    const TRunParam& ownParams() const { return m_params; }

protected:
    bool event(QEvent* event) override;

private:
    void reportOnce(const QString& text);
    void chooseConfigFile();
    void chooseDumpFile();
    QString initialFolder() const;

    TRunParam m_params;
    bool m_firstEntry = true;
    bool m_showMessages = true;
    TMainForm* m_form = nullptr; // not owned
    void* m_page = nullptr;      // the welcome page, not owned
    QLabel* m_corner;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QPushButton* m_configButton;
    QPushButton* m_dumpButton;
    QLineEdit* m_configEdit;
    QLineEdit* m_dumpEdit;
    TRadioGroup* m_operation;
};
