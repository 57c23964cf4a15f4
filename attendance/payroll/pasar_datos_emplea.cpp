#include <string>
#include <vector>

#include "attendance/common/window_procedure.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/payroll/employee_walk.h"
#include "attendance/payroll/payroll.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/process_manager.h"
#include "platform/ui/message_box.h"

namespace attendance {

namespace {

// The walk of the payroll's employee file, each record inserted into or updated in EMPLEADOS.
// Every write commits on its own, so nothing stays open while the box about a new employee
// waits for the operator.
class PasarDatosEmplea : public WindowProcedure<ui::ProcessManager> {
public:
    PasarDatosEmplea()
        : WindowProcedure("Pasar_Datos_Emplea", {dictionary().empleados.relate(), dictionary().emplea.relate()}, window_,
                          view_),
          dict_(dictionary()), view_(dict_.emplea.file()) {}

    Level takeRecord() override {
        copyEmployee();
        return ProcessManager::takeRecord();
    }

    // A page of the payroll file that cannot be read stops the walk: the box says so, and how
    // many employees were copied before it, so that the clerk knows the copy is not whole.
    void takeReadFailure() override {
        core::threadErrors().file.assign(dict_.emplea.file().name());
        const core::ShownMessage m = core::appErrors().compose(core::msg::kRetrieveError);
        // The file's count is given when it could be read (a damaged file may not give it).
        const std::int64_t total = recordCount();
        ui::message(m.text + "\nSe copiaron " + std::to_string(copied_) +
                        (total >= copied_ && total > 0 ? " de " + std::to_string(total) : std::string()) +
                        " empleados; los siguientes no se copiaron.",
                    m.title, ui::Icon::Stop);
    }

    // Once the process has let go of its tables: the employees it left out.
    Level kill() override {
        const Level level = WindowProcedure::kill();
        if (refused_.count > 0 || incomplete_.count > 0) {
            std::string text;
            if (refused_.count > 0) text = "No se grabaron " + refused_.describe("empleados");
            if (incomplete_.count > 0)
                text += std::string(text.empty() ? "" : "\n") + "No se copiaron " +
                        incomplete_.describe("registros incompletos del archivo de empleados");
            ui::message(text, " ERROR GRABANDO DATOS", ui::Icon::Stop);
        }
        return level;
    }

protected:
    Level start() override { return payroll::startEmployeeWalk(*this, window_, view_); }

private:
    // Employees left out, counted, the first few listed by number in the closing box.
    struct LeftOut {
        static constexpr std::size_t kListed = 10;
        int count = 0;
        std::vector<std::string> first;
        void add(std::string number) {
            ++count;
            if (first.size() < kListed) first.push_back(std::string(core::clip(number)));
        }
        std::string describe(const std::string& what) const {
            std::string numbers;
            for (const std::string& n : first) numbers += (numbers.empty() ? "" : ", ") + n;
            return std::to_string(count) + " " + what + "; legajos: " + numbers +
                   (count > static_cast<int>(first.size()) ? ", ..." : "");
        }
    };

    // Reads the employee's row (found: update) and writes the payroll's values into it; a row
    // that is not there is inserted from a cleared buffer, so nothing of the previous employee
    // is carried into it.
    void copyEmployee() {
        const data::Record& p = dict_.emplea.record();
        // A record the payroll file holds shorter than its layout (a damaged file) would be
        // copied as an employee with a blank name and blank fields, over a good row: it is
        // left out and counted.
        if (dict_.emplea.table().bytes() < p.bytes().size()) {
            incomplete_.add(p.text(EPD::COD1_SUE));
            return;
        }
        data::FileManager& emp = dict_.empleados.file();
        data::Record& e = emp.record();
        const auto legajo = payroll::numberFromText(p.text(EPD::LEGAJO_SUE));
        const auto servicio = payroll::numberFromText(p.text(EPD::SERVIC_SUE));
        e.setInteger(EMP::EMP_Legajo, legajo);
        e.setInteger(EMP::EMP_Servicio, servicio);
        if (emp.tryFetch(EMP::PK_EMPLEADOS) == Level::Benign) {
            assign(p, e);
            if (emp.tryUpdate() != Level::Benign) refuse(p);
            else ++copied_;
            return;
        }
        emp.primeRecord();
        e.setInteger(EMP::EMP_Legajo, legajo);
        e.setInteger(EMP::EMP_Servicio, servicio);
        assign(p, e);
        if (emp.tryInsert() != Level::Benign) {
            // Another copy running at the same time added the employee first: ours is an update.
            if (core::errorCode() == core::errc::kDuplicateKey && emp.tryFetch(EMP::PK_EMPLEADOS) == Level::Benign) {
                assign(p, e);
                if (emp.tryUpdate() != Level::Benign) refuse(p);
                else ++copied_;
            } else {
                refuse(p);
            }
            return;
        }
        ++copied_;
        ui::message("Nuevo Registro: " + e.text(EMP::EMP_Nombre));
    }

