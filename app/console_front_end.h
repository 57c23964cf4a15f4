// The front end of a run without a screen (TARVO_FRONT_END=headless): every message box is
// answered at once with its default button, and each box and each window that opens or closes
// is written as one line to standard error, in UTF-8:
//
//     tarvo: window opened: VELMARO - Control Horario del Personal
//     tarvo: message: Halt: El programa TARVO ya está en ejecución
#pragma once

#include "platform/ui/headless.h"

namespace app {

class ConsoleFrontEnd : public ui::HeadlessFrontEnd {
public:
    ConsoleFrontEnd();
    void windowOpened(ui::WindowId id) override;
    void windowClosed(ui::WindowId id) override;
    void showDialog(std::shared_ptr<ui::DialogRequest> request) override;
};

}  // namespace app
