/*
 * Options dialog: a data-folder box, a grid of matching options and one provider option frame for
 * each side. The constructor builds the widgets, registers a language handler and calls localize
 * before loading values, because localize fills the combo boxes that the loaded indexes refer to.
 * save writes every control back into the in-memory global options list and switches the language.
 * runConfigDialog then calls applySavedConfig to move the data folder and write the options file.
 * The tables kChecks and kSpins tie each control's object name to its option key, and findChild
 * finds the controls again by those names.
 */
#include "shell/windows/ConfigForm.h"

#include "foundation/CommonUtils.h"
#include "foundation/ModalSeam.h"
#include "foundation/StringList.h"
#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/GlobalOptions.h"
#include "shell/Startup.h"
#include "shell/windows/Artwork.h"
#include "shell/windows/OptionFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Object name and global option key of each check box, used three times: to create the boxes, to
// load them and to save them as "True" or "False".
const char* const kChecks[][2] = {
    {"CheckBox_BlankStrIsNull", "BlankStrIsNull"},     {"CheckBox_SameTableName", "SameTableName"},
    {"CheckBox_AutoChangeFieldNotNull", "AutoChangeFieldNotNull"}, {"CheckBox_SelectFields", "SelectFields"},
    {"CheckBox_WebMessage", "ShowWebMessage"},         {"CheckBox_AutoExtend", "ExtendField"},
    {"CheckBox_CopyDefaults", "CopyDefaults"},         {"CheckBox_CopyChecks", "CopyChecks"},
    {"CheckBox_CopyIdentity", "CopyIdentity"},         {"CheckBox_CopyComments", "CopyComments"},
};

// The numeric options of a run: the workers (0: the cores, at most 4) and the
// rows above which a keyed table is split, with the value the run takes when
// none is stored (the shipped defaults do not list them).
const char* const kSpins[][3] = {{"SpinBox_Parallel", "Parallel", "0"}, {"SpinBox_ChunkRows", "ChunkRows", "500000"}};

// The schema options of a run, with the values a run takes when none is stored.
const QString kForeignKeys = QStringLiteral("ForeignKeys");
const QString kProfileNumbers = QStringLiteral("ProfileNumbers");
const QString kKeyCollation = QStringLiteral("KeyCollation");
// The order matches the indexes of the profile combo box; a value missing or not in this list
// loads as index 1, "Keys".
const QStringList kProfileChoices{QStringLiteral("None"), QStringLiteral("Keys"), QStringLiteral("All")};
const QString kDefaultKeyCollation = QStringLiteral("utf8mb4_bin");

// The label's object name is passed as label, not its text; the label becomes the spin box's buddy
// in column 0 of the given row.
QSpinBox* spinRow(const char* name, const char* label, int low, int high, int step, QWidget* parent,
                  QGridLayout* layout, int row)
{
    auto* text = new QLabel(parent);
    text->setObjectName(QString::fromLatin1(label));
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    spin->setSingleStep(step);
    text->setBuddy(spin);
    layout->addWidget(text, row, 0);
    layout->addWidget(spin, row, 1);
    return spin;
}

// The choices of the language box: the system's, then the string tables' languages.
const QStringList kLanguageCodes = {QString(), QStringLiteral("CN"), QStringLiteral("EN")};

void configLanguageChanged(QObject* object)
{
    // The string resource manager calls this with the object it was registered with; the cast
    // skips any object that is not a config form.
    if (auto* form = qobject_cast<TForm_Config*>(object))
        form->localize();
}

// Same left stripe as the command-file dialog.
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

} // namespace

