/*
 * Holds a copy job and its mapping. TCopyConvert keeps the job's two connection configurations and
 * its options. loadConfig reads them from a job text's Config sections and refuses any source or
 * destination kind but the fixed pair; saveConfig writes them back with every section of the
 * mapping table. TCopyMapping owns the two live connections: connectBoth or connectOne opens them,
 * and releaseConnections or the destructor closes them. The settings texts it remembers at load
 * let the pages tell whether an edit changes which tables a side reaches. Pages are made only
 * through makers set from outside.
 */
#include "migration/CopyConvert.h"

#include "shell/CopyContext.h"

#include "foundation/CommonUtils.h"
#include "foundation/Errors.h"
#include "foundation/Exception.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/LogUtils.h"
#include "foundation/PasswordMask.h"
#include "foundation/StringList.h"
#include "migration/DumpExport.h"
#include "migration/DumpImport.h"
#include "migration/ExecuteConvert.h"
#include "records/ErrTrack.h"
#include "shell/RunParam.h"
#include "shell/DBOption.h"
#include "shell/GlobalOptions.h"
#include "shell/UIFrameList.h"


#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Section names of a job text; field matches and custom statements take one section per entry,
// named by the prefix plus the entry's name.
const QString kInit = QStringLiteral("Config/Init");
const QString kSourceConnect = QStringLiteral("Config/SourceConnect");
const QString kDestConnect = QStringLiteral("Config/DestConnect");
const QString kTables = QStringLiteral("Config/Tables");
const QString kLedgerDatabase = QStringLiteral("LedgerDatabase");
const QString kFieldMatchPrefix = QStringLiteral("Config/FieldMatch/");
const QString kSqlPrefix = QStringLiteral("Config/SQL/");
// The only source and destination kinds a copy job takes; loadConfig raises on any other.
const QString kSourceKind = QStringLiteral("Oracle");
const QString kDestKind = QStringLiteral("MySQL");

// The boolean options in the order they are written and read.
struct TOptionSlot {
    const char* key;
    // A pointer to member, so one table drives both the reading and the writing of all eleven
    // flags.
    bool TCopyConvert::*field;
};
// Saved in this order; reading looks each key up by name.
constexpr std::array<TOptionSlot, 11> kOptions{{
    {"QuoteFieldName", &TCopyConvert::quoteFieldName},
    {"UppercaseFieldName", &TCopyConvert::upperCaseFieldName},
    {"ClearSourceTable", &TCopyConvert::clearSourceTable},
    {"DropDestTable", &TCopyConvert::dropDestTable},
    {"ClearDestTable", &TCopyConvert::clearDestTable},
    {"TimeSuffix", &TCopyConvert::timeSuffix},
    {"SelectFields", &TCopyConvert::selectFields},
    {"CopyDefaults", &TCopyConvert::copyDefaults},
    {"CopyChecks", &TCopyConvert::copyChecks},
    {"CopyIdentity", &TCopyConvert::copyIdentity},
    {"CopyComments", &TCopyConvert::copyComments},
}};

// The numeric options a job may carry; 0 or absent: not set in the job.
const char* const kParallel = "Parallel";
const char* const kChunkRows = "ChunkRows";

// The schema options: the job's value, else the global option's, else the default.
const char* const kForeignKeys = "ForeignKeys";
const char* const kProfileNumbers = "ProfileNumbers";
const char* const kKeyCollation = "KeyCollation";

// A missing key falls back to the global option and then to fallback; a key that is present with
// an empty value gives empty, not the fallback.
QString schemaOptionText(const TStringList* init, const char* key, const QString& fallback)
{
    const QString name = QString::fromLatin1(key);
    if (init && init->contains(name))
        return init->value(name).trimmed();
    if (globalOptions().contains(name))
        return globalOptions().value(name).trimmed();
    return fallback;
}

