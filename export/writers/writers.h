// The text exporters: delimited text, HTML and XML. Each runs on the caller's thread, writes
// the chosen columns of the context's data queue and returns when its file is written (or the
// operator cancelled, or the error manager has reported why nothing was written).
#pragma once

#include "export/window/context.h"
#include "export/frame/frame.h"

namespace listexport {

void Queue_Csv(ExportContext& context);
void Queue_Html(ExportContext& context);
void Queue_XML(ExportContext& context);

// Their looks (texts, icons, filters, bar colours).
ExporterLook csvLook();
ExporterLook htmlLook();
ExporterLook xmlLook();

// One delimited-text line from cell texts: each cell without blanks at either end, joined by
// the separator; a cell holding the separator, '"', CR or LF is quoted with '"' doubled.
std::string delimitedLine(const std::vector<std::string>& cells, char separator);

// The text of a value inserted into HTML: "&", "<", ">" and '"' escaped.
std::string htmlEscape(std::string_view text);
void appendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace listexport
