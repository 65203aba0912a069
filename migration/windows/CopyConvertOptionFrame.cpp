/*
 * Builds the job options page and moves values between its widgets and a TCopyConvert. The
 * constructor lays out the check boxes, spin boxes and run type combo. showJob loads a job into
 * them and copyInto writes them back, while fillRunTypes and refreshDescription refill the
 * localized lists and the run type's description, also on each language change. TCopyOption_Module
 * ties the frame to a wizard page. show loads the job, and saveConfig copies the widgets into the
 * job and writes a configuration file. apply also copies them, then either turns the page into a
 * finish page or adds the pages for the chosen run.
 */
#include "migration/windows/CopyConvertOptionFrame.h"

#include "foundation/DbKind.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "migration/CopyConvert.h"
#include "migration/FilePathDBDumpData.h"
#include "migration/windows/CopyConvertDataModule.h"
#include "shell/GlobalOptions.h"
#include "shell/IDBConnectConfig.h"
#include "shell/MainConfigInfo.h"
#include "shell/RunParam.h"
#include "shell/UIContext.h"
#include "shell/UIFrameList.h"
#include "shell/windows/LeftPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kModule = QStringLiteral("CopyConvertUIResource");

QString frameText(const QString& key) { return resourceText(kModule, QStringLiteral("CopyConvertOptionFrame"), key); }

// Creates a named check box inside the given parent and appends it to the given layout; the caller
// keeps the returned pointer.
QCheckBox* checkBox(const char* name, QWidget* parent, QLayout* layout)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// The group's vertical layout is created here and reached later through layout(), which is what
// checkBox is given.
QGroupBox* group(const char* name, QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(box);
    return box;
}

// Registered for each frame as a language handler. The qobject_cast means any object that is not
// an option frame is ignored.
void optionLanguageChanged(QObject* object)
{
    if (auto* frame = qobject_cast<TCopyConvertOption_Frame*>(object))
        frame->fillRunTypes();
}

// Operation started by each run type; -1 for "Save Configuration".
constexpr int kOperations[] = {-1, opMove, opStruct, opExport, opImport};

} // namespace

