/*
 * Draws the mapping pages and their dialogs as pictures. When the server environment variables are
 * set, a job is written with their connections and opened for modifying in a main form. It is then
 * walked from the welcome page through source tables, destination tables and options, drawing the
 * statement, table name, field selection and field matching dialogs along the way. Without those
 * variables it says so and draws only what needs no server: a source page that cannot connect and
 * the option frame over an empty job. Each main form opens on a newly created set of run
 * parameters.
 */
#include "migration/windows/MappingScreens.h"

#include "foundation/AES.h"
#include "foundation/KwStringsComponent.h"
#include "foundation/KwTextForm.h"
#include "foundation/windows/WidgetLocalization.h"
#include "migration/CopyConvert.h"
#include "migration/MappingProposal.h"
#include "migration/windows/CopyConvertOptionFrame.h"
#include "migration/windows/MatchDestTablesFrame.h"
#include "migration/windows/MatchFieldForm.h"
#include "migration/windows/SelectFieldsForm.h"
#include "migration/windows/SelectSQLForm.h"
#include "migration/windows/SelectSourceTablesFrame.h"
#include "migration/windows/SelectTableNameForm.h"
#include "shell/GlobalOptions.h"
#include "shell/JobLoading.h"
#include "shell/RunParam.h"
#include "shell/IUIFrame.h"
#include "shell/UIFrameList.h"
#include "shell/windows/MainForm.h"
#include "shell/windows/MyUIContext.h"
#include "shell/windows/WelcomeFrame.h"
#include "foundation/CommonUtils.h"
#include "foundation/StringResource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>