qint64 positiveValue(const TStringList* init, const char* key)
{
    bool ok = false;
    // Non-numbers, zero and negatives all give 0, meaning not set: "-4" and "abc" give 0, while "
    // 8 " gives 8.
    const qint64 value = init ? init->value(QString::fromLatin1(key)).trimmed().toLongLong(&ok) : 0;
    return ok && value > 0 ? value : 0;
}

QString kindNameOf(const IDBConnectConfig* config)
{
    return config ? dbKindName(config->getDBType()) : QString();
}

QString settingsTextOf(IDBConnectConfig* config)
{
    // The full text, passwords included; used here only to compare settings.
    return config ? config->getSettings()->text() : QString();
}

QString connectText(IDBConnectConfig* config, bool withoutPasswords)
{
    if (!config)
        return QString();
    // withoutPasswords takes the config's public text, so a job saved that way carries no
    // password.
    return withoutPasswords ? config->getPublicSettingsText() : config->getSettings()->text();
}

std::unique_ptr<IDBConnectConfig> configOfKind(const QString& kind, const TKwStringsComponent& table,
                                              const QString& section)
{
    // Without a convert manager no configuration is made, and that side later fails to open as
    // having no settings.
    if (!hasConvertManager())
        return nullptr;
    std::unique_ptr<IDBConnectConfig> config = convertManager().createConnectConfig(kind);
    if (config) {
        const TStringList* lines = table.findSectionLines(section);
        // A missing section gives empty settings, not an error.
        config->getSettings()->setText(lines ? lines->text() : QString());
    }
    return config;
}

// Creates the connection when missing and opens it; a missing configuration
// or an exception is a failure like a refused login.
bool openSide(std::unique_ptr<IDBConnection>& connection, IDBConnectConfig* config, int expectedKind,
              bool destination, QString& failureText, int& failedKind, int& errorCode)
{
    try {
        // An existing connection is kept: only a missing one is created from the config.
        if (!connection && config)
            connection = config->createConnection();
        if (!connection) {
            // -1 marks a failure found here rather than a server error code.
            failureText = QStringLiteral("No %1 connection settings").arg(dbKindName(expectedKind));
            failedKind = config ? config->getDBType() : expectedKind;
            errorCode = -1;
            return false;
        }
        int code = 0;
        if (connection->openConnect(failureText, code, destination))
            return true;
        // The server's code is kept only for a refused open; an exception gives -1 instead.
        errorCode = code;
    } catch (const std::exception& e) {
        failureText = exceptionMessage(e);
        errorCode = -1;
    }
    // The kind comes from the connection when one was made, else from the side expected.
    failedKind = connection ? connection->getDBType() : expectedKind;
    return false;
}

void closeAndFree(std::unique_ptr<IDBConnection>& connection)
{
    if (!connection)
        return;
    try {
        // Only an open link is closed, and any exception from closing is swallowed.
        if (connection->isConnected())
            connection->closeConnect();
    } catch (const std::exception&) {
        // A link that broke cannot be closed more; the object still goes.
    }
    connection.reset();
}

} // namespace

// ---------------------------------------------------------------- mapping

TCopyMapping::TCopyMapping(TCopyConvert* job) : TAbsConvertMapping(job), m_copyJob(job) {}

// Closing both links here means that destroying the mapping also ends its sessions.
TCopyMapping::~TCopyMapping() { releaseConnections(); }

namespace {
TMappingPagesMaker g_mappingPagesMaker = nullptr;
} // namespace

void setMappingPagesMaker(TMappingPagesMaker maker) { g_mappingPagesMaker = maker; }

TUIFrameList* TCopyMapping::getPages()
{
    // Pages are made once, on the first request; a maker set later does not rebuild them.
    if (!TAbsConvertMapping::getPages()) {
        setPages(std::make_unique<TUIFrameList>(this));
        if (g_mappingPagesMaker)
            g_mappingPagesMaker(*this, *TAbsConvertMapping::getPages());
    }
    return TAbsConvertMapping::getPages();
}

