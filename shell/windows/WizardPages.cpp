/*
 * Sets the wizard's owner pointers on page frames by looking Qt properties up by name, and carries
 * each page from entry to display. Entering a page stores the context and then runs the subclass's
 * doEnter. An event page runs its callback; a module page connects the context's Next and Prior to
 * its module, then runs the module's load and show. That load runs either inline or on a TDoProc
 * thread while the UI thread keeps pumping events. A module that is given a caption source listens
 * for language changes until it is destroyed.
 */
#include "shell/windows/WizardPages.h"

#include "foundation/ScopeExit.h"
#include "foundation/StringResource.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/UIContext.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QWidget>

// The property is looked up by name at run time, so one call serves frames that declare only some
// of the owner properties; a target that does not declare it is left untouched.
void bindOwnerProperty(QObject* target, const char* property, void* value)
{
    if (!target)
        return;
    const int index = target->metaObject()->indexOfProperty(property);
    if (index >= 0)
        target->metaObject()->property(index).write(target, QVariant::fromValue(value));
}

// The owner is written twice: as void* for the untyped property and as a QObject* variant for the
// typed one. The null check matters only for the second lookup, because bindOwnerProperty checks
// for null itself.
void bindOwnerObject(QObject* target, QObject* owner)
{
    bindOwnerProperty(target, "frameOnwerObject", owner);
    if (!target)
        return;
    const int index = target->metaObject()->indexOfProperty("frameOwnerObject");
    if (index >= 0)
        target->metaObject()->property(index).write(target, QVariant::fromValue(owner));
}

TAbsUIFrame::TAbsUIFrame(QWidget* frame, const QString& titleKey, ITitled* owner, bool startPage)
    : m_title{titleKey, {}, {}}, m_owner(owner), m_frame(frame), m_startPage(startPage)
{
}

// m_frame is a QPointer, so a frame already deleted by its parent widget reads as null here and
// the delete does nothing.
TAbsUIFrame::~TAbsUIFrame() { delete m_frame.data(); }

bool TAbsUIFrame::enter(IUIContext* context)
{
    // The context is stored before doEnter, so subclasses can read it through context() during
    // their entry.
    m_context = context;
    return doEnter();
}

TAbsUIFrame* TAbsUIFrame::setTitleModule(const QString& module)
{
    m_title.module = module;
    return this;
}

TAbsUIFrame* TAbsUIFrame::setTitleSection(const QString& section)
{
    m_title.section = section;
    return this;
}

bool TEventUIFrame::doEnter()
{
    if (m_onEnter)
        m_onEnter(this);
    return true;
}

void TEventUIFrame::bindOwner(QObject* ownerObject)
{
    bindOwnerObject(getControl(), ownerObject);
    // The page goes in as IUIFrame* through void*, so the frame must cast the pointer back to
    // IUIFrame*, not to a derived class.
    bindOwnerProperty(getControl(), "frameOnwerUIFrame", static_cast<IUIFrame*>(this));
}

namespace {
void moduleLanguageChanged(QObject* object)
{
    // qobject_cast passes only a TFrameModule, so the handler ignores any other registered object.
    if (auto* module = qobject_cast<TFrameModule*>(object))
        module->applyCaptions();
}
} // namespace

TFrameModule::TFrameModule() = default;

TFrameModule::~TFrameModule()
{
    // Only a module that registered in setCaptionSource removes its handler, so a destroyed module
    // is never called on a language change.
    if (m_registered)
        stringResourceManager().removeLanguageHandler(&moduleLanguageChanged, this);
}

void TFrameModule::load(TFrameModuleUIFrame*) {}
void TFrameModule::show(TFrameModuleUIFrame*) {}

TFrameModule* TFrameModule::setTitleKey(const QString& key)
{
    titleKey = key;
    return this;
}

