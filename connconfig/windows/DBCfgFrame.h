#pragma once
// What every connection settings frame shares: the owner properties, the
// control map and caption section, the test connection made from what was
// entered, and the Next handler that tests and stores the settings.
//
// A page never drops a setting it does not show: the test and the store
// start from the configuration's settings and only the mapped controls
// change them (a provider option such as ConnectionString survives).

#include <QWidget>

#include <functional>
#include <memory>

class IDBConnectConfig;
class IDBConnection;
class IUIContext;
class QLabel;
class QLineEdit;
class TStringList;

class TDBCfgFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(void* frameOnwerObject READ ownerObject WRITE setOwnerObject)
    Q_PROPERTY(void* frameOnwerUIFrame READ ownerPage WRITE setOwnerPage)
public:
    TDBCfgFrame(const QString& mapSection, const QString& captionSection, QWidget* parent = nullptr);
    ~TDBCfgFrame() override;

    // An IDBConnectConfig*, not owned.
    void* ownerObject() const { return m_config; }
    void setOwnerObject(void* config);
    // An IUIFrame*, not owned.
    void* ownerPage() const { return m_page; }
    void setOwnerPage(void* page) { m_page = page; }
    IDBConnectConfig* configuration() const { return m_config; }

    virtual void enterPage() = 0;
    // Captions of the frame's section; a frame with texts of its own state adds them.
    virtual void localize();
    // Opens a connection with the configuration's settings changed by the
    // controls; the failure text never holds the password typed. Listing the
    // databases connects to none: a stored one may be gone from the server.
    bool testConnection(QString& failureText, bool withDatabase = true);
    // Next: checks, tests (a failure asks whether to keep the settings) and
    // stores the controls' values.
    bool acceptSettings();
    IDBConnection* lastTestConnection() const { return m_test.get(); }

protected:
    virtual QString providerName() const = 0;
    // The page's preparation and checks; a failing check calls refuse.
    virtual bool validateInput() { return true; }
    // Shows the section's message, moves the focus, returns false.
    bool refuse(const QString& key, QWidget* focus);
    QString captionText(const QString& key) const;
    IUIContext* context() const;
    void installNext(std::function<bool()> handler);
    void installAcceptSettings()
    {
        installNext([this] { return acceptSettings(); });
    }
    void showHelpImage(int tag);
    // Fills the controls from the configuration's settings.
    void applySettings();
    // Stores the controls' values and the provider name in the configuration's settings.
    void storeSettings();
    const TStringList* componentMap() const;
    // An edit box that carries a setting the page does not show.
    QLineEdit* hiddenEdit(const char* name);
    QLabel* helpLabel();

private:
    QString m_mapSection;
    QString m_captionSection;
    IDBConnectConfig* m_config = nullptr;       // not owned
    void* m_page = nullptr;                      // IUIFrame*, not owned
    std::unique_ptr<IDBConnection> m_test;       // the last test connection
    std::unique_ptr<TStringList> m_scratch;      // the settings of the last test
};
