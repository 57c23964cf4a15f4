// The cursors each driver makes (see driver.h for the interface).
#pragma once

#include <memory>

#include "platform/data/driver.h"

namespace data {

std::unique_ptr<Cursor> makeSqliteTableCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeOdbcCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeKeyedFileCursor(const TableDecl& decl);
std::unique_ptr<Cursor> makeTextFileCursor(const TableDecl& decl);

}  // namespace data