TForm_Config::TForm_Config(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Config"));
    auto* decoration = new TDecoration(this);
    decoration->setFixedWidth(110);

    auto* pathBox = new QGroupBox(this);
    pathBox->setObjectName(QStringLiteral("GroupBox_Path"));
    auto* pathLayout = new QGridLayout(pathBox);
    m_path = new QLineEdit(pathBox);
    m_path->setObjectName(QStringLiteral("Edit_Path"));
    m_pathButton = new QToolButton(pathBox);
    m_pathButton->setObjectName(QStringLiteral("SpeedButton_Path"));
    m_pathButton->setText(QStringLiteral("…"));
    auto* web = new QCheckBox(pathBox);
    // Listed in kChecks but placed in the path box, so the matching grid skips it below; loading
    // and saving still find it by name.
    web->setObjectName(QStringLiteral("CheckBox_WebMessage"));
    pathLayout->addWidget(m_path, 0, 0);
    pathLayout->addWidget(m_pathButton, 0, 1);
    pathLayout->addWidget(web, 1, 0, 1, 2);
    auto* languageRow = new QHBoxLayout;
    auto* languageLabel = new QLabel(pathBox);
    languageLabel->setObjectName(QStringLiteral("Label_Language"));
    m_language = new QComboBox(pathBox);
    m_language->setObjectName(QStringLiteral("ComboBox_Language"));
    languageLabel->setBuddy(m_language);
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(m_language, 1);
    pathLayout->addLayout(languageRow, 2, 0, 1, 2);

    auto* matchBox = new QGroupBox(this);
    matchBox->setObjectName(QStringLiteral("GroupBox_Match"));
    auto* matchLayout = new QGridLayout(matchBox);
    int cell = 0;
    for (const auto& check : kChecks) {
        if (QLatin1String(check[0]) == QLatin1String("CheckBox_WebMessage"))
            continue;
        auto* box = new QCheckBox(matchBox);
        box->setObjectName(QString::fromLatin1(check[0]));
        // Two columns of check boxes: cell / 2 gives the row and cell % 2 the column.
        matchLayout->addWidget(box, cell / 2, cell % 2);
        ++cell;
    }
    // Rounds up to the first row after the check boxes: the nine matching boxes fill rows 0 to 4,
    // so the spin boxes land on rows 5 and 6, followed by foreign keys, profile and collation on
    // rows 7 to 9.
    const int spinRowAt = (cell + 1) / 2;
    // Zero is the automatic worker count; localize gives it a special text.
    spinRow("SpinBox_Parallel", "Label_Parallel", 0, 64, 1, matchBox, matchLayout, spinRowAt);
    // QSpinBox clamps out-of-range values, so a stored 500 shows as 1000, and 1000 is written back
    // on Save.
    spinRow("SpinBox_ChunkRows", "Label_ChunkRows", 1000, 2000000000, 100000, matchBox, matchLayout, spinRowAt + 1);
    m_foreignKeys = new QCheckBox(matchBox);
    m_foreignKeys->setObjectName(QStringLiteral("CheckBox_ForeignKeys"));
    matchLayout->addWidget(m_foreignKeys, spinRowAt + 2, 0, 1, 2);
    auto* profileLabel = new QLabel(matchBox);
    profileLabel->setObjectName(QStringLiteral("Label_ProfileNumbers"));
    m_profileNumbers = new QComboBox(matchBox);
    m_profileNumbers->setObjectName(QStringLiteral("ComboBox_ProfileNumbers"));
    profileLabel->setBuddy(m_profileNumbers);
    matchLayout->addWidget(profileLabel, spinRowAt + 3, 0);
    matchLayout->addWidget(m_profileNumbers, spinRowAt + 3, 1);
    auto* collationLabel = new QLabel(matchBox);
    collationLabel->setObjectName(QStringLiteral("Label_KeyCollation"));
    m_keyCollation = new QLineEdit(matchBox);
    m_keyCollation->setObjectName(QStringLiteral("Edit_KeyCollation"));
    collationLabel->setBuddy(m_keyCollation);
    matchLayout->addWidget(collationLabel, spinRowAt + 4, 0);
    matchLayout->addWidget(m_keyCollation, spinRowAt + 4, 1);
    m_sourceBox = new QGroupBox(this);
    m_sourceBox->setObjectName(QStringLiteral("GroupBox_Source"));
    // The empty layouts are the ones placeFrame adds the provider frames to through box->layout().
    new QVBoxLayout(m_sourceBox);
    m_destBox = new QGroupBox(this);
    m_destBox->setObjectName(QStringLiteral("GroupBox_Dest"));
    new QVBoxLayout(m_destBox);
    auto* sides = new QHBoxLayout;
    sides->addWidget(m_sourceBox, 1);
    sides->addWidget(m_destBox, 1);

    auto* saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("Button_Save"));
    saveButton->setDefault(true);
    auto* cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("Button_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {saveButton, cancelButton}) {
        button->setMinimumSize(75, 25);
        buttons->addWidget(button);
    }

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 12, 0, 0);
    right->addWidget(pathBox);
    right->addWidget(matchBox);
    right->addLayout(sides);
    right->addStretch(1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 12, 12);
    layout->addWidget(decoration);
    layout->addLayout(right, 1);
    resize(623, 465);

    connect(m_pathButton, &QToolButton::clicked, this, &TForm_Config::choosePath);
    connect(saveButton, &QPushButton::clicked, this, &TForm_Config::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Registered before localize, so a later language switch relocalizes the form; the destructor
    // removes it again.
    stringResourceManager().addLanguageHandler(&configLanguageChanged, this);
    localize();
    for (const auto& check : kChecks)
        checkBox(QString::fromLatin1(check[0]))->setChecked(getOptionBool(QString::fromLatin1(check[1])));
    for (const auto& spin : kSpins) {
        bool ok = false;
        // Stored text that isn't an integer, or that is missing, falls back to the table's third
        // column.
        int value = getOptionText(QString::fromLatin1(spin[1])).trimmed().toInt(&ok);
        if (!ok)
            value = QString::fromLatin1(spin[2]).toInt();
        QSpinBox* box = findChild<QSpinBox*>(QString::fromLatin1(spin[0]));
        box->setValue(value);
    }
    const TStringList& stored = globalOptions();
    bool ok = false;
    const bool keys = textToBool(stored.value(kForeignKeys), ok);
    // Checked unless the key is stored and reads as a boolean; an unreadable stored value also
    // gives true.
    m_foreignKeys->setChecked(stored.contains(kForeignKeys) && ok ? keys : true);
    int choice = 1; // Keys
    for (int i = 0; i < kProfileChoices.size(); ++i)
        if (kProfileChoices.at(i).compare(stored.value(kProfileNumbers).trimmed(), Qt::CaseInsensitive) == 0)
            choice = i;
    m_profileNumbers->setCurrentIndex(choice);
    // A stored blank collation stays blank; the default is used only when the key is absent.
    m_keyCollation->setText(stored.contains(kKeyCollation) ? stored.value(kKeyCollation).trimmed()
                                                           : kDefaultKeyCollation);
    const QString base = globalOptions().value(QStringLiteral("BaseInitPath"));
    // A blank stored base path shows the data folder instead; the tooltip holds the whole path.
    m_path->setText(base.trimmed().isEmpty() ? dataFolder() : base);
    m_path->setToolTip(m_path->text());
    // An unknown code gives -1 and becomes index 0, the system language; a blank option matches
    // the empty first code.
    const int language = kLanguageCodes.indexOf(getOptionText(QStringLiteral("Language")).trimmed().toUpper());
    m_language->setCurrentIndex(std::max(0, int(language)));
}

