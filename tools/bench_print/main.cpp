// bench_print: printing a large list against a bare program that lays out the same pages.
//
//     bench_print [FOLDER] [--rows N] [--runs N]
//
// (a) printList (the list printer of the export window) under the headless front end: 10,000
//     rows of six columns, the staff-assignment list's shape with two totalled columns, from
//     the data queue to the PDF bytes the printer would receive, page files included, with
//     the previewer answered "Print" as soon as it opens.
// (b) A bare program lays out the same heading block, lines and footer on the same A4 pages
//     with cairo and pango, straight into one PDF.
// The two run in turn over the rounds, each round starting with the other. (a) writes its page
// files on up to four threads and (b) draws on one, so both figures are printed: the elapsed
// time and the processor time (every thread of the process added up, what the run costs on
// one processor), each with the round-by-round (a)/(b) as minimum, median and maximum beside
// its target (at most 1.5), and the pages and rows per second of each.
// (c) The page file formats compared on (a)'s pages, each page alone: a one-page PDF and a
//     one-page SVG drawn into memory (the format's own cost); PDF files flushed to disk one by
//     one; the report library's page files (scratch files, not flushed) one by one and on its
//     page threads, as the list printer writes them.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export/print/imprimir_queue.h"
#include "platform/core/atomic_file.h"
#include "platform/core/picture.h"
#include "platform/core/temp_folder.h"
#include "platform/report/page_files.h"
#include "platform/report/render.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "LEGAJOS ASIGNADOS A LA SEDE";
const char* const kHeadings[6] = {"Legajo", "Apellido y Nombre", "Lugar", "Sede", "Desde", "Nota"};
const char* const kPictures[6] = {"@n05", "@s30", "@n_4", "@n_3", "@d6", "@s20"};

std::string nombre(std::size_t row) {
    static const char* const first[] = {"PEREZ", "GOMEZ", "ALVAREZ", "FERNANDEZ", "RODRIGUEZ", "LOPEZ", "DIAZ"};
    static const char* const second[] = {"JUAN", "ANA", "LUIS", "MARIA", "CARLOS", "LUCIA"};
    return std::string(first[row % 7]) + " " + second[row % 6] + " " + std::to_string(row % 1000);
}

core::Queue makeData(std::size_t rows) {
    core::Queue q({{"SED2:SRL_Legajo", core::FieldType::Long},
                   {"EPD:NOMBRE_SUE", core::FieldType::String, 30},
                   {"SED2:SRL_Lugar", core::FieldType::Long},
                   {"SED2:SRL_Sede", core::FieldType::Long},
                   {"SED2:SRL_Desde", core::FieldType::Long},
                   {"LOC:Nota", core::FieldType::String, 20}});
    for (std::size_t r = 0; r < rows; ++r) {
        q.set(1, static_cast<std::int64_t>(1000 + r));
        q.set(2, nombre(r));
        q.set(3, static_cast<std::int64_t>(r % 300));
        q.set(4, static_cast<std::int64_t>(r % 40));
        q.set(5, static_cast<std::int64_t>(80000 + r % 500));
        q.set(6, std::string(r % 3 ? "titular" : "suplente"));
        q.add();
    }
    return q;
}

listexport::ExportContext makeContext(core::Queue& data) {
    listexport::ExportContext c;
    c.data = &data;
    c.title = kTitle;
    c.options.titulo = kTitle;
    c.options.lenguaje = "Spanish";
    for (int i = 0; i < 6; ++i) {
        c.columns.push_back({i + 1, kHeadings[i], 10, kPictures[i]});
        listexport::ChosenColumn chosen;
        chosen.heading = kHeadings[i];
        chosen.id = i + 1;
        chosen.icon = (i == 2 || i == 3) ? 2 : 1;
        c.chosen.push_back(chosen);
    }
    return c;
}