    void refuse(const data::Record& p) { refused_.add(p.text(EPD::COD1_SUE)); }

    static void setDate(data::Record& e, int dateHalf, const data::Record& p, int field) {
        e.setInteger(dateHalf, payroll::dateFromPayroll(p.text(field), core::yearOf(core::today())));
    }

    // The payroll's fields into the employee's row, in the copy's order.
    static void assign(const data::Record& p, data::Record& e) {
        using payroll::numberFromText;
        e.setInteger(EMP::EMP_Legajo, numberFromText(p.text(EPD::LEGAJO_SUE)));
        e.setInteger(EMP::EMP_Servicio, numberFromText(p.text(EPD::SERVIC_SUE)));
        e.setInteger(EMP::EMP_Sector, numberFromText(p.text(EPD::SECTOR_SUE)));
        e.setInteger(EMP::EMP_Seccion, numberFromText(p.text(EPD::SECCION_SUE)));
        // The driver hands the payroll's texts over in the program's code page already.
        e.setText(EMP::EMP_Nombre, p.text(EPD::NOMBRE_SUE));
        e.setText(EMP::EMP_Calle, p.text(EPD::DOMICI_SUE).substr(0, 20));
        e.setInteger(EMP::EMP_Numero, 0);
        e.setText(EMP::EMP_Piso, "0");
        e.setText(EMP::EMP_Dpto, "");
        e.setText(EMP::EMP_Telefono, "");
        e.setText(EMP::EMP_Celular, "");
        e.setText(EMP::EMP_Sexo, p.text(EPD::SEXO_SUE));
        e.setText(EMP::EMP_Cuil, p.text(EPD::CUIL_SUE));
        e.setText(EMP::EMP_Nacionalidad, p.text(EPD::NACION_SUE));
        const std::string tipo = core::upper(core::clip(p.text(EPD::TIPODOC_SUE)));
        if (tipo == "LE") e.setInteger(EMP::EMP_Tipo_Documento, 4);
        else if (tipo == "LC") e.setInteger(EMP::EMP_Tipo_Documento, 5);
        else if (tipo == "DN") e.setInteger(EMP::EMP_Tipo_Documento, 1);
        e.setText(EMP::EMP_NDocumento, p.text(EPD::CUIL_SUE).substr(0, 10));
        setDate(e, EMP::EMP_FECHA_INGRESO_DATE, p, EPD::FEING1_SUE);
        setDate(e, EMP::EMP_FECHA_NACIMIENTO_DATE, p, EPD::FENACI_SUE);
        setDate(e, EMP::EMP_FECHA_BASE_DATE, p, EPD::FEING2_SUE);
        setDate(e, EMP::EMP_FECHA_BASE_LICENCIA_DATE, p, EPD::FEING3_SUE);
        setDate(e, EMP::EMP_FECHA_PARA_ASCENSO_DATE, p, EPD::FEING4_SUE);
        setDate(e, EMP::EMP_FECHA_BAJA_DATE, p, EPD::FEBAJA_SUE);
        e.setInteger(EMP::EMP_Convenio, numberFromText(p.text(EPD::CONVEN_SUE)));
        e.setInteger(EMP::EMP_Categoria, numberFromText(p.text(EPD::CCATEG_SUE)));
        e.setInteger(EMP::EMP_Cargo, 0);
        e.setInteger(EMP::EMP_Banco, 0);
        e.setInteger(EMP::EMP_Tipo_Cuenta, 0);
        e.setText(EMP::EMP_Numero_Cuenta, "");
        e.setText(EMP::EMP_TipoSemana, p.text(EPD::TIPSEM_SUE));
        e.setInteger(EMP::EMP_HExtras, numberFromText(p.text(EPD::AUTOEX_SUE)));
        setDate(e, EMP::EMP_FECHA_CAMBIO_CATEGORIA_DATE, p, EPD::ANTCAT_SUE);
        const std::string reten = p.text(EPD::RETEN_SUE);
        e.setInteger(EMP::EMP_Jubilacion, numberFromText(reten.substr(0, 1)));
        e.setInteger(EMP::EMP_Reparto, 0);
        e.setInteger(EMP::EMP_ObraSocial, numberFromText(reten.substr(1, 1)));
        e.setInteger(EMP::EMP_Lugar, 0);
        e.setText(EMP::EMP_Activo, payroll::activeFlag(p.text(EPD::ACTIVO_SUE)));
        e.setInteger(EMP::EMP_TARJETA, numberFromText(p.text(EPD::NROTAR1_SUE)));
    }

    ui::Window window_{ui::WindowKind::Dialog, " Pasar datos EMPLEA"};
    Dictionary& dict_;
    data::View view_;
    LeftOut refused_;
    LeftOut incomplete_;
    std::int64_t copied_ = 0;
};

}  // namespace

void Pasar_Datos_Emplea() {
    PasarDatosEmplea process;
    process.run();
}

}  // namespace attendance
