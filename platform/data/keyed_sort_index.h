// The sort index a keyed file builds inside its own store: each record's sort values (its key
// function over the record's bytes) and its position are copied into a table of a private
// temporary database attached to the file's connection, in chunks of rows by position, each
// chunk its own short read; the copy is then ranked there. The file keeps a rollback journal,
// so one long read would hold back every writer (an import) for the whole sort; a chunk holds
// them briefly. Rows added while the copy runs join it when they lie beyond its last chunk.
// The copy keeps each row's bytes too: while nobody writes the file, a page of the order reads
// its rows from there in rank order instead of from all over the file; once someone has, the
// rows are read from the file as they are then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/ranked_index.h"
#include "platform/data/sqlite_connection.h"
#include "platform/data/sqlite_functions.h"

namespace data {

// Rows of `table` (a table of the connection's main database with a blob column `data`) ranked
// by `components` (`descending[i]` for each), whose texts the file holds in `codePages[i]` (0:
// the program's; the ranks follow the stored bytes, a located value is the program's text);
// null with `error` set when it could not be built (the connection in a
// transaction: no database can be attached then).
std::unique_ptr<RankedIndex> buildKeyedSortIndex(std::shared_ptr<SqliteConnection> connection,
                                                 const std::vector<sqlitefn::Component>& components,
                                                 const std::vector<bool>& descending,
                                                 const std::vector<int>& codePages, std::string& error,
                                                 std::int64_t chunkRows = 20000);

}  // namespace data