TCopyConvertOption_Frame::TCopyConvertOption_Frame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CopyConvertOption_Frame"));
    setMinimumSize(451, 304);
    auto* layout = new QVBoxLayout(this);
    QGroupBox* copy = group("GroupBox_CopyOption", this);
    m_quote = checkBox("CheckBox_QuoteFieldName", copy, copy->layout());
    m_upper = checkBox("CheckBox_UppercaseFieldName", copy, copy->layout());
    QGroupBox* dest = group("GroupBox_DestTable", this);
    m_clearDest = checkBox("CheckBox_ClearDestTable", dest, dest->layout());
    m_dropDest = checkBox("CheckBox_DropDestTable", dest, dest->layout());
    m_timeSuffix = checkBox("CheckBox_TimeSuffix", dest, dest->layout());
    QGroupBox* source = group("GroupBox_SourceTable", this);
    m_clearSource = checkBox("CheckBox_ClearSourceTable", source, source->layout());
    // What a created table takes over besides columns and keys, one to a row.
    auto* objects = new QGroupBox(this);
    objects->setObjectName(QStringLiteral("GroupBox_SchemaObjects"));
    auto* objectGrid = new QGridLayout(objects);
    const char* const objectNames[] = {"CheckBox_CopyDefaults", "CheckBox_CopyChecks", "CheckBox_CopyIdentity",
                                       "CheckBox_CopyComments"};
    // The two arrays run in parallel: box i gets name i and sits in row i of the grid, four
    // entries each.
    QCheckBox** objectBoxes[] = {&m_copyDefaults, &m_copyChecks, &m_copyIdentity, &m_copyComments};
    for (int i = 0; i < 4; ++i) {
        *objectBoxes[i] = new QCheckBox(objects);
        (*objectBoxes[i])->setObjectName(QString::fromLatin1(objectNames[i]));
        objectGrid->addWidget(*objectBoxes[i], i, 0);
    }
    // How the job's rows are copied: its own values over the global options.
    auto* workBox = new QGroupBox(this);
    workBox->setObjectName(QStringLiteral("GroupBox_Workers"));
    auto* work = new QGridLayout(workBox);
    const auto spinRow = [&](const char* label, const char* name, int high, int step, int row) {
        auto* text = new QLabel(workBox);
        text->setObjectName(QString::fromLatin1(label));
        auto* spin = new QSpinBox(workBox);
        spin->setObjectName(QString::fromLatin1(name));
        // The minimum is 0, and a spin box at its minimum shows the special value text that
        // fillRunTypes sets in place of the number.
        spin->setRange(0, high);
        spin->setSingleStep(step);
        text->setBuddy(spin);
        // The label wraps rather than the value being cut: "As in the options" is read whole.
        text->setWordWrap(true);
        spin->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        work->addWidget(text, row, 0);
        work->addWidget(spin, row, 1);
        return spin;
    };
    m_parallel = spinRow("Label_Parallel", "SpinBox_Parallel", 64, 1, 0);
    // The chunk row maximum of 2,000,000,000 stays under the int limit of QSpinBox, and the arrows
    // step by 100,000. showJob clamps larger job values to it.
    m_chunkRows = spinRow("Label_ChunkRows", "SpinBox_ChunkRows", 2000000000, 100000, 1);
    // What the run adds to the tables: foreign keys, and the types it reads from the values.
    auto* keysBox = new QGroupBox(this);
    keysBox->setObjectName(QStringLiteral("GroupBox_Keys"));
    auto* keys = new QGridLayout(keysBox);
    m_foreignKeys = new QCheckBox(keysBox);
    m_foreignKeys->setObjectName(QStringLiteral("CheckBox_ForeignKeys"));
    // The foreign key box spans both grid columns; each of the two rows below pairs a label with
    // its buddy field.
    keys->addWidget(m_foreignKeys, 0, 0, 1, 2);
    auto* profileLabel = new QLabel(keysBox);
    profileLabel->setObjectName(QStringLiteral("Label_ProfileNumbers"));
    m_profileNumbers = new QComboBox(keysBox);
    m_profileNumbers->setObjectName(QStringLiteral("ComboBox_ProfileNumbers"));
    profileLabel->setBuddy(m_profileNumbers);
    keys->addWidget(profileLabel, 1, 0);
    keys->addWidget(m_profileNumbers, 1, 1);
    auto* collationLabel = new QLabel(keysBox);
    collationLabel->setObjectName(QStringLiteral("Label_KeyCollation"));
    m_keyCollation = new QLineEdit(keysBox);
    m_keyCollation->setObjectName(QStringLiteral("Edit_KeyCollation"));
    collationLabel->setBuddy(m_keyCollation);
    keys->addWidget(collationLabel, 2, 0);
    keys->addWidget(m_keyCollation, 2, 1);
    // Two columns: how tables are named, emptied and copied on the left, what
    // the source side and the created tables get on the right; the page's
    // height is the wizard's.
    auto* left = new QVBoxLayout;
    left->addWidget(copy);
    left->addWidget(dest);
    left->addWidget(workBox);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(source);
    right->addWidget(objects);
    right->addWidget(keysBox);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    auto* run = new QHBoxLayout;
    auto* runLabel = new QLabel(this);
    runLabel->setObjectName(QStringLiteral("Label_RunType"));
    m_runType = new QComboBox(this);
    m_runType->setObjectName(QStringLiteral("ComboBox_RunType"));
    runLabel->setBuddy(m_runType);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("Button_saveConfig"));
    m_save->setMinimumSize(100, 25);
    m_saveAs = new QPushButton(this);
    m_saveAs->setObjectName(QStringLiteral("Button_saveConfigAs"));
    m_saveAs->setMinimumSize(100, 25);
    run->addWidget(runLabel);
    run->addWidget(m_runType, 1);
    run->addWidget(m_save);
    run->addWidget(m_saveAs);
    layout->addLayout(run);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Label_Description"));
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(36);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_description);
    layout->addStretch(1);

    // Emptying the destination's rows and dropping the table exclude each other.
    connect(m_clearDest, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_dropDest->setChecked(false);
    });
    connect(m_dropDest, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_clearDest->setChecked(false);
    });
    // Choosing a run type rewrites the description under the combo.
    connect(m_runType, &QComboBox::currentIndexChanged, this, &TCopyConvertOption_Frame::refreshDescription);
    // Paired with removeLanguageHandler in the destructor, so the handler is dropped together with
    // the frame.
    stringResourceManager().addLanguageHandler(&optionLanguageChanged, this);
}

TCopyConvertOption_Frame::~TCopyConvertOption_Frame()
{
    stringResourceManager().removeLanguageHandler(&optionLanguageChanged, this);
}

