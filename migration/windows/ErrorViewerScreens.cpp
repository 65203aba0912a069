/*
 * Draws the error list viewer's pictures from runs recorded into temporary folders: a sample run
 * of two tables plus a connection error with no row, a larger run whose errors fill more than one
 * list file, and a copy of that run with a list file cut in half. Each block records its run,
 * reads it back through a new TErrInfoList, drives a TErrorListView_Form into a state and hands
 * the widget to save. The edit-and-run dialog and the message boxes follow. Their texts come from
 * string resources and, for the check, from the sample row tested against narrower columns.
 */
#include "migration/windows/ErrorViewerScreens.h"

#include "foundation/StringResource.h"
#include "migration/ErrorReexecution.h"
#include "foundation/TextFormat.h"
#include "migration/windows/EditSQLAndRunForm.h"
#include "migration/windows/ErrorGridModel.h"
#include "migration/windows/ErrorListViewForm.h"
#include "platform/db/DbMemoryCursor.h"
#include "records/DatasetFieldDef.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrTrack.h"
#include "records/FieldMetadata.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_DataSet.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// A refused row with a value of every field kind.
std::unique_ptr<DbMemoryCursor> sampleRow(int id)
{
    // The fields are declared in the same order as the values passed to addRow below.
    auto cursor = std::make_unique<DbMemoryCursor>();
    cursor->addField(QStringLiteral("ORDER_ID"), ftInteger);
    cursor->addField(QStringLiteral("CUSTOMER"), ftWideString, 40);
    cursor->addField(QStringLiteral("LINE_NO"), ftSmallint);
    cursor->addField(QStringLiteral("SERIAL"), ftLargeint);
    cursor->addField(QStringLiteral("AMOUNT"), ftFMTBcd);
    cursor->addField(QStringLiteral("RATE"), ftFloat);
    cursor->addField(QStringLiteral("PAID"), ftBoolean);
    cursor->addField(QStringLiteral("DUE"), ftDate);
    cursor->addField(QStringLiteral("AT_TIME"), ftTime);
    cursor->addField(QStringLiteral("CREATED"), ftDateTime);
    cursor->addField(QStringLiteral("STAMP"), ftTimeStamp);
    cursor->addField(QStringLiteral("NOTE"), ftWideString, 60);
    cursor->addField(QStringLiteral("BODY"), ftWideMemo);
    cursor->addField(QStringLiteral("CODE"), ftVarBytes, 8);
    cursor->addField(QStringLiteral("PIC"), ftBlob);
    // The values cover edge cases. CUSTOMER mixes scripts. SERIAL is 2^53 + 1, beyond a double's
    // exact range. AMOUNT has more digits than a double holds, and RATE is the inexact 0.1 + 0.2.
    // STAMP carries microseconds and NOTE is NULL. BODY is a three-line memo, and CODE and PIC are
    // byte arrays of 3 and 16 bytes.
    cursor->addRow({DbValue::integer(id), DbValue::string(QStringLiteral("株式会社 Müller & Söhne")), DbValue::integer(3),
                    DbValue::integer(9007199254740993LL),
                    DbValue::decimal(QStringLiteral("-1234567890123456789012345678901234567.8901")),
                    DbValue::floating(0.1 + 0.2), DbValue::boolean(true),
                    DbValue::date(DbTimeStamp{2026, 12, 31, 0, 0, 0, 0}), DbValue::time(DbTimeStamp{0, 0, 0, 23, 59, 58, 0}),
                    DbValue::dateTime(DbTimeStamp{2026, 12, 11, 18, 40, 12, 0}),
                    DbValue::dateTime(DbTimeStamp{2100, 1, 1, 12, 34, 56, 123456}), DbValue(),
                    DbValue::string(QStringLiteral("First line of a long text\nsecond line 第二行\nthird line")),
                    DbValue::bytes(QByteArray("\x01\x02\xfe", 3)), DbValue::bytes(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))});
    return cursor;
}

