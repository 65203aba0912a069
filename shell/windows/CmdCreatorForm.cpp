/*
 * Dialog that builds a shell command file: the user picks a config file and a dump file through
 * the modal seam, an operation and whether to run at once. generate copies these into the
 * process-wide run parameters, checks the files only when running at once, and writes the first
 * free "Varnoke<N>.sh" in the data folder. The generated name is kept for lastFile, and the file
 * is shown in the file manager.
 */
#include "shell/windows/CmdCreatorForm.h"

#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringResource.h"
#include "foundation/windows/ControlUtils.h"
#include "foundation/windows/ShellUtils.h"
#include "foundation/windows/WidgetLocalization.h"
#include "platform/windows/RadioGroup.h"
#include "shell/RunParam.h"
#include "shell/windows/Artwork.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Left stripe of the dialog: the step-panel background with the 180 × 200 corner picture scaled
// into 90 × 100.
class TDecoration : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintStepPanelBackground(painter, rect());
        painter.drawPixmap(QRect(10, 10, 90, 100), cornerPicture());
    }
};

// Blank names are rejected before the file system is asked, so an empty or space-only edit never
// counts as a file.
bool isExistingFile(const QString& name) { return !name.trimmed().isEmpty() && QFileInfo(name).isFile(); }

} // namespace

TForm_CmdCreator::TForm_CmdCreator(QWidget* parent) : QDialog(parent)
{
    // Matches the section name passed to localizeComponent below.
    setObjectName(QStringLiteral("Form_CmdCreator"));
    paintWhite(this);
    auto* decoration = new TDecoration(this);
    decoration->setFixedWidth(110);

    auto* configButton = new QPushButton(this);
    configButton->setObjectName(QStringLiteral("Button_ConfigFile"));
    auto* dumpButton = new QPushButton(this);
    dumpButton->setObjectName(QStringLiteral("Button_ImportFile"));
    m_configEdit = new QLineEdit(this);
    m_configEdit->setObjectName(QStringLiteral("Edit_ConfigFile"));
    m_dumpEdit = new QLineEdit(this);
    m_dumpEdit->setObjectName(QStringLiteral("Edit_ImportFile"));
    for (QLineEdit* edit : {m_configEdit, m_dumpEdit}) {
        // The edits are read-only, so only chooseFile can fill them and a path can't be typed in.
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setMinimumWidth(297);
    }
    m_operation = new TRadioGroup(this);
    m_operation->setObjectName(QStringLiteral("RadioGroup_Operation"));
    m_runNow = new QCheckBox(this);
    m_runNow->setObjectName(QStringLiteral("CheckBox_RunNow"));
    auto* create = new QPushButton(this);
    create->setObjectName(QStringLiteral("Button_Create"));
    create->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("Button_Cancel"));

    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 24, 16, 16);
    grid->addWidget(configButton, 0, 0);
    grid->addWidget(m_configEdit, 0, 1);
    grid->addWidget(dumpButton, 1, 0);
    grid->addWidget(m_dumpEdit, 1, 1);
    grid->addWidget(m_operation, 2, 0, 1, 2);
    grid->addWidget(m_runNow, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {create, cancel}) {
        button->setMinimumSize(75, 25);
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    for (QPushButton* button : {configButton, dumpButton})
        button->setMinimumSize(137, 25);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(decoration);
    layout->addLayout(grid, 1);
    resize(613, 325);

    applyLanguageFont(this);
    localizeComponent(this, QStringLiteral("MainDataResource"), QStringLiteral("Form_CmdCreator"));
    m_operation->setItems(operationChoiceTexts());
    // No operation is selected at first. This runs before the handler is connected, so the dump
    // edit stays enabled until the user picks an operation.
    m_operation->setItemIndex(-1);
    connect(m_operation, &TRadioGroup::itemIndexChanged, this,
            [this](int index) {
                const int operation = operationOfChoice(index);
                // A dump file applies only to export and import; for any other operation its edit
                // is disabled but keeps its text, which generate still copies.
                m_dumpEdit->setEnabled(operation == opExport || operation == opImport);
            });
    connect(configButton, &QPushButton::clicked, this,
            [this] { chooseFile(m_configEdit, QStringLiteral("config"), QStringLiteral(".Tvcfg")); });
    connect(dumpButton, &QPushButton::clicked, this,
            [this] { chooseFile(m_dumpEdit, QStringLiteral("dump"), QStringLiteral(".Tvdump")); });
    connect(create, &QPushButton::clicked, this, [this] { generate(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TForm_CmdCreator::initialFolder() const
{
    // Prefers the "Export" subfolder of the data folder when it exists as a folder, else the data
    // folder itself.
    const QString exportFolder = dataSubfolderPath(QStringLiteral("Export"), QString());
    return QFileInfo(exportFolder).isDir() ? exportFolder : dataFolder();
}

void TForm_CmdCreator::chooseFile(QLineEdit* edit, const QString& kind, const QString& extension)
{
    const QString file = modalSeam().openFileName(windowTitle(), initialFolder(), fileDialogFilter(kind, extension),
                                                  extension);
    // A cancelled dialog returns an empty name and leaves the edit as it was.
    if (!file.isEmpty())
        edit->setText(file);
}

QString TForm_CmdCreator::generate()
{
    QString fileName;
    // Counts up from 1 to the first name not on disk: with Varnoke1.sh and Varnoke2.sh present,
    // Varnoke3.sh is chosen.
    for (int n = 1;; ++n) {
        fileName = dataFolder() + QStringLiteral("Varnoke%1.sh").arg(n);
        if (!QFileInfo::exists(fileName))
            break;
    }
    // The fields go into the global run parameters before the checks, so a failed check leaves
    // them changed even though no file is written.
    TRunParam& params = runParam();
    params.operation = operationOfChoice(m_operation->itemIndex());
    params.configFile = m_configEdit->text().trimmed();
    params.dumpFile = m_dumpEdit->text().trimmed();
    params.runFlag = m_runNow->isChecked();
    if (params.runFlag) {
        const int op = params.operation;
        // Move, struct, export and import need an existing config file when run at once; the
        // message names the offending path, and an empty result keeps the dialog open.
        if ((op == opMove || op == opStruct || op == opExport || op == opImport) && !isExistingFile(params.configFile)) {
            modalSeam().showMessage(formatStringResource(5008, {params.configFile}), windowTitle());
            return {};
        }
        if (op == opImport && !isExistingFile(params.dumpFile)) {
            modalSeam().showMessage(formatStringResource(5009, {params.dumpFile}), windowTitle());
            return {};
        }
    }
    // The file is written only after every check passed, then accept closes the dialog.
    params.saveShellCommandFile(fileName);
    m_lastFile = fileName;
    showFileInExplorer(fileName);
    accept();
    return fileName;
}

void runCmdCreator()
{
    TForm_CmdCreator dialog;
    // The dialog lives on the stack, and the modal seam runs it to completion before it is
    // destroyed.
    modalSeam().execDialog(&dialog);
}
