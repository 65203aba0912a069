// The ODBC driver's own pace: the rows of db_read_bench's table "BENCH_ROWS"
// fetched in blocks of 256 with every column bound, the values used for
// nothing, so that the layer's read (db_read_bench) can be set beside what
// the driver alone takes. Run by hand after `eval "$(scripts/servers start)"`
// and db_read_bench (which creates the table):
//   ninja -C build odbc_fetch_bench && build/bench/odbc_fetch_bench [char|wchar]

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const char* odbc = std::getenv("QUENLOR_ORACLE_ODBC");
    if (!odbc) {
        std::fprintf(stderr, "run eval \"$(scripts/servers start)\" first\n");
        return 2;
    }
    const bool wide = argc < 2 || std::strcmp(argv[1], "char") != 0;
    const std::string connect = std::string(odbc) + ";UID=" + std::getenv("QUENLOR_ORACLE_USER")
        + ";PWD=" + std::getenv("QUENLOR_ORACLE_PASSWORD");
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::vector<SQLCHAR> text(connect.begin(), connect.end());
    text.push_back(0);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    constexpr int kRows = 256, kColumns = 6, kWidth = 128;
    std::vector<char> buffers(size_t(kColumns) * kRows * kWidth);
    std::vector<SQLLEN> lengths(size_t(kColumns) * kRows);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(kRows)), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    const auto start = std::chrono::steady_clock::now();
    SQLCHAR select[] = "select * from \"BENCH_ROWS\" order by \"ID\"";
    if (!SQL_SUCCEEDED(SQLExecDirect(st, select, SQL_NTS))) {
        std::fprintf(stderr, "cannot select: run db_read_bench first\n");
        return 1;
    }
    for (int c = 0; c < kColumns; ++c)
        SQLBindCol(st, SQLUSMALLINT(c + 1), wide ? SQL_C_WCHAR : SQL_C_CHAR, &buffers[size_t(c) * kRows * kWidth],
                   kWidth, &lengths[size_t(c) * kRows]);
    long rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(st)))
        rows += long(fetched);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("driver alone, columns bound as %s: %ld rows in %.2f s, %.0f rows/s\n", wide ? "SQL_C_WCHAR" : "SQL_C_CHAR",
                rows, seconds, double(rows) / seconds);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
