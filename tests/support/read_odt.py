# Prints what LibreOffice made of a document (converted to ODT beforehand), one fact a line:
#   tables <n>
#   table <i> rows <r> columns <c>
#   row <i> <cell>|<cell>|...
#   para <text>              (paragraphs outside tables, with "shaded" when they have a background)
#   images <n> <width> <height>   (sizes as written, e.g. 2.54cm)
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}
z = zipfile.ZipFile(sys.argv[1])
root = ET.fromstring(z.read("content.xml"))
styles_root = ET.fromstring(z.read("styles.xml"))


def q(tag):
    p, t = tag.split(":")
    return "{%s}%s" % (NS[p], t)


backgrounds = {}
parents = {}
for doc in (styles_root, root):
    for st in doc.iter(q("style:style")):
        name = st.get(q("style:name"))
        parents[name] = st.get(q("style:parent-style-name"))
        for props in st.iter(q("style:paragraph-properties")):
            bg = props.get(q("fo:background-color"))
            if bg and bg != "transparent":
                backgrounds[name] = bg


def background(name):
    while name:
        if name in backgrounds:
            return backgrounds[name]
        name = parents.get(name)
    return None


def text_of(el):
    """The text as it reads: runs of blanks (text:s), tabs and line breaks expanded."""
    out = [el.text or ""]
    for child in el:
        if child.tag == q("text:s"):
            out.append(" " * int(child.get(q("text:c"), "1")))
        elif child.tag == q("text:tab"):
            out.append("\t")
        elif child.tag == q("text:line-break"):
            out.append("\n")
        else:
            out.append(text_of(child))
        out.append(child.tail or "")
    # LibreOffice's RTF import keeps a run of blanks as blanks with six-per-em spaces between.
    return "".join(out).replace("\u2006", "")


body = root.find(q("office:body")).find(q("office:text"))
tables = body.findall(q("table:table"))
print("tables %d" % len(tables))
for i, t in enumerate(tables):
    rows = t.findall(".//" + q("table:table-row"))
    cols = max((len(r.findall(q("table:table-cell"))) for r in rows), default=0)
    print("table %d rows %d columns %d" % (i, len(rows), cols))
    for r in rows:
        print("row %d %s" % (i, "|".join(text_of(c) for c in r.findall(q("table:table-cell")))))
for el in body:
    if el.tag in (q("text:p"), q("text:h")):
        bg = background(el.get(q("text:style-name")))
        print("para %s%s" % (text_of(el), " shaded %s" % bg if bg else ""))
frames = list(root.iter(q("draw:frame")))
for f in frames:
    print("image %s %s" % (f.get(q("svg:width")), f.get(q("svg:height"))))
