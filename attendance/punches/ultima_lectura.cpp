#include "attendance/punches/ultima_lectura.h"

#include <cstdio>

#include "attendance/dictionary/dictionary.h"
#include "platform/core/text.h"

namespace attendance {

std::string lastReadStatement(std::int16_t clock, std::int16_t place) {
    // The numbers take the digits they need: a picture of fixed width would write a place of
    // five digits as "####", which no server reads.
    if (place != 0)
        return "select max(fechar)  from personal..lgreloj, personal..lugar where nreloj = lug_sede and lug_codigo = " +
               std::to_string(place);
    return "select max(fechar)  from personal..lgreloj where nreloj = " + std::to_string(clock);
}

std::string RelojUltimaLectura(std::int16_t clock, std::int16_t place) {
    DictionaryTable& tum = dictionary().tmpUsosMultiples;
    tum.file().open();
    const std::string statement = lastReadStatement(clock, place);
    // A failing statement must not leave an earlier call's answer in the buffer, where it
    // would pass for this clock's last read.
    tum.record().clear();
    tum.table().setSql(core::padTo(statement, 1000));
    tum.table().next();
    std::string result = tum.record().text(TUM::COL01);
    tum.file().close();
    return result;
}

std::string lastReadText(std::string_view lastRead, core::Date today) {
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", core::yearOf(today), core::monthOf(today), core::dayOf(today));
    if (core::sub(lastRead, 1, 10) == iso) return "  =Hoy=  " + std::string(core::sub(lastRead, 12, 5));
    return std::string(core::sub(lastRead, 1, 16));
}

}  // namespace attendance
