// A window's background picture on screen: tiled over the widget the controls sit on, beneath
// them, so that controls without a background of their own (labels, group frames) show it
// through while entries and lists keep their own white.
#pragma once

#include <string>

class QWidget;

namespace qtui {

// Tiles `picture` (a file of the icon folder) over `content`; an empty name, or a file that is
// missing or no picture, gives `content` its plain colour again.
void setBackground(QWidget* content, const std::string& picture);

}  // namespace qtui
