#pragma once
// The file dialogs of the job's pages: where a configuration is saved and
// which dump package is imported. Both go through the modal seam.

#include <QObject>
#include <QString>

class TCopyConvert_DataModule : public QObject {
    Q_OBJECT
public:
    TCopyConvert_DataModule();
    ~TCopyConvert_DataModule() override;

    // SaveDialog_Convert: a configuration file name, or empty when cancelled.
    QString saveConfigName() const;
    // OpenDialog_Import: a dump package name, or empty when cancelled.
    QString openDumpName() const;
};