void recordSampleRun(TPlainFolderData& folder)
{
    // This list and its tracker only record into the folder; errorViewerPictures later reads the
    // run back from the same folder through a new TErrInfoList.
    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    track.setRunIdentity(QStringLiteral("/home/user/jobs/nightly orders.Tvcfg"), QStringLiteral("{5E0D4C1A-7B2E-4F0A-9C3D-2A1B0C9D8E7F}"));
    TFieldMetadataList meta;
    // Only four of the row's fifteen fields get column metadata, and both tables share it.
    for (const auto& [name, type, length, precision, scale, notNull] :
         {std::tuple{"ORDER_ID", "NUMBER", 22, 9, 0, true}, std::tuple{"CUSTOMER", "NVARCHAR2", 80, 0, 0, false},
          std::tuple{"AMOUNT", "NUMBER", 22, 38, 4, false}, std::tuple{"STAMP", "TIMESTAMP(6)", 11, 0, 6, false}}) {
        auto field = std::make_unique<TFieldMetadata>();
        field->setName(QString::fromLatin1(name));
        field->setTypeName(QString::fromLatin1(type));
        field->setLength(length);
        field->setPrecision(precision);
        field->setScale(scale);
        field->setNotNull(notNull);
        meta.add(std::move(field));
    }
    // The two tables get 3 and 2 errors. With the row-less error added after the loop, the run
    // holds six errors.
    for (const auto& [table, dest, count] : {std::tuple{"DEMO_ORDERS", "demo_orders", 3}, std::tuple{"DEMO_PAYMENTS", "demo_payments", 2}}) {
        // Each table gets a new reader over sampleRow(1500), definitions filled from its query,
        // and field names in the definitions' order.
        TReadDataRecord_DataSet row(std::make_unique<TDumpRowQuery>(sampleRow(1500)), nullptr);
        TDatasetFieldDefList defs;
        defs.fillFromQuery(*row.query());
        TStringList names;
        for (int i = 0; i < defs.defCount(); ++i)
            names.add(defs.defAt(i).name);
        // The table is begun first, then given its definitions, metadata and names, and only then
        // are its errors added. Each error passes the row reader, so its values are kept with it.
        track.beginTable(QString::fromLatin1(table), QString::fromLatin1(dest));
        track.setTableContext(&defs, &meta, names);
        // %1 is the destination name, so for demo_orders the message reads "CONSTRAINT
        // `demo_orders_positive` failed for ...".
        for (int i = 0; i < count; ++i)
            track.addError(QStringLiteral("CONSTRAINT `%1_positive` failed for `quenlor_demo`.`%1`").arg(QString::fromLatin1(dest)),
                           QStringLiteral("insert into `%1` (`ORDER_ID`,`CUSTOMER`,`AMOUNT`) values  (:p0,:p1,:p4)").arg(QString::fromLatin1(dest)),
                           4025, 1, &row, TErrorType::Insert);
    }
    // An empty table name, then an error with no row and no statement, so the list also holds an
    // error outside any table.
    track.beginTable(QString(), QString());
    track.addErrorNoRecord(QStringLiteral("Lost connection to server during query"), QString(), 2013, 1, TErrorType::Connect);
}

// A run whose customers' errors fill more than one list file.
void recordLargerRun(TPlainFolderData& folder)
{
    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    auto cursor = std::make_unique<DbMemoryCursor>();
    cursor->addField(QStringLiteral("CUSTOMER_ID"), ftInteger);
    cursor->addField(QStringLiteral("NAME"), ftWideString, 40);
    cursor->addField(QStringLiteral("CITY"), ftWideString, 40);
    // Rows i = 1..760 get CUSTOMER_ID 1001..1760. Every third row (i = 3, 6, ...) gets the second
    // city, because i % 3 is then zero.
    for (int i = 1; i <= 760; ++i)
        cursor->addRow({DbValue::integer(1000 + i), DbValue::string(QStringLiteral("Customer %1").arg(i)),
                        DbValue::string(i % 3 ? QStringLiteral("Lyon") : QStringLiteral("上海"))});
    TReadDataRecord_DataSet row(std::make_unique<TDumpRowQuery>(std::move(cursor)), nullptr);
    TDatasetFieldDefList defs;
    defs.fillFromQuery(*row.query());
    TStringList names;
    for (int i = 0; i < defs.defCount(); ++i)
        names.add(defs.defAt(i).name);
    // The 700 and 60 errors add up to the 760 rows. Since next() runs after each error and the
    // loop does not rewind, every error carries a different row.
    for (const auto& [table, dest, count] : {std::tuple{"DEMO_CUSTOMERS", "demo_customers", 700}, std::tuple{"DEMO_ORDERS", "demo_orders", 60}}) {
        track.beginTable(QString::fromLatin1(table), QString::fromLatin1(dest));
        // No column metadata is passed here, unlike in the sample run.
        track.setTableContext(&defs, nullptr, names);
        // Every fourth error (i = 0, 4, 8, ...) is the length error with code 1406. The others are
        // duplicate-key errors with code 1062 naming 1001 + i, so i = 1 gives '1002'.
        for (int i = 0; i < count; ++i, row.query()->next())
            track.addError(i % 4 ? QStringLiteral("Duplicate entry '%1' for key 'PRIMARY'").arg(1001 + i)
                                 : QStringLiteral("Data too long for column 'NAME' at row 1"),
                           QStringLiteral("insert into `%1` (`CUSTOMER_ID`,`NAME`,`CITY`) values (:p0,:p1,:p2)").arg(QString::fromLatin1(dest)),
                           i % 4 ? 1062 : 1406, 1, &row, TErrorType::Insert);
    }
}

