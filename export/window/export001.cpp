#include "export/window/export001.h"

#include "export/window/context.h"
#include "export/window/request_reader.h"

namespace listexport {

// Temporary: the export window is not built yet. The request is read into the call's own
// state and the carried-over options are kept for the next export; the parameter queue is
// emptied, as the finished window does when it returns.
void Export001(ExportRequest& request) {
    ExportContext context;
    startContext(request, context);
    storeCarriedOptions(context.options);
    if (request.parameters) request.parameters->free();
}

}  // namespace listexport
