// The cursors each driver makes (see driver.h for the interface).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/driver.h"

namespace data {

std::unique_ptr<Cursor> makeSqliteTableCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeOdbcCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeKeyedFileCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeTextFileCursor(const TableDecl& decl);

// Every statement the ODBC driver sends to Microsoft SQL Server for SQL table `decl` (its
// creation, the check that it exists, keyed reads, walks, writes, duplicate checks), in the
// server's dialect with '?' for the values; empty when the table has no SQL model. No server
// is needed: the statements are built as the driver builds them.
std::vector<std::string> sqlServerStatements(const TableDecl& decl);

}  // namespace data
