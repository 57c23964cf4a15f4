#include "platform/data/column_cursor.h"

#include <algorithm>
#include <charconv>

#include "platform/core/codepage.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"
#include "platform/data/sqlite_functions.h"

namespace data {

namespace {

bool isText(const FieldDecl& f) {
    return !f.datetime && (f.kind == FieldKind::String || f.kind == FieldKind::CString || f.kind == FieldKind::Group);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string ColumnCursor::quote(std::string_view name) const {
    return dialect_ == SqlDialect::SqlServer ? quoteServerIdentifier(name) : quoteIdentifier(name);
}

std::string ColumnCursor::columnType(int field) const {
    const FieldDecl& f = decl_.layout.field(field);
    const bool server = dialect_ == SqlDialect::SqlServer;
    if (f.datetime) return server ? "datetime NULL" : "TEXT";
    switch (f.kind) {
    case FieldKind::Byte: return server ? "tinyint NULL" : "INTEGER";
    case FieldKind::Short: return server ? "smallint NULL" : "INTEGER";
    case FieldKind::Long: return server ? "int NULL" : "INTEGER";
    case FieldKind::Date: return server ? "date NULL" : "TEXT";
    case FieldKind::Time: return server ? "time NULL" : "TEXT";
    case FieldKind::Decimal:
        return server ? "decimal(" + std::to_string(f.digits) + "," + std::to_string(f.places) + ") NULL" : "NUMERIC";
    default: {
        const std::size_t n = f.kind == FieldKind::CString && f.size > 1 ? f.size - 1 : f.size;
        if (server) return "varchar(" + std::to_string(std::max<std::size_t>(n, 1)) + ") NULL";
        // Texts compare as the organisation's SQL Server compares them (its usual collation:
        // case ignored, accents kept), in statements of the program's and in pass-through ones.
        return std::string("TEXT COLLATE ") + sqlitefn::kNoCaseCollation;
    }
    }
}

std::string ColumnCursor::absentCondition(int key) const {
    const KeyDecl& k = decl_.keys[key];
    std::vector<std::string> parts;
    for (int f : k.components) {
        const FieldDecl& fd = decl_.layout.field(f);
        const std::string col = quote(fd.column);
        if (fd.datetime || fd.kind == FieldKind::Date || fd.kind == FieldKind::Time) {
            parts.push_back(col + " IS NULL");
        } else if (isText(fd)) {
            std::string list = "''";
            for (const std::string& a : k.absentValues)
                list += ", " + quoteLiteral(core::cp1252ToUtf8(core::clip(a)));
            parts.push_back("COALESCE(" + col + ", '') IN (" + list + ")");
        } else {
            std::string list = "0";
            for (const std::string& a : k.absentValues) {
                const std::string_view t = core::clip(core::trimLeft(a));
                long long v = 0;
                auto r = std::from_chars(t.data(), t.data() + t.size(), v);
                if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) list += ", " + std::to_string(v);
            }
            parts.push_back("COALESCE(" + col + ", 0) IN (" + list + ")");
        }
    }
    return parts.empty() ? std::string() : "NOT (" + join(parts, " AND ") + ")";
}

bool ColumnCursor::buildModel(SqlDialect dialect, const std::string& tableRef, bool rowIdentity, std::string& error) {
    dialect_ = dialect;
    table_ = tableRef;
    columns_ = columnFields(decl_.layout);
    rowIdentity_ = rowIdentity;
    identityFields_.clear();
    identityTerms_.clear();
    keys_.clear();

    std::vector<std::string> names;
    for (int f : columns_) names.push_back(quote(decl_.layout.field(f).column));
    select_ = join(names, ", ");
    if (rowIdentity_) select_ += ", rowid";

    for (std::size_t k = 0; k < decl_.keys.size(); ++k) {
        const KeyDecl& kd = decl_.keys[k];
        KeySql ks;
        ks.unique = kd.unique();
        for (int f : kd.components) {
            if (f < 1 || f > static_cast<int>(decl_.layout.fieldCount()) || decl_.layout.field(f).column.empty()) {
                error = "key " + kd.label + " has a component without a column";
                return false;
            }
            const FieldDecl& fd = decl_.layout.field(f);
            std::string term = quote(fd.column);
            if (dialect_ == SqlDialect::Sqlite) {
                // A datetime without a date is NULL; in a key it sorts first, as ''.
                if (fd.datetime) term = "IFNULL(" + term + ", '')";
                // Every text of a key compares as the server does, without regard to case, so
                // that a key's order, its locator and a header order agree; the collation is
                // named in the term, so the comparison holds whatever a database made by an
                // earlier build declares for the column.
                else if (isText(fd)) term += std::string(" COLLATE ") + sqlitefn::kNoCaseCollation;
            }
            ks.terms.push_back(term);
        }
        if (kd.attributes & kOptional) ks.present = absentCondition(static_cast<int>(k));
        keys_.push_back(std::move(ks));
    }

    if (!rowIdentity_) {
        // Without a rowid the primary key (or else the first unique key) tells rows apart.
        int idKey = -1;
        for (std::size_t k = 0; k < decl_.keys.size() && idKey < 0; ++k)
            if (decl_.keys[k].attributes & kPrimary) idKey = static_cast<int>(k);
        for (std::size_t k = 0; k < decl_.keys.size() && idKey < 0; ++k)
            if (decl_.keys[k].unique() && !(decl_.keys[k].attributes & kOptional)) idKey = static_cast<int>(k);
        // A table without either is told apart, as well as it can be, by all its columns.
        const std::vector<int> fields = idKey >= 0 ? decl_.keys[idKey].components : columns_;
        for (int f : fields) {
            identityFields_.push_back(f);
            identityTerms_.push_back(quote(decl_.layout.field(f).column));
        }
    }

    std::vector<std::string> marks(columns_.size(), "?");
    insertSql_ = columns_.empty() ? std::string()
                                  : "INSERT INTO " + table_ + " (" + join(names, ", ") + ") VALUES (" + join(marks, ", ") + ")";
    const std::string idCond = rowIdentity_ ? std::string("rowid = ?") : [&] {
        std::vector<std::string> c;
        for (const std::string& t : identityTerms_) c.push_back(t + " = ?");
        return join(c, " AND ");
    }();
    if (!columns_.empty() && !idCond.empty()) {
        std::vector<std::string> sets;
        for (const std::string& n : names) sets.push_back(n + " = ?");
        updateSql_ = "UPDATE " + table_ + " SET " + join(sets, ", ") + " WHERE " + idCond;
        deleteSql_ = "DELETE FROM " + table_ + " WHERE " + idCond;
    } else {
        updateSql_.clear();
        deleteSql_.clear();
    }
    return true;
}

std::vector<ColumnCursor::IndexSql> ColumnCursor::indexStatements() const {
    std::vector<IndexSql> out;
    const bool sqlite = dialect_ == SqlDialect::Sqlite;
    const std::string plain = core::cp1252ToUtf8(plainTableName(decl_));
    auto index = [&](const std::string& label, bool unique, const std::vector<std::string>& terms,
                     const std::string& where) {
        // Index names belong to the database in SQLite and to the table in SQL Server.
        IndexSql ix;
        ix.name = sqlite ? plain + "_" + label : label;
        ix.sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + quote(ix.name) + " ON " +
                 (sqlite ? quote(plain) : table_) + " (" + join(terms, ", ") + ")";
        if (!where.empty()) ix.sql += " WHERE " + where;
        out.push_back(std::move(ix));
    };
    for (std::size_t k = 0; k < decl_.keys.size(); ++k) {
        const KeyDecl& kd = decl_.keys[k];
        const std::string label = core::cp1252ToUtf8(kd.label);
        const bool optional = kd.attributes & kOptional;
        // Every key has a plain index, so that any statement (a pass-through join, a look-up
        // by equal values) finds its rows through it; it is unique unless absent values of an
        // OPT key may repeat.
        index(label, kd.unique() && !optional, keys_[k].terms, {});
        if (!kd.unique() || !optional) continue;
        // A unique OPT key refuses a value only among the rows that are in the key.
        if (sqlite) {
            index(label + "_present", true, keys_[k].terms, keys_[k].present);
            continue;
        }
        // A filtered index takes only comparisons of a column with constants joined by AND,
        // and a row is in the key when any component is present. The rows in the key fall
        // into one region per component: the components before it absent and it present.
        // Equal key values lie in one region, so a unique index per region refuses exactly
        // the duplicates among the rows in the key.
        for (std::size_t i = 0; i < kd.components.size(); ++i) {
            std::vector<std::string> conds;
            for (std::size_t j = 0; j <= i; ++j) conds.push_back(serverPresence(kd, kd.components[j], j == i));
            index(label + "_present" + (i == 0 ? std::string() : std::to_string(i + 1)), true, keys_[k].terms,
                  join(conds, " AND "));
        }
    }
    if (sqlite)
        for (const ExpressionIndexDecl& e : decl_.expressionIndexes)
            index(core::cp1252ToUtf8(e.label), false, {core::cp1252ToUtf8(e.expression)}, {});
    return out;
}

std::string ColumnCursor::serverPresence(const KeyDecl& kd, int field, bool present) const {
    // NULL counts as absent in the program's reading; a filtered index sees it in neither
    // region, and the driver never writes NULL for a text or a number.
    const FieldDecl& fd = decl_.layout.field(field);
    const std::string col = quote(fd.column);
    if (fd.datetime || fd.kind == FieldKind::Date || fd.kind == FieldKind::Time)
        return col + (present ? " IS NOT NULL" : " IS NULL");
    std::vector<std::string> absent;
    if (isText(fd)) {
        absent.push_back("''");
        for (const std::string& a : kd.absentValues) absent.push_back(quoteLiteral(core::cp1252ToUtf8(core::clip(a))));
    } else {
        absent.push_back("0");
        for (const std::string& a : kd.absentValues) {
            const std::string_view t = core::clip(core::trimLeft(a));
            long long v = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) absent.push_back(std::to_string(v));
        }
    }
    if (!present) return col + " IN (" + join(absent, ", ") + ")";
    std::vector<std::string> parts;
    for (const std::string& a : absent) parts.push_back(col + " <> " + a);
    return join(parts, " AND ");
}

std::vector<std::string> ColumnCursor::createStatements(const std::string& indexPrefix) const {
    std::vector<std::string> out;
    std::vector<std::string> cols;
    for (int f : columns_) cols.push_back(quote(decl_.layout.field(f).column) + " " + columnType(f));
    const bool sqlite = dialect_ == SqlDialect::Sqlite;
    out.push_back(std::string("CREATE TABLE ") + (sqlite ? "IF NOT EXISTS " : "") + table_ + " (" + join(cols, ", ") + ")");
    for (IndexSql& ix : indexStatements()) {
        if (sqlite) {
            // "CREATE [UNIQUE] INDEX name ..." as SQLite keeps it; made only when missing, in
            // the table's own database.
            const std::size_t at = ix.sql.find("INDEX ") + 6;
            ix.sql.insert(at, "IF NOT EXISTS " + indexPrefix);
        }
        out.push_back(std::move(ix.sql));
    }
    return out;
}

std::int64_t ColumnCursor::loadRow(RowSource& row, Record& r) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        std::string_view text;
        std::int64_t integer = 0;
        switch (row.plainColumn(static_cast<int>(i), text, integer)) {
        case RowSource::Plain::Text: setColumnText(r, columns_[i], text); break;
        case RowSource::Plain::Integer: setColumnInteger(r, columns_[i], integer); break;
        case RowSource::Plain::Other: setColumnValue(r, columns_[i], row.column(static_cast<int>(i))); break;
        }
    }
    if (!rowIdentity_) return 0;
    const SqlValue id = row.column(static_cast<int>(columns_.size()));
    if (const auto* i = std::get_if<std::int64_t>(&id)) return *i;
    if (const auto* s = std::get_if<std::string>(&id)) return core::textToInteger(*s);
    return 0;
}

void ColumnCursor::keyParams(int key, const Record& r, std::vector<SqlValue>& out) {
    for (int f : decl_.keys[key].components) {
        SqlValue v = fieldParam(r, f);
        if (dialect_ == SqlDialect::Sqlite && decl_.layout.field(f).datetime && std::holds_alternative<std::monostate>(v))
            v = std::string();
        out.push_back(std::move(v));
    }
}

void ColumnCursor::rowParams(const Record& r, std::vector<SqlValue>& out) {
    out.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) fieldParam(r, columns_[i], out[i]);
}

}  // namespace data
