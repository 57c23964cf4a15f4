// HORASDEV for SQLite. On SQL Server the report's call reaches the server's own procedure; on
// SQLite the dialect layer runs this one on the caller's connection.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "attendance/hoursreturned/horasdev_report.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace attendance {

namespace {

// A whole number as the call writes it ("0045", "-3"); false for anything else.
bool readNumber(std::string_view text, std::int64_t& value) {
    text = core::clip(core::trimLeft(text));
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string horasDevSql(std::int64_t place, std::int64_t employee, std::int64_t from, std::int64_t to,
                        std::vector<data::SqlValue>& params) {
    params.clear();
    // The employee number of a ledger row, which the other tables keep as a number.
    const std::string legajo = "CAST(h.SERVILEG AS INTEGER)";
    std::string sql =
        "SELECT RTRIM(IFNULL(l.LUG_Descripcion, '')) AS COL01, h.SERVILEG, IFNULL(e.EMP_Nombre, ''), h.FECHA, "
        "h.HDESDE, h.HHASTA, h.TIPO, h.MINUTOS, h.OBSERVACION FROM personal..HORADEV h ";
    std::string placeCode;
    if (place != 0) {
        // Every row of the place's staff once, under the place asked for (an employee assigned
        // to it at two sites is still one employee).
        sql += "LEFT JOIN personal..LUGAR l ON l.LUG_Codigo = ? ";
        params.emplace_back(place);
        placeCode = "l.LUG_Codigo";
    } else {
        // Under the employee's assignment with the lowest place code, or under no place.
        sql += "LEFT JOIN (SELECT SRL_Legajo AS legajo, MIN(SRL_Lugar) AS lugar FROM personal..SEDE_RELOJ_EMP "
               "GROUP BY SRL_Legajo) a ON a.legajo = " + legajo + " LEFT JOIN personal..LUGAR l ON l.LUG_Codigo = a.lugar ";
        placeCode = "a.lugar";
    }
    // EMPLEADOS by its primary key (service, number).
    sql += "LEFT JOIN personal..EMPLEADOS e ON e.EMP_Servicio = " + legajo + " / 1000 AND e.EMP_Legajo = " + legajo +
           " % 1000 ";
    std::vector<std::string> where;
    if (employee != 0) {
        // As four digits, the ledger's own text, so that its primary key finds the rows.
        where.push_back("h.SERVILEG = printf('%04d', ?)");
        params.emplace_back(employee);
    }
    if (place != 0) {
        where.push_back("h.SERVILEG IN (SELECT printf('%04d', SRL_Legajo) FROM personal..SEDE_RELOJ_EMP WHERE SRL_Lugar = ?)");
        params.emplace_back(place);
    }
    if (from != 0) {
        where.push_back("h.FECHA >= ?");
        params.emplace_back(from);
    }
    if (to != 0) {
        where.push_back("h.FECHA <= ?");
        params.emplace_back(to);
    }
    for (std::size_t i = 0; i < where.size(); ++i) sql += (i == 0 ? "WHERE " : " AND ") + where[i];
    sql += " ORDER BY COL01, " + placeCode + ", h.SERVILEG, h.FECHA, h.HDESDE";
    return sql;
}

int horasDevProcedure(data::SqlSession& session, const std::vector<std::string>& arguments,
                      std::vector<data::SqlRow>& rows, std::string& error) {
    static const char* const kNames[] = {"place", "employee", "from date", "to date"};
    if (arguments.size() != 4) {
        error = "HORASDEV expects 4 arguments (place, employee, from date, to date), not " +
                std::to_string(arguments.size());
        return core::errc::kFileSystemError;
    }
    std::int64_t value[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!readNumber(arguments[i], value[i])) {
            error = std::string("HORASDEV: the ") + kNames[i] + " '" + arguments[i] + "' is not a number";
            return core::errc::kFileSystemError;
        }
    }
    std::vector<data::SqlValue> params;
    const std::string sql = horasDevSql(value[0], value[1], value[2], value[3], params);
    // The report reads the ledger's rows as it prints them: a ledger of any length is never
    // held whole a second time.
    return session.stream(sql, params, rows, error);
}

void registerHorasDevProcedure() { data::registerProcedure("HORASDEV", horasDevProcedure); }

}  // namespace attendance
