/* The same document as Queue_Word's benchmark list, written straight as RTF with buffered
 * writes: the shaded title, then one ruled table of the headings and the rows, columns fitted
 * to their longest text. Usage: bench_office_bare_rtf FILE ROWS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench_data.h"

/* Writes the cell's text into buf by its column's kind: a number, a generated text, or a date made
   from the row's day number; snprintf truncates anything past size. */
static void cell_text(int row, int c, char* buf, size_t size) {
    switch (bench_kinds[c]) {
        case 'n': snprintf(buf, size, "%ld", bench_number(row, c)); break;
        case 's': bench_text(row, c, buf, size); break;
        default: {
            long d = bench_day(row);
            /* Row 1 gives d = 80001, so day 1+5, month 1+9 and year 1900+81, printed "06/10/1981". */
            snprintf(buf, size, "%02ld/%02ld/%04ld", 1 + d % 28, 1 + d % 12, 1900 + d % 120);
        }
    }
}

int main(int argc, char** argv) {
    /* Exits 2 on wrong usage and 1 when the file cannot be written. */
    if (argc != 3) return 2;
    const int rows = atoi(argv[2]);
    FILE* f = fopen(argv[1], "wb");
    if (!f) return 1;
    static char buffer[1 << 16];
    setvbuf(f, buffer, _IOFBF, sizeof buffer);
    char buf[64];
    size_t longest[BENCH_COLUMNS];
    for (int c = 0; c < BENCH_COLUMNS; ++c) longest[c] = strlen(bench_headings[c]);
    /* A first pass formats every cell only to measure it, starting from each heading's length, so
       every data cell is formatted twice. */
    for (int i = 1; i <= rows; ++i)
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            cell_text(i, c, buf, sizeof buf);
            if (strlen(buf) > longest[c]) longest[c] = strlen(buf);
        }
    fputs("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}}\n"
          "{\\colortbl;\\red0\\green0\\blue0;\\red153\\green153\\blue153;}\n", f);
    fputs("\\pard\\plain\\qc\\cbpat2 {\\f0\\fs30\\b Personal por lugar}\\par\n\\pard\\plain\\qj \\par\n\\pard\\plain\\qj \\par\n", f);
    /* The row definition is built once and repeated before every row. */
    char row_head[2048];
    int len = snprintf(row_head, sizeof row_head, "\\trowd\\trgaph108\\trleft0\\trautofit1");
    int right = 0;
    for (int c = 0; c < BENCH_COLUMNS; ++c) {
        /* Columns are sized in twips: characters × 11 pt × 20 × 0.55, plus 216 (twice \trgaph108).
           For example, "Legajo" gives 726 + 216 = 942. The \cellx values are cumulative right
           edges. */
        right += (int)(longest[c] * 11 * 20 * 0.55) + 216;
        len += snprintf(row_head + len, sizeof row_head - (size_t)len,
                        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx%d",
                        right);
    }
    /* Row 0 is the bold headings, and rows 1..rows are the data, matching the measuring pass. */
    for (int i = 0; i <= rows; ++i) {
        fputs(row_head, f);
        fputs("\n\\pard\\plain\\intbl\\qj ", f);
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            if (i == 0) fprintf(f, "{\\f0\\fs22\\b %s}\\cell ", bench_headings[c]);
            else {
                cell_text(i, c, buf, sizeof buf);
                fprintf(f, "{\\f0\\fs22 %s}\\cell ", buf);
            }
        }
        fputs("\\row\n", f);
    }
    fputs("\\pard\\plain\\qj \n}\n", f);
    /* fclose flushes the 64 KiB buffer, so a late write failure shows up only here. */
    return fclose(f) == 0 ? 0 : 1;
}