namespace {

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// Both the ODBC connection and the MySQL port must be set; the other variables may be empty.
bool serversKnown() { return !env("QUENLOR_ORACLE_ODBC").isEmpty() && !env("QUENLOR_MYSQL_PORT").isEmpty(); }

// A job with the servers' connections (or none that works) and the tables given.
QString writeJob(const QString& tables)
{
    // Placeholders %1 to %8 are filled in order from the environment, with unset variables giving
    // empty text. The tables section is appended after the connections.
    const QString text =
        QStringLiteral("[MainInfo]\nConvertName=CopyConvert\nConvertVersion=1\n"
                       "[Config/Init]\nSource=Oracle\nDest=MySQL\n"
                       "[Config/SourceConnect]\nMainProperty_ProviderName=Oracle\nMainProperty_Username=%1\n"
                       "MainProperty_Password=%2\nConnectionString=%3\nUseUnicode=True\n"
                       "[Config/DestConnect]\nMainProperty_ProviderName=MySQL\nMainProperty_Server=%4\n"
                       "MainProperty_Port=%5\nMainProperty_Username=%6\nMainProperty_Password=%7\n"
                       "MainProperty_Database=%8\nUseUnicode=True\n")
            .arg(env("QUENLOR_ORACLE_USER"), env("QUENLOR_ORACLE_PASSWORD"), env("QUENLOR_ORACLE_ODBC"),
                 env("QUENLOR_MYSQL_HOST"), env("QUENLOR_MYSQL_PORT"), env("QUENLOR_MYSQL_USER"),
                 env("QUENLOR_MYSQL_PASSWORD"), env("QUENLOR_MYSQL_DATABASE"))
        + tables;
    TKwStringsComponent table;
    kwTableFromText(table, text);
    checkJobTable(table);
    const QString file = QDir::temp().filePath(QStringLiteral("quenlor-screens-job.Tvcfg"));
    // The job is saved encrypted, readable and writable by the owner only, since it holds
    // passwords. The file name is fixed, so each call overwrites the previous job.
    saveEncryptedTable(table, file, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    return file;
}

void openModify(const QString& file)
{
    // The old run parameters are destroyed first, so the new command line's config and operation
    // take their place.
    destroyRunParam();
    createRunParam().parseCommandLine(
        {QStringLiteral("quenlor"), QStringLiteral("/config:") + file, QStringLiteral("/operation:modify")});
}

// Past the welcome page and the connection pages (their connection tests are
// not what these pictures show) to the source table page.
void toSourcePage(TMainForm& form)
{
    // next() leaves the welcome page. The first page whose control is the source table frame is
    // then shown; if there is none, the form stays where it is.
    form.next();
    const TUIFrameList* pages = form.context()->getPageList();
    for (qsizetype i = 0; i < pages->count(); ++i) {
        QWidget* control = pages->item(i)->getControl();
        if (control && qobject_cast<TSelectSourceTables_Frame*>(control)) {
            form.goTo(int(i));
            return;
        }
    }
}

void selectNames(QListWidget* list, const QStringList& names)
{
    // An empty name list selects every row. Otherwise a row is selected only when its text is in
    // the list.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSelected(names.isEmpty() || names.contains(list->item(row)->text()));
}

// The same statement is stored in the job under SQL@DEPT_STAFF and also set in the custom
// statement dialog.
const QString kStatement = QStringLiteral(
    "select d.\"NAME\" as \"DEPT_NAME\", count(*) as \"STAFF\"\nfrom \"DEMO_EMPLOYEES\" e\njoin \"DEMO_DEPARTMENTS\" d on "
    "d.\"DEPT_ID\" = e.\"DEPT_ID\"\ngroup by d.\"NAME\"");

void pagesFromServers(const TSaveScreen& save)
{
    const QString tables =
        QStringLiteral("[Config/Tables]\nDEMO_DEPARTMENTS=\nDEMO_EMPLOYEES=\nDEMO_ORDERS=\nSQL@DEPT_STAFF=\n"
                       "[Config/SQL/SQL@DEPT_STAFF]\n")
        + kStatement + u'\n';
    const QString jobFile = writeJob(tables);
    openModify(jobFile);
    setOptionBool(QStringLiteral("MatchTableNames"), true);
    // Jobs opened before, as the welcome page lists them.
    for (const char* earlier : {"weekly archive.Tvcfg", "orders to reporting.Tvcfg"}) {
        const QString file = QFileInfo(jobFile).dir().filePath(QString::fromLatin1(earlier));
        QFile::copy(jobFile, file);
        rememberRecentJob(file);
    }
    rememberRecentJob(jobFile);
    TMainForm form;
    form.resize(760, 520);
    form.show();
    // The chosen job described, its last run read from the destination.
    if (TWelcome_Frame* welcome = form.welcomeFrame()) {
        // Events are processed for up to 10 seconds, 50 ms at a time, while the description still
        // ends with the checking text. The picture is taken when the check ends or the time runs
        // out.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()
               && welcome->descriptionLabel()->text().endsWith(
                   resourceText(QStringLiteral("MainDataResource"), QStringLiteral("Welecome"),
                                QStringLiteral("JobLastRunChecking"))))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        save(&form, QStringLiteral("main-welcome-job-described"));
    }
    toSourcePage(form);
    auto* source = form.findChild<TSelectSourceTables_Frame*>();
    if (!source)
        return;
    selectNames(source->sourceList(), {});
    source->sourceList()->scrollToTop();
    save(&form, QStringLiteral("main-source-tables"));
    // The filter with its tables chosen by "All", the focus ring on the filter box.
    source->filterEdit()->setText(QStringLiteral("demo_* *TYPES"));
    // Clicking All with the filter set chooses the tables the filter matches. The window is made
    // active so the filter box shows its focus.
    QMetaObject::invokeMethod(source->findChild<QWidget*>(QStringLiteral("Button_All")), "click");
    QApplication::setActiveWindow(&form);
    source->filterEdit()->setFocus();
    save(&form, QStringLiteral("main-source-tables-filter"));
    source->filterEdit()->clear();
    // Without a copy job the connection stays null, and the statement dialog gets none.
    auto* job = dynamic_cast<TCopyConvert*>(form.currentJob());
    IDBConnection* connection = job ? job->copyMapping()->sourceConnection() : nullptr;
    QStringList names;
    for (int row = 0; row < source->sourceList()->count(); ++row)
        names << source->sourceList()->item(row)->text();
    {
        TSelectSQL_Form dialog(connection, names);
        dialog.setStatement(QStringLiteral("DEPT_STAFF"), kStatement);
        dialog.show();
        save(&dialog, QStringLiteral("dialog-custom-statement"));
        dialog.executeQuery();
        save(&dialog, QStringLiteral("dialog-custom-statement-result"));
    }
    {
        TFrm_SelectTableName dialog(names, QStringLiteral("DEMO_EMPLOYEES"));
        dialog.show();
        save(&dialog, QStringLiteral("dialog-select-table-name"));
    }
    {
        TSelectFields_Form dialog({QStringLiteral("EMP_ID"), QStringLiteral("FIRST_NAME"), QStringLiteral("LAST_NAME"),
                                   QStringLiteral("DEPT_ID"), QStringLiteral("HIRED")});
        selectNames(dialog.fieldList(), {QStringLiteral("EMP_ID"), QStringLiteral("DEPT_ID")});
        dialog.show();
        // The button is clicked only after EMP_ID and DEPT_ID are selected.
        QMetaObject::invokeMethod(dialog.findChild<QWidget*>(QStringLiteral("SpeedButton1")), "click");
        save(&dialog, QStringLiteral("dialog-select-fields"));
    }
    form.next();
    // Row 1's destination is renamed only when the page has at least two rows.
    if (auto* dest = form.findChild<TmatchDestTables_Frame*>()) {
        if (dest->rows().size() > 1)
            dest->rows().at(1).destination->setEditText(QStringLiteral("demo_staff"));
        save(&form, QStringLiteral("main-destination-tables"));
        if (job) {
            // The page's destination names are given to the mapping before the field dialog is
            // built over it. The dialog then switches to the second table, and all its source
            // fields are selected before selectFields runs.
            setDestNames(*job->copyMapping(), dest->destNames());
            TMatchField_Form dialog(*job->copyMapping());
            dialog.tableList()->setCurrentRow(1);
            dialog.switchToTable(dialog.tableList()->item(1)->text());
            selectNames(dialog.sourceList(), {});
            dialog.selectFields();
            // The third row's destination is renamed only when that row exists.
            if (dialog.rows().size() > 2)
                dialog.rows().at(2).destination->setEditText(QStringLiteral("SURNAME"));
            dialog.show();
            save(&dialog, QStringLiteral("dialog-match-fields"));
            const std::unique_ptr<QDialog> statement = dialog.makeStatementDialog();
            statement->show();
            save(statement.get(), QStringLiteral("dialog-create-statement"));
        }
    }
    form.next();
    if (auto* options = form.findChild<TCopyConvertOption_Frame*>()) {
        options->dropDest()->setChecked(true);
        save(&form, QStringLiteral("main-mapping-options"));
    }
}

} // namespace

