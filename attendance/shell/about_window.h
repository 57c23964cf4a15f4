// The about box: the program's name, its maker and a legal notice. Called directly on the
// frame's thread from the Help menu.
#pragma once

namespace attendance {

inline constexpr const char* kAboutCaption = "About...";
// The picture tiled behind its texts.
inline constexpr const char* kAboutBackground = "aboutBck.png";

// Returns when the box has closed (by its Close button, its close box, or losing the focus).
// Leaves the response in the thread's GLO:Response: cancelled when the pending request was a
// selection, else completed.
void AboutWindow();

}  // namespace attendance
