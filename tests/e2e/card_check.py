"""Checks a key reference card: the page as HTML, and the PDF a browser printed of it.

    card_check.py html CARD.html
        valid HTML5, self-contained: no script, no link, no reference outside the page
    card_check.py pdf CARD.html CARD.pdf DUMP.txt
        every key's texts inside the key's box on paper, no two words overlapping, each drawing
        on a page of its own and within it, every binding of the dump in the tables

The drawings carry invisible markers at known places (M0 and M1 on one baseline in two sizes,
M2 far to the right): from where the PDF puts them follow the scale and the offset that take the
drawing's units to the page's points, and the font's ascent that places a baseline in a word's box.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import html5lib

SVG = "{http://www.w3.org/2000/svg}"
XHTML = "{http://www.w3.org/1999/xhtml}"
EPS = 0.35  # points: rounding in the PDF and in pdftotext
MARKS = ("M0", "M1", "M2")

errors = []


def error(text):
    errors.append(text)


def read_page(path):
    with open(path, "rb") as f:
        data = f.read()
    return data


def check_html(path):
    data = read_page(path)
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        doc = parser.parse(data)
    except html5lib.html5parser.ParseError as e:
        error(f"{path}: not valid HTML5: {e}")
        return
    if not data.startswith(b"<!DOCTYPE html>"):
        error(f"{path}: no doctype first")
    for element in doc.iter():
        tag = element.tag if isinstance(element.tag, str) else ""
        local = tag.split("}")[-1].lower()
        if local in ("script", "link", "iframe", "img", "object", "embed", "use", "image",
                     "foreignobject", "base", "meta") and not (
                         local == "meta" and set(element.attrib) == {"charset"}):
            error(f"{path}: a <{local}> element")
        for name, value in element.attrib.items():
            name = name.split("}")[-1].lower()
            if name in ("src", "href", "srcset", "action", "data") or name.startswith("on"):
                error(f"{path}: attribute {name}={value!r} on <{local}>")
            if re.search(r"url\(|https?:|@import|javascript:", value, re.I):
                error(f"{path}: {name}={value!r} on <{local}> reaches outside")
        if local == "style" and re.search(r"url\(|https?:|@import", element.text or "", re.I):
            error(f"{path}: the style sheet reaches outside")
    if doc.find(".//head/title") is None:
        error(f"{path}: no title")


def words_of_pdf(path):
    """The pages of pdftotext -bbox: (width, height, [(text, x0, y0, x1, y1)])."""
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True, capture_output=True).stdout
    root = ET.fromstring(out)
    pages = []
    for page in root.iter(XHTML + "page"):
        words = [(w.text or "", float(w.get("xMin")), float(w.get("yMin")), float(w.get("xMax")),
                  float(w.get("yMax"))) for w in page.iter(XHTML + "word")]
        pages.append((float(page.get("width")), float(page.get("height")), words))
    return pages


def drawings_of(path):
    doc = html5lib.parse(read_page(path), namespaceHTMLElements=False)
    drawings = []
    for svg in doc.iter(SVG + "svg"):
        view = [float(v) for v in svg.get("viewBox").split()]
        keys, marks = [], {}
        for g in svg.iter(SVG + "g"):
            cls = g.get("class", "").split()
            if "key" not in cls:
                continue
            rect = g.find(SVG + "rect")
            box = tuple(float(rect.get(a)) for a in ("x", "y", "width", "height"))
            texts = ["".join(t.itertext()) for t in g.iter(SVG + "text")]
            keys.append({"class": cls, "box": box, "texts": texts})
        for t in svg.iter(SVG + "text"):
            if t.get("class") == "mark":
                marks[t.text] = (float(t.get("x")), float(t.get("y")), float(t.get("font-size")))
        drawings.append({"view": view, "keys": keys, "marks": marks,
                         "label": svg.get("aria-label")})
    return drawings


def inside(word, box, eps=EPS):
    _, x0, y0, x1, y1 = word
    bx0, by0, bx1, by1 = box
    return x0 >= bx0 - eps and y0 >= by0 - eps and x1 <= bx1 + eps and y1 <= by1 + eps


def centre_in(word, box):
    _, x0, y0, x1, y1 = word
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return box[0] <= cx <= box[2] and box[1] <= cy <= box[3]


def overlap(a, b, eps=EPS):
    return (min(a[3], b[3]) - max(a[1], b[1]) > eps) and (min(a[4], b[4]) - max(a[2], b[2]) > eps)


def letters(texts):
    return sorted("".join(texts).replace(" ", ""))


def check_drawing(name, drawing, page):
    width, height, words = page
    found = {m: [w for w in words if w[0] == m] for m in MARKS}
    if any(len(found[m]) != 1 for m in MARKS):
        error(f"{name}: markers on the page: {found}")
        return
    (x0, y0, s0), (x1, _, s1), (x2, _, _) = (drawing["marks"][m] for m in MARKS)
    m0, m1, m2 = (found[m][0] for m in MARKS)
    scale = (m2[1] - m0[1]) / (x2 - x0)
    ascent = (m0[2] - m1[2]) / (scale * (s1 - s0))
    if not 0.6 < ascent < 1.2 or abs(m1[1] - (m0[1] + scale * (x1 - x0))) > EPS:
        error(f"{name}: the markers do not agree (ascent {ascent:.3f})")
        return
    ox = m0[1] - scale * x0
    oy = m0[2] + scale * ascent * s0 - scale * y0

    def on_paper(box):
        x, y, w, h = box
        return (ox + scale * x, oy + scale * y, ox + scale * (x + w), oy + scale * (y + h))

    vx, vy, vw, vh = drawing["view"]
    whole = on_paper((vx, vy, vw, vh))
    if whole[0] < -EPS or whole[1] < -EPS or whole[2] > width + EPS or whole[3] > height + EPS:
        error(f"{name}: the drawing {whole} leaves its page of {width} x {height}")
    # Nothing on the page made the browser shrink it: the drawing spans the page but the margins.
    if whole[2] - whole[0] < 0.9 * width:
        error(f"{name}: the drawing is {whole[2] - whole[0]:.0f} points wide on a page of {width}")
    text_words = [w for w in words if w[0] not in MARKS]
    boxes = [on_paper(k["box"]) for k in drawing["keys"]]
    held = [[] for _ in boxes]
    for word in text_words:
        for i, box in enumerate(boxes):
            if centre_in(word, box):
                held[i].append(word)
                if not inside(word, box):
                    error(f"{name}: '{word[0]}' {word[1:]} leaves its key {box}")
    if not any("bound" in key["class"] for key in drawing["keys"]):
        error(f"{name}: a drawing with no key bound")
    for key, box, got in zip(drawing["keys"], boxes, held):
        if letters(w[0] for w in got) != letters(key["texts"]):
            error(f"{name}: the key {key['texts']} at {box} holds {[w[0] for w in got]}")
    for i, a in enumerate(text_words):
        for b in text_words[i + 1:]:
            if overlap(a, b):
                error(f"{name}: '{a[0]}' {a[1:]} and '{b[0]}' {b[1:]} overlap")


def command_labels(path):
    doc = html5lib.parse(read_page(path), namespaceHTMLElements=False)
    table = doc.find(".//table[@class='commands']")
    return [("".join(tr[1].itertext())) for tr in table.find("tbody")]


def dump_bindings(path):
    """(key as the card names it, command, shown in the table by command) from the dump."""
    bindings = []
    for line in open(path, encoding="utf-8"):
        m = re.match(r"key (.*?)\s*= (-?\d+)(?:\s+# (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        spec, command, comment = m.group(1), int(m.group(2)), m.group(3) or ""
        name = re.sub(r" \(0x[0-9A-F]{4}\)$", "", spec)
        bindings.append((name, command, "bound again" not in comment and 1 <= command <= 55))
    return bindings


def check_tables(pdf, dump, labels):
    text = subprocess.run(["pdftotext", "-raw", pdf, "-"], check=True,
                          capture_output=True).stdout.decode()
    text = " ".join(text.split())
    start = text.find("By command")
    others = text.find("Bindings no key shows", start)
    end = others if others >= 0 else len(text)
    table = text[start:end]
    # The rows by their command's number and label, in order.
    rows, position = [], 0
    for n, label in enumerate(labels, 1):
        at = table.find(f" {n} {label} ", position)
        if at < 0:
            error(f"{pdf}: no row {n} {label} in the table by command")
            return
        rows.append(at)
        position = at + 1
    rows.append(len(table))
    for name, command, shown in dump:
        if shown:
            row = table[rows[command - 1]:rows[command]]
            if f" {name} " not in f" {row} ":
                error(f"{pdf}: '{name}' not in the row of command {command}: {row[:200]}")
        elif others < 0 or f" {name} " not in text[others:] + " ":
            error(f"{pdf}: '{name}' ({command}) not among the bindings no key shows")


def main():
    if sys.argv[1] == "html":
        check_html(sys.argv[2])
    else:
        html, pdf, dump = sys.argv[2:5]
        drawings = drawings_of(html)
        pages = words_of_pdf(pdf)
        marked = [p for p in pages if any(w[0] == "M0" for w in p[2])]
        if len(marked) != len(drawings):
            error(f"{pdf}: {len(drawings)} drawings, {len(marked)} pages with markers")
        for drawing, page in zip(drawings, marked):
            check_drawing(f"{pdf} {drawing['label']}", drawing, page)
        check_tables(pdf, dump_bindings(dump), command_labels(html))
    for e in errors[:40]:
        print("FAIL:", e, file=sys.stderr)
    if len(errors) > 40:
        print(f"FAIL: {len(errors) - 40} more", file=sys.stderr)
    sys.exit(1 if errors else 0)


main()
