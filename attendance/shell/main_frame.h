// The program's frame: the MDI frame with its menu and its two toolbar rows, for the
// workstation's site and its rights; or, in the single-place mode, only the daily-sheet dialog.
#pragma once

namespace attendance {

inline constexpr const char* kFrameCaption = "VELMARO - Control Horario del Personal";

// Runs on the main thread and returns when the frame has closed (in the single-place mode, when
// the daily-sheet dialog has returned). The full program reads the workstation's site from
// "C:\windows\Reloj.ini", loads its row of SEDEINI and sets the process-wide values; a
// workstation without a row (or with site 0 and without the developer word as argument 2) is
// told "No tiene autorizacion de uso" and the process ends with exit code 0.
void Main();

}  // namespace attendance