TStringList& TCopyMapping::tableLines() { return getMappingTable()->sectionLines(kTables); }

const TStringList* TCopyMapping::fieldMatchLines(const QString& source) const
{
    // getMappingTable is not const, hence the const_cast; only a lookup follows.
    return const_cast<TCopyMapping*>(this)->getMappingTable()->findSectionLines(kFieldMatchPrefix + source);
}

QString TCopyMapping::customSQL(const QString& source, bool* found) const
{
    const TStringList* lines =
        const_cast<TCopyMapping*>(this)->getMappingTable()->findSectionLines(kSqlPrefix + source);
    // found tells an absent section from one holding an empty statement, since both return empty
    // text.
    if (found)
        *found = lines != nullptr;
    return lines ? lines->text() : QString();
}

bool TCopyMapping::connectBoth(QString& failureText, int& failedKind, int& errorCode, bool destination)
{
    // -1 means no side failed.
    failedKind = -1;
    // The destination opens first, and when it fails the source is not tried. When the source then
    // fails, the destination stays open until releaseConnections.
    if (!openSide(m_destConnection, m_copyJob->getDestConfig(), dbKindCode(kDestKind), destination, failureText,
                  failedKind, errorCode))
        return false;
    // The source is always opened with the destination flag false.
    return openSide(m_sourceConnection, m_copyJob->getSourceConfig(), dbKindCode(kSourceKind), false,
                    failureText, failedKind, errorCode);
}

bool TCopyMapping::connectOne(bool destinationSide, QString& failureText, int& failedKind, int& errorCode)
{
    failedKind = -1;
    // Opens a single side, with the same failure reporting as connectBoth.
    if (destinationSide)
        return openSide(m_destConnection, m_copyJob->getDestConfig(), dbKindCode(kDestKind), true, failureText,
                        failedKind, errorCode);
    return openSide(m_sourceConnection, m_copyJob->getSourceConfig(), dbKindCode(kSourceKind), false, failureText,
                    failedKind, errorCode);
}

void TCopyMapping::releaseConnections()
{
    // Closes the source before the destination; each is closed only if it is open.
    closeAndFree(m_sourceConnection);
    closeAndFree(m_destConnection);
}

// What decides which tables a connection reaches: its settings in any order,
// without the password and the login prompt, the provider name (fixed by the
// side) and the default client mode. Typing a password, or the connection
// pages writing out those defaults for a hand-written job, changes none of it.
QString reachOf(const QString& settingsText)
{
    TStringList settings;
    settings.setText(settingsText);
    QStringList kept;
    for (qsizetype i = 0; i < settings.count(); ++i) {
        // Keys compare in lower case; the callers also compare the joined results without case.
        const QString key = settings.name(i).trimmed().toLower();
        const QString value = settings.valueFromIndex(i);
        // Blank lines, the password, the login prompt, the provider name and an explicit
        // Direct=False are dropped. So a text where the pages wrote "Direct=False" reaches the
        // same as one with no Direct line.
        if (settings.at(i).trimmed().isEmpty() || key == QLatin1String("mainproperty_password")
            || key == QLatin1String("mainproperty_loginprompt") || key == QLatin1String("mainproperty_providername")
            || (key == QLatin1String("direct") && value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0))
            continue;
        kept << key + u'=' + value;
    }
    // Sorting makes the order of the settings irrelevant.
    kept.sort();
    return kept.join(u'\n');
}

bool TCopyMapping::sourceSettingsChanged() const
{
    // Compares the source's current settings with those remembered at load; a password typed since
    // then alone gives false.
    return reachOf(settingsTextOf(m_copyJob->getSourceConfig()))
               .compare(reachOf(m_sourceSettingsText), Qt::CaseInsensitive) != 0;
}

bool TCopyMapping::destSettingsChanged() const
{
    return reachOf(settingsTextOf(m_copyJob->getDestConfig()))
               .compare(reachOf(m_destSettingsText), Qt::CaseInsensitive) != 0;
}

