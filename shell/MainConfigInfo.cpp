/*
 * Holds one saved job's configuration as a keyed string table. Loading reads the enciphered table
 * into a scratch copy, replaces the held table with it, then takes the converter name, version and
 * GUID from "MainInfo". Writing rebuilds the table from those fields and the job's own saveConfig
 * sections. Unsaved changes are found by comparing the job's sections, rendered as one text, with
 * the text markSaved kept.
 */
#include "shell/MainConfigInfo.h"

#include "foundation/AES.h"
#include "foundation/CommonUtils.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/TextUtils.h"
#include "shell/IDBConvert.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {
const QString kMainInfo = QStringLiteral("MainInfo");
const QString kConvertName = QStringLiteral("ConvertName");
const QString kConvertVersion = QStringLiteral("ConvertVersion");
const QString kGuid = QStringLiteral("GUID");

// Text that is not an integer, or lies outside 32 bits ("3000000000"), gives version 0 instead of
// failing the load.
qint32 versionValue(const QString& text)
{
    qint64 value = 0;
    if (!parseIntegerText(text, &value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

// The sections a job saves, in one comparable text.
QString jobSectionsText(IDBConvert& job)
{
    // Saved with passwords, so a changed password counts as a change; each section becomes
    // "[name]", a line break, its text and a NUL, so one section's text cannot run into the next.
    TKwStringsComponent table;
    job.saveConfig(table, false);
    QString text;
    for (qsizetype i = 0; i < table.sectionCount(); ++i)
        text += QLatin1Char('[') + table.sectionName(i) + QLatin1String("]\n") + table.sectionAt(i)->text()
            + QChar(0);
    return text;
}
} // namespace

TMainConfigInfo::TMainConfigInfo() : m_table(std::make_unique<TKwStringsComponent>()) {}

TMainConfigInfo::~TMainConfigInfo() = default;

bool TMainConfigInfo::loadFromStream(QIODevice& stream)
{
    // Read into a scratch table first so that a damaged stream does not leave
    // half a configuration behind.
    TKwStringsComponent loaded;
    loadEncryptedTable(loaded, stream);
    m_table->assign(loaded);
    return readMainInfo();
}

bool TMainConfigInfo::loadFromFile(const QString& fileName)
{
    // A missing path or a directory gives false without raising; only a file that exists but
    // cannot be opened raises.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return loadFromStream(file);
}

bool TMainConfigInfo::readMainInfo()
{
    const TStringList* info = m_table->findSectionLines(kMainInfo);
    if (!info)
        return false;
    convertName = trimText(info->value(kConvertName));
    convertVersion = versionValue(info->value(kConvertVersion));
    guid = info->value(kGuid);
    // A blank name empties the whole table, while the fields keep the values just read.
    if (isBlankText(convertName)) {
        m_table->clearSections();
        return false;
    }
    return true;
}

void TMainConfigInfo::writeConfigFile(const QString& fileName, IDBConvert* job, bool withoutPasswords)
{
    if (!job)
        return;
    // Emptied first, so sections of an earlier load that the job no longer saves are not written
    // again.
    m_table->clearSections();
    TStringList& info = m_table->sectionLines(kMainInfo);
    info.setValue(kConvertName, convertName);
    info.setValue(kConvertVersion, QString::number(convertVersion));
    // A GUID is made once and kept in the field, so later saves of this object reuse it.
    if (isBlankText(guid))
        guid = newGuidText();
    info.setValue(kGuid, guid);
    job->saveConfig(*m_table, withoutPasswords);
    saveEncryptedTable(*m_table, fileName, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (!withoutPasswords)
        markSaved(job);
}

void TMainConfigInfo::markSaved(IDBConvert* job) { m_savedJobText = job ? jobSectionsText(*job) : QString(); }

bool TMainConfigInfo::hasUnsavedChanges(IDBConvert* job) const
{
    return job && jobSectionsText(*job) != m_savedJobText;
}