TForm_Config::~TForm_Config()
{
    // Keeps the manager from calling localize on a destroyed form.
    stringResourceManager().removeLanguageHandler(&configLanguageChanged, this);
}

QCheckBox* TForm_Config::checkBox(const QString& name) const { return findChild<QCheckBox*>(name); }

void TForm_Config::placeFrame(std::unique_ptr<TAbsOptionFrame>& frame, QGroupBox* box, const QString& typeName,
                              bool source)
{
    // Each call makes a fresh frame loaded from the stored options and replaces the previous one.
    // An unknown provider leaves the pointer null, so the box stays empty and save skips that
    // side.
    frame = createOptionFrame(typeName, source);
    if (!frame)
        return;
    frame->loadFrom(globalOptions());
    frame->localize();
    box->layout()->addWidget(frame->getFrame());
}

void TForm_Config::localize()
{
    applyLanguageFont(this);
    localizeComponent(this, QStringLiteral("MainDataResource"), QStringLiteral("Form_Config"));
    // Shown instead of 0 in the workers box.
    findChild<QSpinBox*>(QStringLiteral("SpinBox_Parallel"))
        ->setSpecialValueText(resourceText(QStringLiteral("MainDataResource"), QStringLiteral("Form_Config"),
                                           QStringLiteral("Parallel_Automatic")));
    const int profile = m_profileNumbers->currentIndex();
    m_profileNumbers->clear();
    if (const TStringList* choices =
            resourceSection(QStringLiteral("MainDataResource"), QStringLiteral("Form_Config_ProfileNumbers")))
        m_profileNumbers->addItems(choices->lines());
    // The selection is saved across clear and refill. On the first call nothing is selected yet
    // (-1), so the profile starts at "Keys" and the language at 0.
    m_profileNumbers->setCurrentIndex(profile < 0 ? 1 : profile);
    // The languages are named in their own script, so that each finds its own.
    const int language = std::max(0, m_language->currentIndex());
    m_language->clear();
    m_language->addItems({resourceText(QStringLiteral("MainDataResource"), QStringLiteral("Form_Config"),
                                       QStringLiteral("Language_System")),
                          QStringLiteral("中文"), QStringLiteral("English")});
    m_language->setCurrentIndex(language);
    // The box title is formatted with the provider's name, e.g. the source side with "Oracle".
    m_sourceBox->setTitle(formatText(m_sourceBox->title(), {QStringLiteral("Oracle")}));
    m_destBox->setTitle(formatText(m_destBox->title(), {QStringLiteral("MySQL")}));
    placeFrame(m_sourceFrame, m_sourceBox, QStringLiteral("Oracle"), true);
    placeFrame(m_destFrame, m_destBox, QStringLiteral("MySQL"), false);
}

