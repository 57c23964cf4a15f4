#include <cstdint>
#include <string>
#include <vector>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/payroll/employee_walk.h"
#include "attendance/payroll/payroll.h"
#include "platform/core/errors.h"
#include "platform/data/file_manager.h"
#include "platform/data/view.h"
#include "platform/ui/managers/process_manager.h"
#include "platform/ui/message_box.h"

namespace attendance {

namespace {

constexpr std::size_t kSlotsWidth = 15;
constexpr int kSlots = 3;

std::string digits(long long n, int width) {
    std::string s = std::to_string(n);
    return s.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - s.size(), '0') + s : s;
}

// The walk of the payroll's employee file, each active employee's three card slots rebuilt
// from his first three cards. The slots are written onto the record as the file holds it at
// the time of writing, through the second buffer over the file, so that the walk keeps its
// place and whatever the payroll system changed while a box waited is kept.
class ExportarDatosTarjetas : public WindowProcedure<ui::ProcessManager> {
public:
    ExportarDatosTarjetas()
        : WindowProcedure("Exportar_Datos_Tarjetas",
                          {dictionary().emplea.relate(), dictionary().tarjeta.relate(), dictionary().emplea2.relate()},
                          window_, view_),
          dict_(dictionary()), view_(dict_.emplea.file()) {}

    Level takeRecord() override {
        const data::Record& p = dict_.emplea.record();
        if (p.text(EPD::ACTIVO_SUE) != "N" && !exportEmployee(p)) return Level::Cancel;
        return ProcessManager::takeRecord();
    }

protected:
    Level start() override { return payroll::startEmployeeWalk(*this, window_, view_); }

private:
    struct Card {
        long long clock = 0;
        long long code = 0;
    };

    // False when the employee's cards could not be read: the run stops (the reason was shown).
    bool exportEmployee(const data::Record& p) {
        const std::string number = p.text(EPD::COD1_SUE);
        std::vector<Card> cards;
        if (!readCards(payroll::numberFromText(number), cards)) return false;

        std::string slots;
        for (const Card& c : cards) {
            if (c.clock < 0 || c.clock > 9 || c.code < 0 || c.code > 9999) {
                // A slot has room for one digit of clock and four of code: nothing is written.
                ui::message("no se actualizaron tarjetas, legajo: " + number +
                                " (reloj mayor que 9 o codigo mayor que 9999)",
                            " ERROR GRABANDO DATOS");
                return true;
            }
            slots += digits(c.clock, 1) + digits(c.code, 4);
        }
        slots.resize(kSlotsWidth, '0');

        const std::string old = p.text(EPD::COD3_SUE);
        if (slots == old) return true;
        const std::string name = p.text(EPD::NOMBRE_SUE);
        if (slots == std::string(kSlotsWidth, '0')) {
            ui::message("VERIFICAR: " + number + " [sin-datos] " + " [" + old + "] " + name,
                        " Legajo [ntarNuevos] [ntarActuales] Nombre  **VERIFICAR**");
            return true;
        }
        ui::message("NOVEDAD: " + number + " [" + slots + "] " + " [" + old + "] " + name,
                    " Legajo [ntarNuevos] [ntarActuales] Nombre ==NOVEDAD==");
        write(p, number, slots);
        return true;
    }

    // The employee's first three cards in key order (by clock, then code); codes are the
    // unsigned 16-bit numbers the card form stores. False on a read failure (shown).
    bool readCards(long long employee, std::vector<Card>& cards) {
        data::FileManager& tar = dict_.tarjeta.file();
        data::Record& r = tar.record();
        const data::KeyDecl& key = tar.decl().keys.at(TAR::PK_TARJETA);
        r.setInteger(TAR::TAR_Legajo, employee);
        data::setKeyBound(r, key, 1, false);
        if (tar.useFile() != Level::Benign) return false;
        if (tar.table().set(TAR::PK_TARJETA) != 0) {
            tar.throwMessage(core::msg::kRetrieveError);
            return false;
        }
        for (;;) {
            const Level level = tar.next();
            if (level == Level::Notify) return true;  // past the last card of the file
            if (level != Level::Benign) return false;
            if (r.integer(TAR::TAR_Legajo) != employee) return true;
            if (static_cast<int>(cards.size()) < kSlots)
                cards.push_back({r.integer(TAR::TAR_Reloj), static_cast<std::uint16_t>(r.integer(TAR::TAR_Codigo))});
        }
    }

    void write(const data::Record& p, const std::string& number, const std::string& slots) {
        data::FileManager& again = dict_.emplea2.file();
        data::Record& r = again.record();
        r.setText(EMP2::RCOD1_SUE, p.text(EPD::RCOD1_SUE));
        Level level = again.tryFetch(EMP2::KEY1_SUE);
        if (level == Level::Benign) {
            r.setText(EMP2::COD3_SUE, slots);
            level = again.tryUpdate();
        }
        if (level == Level::Benign) return;
        if (core::errorCode() == core::errc::kDuplicateKey)
            ui::message("UN CODIGO TARJETA-HUELLA YA ESTA ASIGNADO", " ERROR GRABANDO DATOS - Legajo: " + number);
        else
            ui::message("no se actualizaron tarjetas, legajo: " + number, " ERROR GRABANDO DATOS");
    }

    ui::Window window_{ui::WindowKind::Dialog, " Exportando datos tarjetas"};
    Dictionary& dict_;
    data::View view_;
};

}  // namespace

void Exportar_Datos_Tarjetas() {
    ExportarDatosTarjetas process;
    process.run();
}

}  // namespace attendance
