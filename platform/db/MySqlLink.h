#pragma once
// The native MySQL connection shared by a session and its statements, so a
// statement can tell after the session closed that the link is gone.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

struct st_mysql;
struct st_mysql_stmt;
class MySqlCursor;

class MySqlLink {
public:
    // Held by every call into the connector for as long as it uses the
    // handle. The connector's handle serves one thread at a time: a second
    // thread entering waits for the first, and the crossing is counted and
    // reported, since it means a caller did not wait for its own work.
    class Use {
    public:
        explicit Use(MySqlLink& link);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        MySqlLink& m_link;
    };
    // Times any link of this process was entered while another thread used it.
    static int crossings();

    st_mysql* mysql = nullptr;     // nullptr once closed
    MySqlCursor* streaming = nullptr; // the cursor still reading rows from the server
    bool alive = true;
    bool unicode = false;
    bool enableBoolean = false;
    bool latin1 = false;           // text travels as latin1 instead of UTF-8
    unsigned mbMaxLen = 4;
    bool mariadb = false;
    bool arrayExecution = false;   // the server takes a whole parameter array in one execute
    int64_t maxPacket = 0;         // the server's max_allowed_packet, 0 unknown
    int statementTimeout = 0;      // seconds set on the session, 0 none
    // A commit chained an empty transaction that no START TRANSACTION has taken yet.
    bool chained = false;
    // Rows go as LOAD DATA LOCAL INFILE from memory: asked for, and not refused by the server.
    bool loadData = false;
    // A batch's first rows are executed on a thread of their own while the next are bound.
    bool sendAhead = false;
    // The text the load being sent reads; nullptr outside one, when any file a server asks for is refused.
    const QByteArray* localRows = nullptr;
    qsizetype localRowsSent = 0;

    std::recursive_mutex inUse; // see Use

    QString decode(const char* data, qsizetype size) const;
    QByteArray encode(const QString& text) const;

    // Before another statement runs: a streaming cursor reads its rest.
    void freeForStatement(const MySqlCursor* except = nullptr);
    // Before a statement that is not transaction control: an empty chained
    // transaction ends, so that the statement runs in autocommit as it would have.
    void leaveChained();
    // Raises DbLinkLost when the link is closed.
    st_mysql* handle() const;

    // The error of the connection / a statement.
    [[noreturn]] void raise();
    [[noreturn]] void raise(st_mysql_stmt* stmt);
    // The one place a server or client code becomes its type: DbLinkLost (the
    // link is then noted dead) for the codes of a broken link, DbError otherwise.
    [[noreturn]] void raise(unsigned errorNumber, const QString& message, const QString& sqlState);
};
