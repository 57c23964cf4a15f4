// The state of one export: what one call of `Export001` works with, handed to every exporter
// and to list printing.
//
// Nothing of it is shared between calls but the carried-over options: the values a request
// may leave out (they keep what the previous export in this process set), the state of the
// window's "show the result" box and the name of the file last written. Those live in one
// process-wide record that a call copies in under a lock when it starts and writes back when it
// ends, so one call behaves as if the options were globals while two calls on two threads never
// see each other's columns, options or file names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/queue.h"

namespace listexport {

// Options that carry over from one export to the next in the same process.
struct CarriedOptions {
    std::string titulo;         // GLO:Titulo, 300
    std::string separator;      // GLO:Separator, 1; blank means ";"
    std::string lenguaje;       // Lenguaje, 20
    std::string pathOutput;     // Glo:PathOutput, 2000
    int preview = 0;            // GLO:Preview (BYTE)
    std::string fileName;       // GLO:FileName, 500
    int excelInicio = 0;        // Glo:Excel_Inicio (SHORT)
    int createExcel = 0;        // Glo:CreateExcel (BYTE)
    std::string pathImagen;     // Glo:PathImagen, 4999
    std::string header1;        // Glo:Header1, 4999
    std::string header2;        // Glo:Header2, 4999
    std::int32_t autoformato = 0;  // Glo:Autoformato (LONG)
    int tTextColor = 0;         // GLO:TTextColor (SHORT)
    int tTextBack = 0;          // GLO:TTextBack (SHORT)
    std::string tTextFont;      // GLO:TTextFont, 20
    int tTextFontSize = 0;      // GLO:TTextFontSize (SHORT)
    std::int32_t nroPagina = 0; // GLO:NroPagina (LONG)
    std::string encodingXml;    // GLo:Encoding_XML, 30
    int oo = 0;                 // Glo:OO (BYTE)
    std::string archivo;        // GLO:Archivo, 2000: the file being written
};

// The process-wide carried-over record, copied under its lock.
CarriedOptions loadCarriedOptions();
void storeCarriedOptions(const CarriedOptions& options);
// Back to the values a process starts with (blank, empty, 0); for tests.
void resetCarriedOptions();

// A column chosen for output (a row of `ItemQueuePapel`), in output order.
struct ChosenColumn {
    std::string heading;        // PITEM: the heading as it will be written
    int icon = 1;               // PITEM_ICONO: 1 plain, 2 totalled
    int id = 0;                 // PITEM_ID: the column's number in the data queue
    int hTextColor = 0;
    int hTextBack = 0;
    std::string hTextFont;
    int hTextFontSize = 0;
    int fTextColor = 0;
    int fTextBack = 0;
    std::string fTextFont;
    int fTextFontSize = 0;

    bool totalled() const { return icon == 2; }
};

// A row of the column table `QHL`: row n describes data-queue column n.
struct ColumnRow {
    int id = 0;                 // the column number; 0 in a placeholder row
    std::string nombre;         // title, "ECNOEXPORT", or "x_x_" in a placeholder row
    int longitud = 0;
    std::string pict;           // display picture, 50
};

// A sort key the operator chose (a row of `EC_Q`), major key first.
struct SortKey {
    char orden = '+';           // '+' ascending, '-' descending
    std::string descripcion;    // the heading's first 30 characters
    std::string campo;          // the data queue's own name of the field
    int column = 0;             // the column's number in the data queue
};

struct ExportContext {
    CarriedOptions options;

    std::vector<ChosenColumn> chosen;      // ItemQueuePapel
    std::vector<ColumnRow> columns;        // QHL
    std::vector<int> listed;               // QCampos
    std::vector<SortKey> order;            // EC_Q
    std::vector<std::string> headerLines;  // QH2: no caller adds any
    std::vector<std::string> footerLines;  // QF2: no caller adds any

    // From the request.
    std::string title;                     // as passed, not cut
    std::string campos;                    // row 1, 500 characters
    std::string salidaFiles;               // row 8
    std::string salidaDirecta;             // row 9
    int conOrden = 0;                      // row 10
    core::Queue* descriptors = nullptr;
    core::Queue* data = nullptr;
    int landscape = 0;

    int previewerResponse = 0;             // GQivResponse

    // The `QHL` row whose `ID` is `id`; nullptr when none (placeholder rows never match).
    const ColumnRow* columnById(int id) const;
    // Its 1-based position in `QHL` (the data-queue field to read); 0 when none.
    int columnPosition(int id) const;
};

}  // namespace listexport