// (a): returns the pages printed and the PDF's size.
std::pair<int, std::size_t> printThroughThePreviewer(core::Queue& data, ui::Operator& op, report::Document* sent) {
    listexport::ExportContext context = makeContext(data);
    std::size_t bytes = 0;
    listexport::ListPrintResult result;
    ui::start([&] {
        result = listexport::printList(context, [&](const report::Document& d, const report::PrintRequest& r) {
            bytes = report::pdfBytes(d, r.info).size();
            if (sent) *sent = d;
            report::PrintResult p;
            p.jobId = 1;
            return p;
        });
    });
    op.press(op.waitForWindow(kTitle), "?PRINTALLBUTTON");
    op.waitAllEnded();
    return {result.pagesSent, bytes};
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// (b): the same lines on the same pages with cairo and pango alone.
std::pair<int, std::size_t> bareCairo(core::Queue& data) {
    constexpr double kWidth = 595.28, kHeight = 841.89, kMm = 72.0 / 25.4;
    constexpr double kLine = 3.4 * kMm;
    std::string out;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &out, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* mono = pango_font_description_from_string("Liberation Mono 8");
    PangoFontDescription* sans = pango_font_description_from_string("Liberation Sans Bold 11");
    auto text = [&](double x, double y, const std::string& s, PangoFontDescription* font) {
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    };
    // Widths from a first pass, as the list printer takes them.
    std::vector<std::size_t> widths(6);
    std::vector<core::Picture> pictures;
    for (const char* p : kPictures) pictures.push_back(*core::parsePicture(p));
    for (int c = 0; c < 6; ++c) widths[static_cast<std::size_t>(c)] = std::string(kHeadings[c]).size();
    for (std::size_t r = 1; r <= data.records(); ++r) {
        data.get(r);
        for (int c = 0; c < 6; ++c)
            widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)],
                                                           core::format(data.value(c + 1), pictures[static_cast<std::size_t>(c)]).size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::size_t pad = widths[c] > cells[c].size() ? widths[c] - cells[c].size() : 0;
            if (kPictures[c][1] == 'n') s.append(pad, ' ').append(cells[c]);
            else s.append(cells[c]).append(pad, ' ');
            s.append(c == 0 ? 2 : 1, ' ');
        }
        return s;
    };
    const std::string heading = line({kHeadings, kHeadings + 6});
    int pages = 0;
    double y = kHeight;
    const double bottom = kHeight - 12 * kMm;
    auto newPage = [&] {
        if (pages > 0) {
            text(150 * kMm, bottom + 1 * kMm, "P\xC3\xA1gina: " + std::to_string(pages), mono);
            cairo_show_page(cr);
        }
        ++pages;
        text(6 * kMm, 14 * kMm, kTitle, sans);
        text(150 * kMm, 15 * kMm, "12/12/2026   10:00:00", mono);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_rectangle(cr, 6 * kMm, 24 * kMm, 190 * kMm, 6 * kMm);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(6 * kMm, 25 * kMm, heading, mono);
        y = 32 * kMm;
    };
    double lugar = 0, sede = 0;
    for (std::size_t r = 1; r <= data.records(); ++r) {
        data.get(r);
        if (y + kLine > bottom) newPage();
        std::vector<std::string> cells;
        for (int c = 0; c < 6; ++c) cells.push_back(core::format(data.value(c + 1), pictures[static_cast<std::size_t>(c)]));
        lugar += static_cast<double>(data.integer(3));
        sede += static_cast<double>(data.integer(4));
        text(6 * kMm, y, line(cells), mono);
        y += kLine;
    }
    for (const std::string& t : {std::string("Totales Generales"), "Total de Registros: " + std::to_string(data.records()),
                                 "Lugar......: " + std::to_string(lugar), "Sede.......: " + std::to_string(sede)}) {
        if (y + kLine > bottom) newPage();
        text(6 * kMm, y, t, mono);
        y += kLine;
    }
    text(150 * kMm, bottom + 1 * kMm, "P\xC3\xA1gina: " + std::to_string(pages), mono);
    cairo_show_page(cr);
    pango_font_description_free(mono);
    pango_font_description_free(sans);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return {pages, out.size()};
}

// One page alone as a one-page PDF or SVG in memory.
std::string pageAlone(const report::Page& page, bool svg) {
    std::string out;
    const double w = page.width() * report::kPointsPerUnit, h = page.height() * report::kPointsPerUnit;
    cairo_surface_t* surface = svg ? cairo_svg_surface_create_for_stream(append, &out, w, h)
                                   : cairo_pdf_surface_create_for_stream(append, &out, w, h);
    cairo_t* cr = cairo_create(surface);
    page.playBack(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

struct FormatCost {
    double msPerPage = 0;
    double bytesPerPage = 0;
};

enum class PageOutput { PdfInMemory, SvgInMemory, PdfFlushedToDisk, PageFilesOneByOne, PageFiles };

FormatCost formatCost(const report::Document& document, PageOutput how) {
    core::PrivateFolder folder("bench");
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= document.pageCount(); ++i) files.push_back(folder.path() / ("page-" + std::to_string(i) + ".pdf"));
    std::size_t bytes = 0;
    const auto start = bench::Clock::now();
    switch (how) {
    case PageOutput::PdfInMemory:
    case PageOutput::SvgInMemory:
        for (const report::Page& page : document.pages()) bytes += pageAlone(page, how == PageOutput::SvgInMemory).size();
        break;
    case PageOutput::PdfFlushedToDisk:
        // Each file flushed to disk with its rename, as a file that must survive a crash.
        for (std::size_t i = 0; i < files.size(); ++i)
            core::replaceFileContents(files[i], pageAlone(document.pages()[i], false));
        break;
    case PageOutput::PageFilesOneByOne:
        for (std::size_t i = 0; i < files.size(); ++i) report::writePageFile(document.pages()[i], files[i]);
        break;
    case PageOutput::PageFiles:
        report::writePageFiles(document, files);
        break;
    }
    const double ms = bench::millis(bench::Clock::now() - start);
    if (bytes == 0)
        for (const auto& f : files) bytes += static_cast<std::size_t>(std::filesystem::file_size(f));
    return {ms / document.pageCount(), static_cast<double>(bytes) / document.pageCount()};
}

}  // namespace