TFrameModule* TFrameModule::setCaptionSource(const QString& module, const QString& section)
{
    // If either part is blank, the earlier source and registration stay as they were.
    if (module.trimmed().isEmpty() || section.trimmed().isEmpty())
        return this;
    m_captionModule = module;
    m_captionSection = section;
    // The flag keeps repeated calls from adding a second handler; later calls change only the
    // module and section.
    if (!m_registered) {
        stringResourceManager().addLanguageHandler(&moduleLanguageChanged, this);
        m_registered = true;
    }
    return this;
}

void TFrameModule::applyCaptions()
{
    if (frame)
        localizeComponent(frame, m_captionModule, m_captionSection);
}

IUIContext* TFrameModule::getContext() const { return page ? page->context() : nullptr; }

TDoProc::TDoProc(const QString& waitText, IUIContext* context, TFrameModuleUIFrame* page, TLoad load)
    : m_context(context), m_page(page), m_load(std::move(load))
{
    // The wait display is shown on the constructing thread before the worker starts.
    if (m_context)
        m_context->showWait(waitText);
    start(QThread::LowestPriority);
}

TDoProc::~TDoProc() { wait(); }

void TDoProc::run()
{
    // m_succeeded becomes true only if the load returns without throwing, and m_done is set last,
    // after hideWait. A caller that sees done() therefore reads a final success flag.
    m_succeeded = false;
    try {
        if (m_load)
            m_load(m_page);
        m_succeeded = true;
    } catch (...) {
        // A failed load is not shown: the page stays without its data.
    }
    if (m_context)
        m_context->hideWait();
    m_done = true;
}

TFrameModuleUIFrame::TFrameModuleUIFrame(std::unique_ptr<TFrameModule> module, ITitled* owner)
    : TAbsUIFrame(module->frame, module->titleKey, owner, module->startPage), m_module(std::move(module))
{
    bindOwnerProperty(getControl(), "frameOnwerObject", owner);
    bindOwnerProperty(getControl(), "frameOnwerUIFrame", static_cast<IUIFrame*>(this));
    bindOwnerProperty(m_module.get(), "OnwerObject", owner);
}

TFrameModuleUIFrame::~TFrameModuleUIFrame()
{
    // Members are destroyed in reverse order, so m_module would go before m_worker; resetting the
    // worker first makes sure the load has ended before the module is destroyed.
    m_worker.reset(); // waits for a load still running
}

bool TFrameModuleUIFrame::doEnter()
{
    TFrameModule* module = m_module.get();
    IUIContext* ctx = context();
    if (ctx) {
        // && skips apply when validate fails; Prior always reverts and lets the wizard go back.
        ctx->setOnNext([module] { return module->validate() && module->apply(); });
        ctx->setOnPrior([module] {
            module->revert();
            return true;
        });
    }
    if (module->captionsRegistered())
        module->applyCaptions();
    // Without a context the load runs inline, even when loadInWorker is set.
    if (loadInWorker && ctx) {
        ctx->disableButtons();
        bool succeeded = false;
        {
            // restoreButtons runs when this block ends, after the final processEvents, and also if
            // starting the worker throws.
            const TScopeExit restore([ctx] { ctx->restoreButtons(); });
            m_worker = std::make_unique<TDoProc>(module->waitText, ctx, this,
                                                 [module](TFrameModuleUIFrame* page) { module->load(page); });
            // Each round runs up to 101 event passes and then sleeps 10 ms, so a load of about one
            // second takes about 100 rounds while the UI stays responsive.
            while (!m_worker->done()) {
                for (int i = 0; i < 101; ++i)
                    QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            // done() turns true just before run returns, so wait lets the thread finish
            // completely.
            m_worker->wait();
            succeeded = m_worker->succeeded();
            // The hide was posted from the worker; let it arrive now.
            QCoreApplication::processEvents();
        }
        // After a failed load, show is skipped but entry still returns true, so the page opens
        // without its data.
        if (succeeded)
            module->show(this);
        return true;
    }
    // On the inline path an exception thrown by load leaves enter without showing the page.
    module->load(this);
    module->show(this);
    return true;
}
