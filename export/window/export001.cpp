#include "export/window/export001.h"

namespace listexport {

// Temporary: the export window is not built yet. The call is accepted and the parameter queue
// emptied, as the finished window does when it returns.
void Export001(ExportRequest& request) {
    if (request.parameters) request.parameters->free();
}

}  // namespace listexport
