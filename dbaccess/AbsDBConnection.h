#pragma once
// The part of a connection every kind shares: its database kind and that
// kind's dialect (not owned, lives as long as the process), an owned string list and parameter lists parsed from statement texts.

#include "foundation/StringList.h"
#include "platform/db/DbDialect.h"
#include "shell/IDBConnection.h"

#include <memory>

class TAbsDBConnection : public IDBConnection {
public:
    explicit TAbsDBConnection(int kind);
    ~TAbsDBConnection() override;

    int getDBType() const override { return m_kind; }
    const DbDialect& dialect() const { return *m_dialect; }
    TStringList* getStringList() override { return m_strings.get(); }
    std::unique_ptr<DbParamList> createParams(const QString& sql) override;

private:
    int m_kind;
    const DbDialect* m_dialect; // never null
    std::unique_ptr<TStringList> m_strings;
};
