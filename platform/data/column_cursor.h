// SQL tables: a record's fields with columns as the table's columns, keys as indexes over
// them. Shared by the SQLite driver and the ODBC driver; the engine underneath is theirs.
#pragma once

#include <string>
#include <vector>

#include "platform/data/sql_cursor.h"

namespace data {

class ColumnCursor : public SqlCursorBase {
public:
    using SqlCursorBase::SqlCursorBase;

protected:
    // Builds the model for `tableRef` in `dialect`. Rows are told apart by rowid when
    // `rowIdentity`, otherwise by the primary key (or the first unique key). Returns false
    // with the reason when a key has a component without a column.
    bool buildModel(SqlDialect dialect, const std::string& tableRef, bool rowIdentity, std::string& error);
    // CREATE TABLE and CREATE INDEX statements for the table, in order. `indexPrefix` goes
    // before each index's name (a schema).
    std::vector<std::string> createStatements(const std::string& indexPrefix) const;
    // The indexes behind the keys: each one's name and its statement as the database keeps it
    // (SQLite: without IF NOT EXISTS and without the schema).
    struct IndexSql {
        std::string name;
        std::string sql;
    };
    std::vector<IndexSql> indexStatements() const;
    // An identifier as the dialect quotes it.
    std::string quote(std::string_view name) const;

    std::int64_t loadRow(RowSource& row, Record& r) override;
    void keyParams(int key, const Record& r, std::vector<SqlValue>& out) override;
    void rowParams(const Record& r, std::vector<SqlValue>& out) override;

    std::vector<int> columns_;  // fields with a column, in order

private:
    std::string columnType(int field) const;
    std::string absentCondition(int key) const;
    // SQL Server: the condition of a filtered index that `field`, a component of `kd`, is
    // present (or absent), as comparisons with constants.
    std::string serverPresence(const KeyDecl& kd, int field, bool present) const;
};

}  // namespace data
