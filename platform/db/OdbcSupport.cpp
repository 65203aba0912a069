/*
 * Shared ODBC helpers: one process-wide ODBC 3 environment made on first use, conversion between
 * QString and 16-bit SQLWCHAR buffers, turning a handle's diagnostic records into a thrown
 * DbError, recognising a lost connection by SQLSTATE, listing installed drivers, and brace-quoting
 * connection-string values. The functions keep no state but the environment handle;
 * installedDrivers relies on environment, and raise builds its message from diagnostics and
 * fromWide.
 */
#include "platform/db/OdbcSupport.h"

#include "platform/db/DbError.h"

#include <QStringList>
#include <mutex>

namespace odbc {

SQLHENV environment()
{
    // A static local is initialised once even with concurrent callers; if the lambda throws,
    // nothing is stored and the next call tries again.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DbError(QStringLiteral("The ODBC driver manager could not be initialised"));
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

std::vector<SQLWCHAR> wide(const QString& text)
{
    // One extra unit stays zero as the terminator, so "ab" becomes {a, b, 0}.
    std::vector<SQLWCHAR> out(static_cast<size_t>(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[static_cast<size_t>(i)] = text.at(i).unicode();
    return out;
}

QString fromWide(const SQLWCHAR* text, qsizetype units)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 16-bit SQLWCHAR expected");
    // A negative count means the buffer is NUL-terminated and is measured by scanning for the
    // first zero unit.
    if (units < 0) {
        units = 0;
        while (text[units])
            ++units;
    }
    // As the units are: QString::fromUtf16 would take a leading U+FEFF for a
    // byte order mark and drop it, and check every unit on the way.
    return QString(reinterpret_cast<const QChar*>(text), units);
}

std::vector<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<Diagnostic> out;
    // Record numbers start at 1; the loop ends at the first call that does not succeed (no more
    // records) or after 19 records.
    for (SQLSMALLINT i = 1; i < 20; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(2048, 0);
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                            static_cast<SQLSMALLINT>(text.size()), &length);
        if (!ok(rc))
            break;
        Diagnostic d;
        d.sqlState = fromWide(state, 5);
        d.nativeCode = static_cast<int>(native);
        // The reported length can exceed the buffer when the message was truncated, so it is
        // clamped to 2047 units, leaving room for the terminator.
        d.message = fromWide(text.data(), std::min<qsizetype>(length, static_cast<qsizetype>(text.size()) - 1))
                        .trimmed();
        out.push_back(d);
    }
    return out;
}

void raise(SQLSMALLINT handleType, SQLHANDLE handle, const QString& context)
{
    const std::vector<Diagnostic> records = diagnostics(handleType, handle);
    if (records.empty())
        throw DbError(context.isEmpty() ? QStringLiteral("ODBC call failed") : context);
    QStringList texts;
    // Repeated or empty messages are dropped, keeping the first occurrence order.
    for (const Diagnostic& d : records)
        if (!d.message.isEmpty() && !texts.contains(d.message))
            texts.append(d.message);
    QString message = texts.join(u'\n');
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    // The first record supplies the native code and SQLSTATE of the exception.
    const Diagnostic& first = records.front();
    throw DbError::odbc(message, first.nativeCode, first.sqlState, first.nativeCode);
}

bool isConnectionLost(const QString& sqlState)
{
    // SQLSTATE class 08 covers connection exceptions; HYT01 is a connection timeout.
    return sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("HYT01");
}

QStringList installedDrivers()
{
    QStringList names;
    SQLHENV env = environment();
    SQLWCHAR name[512];
    SQLWCHAR attrs[2048];
    SQLSMALLINT nameLen = 0, attrLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call uses SQL_FETCH_FIRST and later ones SQL_FETCH_NEXT; the loop stops when the
    // driver manager reports no further driver.
    while (ok(SQLDriversW(env, direction, name, 512, &nameLen, attrs, 2048, &attrLen))) {
        names.append(fromWide(name, -1));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

QString quoteAttribute(const QString& value)
{
    // Values with ';', braces, or leading or trailing whitespace are wrapped in braces with each
    // '}' doubled, so "a;b}" becomes "{a;b}}}".
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + v + u'}';
}

} // namespace odbc
