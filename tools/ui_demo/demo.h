// A small program on the window runtime, for looking at the front end: a frame with menus and
// two toolbar rows, and a staff list window that runs on a thread of its own.
#pragma once

namespace demo {

inline constexpr const char* kFrameCaption = "Demo - Control Horario del Personal";
inline constexpr const char* kListCaption = "Lista de personal";

// The frame procedure; returns when the frame has closed.
void frame();
// The list procedure, started by the frame on a new thread for every opening.
void staffList();

}  // namespace demo