// The sample row against columns narrower than its values.
QStringList sampleCheckReasons(const TErrInfo& error)
{
    QStringList lines;
    const IReadDataRecord* record = error.record();
    // These four columns are narrower or stricter than the sample row: CUSTOMER allows 20
    // characters, AMOUNT is DECIMAL(12,2), NOTE is NOT NULL while the row's NOTE is NULL, and
    // STAMP has scale 6.
    for (const auto& [name, type, length, precision, scale, notNull] :
         {std::tuple{"CUSTOMER", "VARCHAR", 20, 0, 0, false}, std::tuple{"AMOUNT", "DECIMAL", 0, 12, 2, false},
          std::tuple{"NOTE", "VARCHAR", 60, 0, 0, true}, std::tuple{"STAMP", "TIMESTAMP", 0, 0, 6, false}}) {
        TFieldMetadata column;
        column.setName(QString::fromLatin1(name));
        column.setTypeName(QString::fromLatin1(type));
        column.setLength(length);
        column.setPrecision(precision);
        column.setScale(scale);
        column.setNotNull(notNull);
        // A field missing from the record or from the group's definitions is skipped. Without a
        // record nothing is checked, the list comes back empty, and error.group is never touched.
        const IReadDataField* field = record ? record->fieldByName(column.getName()) : nullptr;
        const int index = record ? error.group->definitions()->findDefIndex(column.getName()) : -1;
        if (!field || index < 0)
            continue;
        DbValue value;
        // A NULL field is checked as an empty DbValue. Otherwise its stored bytes are decoded by
        // the definition's data type, which is why the definition index is looked up.
        if (!field->isNull())
            value = dumpStoredValue(error.group->definitions()->defAt(index).dataType, field->asBytes());
        const QString reason = invalidValueReason(column, value);
        // Only failing columns are listed, each as "NAME: reason".
        if (!reason.isEmpty())
            lines << column.getName() + QStringLiteral(": ") + reason;
    }
    return lines;
}

// show() rather than exec() keeps the box from blocking, so save can draw it at once. The box is
// destroyed on return.
void messagePicture(const QString& text, const QString& name, const TSaveScreen& save)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Varnoke"), text);
    box.show();
    save(&box, name);
}

} // namespace

