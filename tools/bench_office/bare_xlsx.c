/* The same workbook as Queue_Excel's benchmark list, written straight with libxlsxwriter: the
 * title merged, bold italic text headings, "@" text columns, number columns, a date column
 * formatted dd/mm/yyyy;@, rows up to 60000 on a sheet and the rest from row 4 of the next one,
 * the totals formula over every sheet with its value, and each sheet's columns fitted to their
 * longest text. Usage: bench_office_bare_xlsx FILE ROWS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

#include "bench_data.h"

#define LAST_SHEET_ROW 60000 /* 1-based, as the sheet shows it */
#define NEXT_SHEET_ROW 4
#define MAX_SHEETS 32

static void widen(double* width, double shown) {
    if (shown + 1 > *width) *width = shown + 1 > 255 ? 255 : shown + 1;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int rows = atoi(argv[2]);
    lxw_workbook_options options = {.constant_memory = LXW_FALSE, .tmpdir = NULL, .use_zip64 = LXW_TRUE};
    lxw_workbook* wb = workbook_new_opt(argv[1], &options);
    lxw_worksheet* sheets[MAX_SHEETS];
    int sheetCount = 3;
    sheets[0] = workbook_add_worksheet(wb, "Sheet1");
    sheets[1] = workbook_add_worksheet(wb, "Sheet2");
    sheets[2] = workbook_add_worksheet(wb, "Sheet3");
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

    /* Each sheet's part of the list: its first and last data rows (1-based) and widths. */
    int first[MAX_SHEETS], last[MAX_SHEETS];
    double width[MAX_SHEETS][BENCH_COLUMNS];
    memset(width, 0, sizeof width);
    int sheet = 0;
    lxw_worksheet* ws = sheets[0];
    worksheet_merge_range(ws, 3, 0, 3, 9, "", title);
    worksheet_write_string(ws, 3, 0, "Personal por lugar", title);
    for (int c = 0; c < BENCH_COLUMNS; ++c) {
        worksheet_write_string(ws, 5, (lxw_col_t)c, bench_headings[c], heading);
        width[0][c] = strlen(bench_headings[c]) * 1.1 + 1;
    }
    char buf[64];
    double sum = 0;
    int row = 6;
    first[0] = last[0] = 7;
    for (int i = 1; i <= rows; ++i) {
        if (++row > LAST_SHEET_ROW) {
            if (++sheet == MAX_SHEETS) return 1;
            if (sheet == sheetCount) {
                snprintf(buf, sizeof buf, "Sheet%d", sheetCount + 1);
                sheets[sheetCount++] = workbook_add_worksheet(wb, buf);
            }
            ws = sheets[sheet];
            row = NEXT_SHEET_ROW;
            first[sheet] = row;
        }
        last[sheet] = row;
        const lxw_row_t r = (lxw_row_t)(row - 1);
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            double shown = 0;
            switch (bench_kinds[c]) {
                case 'n': {
                    const long v = bench_number(i, c);
                    worksheet_write_number(ws, r, (lxw_col_t)c, (double)v, NULL);
                    shown = snprintf(buf, sizeof buf, "%ld", v);
                    if (c == 6) sum += (double)v;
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
            widen(&width[sheet][c], shown);
        }
    }
    /* The totals of column G under the last row, summing the column on every sheet. */
    char formula[64 * MAX_SHEETS];
    int len = snprintf(formula, sizeof formula, "=SUM(");
    for (int s = 0; s <= sheet; ++s) {
        const int to = s == sheet ? row : last[s];
        if (s < sheet)
            len += snprintf(formula + len, sizeof formula - (size_t)len, "'Sheet%d'!G%d:G%d,", s + 1, first[s], to);
        else len += snprintf(formula + len, sizeof formula - (size_t)len, "G%d:G%d)", first[s], to);
    }
    worksheet_write_formula_num(ws, (lxw_row_t)row, 6, formula, total, sum);
    widen(&width[sheet][6], snprintf(buf, sizeof buf, "%.0f", sum));
    for (int s = 0; s <= sheet; ++s)
        for (int c = 0; c < BENCH_COLUMNS; ++c)
            worksheet_set_column(sheets[s], (lxw_col_t)c, (lxw_col_t)c, width[s][c], NULL);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