void TCopyConvertOption_Frame::fillRunTypes()
{
    // The selection is kept by index across the refill, which clear() would otherwise lose.
    // Signals are blocked so clearing and refilling do not call refreshDescription along the way;
    // it is called once at the end. If the resource section is missing, the combo stays empty and
    // the old index cannot be restored.
    const int index = m_runType->currentIndex();
    const TStringList* items = resourceSection(kModule, QStringLiteral("ComboBox_RunType"));
    m_runType->blockSignals(true);
    m_runType->clear();
    if (items)
        m_runType->addItems(items->lines());
    m_runType->setCurrentIndex(index);
    m_runType->blockSignals(false);
    // Refreshed here with the other localized texts; it shows whenever a spin box sits at 0.
    for (QSpinBox* spin : {m_parallel, m_chunkRows})
        spin->setSpecialValueText(frameText(QStringLiteral("Value_GlobalOption")));
    // The profile choice is kept by index across the refill, like the run type above.
    const int profile = m_profileNumbers->currentIndex();
    m_profileNumbers->clear();
    if (const TStringList* choices = resourceSection(kModule, QStringLiteral("ComboBox_ProfileNumbers")))
        m_profileNumbers->addItems(choices->lines());
    m_profileNumbers->setCurrentIndex(profile);
    refreshDescription();
}

void TCopyConvertOption_Frame::showJob(const TCopyConvert& job, bool runNow)
{
    // fillRunTypes runs first so the combo has its items before the index is set. RunNow picks
    // index 1, the move run, and otherwise index 0, saving the configuration.
    fillRunTypes();
    m_runType->blockSignals(true);
    m_runType->setCurrentIndex(runNow ? 1 : 0);
    m_runType->blockSignals(false);
    m_quote->setChecked(job.quoteFieldName);
    m_upper->setChecked(job.upperCaseFieldName);
    // clearDest is set before dropDest, and the toggled handlers keep the two exclusive, so a job
    // with both true ends with only drop checked.
    m_clearDest->setChecked(job.clearDestTable);
    m_dropDest->setChecked(job.dropDestTable);
    m_timeSuffix->setChecked(job.timeSuffix);
    m_clearSource->setChecked(job.clearSourceTable);
    m_copyDefaults->setChecked(job.copyDefaults);
    m_copyChecks->setChecked(job.copyChecks);
    m_copyIdentity->setChecked(job.copyIdentity);
    m_copyComments->setChecked(job.copyComments);
    m_parallel->setValue(job.parallel);
    // QSpinBox holds an int: a job value of 3,000,000,000 shows as the maximum of 2,000,000,000,
    // and copyInto later writes that value back.
    m_chunkRows->setValue(int(std::min<qint64>(job.chunkRows, m_chunkRows->maximum())));
    m_foreignKeys->setChecked(job.foreignKeys);
    m_profileNumbers->setCurrentIndex(int(profileNumbersOf(job.profileNumbers)));
    m_keyCollation->setText(job.keyCollation);
    refreshDescription();
    // With Excel on either side, quoting is forced on and locked, overriding the job's own value.
    // A missing config on either side counts as not Excel.
    const bool excel = (job.getSourceConfig() && job.getSourceConfig()->getDBType() == dbkind::Excel)
        || (job.getDestConfig() && job.getDestConfig()->getDBType() == dbkind::Excel);
    if (excel)
        m_quote->setChecked(true);
    m_quote->setEnabled(!excel);
}

void TCopyConvertOption_Frame::copyInto(TCopyConvert& job) const
{
    job.quoteFieldName = m_quote->isChecked();
    job.upperCaseFieldName = m_upper->isChecked();
    job.clearSourceTable = m_clearSource->isChecked();
    job.clearDestTable = m_clearDest->isChecked();
    job.dropDestTable = m_dropDest->isChecked();
    job.timeSuffix = m_timeSuffix->isChecked();
    job.copyDefaults = m_copyDefaults->isChecked();
    job.copyChecks = m_copyChecks->isChecked();
    job.copyIdentity = m_copyIdentity->isChecked();
    job.copyComments = m_copyComments->isChecked();
    job.parallel = m_parallel->value();
    job.chunkRows = m_chunkRows->value();
    job.foreignKeys = m_foreignKeys->isChecked();
    // Clamped to 0..2, so an empty combo (index -1) is stored as the first choice.
    job.profileNumbers = profileNumbersName(TProfileNumbers(std::clamp(m_profileNumbers->currentIndex(), 0, 2)));
    job.keyCollation = m_keyCollation->text().trimmed();
}

