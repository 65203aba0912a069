#pragma once
// The wizard's page classes: a page with its button flags and visual frame,
// a page whose entry runs an event, a page driven by a page module, the
// module itself, and the worker that runs a module's load off the UI thread.

#include "shell/DBConvertImpl.h"
#include "shell/IUIFrame.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class TFrameModuleUIFrame;

// Sets a published pointer property ("frameOnwerObject", "frameOnwerUIFrame",
// "OnwerObject", declared as Q_PROPERTY(void* ...)) when the object declares
// it; a missing property is skipped, as the run-time lookup is meant to be.
void bindOwnerProperty(QObject* target, const char* property, void* value);
// An owner that is a QObject: the untyped "frameOnwerObject" as above, and
// the same object typed in "frameOwnerObject" (Q_PROPERTY(QObject* ...)).
void bindOwnerObject(QObject* target, QObject* owner);

class TAbsUIFrame : public IUIFrame {
public:
    // frame: owned (destroying the page destroys it).
    TAbsUIFrame(QWidget* frame, const QString& titleKey, ITitled* owner, bool startPage);
    ~TAbsUIFrame() override;
    TAbsUIFrame(const TAbsUIFrame&) = delete;
    TAbsUIFrame& operator=(const TAbsUIFrame&) = delete;

    QString getTitle() const override { return m_title.key; }
    QString getDisplayTitle() const override { return m_title.display(); }
    ITitled* getOwner() const override { return m_owner; }
    QWidget* getControl() const override { return m_frame; }
    bool isStartPage() const override { return m_startPage; }
    bool canCancel() const override { return m_canCancel; }
    bool canNext() const override { return m_canNext; }
    bool canPrior() const override { return m_canPrior; }
    bool canFinish() const override { return m_canFinish; }
    void setCanCancel(bool value) override { m_canCancel = value; }
    void setCanNext(bool value) override { m_canNext = value; }
    void setCanPrior(bool value) override { m_canPrior = value; }
    void setCanFinish(bool value) override { m_canFinish = value; }
    bool isFinishPage() const override { return m_finishPage; }
    void setFinishPage(bool value) override { m_finishPage = value; }
    bool enter(IUIContext* context) override;

    TAbsUIFrame* setTitleModule(const QString& module);
    TAbsUIFrame* setTitleSection(const QString& section);
    IUIContext* context() const { return m_context; }

private:
    TTitleTexts m_title;
    ITitled* m_owner;          // not owned
    QPointer<QWidget> m_frame; // owned; guarded against a parent that went first
    IUIContext* m_context = nullptr; // not owned
    bool m_startPage;
    bool m_canCancel = true;
    bool m_canNext = true;
    bool m_canPrior = true;
    bool m_canFinish = false;
    bool m_finishPage = false;
};

class TEventUIFrame : public TAbsUIFrame {
public:
    using TEnterEvent = std::function<void(TEventUIFrame* page)>;
    using TAbsUIFrame::TAbsUIFrame;
    void setOnEnter(TEnterEvent event) { m_onEnter = std::move(event); }
    bool doEnter() override;
    // Gives the frame the owner object and this page.
    void bindOwner(QObject* ownerObject);

private:
    TEnterEvent m_onEnter;
};

// The logic of a module-driven page.
class TFrameModule : public QObject {
    Q_OBJECT
public:
    TFrameModule();
    ~TFrameModule() override;

    virtual void load(TFrameModuleUIFrame* page);  // worker thread when loadInWorker
    virtual void show(TFrameModuleUIFrame* page);  // UI thread, skipped after a failed worker load
    virtual bool apply() { return true; }
    virtual void revert() {}
    virtual bool validate() { return true; }

    QString waitText;
    QWidget* frame = nullptr; // not owned
    bool startPage = false;
    ITitled* owner = nullptr; // not owned
    QString titleKey;
    TFrameModuleUIFrame* page = nullptr; // not owned

    TFrameModule* setTitleKey(const QString& key);
    // A blank module or section is ignored; the first complete pair registers
    // applyCaptions as a language handler.
    TFrameModule* setCaptionSource(const QString& module, const QString& section);
    bool captionsRegistered() const { return m_registered; }
    void applyCaptions();
    IUIContext* getContext() const;

private:
    QString m_captionModule;
    QString m_captionSection;
    bool m_registered = false;
};

// Runs a module's load at the lowest priority; the wait display is shown at
// creation and hidden (by a posted event) when the load ends.
class TDoProc : public QThread {
    Q_OBJECT
public:
    using TLoad = std::function<void(TFrameModuleUIFrame* page)>;
    TDoProc(const QString& waitText, IUIContext* context, TFrameModuleUIFrame* page, TLoad load);
    ~TDoProc() override;

    bool done() const { return m_done.load(); }
    bool succeeded() const { return m_succeeded.load(); }

protected:
    void run() override;

private:
    IUIContext* m_context;       // not owned
    TFrameModuleUIFrame* m_page; // not owned
    TLoad m_load;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_succeeded{false};
};

class TFrameModuleUIFrame : public TAbsUIFrame {
public:
    // module: owned. The base takes the module's frame, title key and start flag.
    TFrameModuleUIFrame(std::unique_ptr<TFrameModule> module, ITitled* owner);
    ~TFrameModuleUIFrame() override;
    bool doEnter() override;

    TFrameModule* module() const { return m_module.get(); }
    bool loadInWorker = false;
    TDoProc* worker() const { return m_worker.get(); }

private:
    std::unique_ptr<TDoProc> m_worker; // the last one started
    std::unique_ptr<TFrameModule> m_module;
};
