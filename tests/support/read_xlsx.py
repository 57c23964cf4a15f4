# Prints what a spreadsheet reader finds in an xlsx file, one fact per line:
#   cell Sheet1!A1 <type> <value> | fmt=<number format> b=<0/1> i=<0/1> font=<name>/<size> color=<rgb> fill=<rgb>
#   merge Sheet1 A1:B1
#   width Sheet1 A <width>
#   picture Sheet1 A1
#   sheets Sheet1,Sheet2
# The file is opened through a file object, so any name (".xls" too) is read by content.
import sys
import openpyxl

with open(sys.argv[1], "rb") as f:
    wb = openpyxl.load_workbook(f)
print("sheets " + ",".join(wb.sheetnames))
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            v = c.value
            t = c.data_type
            if hasattr(v, "strftime"):
                v = v.strftime("%Y-%m-%d %H:%M:%S")
                t = "d"
            font = c.font
            color = font.color.rgb if font.color is not None and font.color.type == "rgb" else "-"
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else "-"
            border = "1" if c.border is not None and c.border.left is not None and c.border.left.style else "0"
            print("cell %s!%s %s %s | fmt=%s b=%d i=%d font=%s/%s color=%s fill=%s border=%s" % (
                ws.title, c.coordinate, t, "" if v is None else repr(v) if isinstance(v, float) else v,
                c.number_format, 1 if font.b else 0, 1 if font.i else 0, font.name, font.sz, color, fill, border))
    for m in ws.merged_cells.ranges:
        print("merge %s %s" % (ws.title, m.coord))
    for letter, dim in sorted(ws.column_dimensions.items()):
        if dim.width:
            print("width %s %s %.2f" % (ws.title, letter, dim.width))

# Pictures, read from the package itself (openpyxl keeps them only with an imaging library):
# the drawing of each sheet and the top-left cell of each picture it anchors.
import re
import zipfile

with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
    for i, title in enumerate(wb.sheetnames, start=1):
        rels = "xl/worksheets/_rels/sheet%d.xml.rels" % i
        if rels not in names:
            continue
        for target in re.findall(r'Target="../drawings/(drawing\d+\.xml)"', z.read(rels).decode()):
            xml = z.read("xl/drawings/" + target).decode()
            for col, row in re.findall(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>-?\d+</xdr:colOff><xdr:row>(\d+)</xdr:row>", xml):
                print("picture %s %s%d" % (title, openpyxl.utils.get_column_letter(int(col) + 1), int(row) + 1))