int main(int argc, char** argv) {
    int rowsOption = 10000;
    int runs = 5;
    (void)bench::readCommandLine(argc, argv, "bench_print", {{"--rows", &rowsOption}, {"--runs", &runs}});
    const std::size_t rows = static_cast<std::size_t>(rowsOption);
    core::Queue data = makeData(rows);
    std::printf("bench_print: %zu rows x 6 columns (two totalled), %d runs\n", rows, runs);

    ui::HeadlessSession session;
    ui::Operator op(&session.frontEnd(), std::chrono::minutes(5));
    std::vector<double> cpuA, cpuB;
    int pagesA = 0, pagesB = 0;
    std::size_t bytesA = 0, bytesB = 0;
    report::Document pages;
    bool keepPages = true;
    const auto wall = bench::alternate(runs, {[&] {
                                                  const double cpu = bench::processorSeconds();
                                                  const auto start = bench::Clock::now();
                                                  std::tie(pagesA, bytesA) =
                                                      printThroughThePreviewer(data, op, keepPages ? &pages : nullptr);
                                                  const double t = bench::seconds(bench::Clock::now() - start);
                                                  cpuA.push_back(bench::processorSeconds() - cpu);
                                                  keepPages = false;
                                                  return t;
                                              },
                                              [&] {
                                                  const double cpu = bench::processorSeconds();
                                                  const auto start = bench::Clock::now();
                                                  std::tie(pagesB, bytesB) = bareCairo(data);
                                                  const double t = bench::seconds(bench::Clock::now() - start);
                                                  cpuB.push_back(bench::processorSeconds() - cpu);
                                                  return t;
                                              }});
    const double ma = bench::spread(wall[0]).median, mb = bench::spread(wall[1]).median;
    std::printf("(a) list printer, page files, previewer, PDF: %d pages (%zu bytes), at the median %.0f pages/s, %.0f rows/s\n",
                pagesA, bytesA, pagesA / ma, static_cast<double>(rows) / ma);
    std::printf("(b) bare cairo + pango into one PDF:          %d pages (%zu bytes), at the median %.0f pages/s, %.0f rows/s\n",
                pagesB, bytesB, pagesB / mb, static_cast<double>(rows) / mb);
    std::printf("elapsed, %d rounds alternated:\n", runs);
    bench::printTimes("(a) list printer", wall[0], 1, "s", 3);
    bench::printTimes("(b) bare", wall[1], 1, "s", 3);
    bench::printFigure("(a)/(b) elapsed", bench::ratios(wall[0], wall[1]), 1.5);
    std::printf("on one processor (processor time of every thread):\n");
    bench::printTimes("(a) list printer", cpuA, 1, "s", 3);
    bench::printTimes("(b) bare", cpuB, 1, "s", 3);
    bench::printFigure("(a)/(b) on one processor", bench::ratios(cpuA, cpuB), 1.5);
    const std::pair<PageOutput, const char*> outputs[] = {
        {PageOutput::PdfInMemory, "one-page PDF in memory"},
        {PageOutput::SvgInMemory, "one-page SVG in memory"},
        {PageOutput::PdfFlushedToDisk, "PDF files flushed to disk, one by one"},
        {PageOutput::PageFilesOneByOne, "PDF page files, one by one"},
        {PageOutput::PageFiles, "PDF page files, on the page threads"},
    };
    std::printf("(c) page file formats, %d pages each alone, median of runs:\n", pages.pageCount());
    for (const auto& [how, name] : outputs) {
        std::vector<double> ms;
        FormatCost cost;
        for (int run = 0; run < runs; ++run) {
            cost = formatCost(pages, how);
            ms.push_back(cost.msPerPage);
        }
        std::printf("    %-38s %6.2f ms/page, %6.1f KB/page\n", name, bench::median(ms), cost.bytesPerPage / 1024);
    }
    return 0;
}
