/*
 * Builds the option panels for each database type and maps their controls to and from a string
 * list of options. createOptionFrame picks a panel by type name, ignoring case, and returns null
 * for any other name. Each panel's loadFrom reads its keys and saveTo writes them back. The
 * derived panels call the base first, so the UseUnicode box is handled by every panel. Keys carry
 * a prefix for source or destination, so one list can hold both sides' options.
 */
#include "shell/windows/OptionFrames.h"

#include "foundation/StringList.h"
#include "foundation/windows/OwnedWidgets.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/GlobalOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Saved booleans are written as the words True and False.
QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

class TOptionFrame_UseUnicode : public TAbsOptionFrame {
public:
    TOptionFrame_UseUnicode(bool source, const QString& frameName) : TAbsOptionFrame(source, frameName)
    {
        m_unicode = addCheckBox("CheckBox_UseUnicode");
    }
    void loadFrom(const TStringList& options) override
    {
        // A missing or unreadable UseUnicode value leaves the box checked.
        m_unicode->setChecked(readBool(options, QStringLiteral("UseUnicode"), true));
    }
    void saveTo(TStringList& options) const override
    {
        options.setValue(key(QStringLiteral("UseUnicode")), boolText(m_unicode->isChecked()));
    }

protected:
    QCheckBox* m_unicode;
};

class TOptionFrame_Oracle : public TOptionFrame_UseUnicode {
public:
    explicit TOptionFrame_Oracle(bool source) : TOptionFrame_UseUnicode(source, QStringLiteral("Frame_OracleOptions"))
    {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(m_frame);
        label->setObjectName(QStringLiteral("Label_ConnectMode"));
        m_mode = new QComboBox(m_frame);
        m_mode->setObjectName(QStringLiteral("ComboBox_ConnectMode"));
        m_mode->addItems({QStringLiteral("cmNormal"), QStringLiteral("cmSysOper"), QStringLiteral("cmSysDBA"),
                          QStringLiteral("cmSysASM")});
        row->addWidget(label);
        row->addWidget(m_mode, 1);
        // The base constructor gave the frame a QVBoxLayout, which makes the cast hold.
        static_cast<QVBoxLayout*>(m_frame->layout())->addLayout(row);
    }
    void loadFrom(const TStringList& options) override
    {
        TOptionFrame_UseUnicode::loadFrom(options);
        // The mode is matched against the item texts ignoring case; a missing or unknown value
        // selects item 0, cmNormal.
        const int index = m_mode->findText(options.value(key(QStringLiteral("ConnectMode"))), Qt::MatchFixedString);
        m_mode->setCurrentIndex(index < 0 ? 0 : index);
    }
    void saveTo(TStringList& options) const override
    {
        TOptionFrame_UseUnicode::saveTo(options);
        options.setValue(key(QStringLiteral("ConnectMode")), m_mode->currentText());
    }
    QComboBox* m_mode;
};

class TOptionFrame_MySQL : public TOptionFrame_UseUnicode {
public:
    explicit TOptionFrame_MySQL(bool source) : TOptionFrame_UseUnicode(source, QStringLiteral("Frame_MySQLOption"))
    {
        m_embedded = addCheckBox("CheckBox_Embedded");
    }
    void loadFrom(const TStringList& options) override
    {
        TOptionFrame_UseUnicode::loadFrom(options);
        // Embedded defaults to unchecked when the value is missing or unreadable.
        m_embedded->setChecked(readBool(options, QStringLiteral("Embedded"), false));
    }
    void saveTo(TStringList& options) const override
    {
        TOptionFrame_UseUnicode::saveTo(options);
        options.setValue(key(QStringLiteral("Embedded")), boolText(m_embedded->isChecked()));
    }
    QCheckBox* m_embedded;
};

} // namespace

// The frame has no parent, so the destructor deletes it.
TAbsOptionFrame::TAbsOptionFrame(bool source, const QString& frameName)
    : m_frame(new QWidget), m_source(source), m_frameName(frameName)
{
    m_frame->setObjectName(frameName);
    markSelfLocalizing(m_frame);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(4, 2, 4, 2);
}

TAbsOptionFrame::~TAbsOptionFrame() { delete m_frame; }

QString TAbsOptionFrame::key(const QString& option) const
{
    // For source panels, UseUnicode becomes SourceCon.@UseUnicode; for destination panels, it
    // becomes DestCon.@UseUnicode.
    return (m_source ? QStringLiteral("SourceCon.@") : QStringLiteral("DestCon.@")) + option;
}

void TAbsOptionFrame::localize()
{
    // The frame name doubles as the resource section for its texts.
    localizeComponent(m_frame, QStringLiteral("UniDAC_UIResource"), m_frameName);
}

QCheckBox* TAbsOptionFrame::addCheckBox(const char* name)
{
    auto* box = new QCheckBox(m_frame);
    box->setObjectName(QString::fromLatin1(name));
    // Check boxes stack in creation order in the frame's vertical layout.
    m_frame->layout()->addWidget(box);
    return box;
}

bool TAbsOptionFrame::readBool(const TStringList& options, const QString& option, bool fallback) const
{
    bool ok = false;
    // When the text does not convert, ok stays false and the fallback is returned.
    const bool value = textToBool(options.value(key(option)), ok);
    return ok ? value : fallback;
}

std::unique_ptr<TAbsOptionFrame> createOptionFrame(const QString& typeName, bool source)
{
    if (typeName.compare(QLatin1String("Oracle"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TOptionFrame_Oracle>(source);
    if (typeName.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TOptionFrame_MySQL>(source);
    // Access and Excel panels carry only the Unicode box, under their own frame names.
    if (typeName.compare(QLatin1String("Access"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TOptionFrame_UseUnicode>(source, QStringLiteral("Frame_AccessOptions"));
    if (typeName.compare(QLatin1String("Excel"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TOptionFrame_UseUnicode>(source, QStringLiteral("Frame_ExcelOptions"));
    return nullptr;
}
