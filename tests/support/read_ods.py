# What the office itself reads in a spreadsheet: loads the file hidden in a running office (its
# UNO address in argv[1]) and prints one line per cell of the first sheet's used area that holds
# anything or is formatted:
#   <cell> <type> <value>|bold=<0/1> size=<pt> border=<LRTB> fmt=<format code> bg=<rrggbb or -> merge=<area or ->
# type: n (number), s (text), e (empty); the value as the office gives it. Then "sheets <n>",
# "used <area>" and "width <column> <1/100 mm>".
import os
import sys
import uno
from com.sun.star.beans import PropertyValue

address, path = sys.argv[1], sys.argv[2]
ctx = uno.getComponentContext()
resolver = ctx.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", ctx)
remote = resolver.resolve("uno:" + address)
desktop = remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
hidden = PropertyValue()
hidden.Name = "Hidden"
hidden.Value = True
doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
try:
    sheets = doc.Sheets
    sheet = sheets.getByIndex(0)
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    formats = doc.NumberFormats

    def name(col, row):
        letters = ""
        col += 1
        while col > 0:
            col, rem = divmod(col - 1, 26)
            letters = chr(65 + rem) + letters
        return "%s%d" % (letters, row + 1)

    out = ["sheets %d" % sheets.Count, "used %s" % name(end.EndColumn, end.EndRow)]
    for row in range(0, end.EndRow + 1):
        for col in range(0, end.EndColumn + 1):
            cell = sheet.getCellByPosition(col, row)
            t = cell.Type.value
            kind = {"EMPTY": "e", "VALUE": "n", "TEXT": "s", "FORMULA": "f"}[t]
            value = cell.String if kind == "s" else ("%r" % cell.Value if kind == "n" else cell.Formula)
            b = cell.TableBorder
            border = "".join(c for c, line in (("L", b.LeftLine), ("R", b.RightLine), ("T", b.TopLine), ("B", b.BottomLine))
                             if line.OuterLineWidth or line.InnerLineWidth)
            fmt = formats.getByKey(cell.NumberFormat).FormatString
            bg = "-" if cell.CellBackColor == -1 else "%06x" % cell.CellBackColor
            merge = "-"
            c = sheet.createCursorByRange(cell)
            c.collapseToMergedArea()
            a = c.getRangeAddress()
            if a.EndColumn > a.StartColumn or a.EndRow > a.StartRow:
                merge = "%s:%s" % (name(a.StartColumn, a.StartRow), name(a.EndColumn, a.EndRow))
            if kind == "e" and not border and merge == "-" and bg == "-":
                continue
            out.append("%s %s %s|bold=%d size=%g border=%s fmt=%s bg=%s merge=%s" % (
                name(col, row), kind, value, 1 if cell.CharWeight >= 150 else 0, cell.CharHeight, border or "-",
                fmt, bg, merge))
    columns = sheet.Columns
    for col in range(0, end.EndColumn + 1):
        out.append("width %s %d" % (name(col, 0)[:-1], columns.getByIndex(col).Width))
    sys.stdout.write("\n".join(out) + "\n")
finally:
    try:
        doc.close(True)
    except Exception:
        doc.dispose()

# Leave without tearing the UNO runtime down: its exit handlers can crash after all is said.
sys.stdout.write("end\n")
sys.stdout.flush()
os._exit(0)
