/* The benchmark list, the same for the program and the bare writers: ten columns of numbers,
 * names and a date, every value a function of its row. */
#ifndef BENCH_OFFICE_DATA_H
#define BENCH_OFFICE_DATA_H

#include <stdio.h>

#define BENCH_COLUMNS 10

static const char* const bench_headings[BENCH_COLUMNS] = {"Legajo", "Apellido", "Nombre", "Ingreso", "Lugar",
                                                          "Sector", "Horas", "Categoria", "Documento", "Sueldo"};
/* n: a number ("@n" picture), s: a text ("@s" picture), d: a date ("@d6"). */
static const char bench_kinds[BENCH_COLUMNS] = {'n', 's', 's', 'd', 'n', 's', 'n', 'n', 's', 'n'};
static const char* const bench_names[8] = {"PEREZ", "GOMEZ", "ALVAREZ", "FERNANDEZ", "LOPEZ", "DIAZ", "MARTINEZ", "SOSA"};

static inline long bench_number(int row, int column) {
    switch (column) {
        case 0: return row;
        case 4: return 1 + row % 997;
        case 6: return row % 200;
        case 7: return 1 + row % 12;
        default: return 100000 + (row * 37L) % 900000;
    }
}

static inline void bench_text(int row, int column, char* out, size_t size) {
    switch (column) {
        case 1: snprintf(out, size, "%s %s", bench_names[row % 8], bench_names[(row / 8) % 8]); break;
        case 2: snprintf(out, size, "NOMBRE %d", row % 5000); break;
        case 5: snprintf(out, size, "SECTOR %03d", row % 40); break;
        default: snprintf(out, size, "%08d", (row * 7919) % 100000000); break;
    }
}

/* A day number of the program's calendar (36161 is 30 December 1899). */
static inline long bench_day(int row) { return 80000 + row % 20000; }

#endif
