#pragma once
// The provider option frames of the options dialog: one per database type
// name, each for the source ("SourceCon.@") or destination ("DestCon.@")
// side, reading and writing its options in the global options list.

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class TStringList;

class TAbsOptionFrame {
public:
    virtual ~TAbsOptionFrame();
    QWidget* getFrame() const { return m_frame; }
    virtual void loadFrom(const TStringList& options) = 0;
    virtual void saveTo(TStringList& options) const = 0;
    QString key(const QString& option) const;
    QString frameName() const { return m_frameName; }
    // Captions from "UniDAC_UIResource", section = the frame's name.
    void localize();

protected:
    TAbsOptionFrame(bool source, const QString& frameName);
    QCheckBox* addCheckBox(const char* name);
    bool readBool(const TStringList& options, const QString& option, bool fallback) const;
    QWidget* m_frame; // owned (deleted with this object unless reparented and deleted first)

private:
    bool m_source;
    QString m_frameName;
};

// "Oracle", "MySQL", "Access", "Excel"; none for any other name.
std::unique_ptr<TAbsOptionFrame> createOptionFrame(const QString& typeName, bool source);
