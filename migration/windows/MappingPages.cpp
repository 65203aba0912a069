/*
 * Builds the copy job's three mapping pages: source tables, destination tables and options. Each
 * page pairs a frame module with its frame inside a page that the mapping's list owns. The options
 * frame's two save buttons are wired to the option module. registerMappingPages installs this
 * builder as the mapping's page maker.
 */
#include "migration/windows/MappingPages.h"

#include "foundation/ModalSeam.h"
#include "migration/CopyConvert.h"
#include "migration/windows/CopyConvertOptionFrame.h"
#include "migration/windows/MatchDestTablesFrame.h"
#include "migration/windows/SelectSourceTablesFrame.h"
#include "records/ErrTrack.h"
#include "shell/UIFrameList.h"

#include <QPushButton>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");

TFrameModuleUIFrame* addPage(TCopyMapping& mapping, TUIFrameList& pages, std::unique_ptr<TFrameModule> module,
                             QWidget* frame, const QString& section)
{
    module->frame = frame;
    module->owner = &mapping;
    module->setTitleKey(QStringLiteral("Title"))->setCaptionSource(kModule, section);
    // The raw pointer is taken before the module is moved into the page. It is then used to link
    // the module back to its page and to apply captions once the page exists.
    TFrameModule* raw = module.get();
    auto* page = new TFrameModuleUIFrame(std::move(module), &mapping); // owned by the mapping's list
    raw->page = page;
    page->setTitleModule(kModule)->setTitleSection(section);
    raw->applyCaptions();
    pages.add(page);
    return page;
}

void makeMappingPages(TCopyMapping& mapping, TUIFrameList& pages)
{
    const QString sourceSection = QStringLiteral("SelectSourceTables_Frame");
    addPage(mapping, pages, std::make_unique<TMatchTable_Module>(&mapping), new TSelectSourceTables_Frame,
            sourceSection)
        ->loadInWorker = true;

    addPage(mapping, pages, std::make_unique<TMatchDescTable_Module>(&mapping), new TmatchDestTables_Frame,
            QStringLiteral("matchDestTablesFrame"));

    auto options = std::make_unique<TCopyOption_Module>(&mapping);
    TCopyOption_Module* optionModule = options.get();
    auto* optionFrame = new TCopyConvertOption_Frame;
    addPage(mapping, pages, std::move(options), optionFrame, QStringLiteral("CopyConvertOptionFrame"));
    // There is one handler per button: Save passes false and Save as passes true. A failing save
    // is shown as a message instead of leaving the slot as an exception.
    for (const bool asNewFile : {false, true}) {
        QPushButton* button = asNewFile ? optionFrame->saveAsButton() : optionFrame->saveButton();
        QObject::connect(button, &QPushButton::clicked, optionModule, [optionModule, asNewFile] {
            try {
                optionModule->saveConfig(asNewFile);
            } catch (const std::exception& e) {
                modalSeam().showMessage(exceptionMessage(e), QStringLiteral("Varnoke"));
            }
        });
    }
}

} // namespace

void registerMappingPages() { setMappingPagesMaker(&makeMappingPages); }
