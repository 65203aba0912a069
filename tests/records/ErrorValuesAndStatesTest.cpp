// What an error folder keeps beyond the stored record form: the exact values
// of a refused row and the states of errors changed after the run.

#include "RecordsTestSupport.h"

#include "platform/db/DbMemoryCursor.h"
#include "records/DumpTableData.h"
#include "records/ErrInfoList.h"
#include "records/ErrRecordValues.h"
#include "records/ErrTrack.h"
#include "records/ErrorFileReport.h"
#include "records/PlainFolderData.h"
#include "records/ReadDataRecord_DataSet.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// 40 digits before the point and 30 after, more than a double can hold exactly.
const QString kDecimal70 = QStringLiteral("1234567890123456789012345678901234567890.123456789012345678901234567890");

// One row whose values the stored form cannot hold exactly beside ones it can.
std::unique_ptr<DbMemoryCursor> sourceRow()
{
    // STAMP has microseconds, BORN falls at midnight, AMOUNT is the 70-digit decimal, RATIO is 0.1
    // + 0.2 as a double, and NOTE is null.
    auto cursor = std::make_unique<DbMemoryCursor>();
    cursor->addField(QStringLiteral("ID"), ftLargeint);
    cursor->addField(QStringLiteral("STAMP"), ftTimeStamp);
    cursor->addField(QStringLiteral("BORN"), ftDateTime);
    cursor->addField(QStringLiteral("AMOUNT"), ftFMTBcd);
    cursor->addField(QStringLiteral("RATIO"), ftFloat);
    cursor->addField(QStringLiteral("NOTE"), ftWideString);
    cursor->addRow({DbValue::integer(7), DbValue::dateTime(DbTimeStamp{2100, 1, 1, 12, 34, 56, 123456}),
                    DbValue::dateTime(DbTimeStamp{2100, 1, 1, 0, 0, 0, 0}), DbValue::decimal(kDecimal70),
                    DbValue::floating(0.1 + 0.2), DbValue()});
    return cursor;
}

class ErrorValuesAndStates : public ::testing::Test {
protected:
    // Records `count` errors of table T, each with the source row.
    void record(int count)
    {
        // The row reads from the cursor through a dump query. The definitions are filled from that
        // query, so they carry the cursor's field types.
        TReadDataRecord_DataSet row(std::make_unique<TDumpRowQuery>(sourceRow()), nullptr);
        TDatasetFieldDefList defs;
        defs.fillFromQuery(*row.query());
        TStringList mapping;
        // Each field maps to itself.
        for (const char* name : {"ID", "STAMP", "BORN", "AMOUNT", "RATIO", "NOTE"})
            mapping.add(QString::fromLatin1(name) + u'=' + QString::fromLatin1(name));
        // The list is local, so it is destroyed when record() returns, which finishes the files
        // and the index before any reading.
        TErrInfoList list(&folder);
        TErrTrack& track = list.tracker();
        track.beginTable(QStringLiteral("T"), QStringLiteral("t"));
        track.setTableContext(&defs, nullptr, mapping);
        for (int i = 0; i < count; ++i)
            track.addError(QStringLiteral("refused"), QStringLiteral("insert into t values (:p0)"), 3819, 1, &row,
                           TErrorType::Insert);
    }

    // Runs the quenlor-errors "show" command over the folder and returns its output and error text
    // joined together. The exit status is stored only when a pointer is given.
    QString show(int* status = nullptr)
    {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int s = runQuenlorErrors({QStringLiteral("quenlor-errors"), QStringLiteral("show"), dir.path()}, o, e);
        if (status)
            *status = s;
        return out + err;
    }

    QTemporaryDir dir;
    TPlainFolderData folder{dir.path()};
};