void TCopyMapping::rememberSettings()
{
    // Called at the end of loadConfig so the comparison starts from the job as read.
    m_sourceSettingsText = settingsTextOf(m_copyJob->getSourceConfig());
    m_destSettingsText = settingsTextOf(m_copyJob->getDestConfig());
}

// -------------------------------------------------------------------- job

TCopyConvert::TCopyConvert()
    : TAbsDBConvert(TTitleTexts{QStringLiteral("CopyConvertTitle"), QStringLiteral("CopyConvertUIResource"),
                                QStringLiteral("global")})
{
    // Without an Init section every option takes the global option's value or its default.
    readOptions(nullptr);
    if (hasConvertManager()) {
        // Without a convert manager the job starts with no connection configurations.
        setSourceConfig(convertManager().createConnectConfig(kSourceKind));
        setDestConfig(convertManager().createConnectConfig(kDestKind));
    }
    // The mapping keeps the job's pointer; it is made last, after the configurations.
    setMapping(std::make_unique<TCopyMapping>(this));
}

TCopyConvert::~TCopyConvert() = default;

QString TCopyConvert::ledgerDatabaseName() const
{
    // The job's own name wins; next the global option, when it is not blank; else the built-in
    // name.
    if (!ledgerDatabase.isEmpty())
        return ledgerDatabase;
    const QString global = getOptionText(kLedgerDatabase).trimmed();
    return global.isEmpty() ? QStringLiteral("quenlor_state") : global;
}

TCopyContext TCopyConvert::copyContext(const QString& workFolder) const
{
    // Only the four copy flags come from the job; naming, progress, stop, data and work folder
    // pass through from the process context unchanged.
    const TCopyContext process = TCopyContext::ofProcess(workFolder);
    TCopyOptions options = process.options();
    options.copyDefaults = copyDefaults;
    options.copyChecks = copyChecks;
    options.copyIdentity = copyIdentity;
    options.copyComments = copyComments;
    return TCopyContext(options, process.naming(), process.progress(), process.stop(), process.data(),
                        process.workFolder());
}

TCopyMapping* TCopyConvert::copyMapping() const { return static_cast<TCopyMapping*>(getMapping()); }

void TCopyConvert::readOptions(const TStringList* init)
{
    for (const TOptionSlot& option : kOptions) {
        const QString key = QString::fromLatin1(option.key);
        bool ok = false;
        // A key whose value textToBool cannot read counts like a missing key: the global option's
        // value is used.
        const bool value = init && init->contains(key) ? textToBool(init->value(key), ok) : false;
        this->*option.field = ok ? value : getOptionBool(key);
    }
    // Parallel is held to at most 64; 0 means the job does not set it.
    parallel = int(std::min<qint64>(positiveValue(init, kParallel), 64));
    chunkRows = positiveValue(init, kChunkRows);
    bool ok = false;
    const bool keys = textToBool(schemaOptionText(init, kForeignKeys, QStringLiteral("True")), ok);
    // Foreign keys stay on when neither the job nor the global option gives a readable value.
    foreignKeys = ok ? keys : true;
    // The text is parsed by profileNumbersOf and turned back into a name, so the value kept is the
    // name profileNumbersName gives for it.
    profileNumbers = profileNumbersName(profileNumbersOf(schemaOptionText(init, kProfileNumbers, QString())));
    keyCollation = schemaOptionText(init, kKeyCollation, TSchemaOptions().keyCollation);
}