// The language argument is not read.
void errorViewerPictures(const QString&, const TSaveScreen& save)
{
    // The scratch directory is declared before the folder and the list, so it is removed only
    // after they are destroyed at the end of the function.
    QTemporaryDir scratch;
    TPlainFolderData folder(scratch.path());
    recordSampleRun(folder);
    TErrInfoList list(&folder);
    // The new list reads the recorded run back from the folder. The error state is set before the
    // form is built.
    list.tracker().openErrorInfo();
    list.tracker().setErrorState(2, 1);
    {
        // The form lives in its own block, so it is destroyed before the next pictures are taken.
        TErrorListView_Form form(&list, nullptr);
        form.show();
        save(&form, QStringLiteral("viewer-tables"));
        // The selected table is opened to show its errors, and the second error is picked.
        // leaveTable then returns to the table list, where row 1 is picked again for the table
        // information picture.
        form.openSelected();
        form.listBox()->setCurrentRow(1);
        form.resize(900, 1040); // every field kind of the row in view
        save(&form, QStringLiteral("viewer-table-errors"));
        form.resize(900, 640);
        form.leaveTable();
        form.listBox()->setCurrentRow(1);
        save(&form, QStringLiteral("viewer-table-info"));
    }
    {
        // The grid over a run of two list files and more.
        QTemporaryDir largerScratch;
        TPlainFolderData larger(largerScratch.path());
        recordLargerRun(larger);
        TErrInfoList run(&larger);
        run.tracker().openErrorInfo();
        // The state filter below picks state 1, which errors 2 and 3 carry here.
        run.tracker().setErrorStates({{2, 1}, {3, 1}, {6, 2}});
        TErrorListView_Form form(&run, nullptr);
        form.show();
        save(&form, QStringLiteral("viewer-grid"));
        // The grid is narrowed to DEMO_CUSTOMERS and to the text "too long", which among that
        // table's errors only the length errors contain. The text filter is then cleared and the
        // state filter set back to its first entry.
        form.filterTable(QStringLiteral("DEMO_CUSTOMERS"));
        form.findChild<QLineEdit*>(QStringLiteral("Edit_TextFilter"))->setText(QStringLiteral("too long"));
        form.grid()->selectRow(1);
        save(&form, QStringLiteral("viewer-grid-filtered"));
        form.findChild<QLineEdit*>(QStringLiteral("Edit_TextFilter"))->clear();
        auto* states = form.findChild<QComboBox*>(QStringLiteral("ComboBox_StateFilter"));
        states->setCurrentIndex(states->findData(1));
        save(&form, QStringLiteral("viewer-grid-state"));
        states->setCurrentIndex(0);
        // The retry's progress as it shows while the rows run.
        auto* progress = form.findChild<QProgressBar*>(QStringLiteral("ProgressBar_Reexecute"));
        // The progress is set by hand, not by a real retry: 300 of DEMO_CUSTOMERS' 700 errors. The
        // same two numbers fill the running text.
        progress->setRange(0, 700);
        progress->setValue(300);
        progress->setFormat(formatText(resourceText(QStringLiteral("MainDataResource"), QStringLiteral("ErrorListViewForm"),
                                                    QStringLiteral("Reexecute_Running")),
                                       {300, 700}));
        progress->setVisible(true);
        form.findChild<QPushButton*>(QStringLiteral("Button_ReexecuteStop"))->setVisible(true);
        save(&form, QStringLiteral("viewer-grid-reexecuting"));
    }
    {
        // A list file that breaks off: the grid says so.
        QTemporaryDir damagedScratch;
        TPlainFolderData damaged(damagedScratch.path());
        recordLargerRun(damaged);
        // The second list file is cut to half its size so that reading it breaks off. If the file
        // cannot be opened, it is left whole.
        QFile second(damagedScratch.filePath(QStringLiteral("error/error1.errlist")));
        if (second.open(QIODevice::ReadWrite))
            second.resize(second.size() / 2);
        second.close();
        TErrInfoList run(&damaged);
        run.tracker().openErrorInfo();
        TErrorListView_Form form(&run, nullptr);
        form.show();
        // Reading goes on until readMore returns false, so the broken part has been reached before
        // the picture is taken.
        while (form.gridModel().readMore()) {
        }
        save(&form, QStringLiteral("viewer-grid-damaged"));
    }
    {
        // The dialog opens on the insert statement that the sample errors were recorded with.
        TFrom_EditSQLAndRun dialog(QStringLiteral("insert into `demo_orders` (`ORDER_ID`,`CUSTOMER`,`AMOUNT`) values  (:p0,:p1,:p4)"),
                                   {});
        dialog.show();
        save(&dialog, QStringLiteral("dialog-edit-sql-and-run"));
    }
    // The retry-failed message is filled with the demo_payments constraint text used in the sample
    // run.
    messagePicture(formatStringResource(1000, {QStringLiteral("CONSTRAINT `demo_payments_positive` failed for "
                                                              "`quenlor_demo`.`demo_payments`")}),
                   QStringLiteral("message-reexecute-failed"), save);
    messagePicture(stringResourceText(1001), QStringLiteral("message-reexecute-done"), save);
    // The reasons as the check gives them, over the sample row and a narrower table.
    messagePicture(formatStringResource(1002, {sampleCheckReasons(*list.errorAt(1)).join(QStringLiteral("\r\n"))}),
                   QStringLiteral("message-check-invalid"), save);
    messagePicture(stringResourceText(1003), QStringLiteral("message-check-valid"), save);
    // Looks up a text by key in the viewer's resource section.
    const auto viewerText = [](const char* key) {
        return resourceText(QStringLiteral("MainDataResource"), QStringLiteral("ErrorListViewForm"), QString::fromLatin1(key));
    };
    // 700 and DEMO_CUSTOMERS match the larger run's customer errors.
    messagePicture(formatText(viewerText("Reexecute_TableQuestion"), {700, QStringLiteral("DEMO_CUSTOMERS")}),
                   QStringLiteral("message-reexecute-table-question"), save);
    // The summary is built from three resource texts and one sample error line, joined by CR LF,
    // with a blank line before the error.
    messagePicture(formatText(viewerText("Reexecute_Summary"), {3, 2, 1}) + QStringLiteral("\r\n")
                       + formatText(viewerText("Reexecute_Skipped"), {1}) + QStringLiteral("\r\n\r\n")
                       + QStringLiteral("0004 demo_customers: Duplicate entry '1004' for key 'PRIMARY'"),
                   QStringLiteral("message-reexecute-summary"), save);
}
