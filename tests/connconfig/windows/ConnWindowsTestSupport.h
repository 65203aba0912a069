#pragma once
// Start-up of the desktop program once per test program, and a main window
// showing the settings pages of one connection configuration.

#include "../../shell/windows/ScriptedSeam.h"

#include "connconfig/DBConnectConfig.h"
#include "foundation/StringResource.h"
#include "migration/EditionRegistration.h"
#include "migration/windows/DesktopOperations.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "shell/UIFrameList.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/WizardPages.h"

#include <memory>

inline void startDesktop()
{
    ensureWidgetApp();
    static bool started = false;
    if (!started) {
        setEditionRegistration(&registerEdition);
        startUp();
        registerDesktop(QStringLiteral("EN"));
        started = true;
    }
    stringResourceManager().setLanguage(QStringLiteral("EN"));
    destroyRunParam();
    createRunParam().parseCommandLine(QStringList{QStringLiteral("quenlor")});
}

// The configuration outlives the window, as a job outlives its pages' host.
struct TPagesHost {
    explicit TPagesHost(int kind) : config(std::make_unique<TDBConnectConfig>(kind))
    {
        form = std::make_unique<TMainForm>();
        form->show();
        TUIFrameList* pages = form->context()->getPageList();
        pages->stepForNew = 1;
        pages->addAll(config->getPages());
        // A page after them, so that Next from the last one can move (the list owns it).
        pages->add(new TEventUIFrame(new QWidget, QStringLiteral("end"), nullptr, false));
    }
    ~TPagesHost() { form.reset(); }

    TStringList& settings() { return *config->getSettings(); }
    // Page n of the configuration (0: its first page).
    void enter(int n) { form->goTo(n + 1); }
    int current() const { return form->context()->getCurrentIndex() - 1; }
    template <class F> F* frame() const { return form->findChild<F*>(); }

    std::unique_ptr<TDBConnectConfig> config;
    std::unique_ptr<TMainForm> form;
};
