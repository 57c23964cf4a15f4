/*
 * Sends a report to a CUPS printer as a PDF job and lists the printers a caller may name.
 * printerDestinations gives each queue as "name" or "name/instance", the default first, the same
 * form printDocument splits again. printDocument checks the request and resolves the queue or its
 * saved instance. It then makes the PDF through renderPdf, merges the requested copies with the
 * queue's saved options, and creates a job. Finally it streams the PDF into the job in pieces. Any
 * failure fills the result through fail(), after the error message has been defined once per
 * program.
 */
#include <cups/cups.h>

#include <memory>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/report/render.h"
#include "platform/report/targets.h"

namespace report {

namespace {

void defineMessage() {
    static std::once_flag once;
    // call_once registers the message only once, even when several report threads print at the
    // same time.
    std::call_once(once, [] {
        core::appErrors().define(kPrintErrorMessage, core::Level::Program, "Print Error",
                                 "Error: (%ErrorText) printing to %File.");
    });
}

struct Options {
    int count = 0;
    cups_option_t* list = nullptr;
    // Frees the option list on every return path of printDocument, including the early failures
    // after options are added.
    ~Options() { cupsFreeOptions(count, list); }
};

}  // namespace

std::vector<std::string> printerDestinations() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        std::string name = dests[i].name ? dests[i].name : "";
        if (dests[i].instance) name += "/" + std::string(dests[i].instance);
        // Putting the default first lets a caller offer the first entry as the preselected
        // printer.
        if (dests[i].is_default) names.insert(names.begin(), name);
        else names.push_back(name);
    }
    cupsFreeDests(n, dests);
    return names;
}

PrintResult printDocument(const Document& document, const PrintRequest& request, ErrorDisplay display) {
    defineMessage();
    PrintResult result;
    // The name used in every failure message, so an empty destination reads as the default printer
    // rather than as nothing.
    const std::string shown = request.destination.empty() ? std::string("the default printer") : request.destination;
    auto failWith = [&](int code, const std::string& cause) {
        fail(result, code, cause, "Cannot print to " + shown + ": " + cause, shown, display, kPrintErrorMessage);
        return result;
    };
    if (document.empty()) return failWith(core::errc::kNotSupported, "the report has no pages");
    if (request.copies < 1) return failWith(core::errc::kNotSupported, "the number of copies must be at least 1");

    // "name/instance" names a saved instance of a queue with its own options.
    std::string name = request.destination;
    std::string instance;
    if (const auto slash = name.find('/'); slash != std::string::npos) {
        instance = name.substr(slash + 1);
        name.erase(slash);
    }
    // A null name asks CUPS for the default destination; the deleter frees the single destination
    // it returns.
    std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr),
        [](cups_dest_t* d) { cupsFreeDests(1, d); });
    if (dest && !instance.empty()) {
        // An instance exists only where the operator saved one; a queue must not stand in
        // for an instance that is not there, or its saved options would silently be lost.
        cups_dest_t* all = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &all);
        cups_dest_t* saved = cupsGetDest(name.c_str(), instance.c_str(), count, all);
        cups_dest_t* copy = nullptr;
        // The instance is copied because all is freed just below, which would leave dest pointing
        // into freed memory.
        if (saved && cupsCopyDest(saved, 0, &copy) == 1) dest.reset(copy);
        else dest.reset();
        cupsFreeDests(count, all);
    }
    if (!dest) {
        if (name.empty()) return failWith(core::errc::kFileNotFound, "there is no default printer");
        return failWith(core::errc::kFileNotFound, "there is no printer named " + request.destination);
    }
    result.destination = dest->name;
    if (dest->instance) result.destination += "/" + std::string(dest->instance);

    std::string why;
    const PdfFile pdf = renderPdf(document, request.info, why);
    if (!pdf) return failWith(core::errc::kFileSystemError, "the pages could not be made into PDF");

    Options options;
    // Copies go in first; a saved option of the queue is added only where no option of that name
    // exists yet, so the request's copies wins over a saved one.
    options.count = cupsAddIntegerOption("copies", request.copies, options.count, &options.list);
    for (int i = 0; i < dest->num_options; ++i)
        if (!cupsGetOption(dest->options[i].name, options.count, options.list))
            options.count = cupsAddOption(dest->options[i].name, dest->options[i].value, options.count, &options.list);

    // Uses the request's own title, or else the document's title, and converts it from
    // Windows-1252 to UTF-8 for CUPS.
    const std::string title = core::cp1252ToUtf8(request.title.empty() ? request.info.title : request.title);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.c_str(), options.count, options.list);
    if (job <= 0) return failWith(core::errc::kFileSystemError, cupsLastErrorString());
    // The final argument marks this PDF as the job's last document, so the job can start once it
    // is finished.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE ||
        !copyPdf(pdf.get(),
                 [](std::string_view bytes) {
                     return cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
                 }) ||
        cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK) {
        // Reads the error before cancelling, since the cancel request would replace CUPS's last
        // error string.
        const std::string cause = cupsLastErrorString();
        // A job left without its document would wait in the queue for ever.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        return failWith(core::errc::kFileSystemError, cause);
    }
    // The job number is set only after the document has been fully accepted.
    result.jobId = job;
    return result;
}

}  // namespace report