void mappingPictures(const QString& /*language: the caller has set it*/, const TSaveScreen& save)
{
    if (serversKnown()) {
        pagesFromServers(save);
    } else {
        QTextStream(stderr) << "quenlor-screens: QUENLOR_* not set (eval \"$(scripts/servers start)\"): "
                               "the mapping pages are drawn without the servers' tables"
                            << Qt::endl;
    }
    {
        // A source that cannot be reached: the page says why.
        const QByteArray odbc = qgetenv("QUENLOR_ORACLE_ODBC");
        qputenv("QUENLOR_ORACLE_ODBC", "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none");
        openModify(writeJob(QString()));
        qputenv("QUENLOR_ORACLE_ODBC", odbc);
        TMainForm form;
        form.resize(760, 520);
        form.show();
        toSourcePage(form);
        save(&form, QStringLiteral("main-source-tables-unreachable"));
    }
    {
        // A default job fills the option frame, which is drawn on its own at no less than 520×360.
        // autoFillBackground makes the frame paint its own background as a top-level widget.
        TCopyConvert job;
        TCopyConvertOption_Frame frame;
        localizeComponent(&frame, QStringLiteral("CopyConvertUIResource"), QStringLiteral("CopyConvertOptionFrame"));
        frame.showJob(job, true);
        frame.dropDest()->setChecked(true);
        frame.runType()->setCurrentIndex(3);
        frame.resize(frame.sizeHint().expandedTo(QSize(520, 360)));
        frame.setAutoFillBackground(true);
        frame.show();
        save(&frame, QStringLiteral("frame-mapping-options"));
    }
}
