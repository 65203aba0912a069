#pragma once
// The module of the progress page: entering the page runs the job's
// operation in the UI thread (the page's display lets the event loop run),
// then enables Finish.

#include "shell/windows/WizardPages.h"

#include <QString>

class IShowProcess;
class TCopyConvert;

class TDoExportConvert : public TFrameModule {
    Q_OBJECT
    Q_PROPERTY(void* OnwerObject READ ownerObject WRITE setOwnerObject)
public:
    explicit TDoExportConvert(const QString& dumpFileName) : dumpFileName(dumpFileName) {}

    void show(TFrameModuleUIFrame* page) override;

    void* ownerObject() const { return m_ownerObject; }
    void setOwnerObject(void* owner) { m_ownerObject = owner; }

    TCopyConvert* job = nullptr; // not owned
    IShowProcess* display = nullptr;
    int operation = -1;
    QString dumpFileName;

private:
    void* m_ownerObject = nullptr;
};

// Result of the last run on a progress page of this process: -1 none yet,
// 0 a run without errors, 1 a run that recorded errors, was stopped or failed.
int lastWindowRunStatus();

// Installs the maker of the progress page into the job class.
void registerRunPageMaker();
