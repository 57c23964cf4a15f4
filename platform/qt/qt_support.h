// Small conversions between the window model and Qt: texts, keys, fonts, icons, units.
#pragma once

#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace qtui {

// The program's Windows-1252 text on screen and back.
QString toQt(std::string_view cp1252);
std::string fromQt(const QString& text);
// Multi-line text: CR LF inside the program, LF on screen.
QString toQtLines(std::string_view cp1252);
std::string fromQtLines(const QString& text);

// A column's or caption's alignment as the toolkit's, centred vertically.
Qt::Alignment alignmentOf(ui::Align a);

// The runtime's key code of a key press; 0 for keys it has no code for.
int keyCode(const QKeyEvent& event);
// The key sequence for a menu item's key code.
QKeySequence keySequence(int code);

// The fonts the windows name ("MS Sans Serif", Arial, Courier New...) as the metric-compatible
// free faces (Liberation Sans, Mono, Serif); other names are asked for as they are.
QFont mapFont(const ui::Font& font, const QFont& fallback);

// The toolkit's own texts (its standard buttons, its file dialogs) in `language` ("es", "nl",
// "de", "en", "pt"; empty or one the toolkit has no translation for: as the toolkit has them),
// for every window of the program. On the GUI thread.
void useLanguage(const std::string& language);
// For one dialog: the toolkit speaks `language` until the returned holder goes; nothing changes
// for an empty language or the program's own. On the GUI thread.
std::shared_ptr<void> speakFor(const std::string& language);

// The folder of the program's pictures, handed over once when the front end starts; empty for
// the working folder.
void setIconFolder(const std::filesystem::path& folder);

// The file of a picture the program names (an icon, a window's background): looked up in the
// icon folder; empty when there is no such file.
QString pictureFile(const std::string& name);

// The icon for an icon name: the standard toolbar's "std:" names map to the style's icons,
// other names are looked up as files in the icon folder.
QIcon icon(const std::string& name);

// Pixels of a dialog unit for a font: a quarter of its average character width across, an
// eighth of its height down.
struct Units {
    double x = 1.5;
    double y = 1.625;
    static Units of(const QFont& font);
    int px(int du) const { return static_cast<int>(du * x + 0.5); }
    int py(int du) const { return static_cast<int>(du * y + 0.5); }
    int dx(int px) const { return static_cast<int>(px / x + 0.5); }
    int dy(int py) const { return static_cast<int>(py / y + 0.5); }
};

}  // namespace qtui