TSchemaOptions TCopyConvert::schemaOptions() const
{
    TSchemaOptions options;
    options.foreignKeys = foreignKeys;
    options.profile = profileNumbersOf(profileNumbers);
    // The name goes into the statements: letters, digits and '_' only.
    static const QRegularExpression collationName(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // An empty name is kept as is. A name of other characters, or longer than 64, keeps the
    // default and logs a warning: "abc_1" is taken, "a b" is not.
    if (keyCollation.isEmpty() || collationName.match(keyCollation).hasMatch())
        options.keyCollation = keyCollation;
    else
        appLog().logWarning(QStringLiteral("KeyCollation \"%1\" is no collation name; %2 is used")
                                .arg(keyCollation, options.keyCollation));
    return options;
}

void TCopyConvert::saveConfig(TKwStringsComponent& table, bool withoutPasswords)
{
    TStringList& init = table.sectionLines(kInit);
    init.setValue(QStringLiteral("Source"), kindNameOf(getSourceConfig()));
    init.setValue(QStringLiteral("Dest"), kindNameOf(getDestConfig()));
    // Every flag is written as True or False, so a saved job no longer follows later changes of
    // the global options for these flags.
    for (const TOptionSlot& option : kOptions)
        init.setValue(QString::fromLatin1(option.key),
                      this->*option.field ? QStringLiteral("True") : QStringLiteral("False"));
    // Written only when the job sets them, so that a job follows the global option otherwise.
    if (parallel > 0)
        init.setValue(QString::fromLatin1(kParallel), QString::number(parallel));
    if (chunkRows > 0)
        init.setValue(QString::fromLatin1(kChunkRows), QString::number(chunkRows));
    if (!ledgerDatabase.isEmpty())
        init.setValue(kLedgerDatabase, ledgerDatabase);
    // The schema options are always written, unlike Parallel and ChunkRows.
    init.setValue(QString::fromLatin1(kForeignKeys), foreignKeys ? QStringLiteral("True") : QStringLiteral("False"));
    init.setValue(QString::fromLatin1(kProfileNumbers), profileNumbers);
    init.setValue(QString::fromLatin1(kKeyCollation), keyCollation);

    // Each connect section is replaced whole with the config's text.
    table.sectionLines(kSourceConnect).setText(connectText(getSourceConfig(), withoutPasswords));
    table.sectionLines(kDestConnect).setText(connectText(getDestConfig(), withoutPasswords));

    const TKwStringsComponent& mapping = *copyMapping()->getMappingTable();
    // Every mapping section is copied as it stands: the table list, the field matches and the
    // custom statements.
    for (qsizetype i = 0; i < mapping.sectionCount(); ++i) {
        const TKwStringList* section = mapping.sectionAt(i);
        table.sectionLines(section->name).setText(section->text());
    }
}

void TCopyConvert::loadConfig(const TKwStringsComponent& table)
{
    TCopyMapping* mapping = copyMapping();
    // The previous job's connections, configurations and mapping sections go first, so a raise
    // below leaves a job with no configurations and an empty mapping.
    mapping->releaseConnections();
    setSourceConfig(nullptr);
    setDestConfig(nullptr);
    mapping->getMappingTable()->clearSections();

    const TStringList* init = table.findSectionLines(kInit);
    const QString sourceKind = init ? init->value(QStringLiteral("Source")) : QString();
    const QString destKind = init ? init->value(QStringLiteral("Dest")) : QString();
    readOptions(init);
    // No fallback here: ledgerDatabaseName applies the global option and the built-in name.
    ledgerDatabase = init ? init->value(kLedgerDatabase).trimmed() : QString();
    // Names in Init that no option reads are collected, compared without case.
    m_unreadOptions.clear();
    for (qsizetype i = 0; init && i < init->count(); ++i) {
        // Lines without a name are skipped.
        if (!TStringList::hasName(init->at(i)))
            continue;
        const QString name = init->name(i).trimmed();
        const bool read = name.compare(QStringLiteral("Source"), Qt::CaseInsensitive) == 0
            || name.compare(QStringLiteral("Dest"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kParallel), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kChunkRows), Qt::CaseInsensitive) == 0
            || name.compare(kLedgerDatabase, Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kForeignKeys), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kProfileNumbers), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kKeyCollation), Qt::CaseInsensitive) == 0
            || std::any_of(kOptions.begin(), kOptions.end(), [&](const TOptionSlot& option) {
                   return name.compare(QLatin1String(option.key), Qt::CaseInsensitive) == 0;
               });
        if (!read)
            m_unreadOptions << name;
    }

    // The options are read before the kinds are checked, so a wrong kind raises after the options
    // are already set.
    if (sourceKind.compare(kSourceKind, Qt::CaseInsensitive) != 0)
        raiseCommonError(20000, 1, {sourceKind, kSourceKind});
    if (destKind.compare(kDestKind, Qt::CaseInsensitive) != 0)
        raiseCommonError(20001, 1, {destKind, kDestKind});

    // The settings come from the job text's connect sections; a missing section gives an empty
    // configuration.
    setSourceConfig(configOfKind(sourceKind, table, kSourceConnect));
    setDestConfig(configOfKind(destKind, table, kDestConnect));
    mapping->rememberSettings();

    TKwStringsComponent& target = *mapping->getMappingTable();
    for (qsizetype i = 0; i < table.sectionCount(); ++i) {
        const TKwStringList* section = table.sectionAt(i);
        // Only the table list, field-match and custom-statement sections reach the mapping; the
        // prefix checks are case-sensitive, unlike the table list's.
        if (section->name.compare(kTables, Qt::CaseInsensitive) == 0)
            target.addSection(kTables, section->text());
        else if (section->name.startsWith(kFieldMatchPrefix) || section->name.startsWith(kSqlPrefix))
            target.addSection(section->name, section->text());
    }
}

