// The window runtime's demo on the Qt front end: `ui_demo` (needs a display).
#include "platform/qt/qt_front_end.h"
#include "platform/report/targets.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "tools/ui_demo/demo.h"

int main(int argc, char** argv) {
    ui::installErrorDisplay();
    ui::setPrinterList(report::printerDestinations);
    return qtui::run(argc, argv, demo::frame);
}
