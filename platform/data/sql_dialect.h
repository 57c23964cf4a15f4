// Pass-through SQL: statements written for SQL Server, and what SQLite needs instead.
//
// The program's statements name tables as `db..table` (the database's default owner) and use
// SQL Server's ISNULL(); stored procedures are called as "CALL db..NAME(args)". For SQLite the
// dialect layer rewrites `db..table` and `db.dbo.table` to `db.table` (the database attached
// under its name) and ISNULL( to IFNULL(, and a CALL runs a procedure that the program has
// registered. A condition comparing a column with a parenthesised computed number, as in
// "(a * 1000 + b) = c", is also given as "(a * 1000 + b) = +c", so that SQLite can use an
// index on the expression (SQL Server needs no help for that). Towards SQL Server the
// statement goes unchanged, a CALL in ODBC's {CALL ...} form. Texts inside quotes are never
// touched.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/sql_value.h"

namespace data {

enum class SqlDialect { Sqlite, SqlServer };

// A statement for SQLite; the databases it names with `db..` land in `databases` (lower
// case, each once), so that the caller can attach them first. A connection whose main
// database is one of the names gives it as `home`: that name becomes "main".
std::string translateForSqlite(std::string_view statement, std::vector<std::string>* databases = nullptr,
                               std::string_view home = {});

struct ProcedureCall {
    std::string database;              // "PERSONAL"; empty when the call names none
    std::string name;                  // "HORASDEV"
    std::vector<std::string> arguments; // as written, quotes of text arguments removed
};

// Recognises "CALL db..NAME(args)", "CALL NAME(args)", "EXEC db..NAME args" and the ODBC
// form "{CALL ...}"; std::nullopt for any other statement.
std::optional<ProcedureCall> parseProcedureCall(std::string_view statement);

// The statement for SQL Server: a procedure call in ODBC's escape form, anything else as is.
std::string translateForSqlServer(std::string_view statement);

// A connection as a registered procedure sees it: statements in the SQLite dialect above,
// texts in Windows-1252, result rows with NULL as std::nullopt.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    // Runs `statement` with `params` bound to its '?' in order; the rows land in `rows`.
    // Returns 0, or 90 with the driver's text in `error`.
    virtual int query(std::string_view statement, const std::vector<SqlValue>& params,
                      std::vector<SqlRow>& rows, std::string& error) = 0;
    // Makes `statement` with `params` the rest of the call's result: after the rows already in
    // `rows`, the caller reads its rows one at a time as it asks for them, so that a result of
    // any length is never held whole in memory. A connection that cannot hold a statement open
    // reads them into `rows` now. Returns as query() does; a procedure returns right after it.
    virtual int stream(std::string_view statement, const std::vector<SqlValue>& params, std::vector<SqlRow>& rows,
                       std::string& error) {
        return query(statement, params, rows, error);
    }
};

// A stored procedure supplied by the program: receives the caller's connection and the call's
// arguments and yields rows. Returns 0, or an error code with its text in `error`.
using Procedure = std::function<int(SqlSession& session, const std::vector<std::string>& arguments,
                                    std::vector<SqlRow>& rows, std::string& error)>;

// Registers `procedure` under `name` (matched without regard to case; the database part of a
// call is not part of the name). A later registration replaces an earlier one.
void registerProcedure(std::string_view name, Procedure procedure);
void unregisterProcedure(std::string_view name);
// The procedure registered under `name`, or an empty function.
Procedure findProcedure(std::string_view name);

}  // namespace data
