// The sort index a keyed file builds inside its own store: each record's sort values (its key
// function over the record's bytes), its position and its bytes are ranked into a table of a
// private temporary database attached to the file's connection. The rows are read in chunks by
// position through a connection of their own, each chunk its own short read, and go straight
// into the ranking statement's sort, which itself never reads the file. The file keeps a
// rollback journal, so one long read would hold back every writer (an import) for the whole
// sort; a chunk holds them briefly. Rows added while the rows are read join the ranking when
// they lie beyond its last chunk. While nobody writes the file, a page of the order reads its
// rows in rank order from the copies of their bytes instead of from all over the file; once
// someone has, the rows are read from the file as they are then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/ranked_index.h"
#include "platform/data/sqlite_connection.h"
#include "platform/data/sqlite_functions.h"

namespace data {

// Rows of `records` (a table of the connection's main database with a blob column `data`)
// ranked by `components` (`descending[i]` for each), whose texts the file holds in
// `codePages[i]` (0: the program's; the ranks follow the stored bytes, a located value is the
// program's text); the chunks wait up to `busyTimeoutMs` for a writer. Null with `error` set
// when it could not be built (the connection in a transaction: no database can be attached
// then).
std::unique_ptr<RankedIndex> buildKeyedSortIndex(std::shared_ptr<SqliteConnection> connection,
                                                 const std::vector<sqlitefn::Component>& components,
                                                 const std::vector<bool>& descending,
                                                 const std::vector<int>& codePages, int busyTimeoutMs,
                                                 std::string& error, std::int64_t chunkRows = 20000);

}  // namespace data
