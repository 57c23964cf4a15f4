/* The same workbook as Queue_Excel's benchmark list, written straight with libxlsxwriter: the
 * title merged, bold italic text headings, "@" text columns, number columns, a date column
 * formatted dd/mm/yyyy;@, the totals formula and the columns fitted to their longest text.
 * Usage: bench_office_bare_xlsx FILE ROWS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

#include "bench_data.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int rows = atoi(argv[2]);
    lxw_workbook_options options = {.constant_memory = LXW_FALSE, .tmpdir = NULL, .use_zip64 = LXW_TRUE};
    lxw_workbook* wb = workbook_new_opt(argv[1], &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    workbook_add_worksheet(wb, "Sheet2");
    workbook_add_worksheet(wb, "Sheet3");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_num_format(title, "@");
    lxw_format* heading = workbook_add_format(wb);
    format_set_bold(heading);
    format_set_italic(heading);
    format_set_num_format(heading, "@");
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy;@");
    lxw_format* total = workbook_add_format(wb);
    format_set_pattern(total, LXW_PATTERN_SOLID);
    format_set_bg_color(total, 0x00FFFF);

    double width[BENCH_COLUMNS] = {0};
    worksheet_merge_range(ws, 3, 0, 3, 9, "", title);
    worksheet_write_string(ws, 3, 0, "Personal por lugar", title);
    for (int c = 0; c < BENCH_COLUMNS; ++c) {
        worksheet_write_string(ws, 5, (lxw_col_t)c, bench_headings[c], heading);
        double w = strlen(bench_headings[c]) * 1.1 + 1;
        if (w > width[c]) width[c] = w;
    }
    char buf[64];
    for (int i = 1; i <= rows; ++i) {
        const lxw_row_t r = (lxw_row_t)(5 + i);
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            double shown = 0;
            switch (bench_kinds[c]) {
                case 'n': {
                    const long v = bench_number(i, c);
                    worksheet_write_number(ws, r, (lxw_col_t)c, (double)v, NULL);
                    shown = snprintf(buf, sizeof buf, "%ld", v);
                    break;
                }
                case 's':
                    bench_text(i, c, buf, sizeof buf);
                    worksheet_write_string(ws, r, (lxw_col_t)c, buf, text);
                    shown = strlen(buf);
                    break;
                case 'd':
                    worksheet_write_number(ws, r, (lxw_col_t)c, (double)(bench_day(i) - 36161), date);
                    shown = 10;
                    break;
            }
            if (shown + 1 > width[c]) width[c] = shown + 1;
        }
    }
    const lxw_row_t totals = (lxw_row_t)(6 + rows);
    snprintf(buf, sizeof buf, "=SUM(G7:G%d)", 6 + rows);
    worksheet_write_formula(ws, totals, 6, buf, total);
    for (int c = 0; c < BENCH_COLUMNS; ++c) worksheet_set_column(ws, (lxw_col_t)c, (lxw_col_t)c, width[c], NULL);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
