// The program with an operator of the test's: the program's own main code (start-up, frame)
// run and ended the program's own way without a screen (app/run.h), while the operator exports
// a list to Calc on a program thread of its own, as a list window does, and then ends the
// program:
//
//     program_end_child close LAUNCH-CODE   the operator closes the frame
//     program_end_child halt LAUNCH-CODE    the export's thread halts the program (a box that
//                                           ends it)
//
// Run in a demo installation whose Tarvo.INI names the office program ([Office] Program). The
// sheet goes to c:\lista.ods. The lists of the program always ask for Excel (their requests'
// row 24 is "0"), so the export is requested here with the Calc flag.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "attendance/shell/main_frame.h"
#include "attendance/shell/program.h"
#include "export/window/export001.h"
#include "export/window/request.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"

namespace {

void exportToCalc() {
    core::Queue data({{"Q:Legajo", core::FieldType::Long}, {"Q:Nombre", core::FieldType::String, 30}});
    for (int i = 1; i <= 3; ++i) {
        data.clearBuffer();
        data.set(1, std::int64_t{1000 + i});
        data.set(2, std::string("NOMBRE ") + std::to_string(i));
        data.add();
    }
    core::Queue columns({{"QHL:ID", core::FieldType::Short},
                         {"QHL:NOMBRE", core::FieldType::String, 100},
                         {"QHL:LONGITUD", core::FieldType::Short},
                         {"QHL:PICT", core::FieldType::String, 50},
                         {"QHL:TOT", core::FieldType::Byte}});
    const std::vector<std::pair<std::string, std::string>> described = {{"Legajo", "@n05"}, {"Nombre", "@s30"}};
    for (std::size_t i = 0; i < described.size(); ++i) {
        columns.clearBuffer();
        columns.set(1, std::int64_t(i + 1));
        columns.set(2, described[i].first);
        columns.set(3, std::int64_t{10});
        columns.set(4, described[i].second);
        columns.set(5, std::int64_t{0});
        columns.add();
    }
    core::Queue parameters = listexport::makeParameterQueue();
    listexport::writeParameters(
        {.campos = "1,2,", .separator = ";", .lenguaje = "Spanish", .pathOutput = "c:\\", .preview = 0, .fileName = "lista",
         .ignored7 = 1, .salidaFiles = "EXCEL|", .salidaDirecta = "Excel", .conOrden = 0, .excelInicio = 0, .createExcel = 1,
         .pathImagen = "", .header1 = "", .header2 = "", .autoformato = 16, .tTextColor = 1, .tTextBack = 2,
         .tTextFont = "2", .tTextFontSize = 12, .ignored21 = 0, .nroPagina = 0, .encodingXml = "", .oo = 1},
        parameters);
    listexport::ExportRequest request{"Lista", &columns, &data, &parameters, 0, nullptr};
    listexport::Export001(request);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::vector<std::string> arguments = {argv[2]};
    return app::runWithoutScreen([arguments] { attendance::ProgramMain(arguments); },
                                 [mode](ui::HeadlessFrontEnd& frontEnd) {
                                     ui::Operator op(&frontEnd);
                                     const ui::WindowId frame = op.waitForWindow(attendance::kFrameCaption);
                                     auto stored = std::make_shared<std::atomic<bool>>(false);
                                     ui::start([mode, stored] {
                                         exportToCalc();
                                         if (mode == "halt") ui::halt("Fin del programa");
                                         *stored = true;
                                     });
                                     while (!*stored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     op.close(frame);
                                 });
}