TEST_F(ErrorValuesAndStates, TheRowReadsBackAsTheSourceGaveItAndShowPrintsItInFull)
{
    record(1);
    const QString out = show();
    // RATIO prints with all 17 significant digits, 0.30000000000000004, not as 0.3.
    for (const QString& line : {QStringLiteral("    ID=7\n"), QStringLiteral("    STAMP=2100-01-01T12:34:56.123456\n"),
                                QStringLiteral("    BORN=2100-01-01T00:00:00\n"), QStringLiteral("    AMOUNT=") + kDecimal70 + u'\n',
                                QStringLiteral("    RATIO=0.30000000000000004\n"), QStringLiteral("    NOTE=NULL\n")})
        EXPECT_TRUE(out.contains(line)) << line.toStdString() << "\n" << out.toStdString();

    TErrInfoList list(&folder);
    list.tracker().openErrorInfo();
    ASSERT_EQ(list.errorCount(), 1);
    auto source = sourceRow();
    std::vector<DbValue> expected;
    ASSERT_TRUE(source->fetch(expected));
    // Each value read back must equal what the cursor gives and be known exactly.
    for (int i = 0; i < int(expected.size()); ++i) {
        const TErrFieldValue got = errorFieldValue(list.tracker(), 1, *list.errorAt(0), i);
        EXPECT_TRUE(got.value == expected[size_t(i)]) << i << ": " << got.value.toString().toStdString();
        EXPECT_FALSE(got.exactUnknown) << i;
    }
    EXPECT_TRUE(fieldsOfUnknownExactValue(list.tracker(), 1, *list.errorAt(0)).isEmpty());

    // A folder written before exact values were kept: the fields that may have lost part are named.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("error/error.errexact"))));
    // Without the .errexact side file, STAMP, BORN and AMOUNT are named. ID, RATIO and NOTE are
    // not.
    list.tracker().openErrorInfo();
    EXPECT_EQ(fieldsOfUnknownExactValue(list.tracker(), 1, *list.errorAt(0)),
              (QStringList{QStringLiteral("STAMP"), QStringLiteral("BORN"), QStringLiteral("AMOUNT")}));
}

TEST_F(ErrorValuesAndStates, StatesSurviveReopeningAndADamagedStatesFileIsOnlyAWarning)
{
    // 423 errors make two files: 300 in the first and 123 in the second.
    record(423);
    {
        TErrInfoList list(&folder);
        list.tracker().openErrorInfo();
        // Pairs of error number and state: error 2 gets state 1 and error 350 gets state 2.
        list.tracker().setErrorStates({{2, 1}, {350, 2}});
        // errorAt(1) is error 2 in the file that is loaded now.
        EXPECT_EQ(list.errorAt(1)->state, 1) << "the loaded file shows the change at once";
    }
    TErrInfoList list(&folder);
    TErrTrack& track = list.tracker();
    track.openErrorInfo();
    EXPECT_TRUE(track.readNotes().isEmpty());
    EXPECT_EQ(list.errorAt(0)->state, 0);
    EXPECT_EQ(list.errorAt(1)->state, 1);
    track.nextErrorFile();
    ASSERT_EQ(list.firstNumber(), 301);
    // In the second file, errorAt(49) is error 301 + 49 = 350.
    EXPECT_EQ(list.errorAt(49)->state, 2);
    EXPECT_EQ(list.errorAt(48)->state, 0);
    QString out = show();
    // State 1 is printed as "Reexecuted" and state 2 as "SQL has been executed".
    EXPECT_TRUE(out.contains(QStringLiteral("Error 0002: Insert record error\n  Group: T\n  Database kind: MySQL\n"
                                            "  Error code: 3819\n  State: Reexecuted\n")))
        << out.left(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Error 0350: Insert record error\n  Group: T\n  Database kind: MySQL\n"
                                            "  Error code: 3819\n  State: SQL has been executed\n")));
    EXPECT_EQ(out.count(QStringLiteral("State: Reexecuted")), 1);

    // Three damaged forms: a last line cut short, no header line, and a state that is not a
    // number. Each one resets every state to 0, gives exactly one note, and leaves show with exit
    // status 0 and a note.
    for (const QByteArray& damaged : {QByteArray("QuenlorErrorStates=1\n2=1\n3="), QByteArray("garbage\n"),
                                      QByteArray("QuenlorErrorStates=1\n2=x\n")}) {
        QFile file(dir.filePath(QStringLiteral("error/error.errstate")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        track.openErrorInfo();
        // The first file's 300 errors still load despite the damaged states file.
        EXPECT_EQ(list.errorCount(), 300) << "the errors still open";
        EXPECT_EQ(list.errorAt(1)->state, 0) << damaged.constData();
        ASSERT_EQ(track.readNotes().size(), 1);
        EXPECT_TRUE(track.readNotes().at(0).contains(QStringLiteral("is damaged"))) << track.readNotes().at(0).toStdString();
        int status = -1;
        out = show(&status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out.contains(QStringLiteral("Note: The error states file"))) << out.left(500).toStdString();
        EXPECT_EQ(out.count(QStringLiteral("State: Reexecuted")), 0);
    }
}

} // namespace