void TCopyConvertOption_Frame::refreshDescription()
{
    const TStringList* lines = resourceSection(kModule, QStringLiteral("ComboBox_RunType_Description"));
    const int index = m_runType->currentIndex();
    // An index past the description lines, or a missing section, leaves the label empty.
    if (!lines || index < 0 || index >= lines->count()) {
        m_description->clear();
        return;
    }
    QString text = lines->at(index);
    // Descriptions 3 and 4, the export and import runs in kOperations, carry placeholders filled
    // with database names.
    if (index == 3)
        text = formatText(text, {QStringLiteral("Oracle"), QStringLiteral("MySQL")});
    else if (index == 4)
        text = formatText(text, {QStringLiteral("MySQL")});
    m_description->setText(text);
}

// ---------------------------------------------------------------- module

TCopyOption_Module::TCopyOption_Module(TCopyMapping* mapping) : m_mapping(mapping) {}

TCopyOption_Module::~TCopyOption_Module() = default;

// Relies on frame being this module's option frame; static_cast does not check the type.
TCopyConvertOption_Frame* TCopyOption_Module::optionFrame() const
{
    return static_cast<TCopyConvertOption_Frame*>(frame);
}

void TCopyOption_Module::show(TFrameModuleUIFrame*)
{
    // The RunNow option decides which run type is preselected when the page is shown.
    optionFrame()->showJob(*m_mapping->job(), getOptionBool(QStringLiteral("RunNow")));
}

bool TCopyOption_Module::saveConfig(bool asNewFile)
{
    TCopyConvert& job = *m_mapping->job();
    // The widgets are copied into the job first, so the file written reflects what is on screen.
    optionFrame()->copyInto(job);
    IUIContext* context = getContext();
    if (!context)
        return false;
    // A name is asked for when saving as a new file, or when the context has none yet. A cancelled
    // dialog returns false before anything is written, and a chosen name stays with the context
    // for later saves.
    if (asNewFile || context->getConfigFileName().trimmed().isEmpty()) {
        const QString name = TCopyConvert_DataModule().saveConfigName();
        if (name.isEmpty())
            return false;
        context->setConfigFileName(name);
    }
    context->getConfigInfo()->writeConfigFile(context->getConfigFileName(), &job, false);
    context->showMessage(formatText(replaceEscapes(frameText(QStringLiteral("Message_Save"))),
                                    {context->getConfigFileName()}));
    return true;
}

bool TCopyOption_Module::apply()
{
    TCopyConvert& job = *m_mapping->job();
    const int runType = optionFrame()->runType()->currentIndex();
    // An index outside 0..4 counts as save only, the same as index 0.
    const int operation = runType >= 0 && runType < 5 ? kOperations[runType] : -1;
    optionFrame()->copyInto(job);
    IUIContext* context = getContext();
    if (!context)
        return false;
    // With Prior and Next disabled and Finish enabled, finishing is all that remains; the function
    // then returns false rather than adding run pages.
    if (operation < 0) {
        // Save only: the page becomes the last one, left with Finish.
        if (page) {
            page->setCanPrior(false);
            page->setCanNext(false);
            page->setFinishPage(true);
            page->setCanFinish(true);
        }
        context->refreshButtons();
        return false;
    }
    // An import asks for a dump only when the context holds no name. A cancelled dialog, or a file
    // that isDumpPackage rejects, returns false and leaves the stored name unchanged.
    if (operation == opImport && context->getDumpFileName().trimmed().isEmpty()) {
        const QString name = TCopyConvert_DataModule().openDumpName();
        if (name.isEmpty())
            return false;
        if (!isDumpPackage(name)) {
            context->showMessage(notDumpPackageText(name));
            return false;
        }
        context->setDumpFileName(name);
    }
    // All steps are shown before the run pages are added.
    if (ILeftPanel* panel = context->getLeftPanel())
        panel->showAllSteps();
    TUIFrameList* pages = context->getPageList();
    // The run pages are added with stepForNew at 4, and the earlier value is restored afterwards
    // so later additions are not affected.
    const int saved = pages->stepForNew;
    pages->stepForNew = 4;
    job.addRunPage(m_mapping, operation, context->getDumpFileName(), pages);
    pages->stepForNew = saved;
    return true;
}
