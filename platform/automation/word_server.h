// Our own word-processor server behind the program id "Word.Application".
//
// The document lives in memory as paragraphs; SaveAs writes it as RTF in Windows-1252 (under a
// temporary name in the target's folder, renamed over the target), whatever the name's
// extension: word processors tell RTF by its content. Members:
//   Application: Visible, WindowState, Quit, Documents, ActiveDocument, Selection, Application
//   Documents: Add, Count;  Document: SaveAs(file, ...), Selection
//   Selection: Font (Name, Size, ColorIndex, Bold, Italic with the toggle value 9999998),
//     ParagraphFormat (Alignment, Shading.ForegroundPatternColor/BackgroundPatternColor),
//     TypeText(t) (a carriage return or line feed starts a paragraph), TypeParagraph,
//     MoveUp/MoveDown(5, n[, extend]) counting one line per paragraph, ConvertToTable(separator
//     1 (tabs), , , , format) (format 1 ruled), Cells.AutoFit, InlineShapes.AddPicture(file,
//     link, save) (PNG or JPEG by content, kept at its physical size).
// Visible, WindowState and Quit change nothing.
#pragma once

#include "platform/automation/container.h"

namespace automation {

ObjectPtr makeWordApplication(Host& host);

}  // namespace automation