namespace {

// What decides the server a connection reaches, and who logs in to which
// database there: the settings, then provider options (also as "<provider>.<name>").
const struct {
    const char* key;
    const char* label;
    // option: the key may also appear behind a provider prefix, so "X.Driver" counts as Driver.
    bool option;
} kEndpointParts[] = {
    {"MainProperty_ProviderName", "provider", false}, {"MainProperty_Server", "server", false},
    {"MainProperty_Port", "port", false},             {"MainProperty_Username", "user", false},
    {"MainProperty_Database", "database", false},     {"ConnectionString", "connection string", true},
    {"Driver", "driver", true},                       {"ServiceName", "service name", true},
    {"Direct", "direct mode", true},
};

// Every value of the key (an option also under a provider's prefix), in order,
// without passwords.
QString endpointValue(const TStringList& lines, const QString& key, bool option)
{
    QStringList values;
    // Several lines with the key are joined with '|', so a repeated key and the order of its lines
    // take part in the comparison.
    for (const QString& line : lines.lines()) {
        if (!TStringList::hasName(line))
            continue;
        const QString name = TStringList::nameOf(line).trimmed();
        if (name.compare(key, Qt::CaseInsensitive) == 0 ||
            (option && name.endsWith(u'.' + key, Qt::CaseInsensitive)))
            values << withoutPasswords(line.mid(TStringList::nameOf(line).size() + 1).trimmed());
    }
    return values.join(u'|');
}

// How the job's connection differs from the configuration's, part by part.
QStringList endpointDifferences(const TStringList& job, const TStringList& config)
{
    QStringList differences;
    for (const auto& part : kEndpointParts) {
        const QString key = QString::fromLatin1(part.key);
        const QString ours = endpointValue(job, key, part.option);
        const QString theirs = endpointValue(config, key, part.option);
        // Compared exactly, case included, unlike reachOf.
        if (ours != theirs)
            differences << QStringLiteral("%1 \"%2\" where the configuration has \"%3\"")
                               .arg(QString::fromLatin1(part.label), ours, theirs);
    }
    return differences;
}

} // namespace