void TForm_Config::choosePath()
{
    // A cancelled folder dialog returns an empty name and keeps the current path.
    const QString folder = modalSeam().folderName(stringResourceText(9000), m_path->text());
    if (!folder.isEmpty())
        m_path->setText(folder);
}

void TForm_Config::save()
{
    // An empty path would make the root folder the data folder.
    if (isBlankText(m_path->text())) {
        // Nothing is written and the dialog stays open with the path focused.
        modalSeam().showMessage(
            resourceText(QStringLiteral("MainDataResource"), QStringLiteral("Form_Config"), QStringLiteral("Error_NoPath")),
            windowTitle());
        m_path->setFocus();
        return;
    }
    TStringList& options = globalOptions();
    for (const auto& check : kChecks)
        options.setValue(QString::fromLatin1(check[1]),
                         checkBox(QString::fromLatin1(check[0]))->isChecked() ? QStringLiteral("True")
                                                                              : QStringLiteral("False"));
    for (const auto& spin : kSpins)
        options.setValue(QString::fromLatin1(spin[1]),
                         QString::number(findChild<QSpinBox*>(QString::fromLatin1(spin[0]))->value()));
    options.setValue(kForeignKeys, m_foreignKeys->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    // An index outside the choices saves "Keys".
    options.setValue(kProfileNumbers, kProfileChoices.value(m_profileNumbers->currentIndex(), QStringLiteral("Keys")));
    options.setValue(kKeyCollation, m_keyCollation->text().trimmed());
    options.setValue(QStringLiteral("Language"), kLanguageCodes.value(m_language->currentIndex())); // none: the system's
    if (m_sourceFrame)
        m_sourceFrame->saveTo(options);
    if (m_destFrame)
        m_destFrame->saveTo(options);
    m_saved = true;
    // Only the in-memory list has changed so far; the caller writes it to disk.
    accept();
    // Every open window follows at once.
    stringResourceManager().setLanguage(preferredLanguage());
}

void applySavedConfig(const TForm_Config& dialog)
{
    // The path gets a trailing backslash before the case-insensitive comparison, so "D:\Data" and
    // "d:\data\" count as the same folder and the setting is not rewritten.
    const QString folder = withTrailingBackslash(dialog.pathEdit()->text());
    if (folder.compare(dataFolder(), Qt::CaseInsensitive) != 0) {
        setDataFolderSetting(folder);
        saveDataFolderSetting();
    }
    // The options file is written on every save, whether or not the folder moved.
    saveGlobalOptions();
}

bool runConfigDialog()
{
    TForm_Config dialog;
    modalSeam().execDialog(&dialog);
    // On cancel save never ran, so neither the option list nor any file has changed.
    if (!dialog.saved())
        return false;
    applySavedConfig(dialog);
    return true;
}
