#pragma once
// "ExportData/head.expinfo" of a dump package: what was exported and how to
// check it. A typed value stream:
//   class header {5B0E3C1A-8F41-4D6B-9A77-2C1D9E4F6A03}, version 1,
//   format version, program version, export time (ISO 8601, UTC), job GUID,
//   source kind, source settings without password, table count, then per table:
//     source name, destination name, custom-statement flag, complete flag,
//     source kind, metadata flag; with metadata: the field definitions
//     (TDatasetFieldDefList stream form), the field metadata (TFieldMetadataList
//     stream form), per result column size, precision, scale and native type,
//     the selected field names and the field map (lines), the index flag and
//     indexes (name, primary, unique, skipped, columns: source name, descending);
//     row count, member count, per member: name (relative to "ExportData", '/'),
//     rows, size, SHA-256 checksum;
//   class end.
// Counts and sizes that may pass 32 bits are written as decimal text.

#include "platform/db/DbFieldDef.h"
#include "records/DatasetFieldDef.h"
#include "records/DumpTableData.h"
#include "records/FieldMetadata.h"
#include "records/IndexMetadata.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

struct TDumpTable {
    QString sourceName;
    QString destName;
    bool custom = false;
    bool complete = false; // read to its end without a failure
    int sourceKind = -1;
    // Present when the read reached the table start.
    std::unique_ptr<TDatasetFieldDefList> fieldDefs;
    std::unique_ptr<TFieldMetadataList> fields;
    std::vector<DbFieldDef> columns; // the result's columns as the layer gave them
    QStringList selectedFields;
    QStringList fieldMap;
    std::unique_ptr<TIndexMetadataList> indexes; // none: the read gave none
    qint64 rows = 0;
    std::vector<TDumpMember> members;

    bool hasMetadata() const { return fieldDefs && fields; }
};

class TDumpHead {
public:
    static constexpr int kFormatVersion = 1;

    int formatVersion = kFormatVersion;
    QString programVersion;
    QString exportTime;
    QString guid;
    int sourceKind = -1;
    QString sourceSettings;
    std::vector<std::unique_ptr<TDumpTable>> tables;

    // The table of that source and destination name, else the first of that
    // source name (ignoring case), or none.
    TDumpTable* findTable(const QString& sourceName, const QString& destName = QString()) const;

    void saveToStream(QIODevice& device) const;
    // Raises with the reason when the head is damaged or of a later format,
    // or names a member outside the package.
    void loadFromStream(QIODevice& device);
};

// Copies of a read's index list (mapping not applied) for the head.
std::unique_ptr<TIndexMetadataList> cloneIndexList(const TIndexMetadataList& indexes);