void TCopyConvert::loadConnectPasswords(const TKwStringsComponent& table)
{
    const struct {
        IDBConnectConfig* config;
        const TStringList* lines;
        const char* side;
    } sides[] = {
        {getSourceConfig(), table.findSectionLines(kSourceConnect), "source"},
        {getDestConfig(), table.findSectionLines(kDestConnect), "destination"},
    };
    // A password goes only to the very connection it was given for: all
    // sides are checked before any password is taken.
    for (const auto& side : sides) {
        // Only sides whose given section carries a password are checked. A side that differs
        // raises, and no password of either side is loaded.
        if (!side.config || !side.lines || side.lines->value(QStringLiteral("MainProperty_Password")).isEmpty())
            continue;
        const QStringList differences = endpointDifferences(*side.config->getSettings(), *side.lines);
        if (!differences.isEmpty())
            throw Exception(QStringLiteral("The %1 of this job differs from the one of the configuration, whose "
                                           "password is therefore not used: %2")
                                .arg(QString::fromLatin1(side.side), differences.join(QStringLiteral("; "))));
    }
    // Every side with both a config and a section gets loadPassword, even one whose section has no
    // password.
    for (const auto& side : sides)
        if (side.config && side.lines)
            side.config->loadPassword(*side.lines);
}

void TCopyConvert::executeConvert(IUIContext* context, bool structureOnly, bool quiet)
{
    // structureOnly and quiet pass unchanged to the shared run.
    executeCopyConvert(*this, context, structureOnly, quiet);
}

void TCopyConvert::executeImport(TAbsDBDumpData* folder, IUIContext* context)
{
    executeDumpImport(*this, folder, context, false, false);
}

void TCopyConvert::executeExport(TAbsDBDumpData* folder, IUIContext* context)
{
    executeDumpExport(*this, folder, context, false);
}

namespace {
TRunPageMaker g_runPageMaker = nullptr;
TSummaryPageMaker g_summaryPageMaker = nullptr;
} // namespace

void setRunPageMaker(TRunPageMaker maker) { g_runPageMaker = maker; }
void setSummaryPageMaker(TSummaryPageMaker maker) { g_summaryPageMaker = maker; }

void TCopyConvert::addRunPage(ITitled* owner, int operation, const QString& dumpFileName, TUIFrameList* pages)
{
    if (!pages)
        return;
    // A migration shows what it will do first; an unattended "/run" asks nothing.
    const bool summary = operation == opMove && g_summaryPageMaker && !(hasRunParam() && runParam().runFlag);
    // The summary page is taken out and added again on each call, so it stays right before the run
    // page, which is also moved to the end.
    if (m_summaryPage)
        pages->remove(m_summaryPage.get());
    if (summary) {
        if (!m_summaryPage)
            m_summaryPage = g_summaryPageMaker(*this, owner);
        if (m_summaryPage)
            pages->add(m_summaryPage.get());
    }
    // An existing run page is only moved to the end; this call's operation and dump file name are
    // not applied to it.
    if (m_runPage) {
        pages->remove(m_runPage.get());
        pages->add(m_runPage.get());
        return;
    }
    // Without windows (a headless run calls executeConvert directly) there is no page.
    if (!g_runPageMaker)
        return;
    m_runPage = g_runPageMaker(*this, owner, operation, dumpFileName);
    if (!m_runPage)
        return;
    // The run page is made the finish page, and its prior, next and finish steps start disabled.
    m_runPage->setCanPrior(false);
    m_runPage->setCanNext(false);
    m_runPage->setCanFinish(false);
    m_runPage->setFinishPage(true);
    pages->add(m_runPage.get());
}

void TCopyConvert::applyRunOptions()
{
    TDBOption& option = dbOption();
    // Writes the job's naming flags into the option object dbOption returns.
    option.quoteNames = quoteFieldName;
    option.upperCaseNames = upperCaseFieldName;
    option.timeSuffix = timeSuffix;
}

// Each call makes a new job with options read from the global ones and an empty mapping.
std::unique_ptr<IDBConvert> TCopyConvertCreator::create() { return std::make_unique<TCopyConvert>(); }
