// `Export001`, the export library's entry procedure.
#pragma once

#include "export/window/request.h"

namespace listexport {

// Runs on the caller's thread and returns when the operator leaves the export window or, with a
// direct output, when that output is written. The parameter queue is empty afterwards; the data
// queue may be re-sorted in place.
void Export001(ExportRequest& request);

}  // namespace listexport
