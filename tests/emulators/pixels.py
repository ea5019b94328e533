#!/usr/bin/env python3
"""Reads screenshots of a terminal (binary PPM, as `import -window root ppm:FILE` writes them).

    pixels.py grid SHOT                 the cell grid from the calibration picture: "X Y W H"
    pixels.py pixel SHOT X Y            one pixel as RRGGBB
    pixels.py cell SHOT X Y W H ROW COL [BAND]
                                        the colours of one cell, most pixels first, as
                                        "RRGGBB:count ..."; BAND "bottom" takes the lowest quarter
                                        of the cell only (where an underline cursor is drawn),
                                        "top" the rest
    pixels.py row SHOT X Y W H ROW FIRST LAST
                                        the background (most common colour) of each cell from
                                        column FIRST to LAST, one per line
    pixels.py extent SHOT X Y W H ROW   the first and last column of ROW whose cells are not all
                                        in the colour of the row's last cell, "FIRST LAST" (or "-")

The calibration picture is a blank terminal with one magenta cell (256-colour index 201) at the
top left and one at the bottom right: their bounding boxes give the origin and the size of a cell.
"""
import re
import sys
from collections import Counter


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            while data[pos : pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos : pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1 :]


class Image:
    def __init__(self, path):
        self.width, self.height, self.data = read_ppm(path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i : i + 3].hex().upper()

    def colours(self, x0, y0, x1, y1):
        count = Counter()
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                count[self.at(x, y)] += 1
        return count


# Calibration magenta: red and blue high, green low (256-colour index 201 in every palette).
CALIBRATION = re.compile(rb"(?=[\xc0-\xff][\x00-\x40][\xc0-\xff])")


def grid(image):
    # The two calibration cells are drawn in a colour no terminal's own decoration uses.
    points = []
    for match in CALIBRATION.finditer(image.data):
        if match.start() % 3 == 0:
            i = match.start() // 3
            points.append((i % image.width, i // image.width))
    if not points:
        raise SystemExit("no calibration cells")

    def box_near(px, py):
        near = [(x, y) for x, y in points if abs(x - px) < 60 and abs(y - py) < 60]
        return (min(x for x, _ in near), min(y for _, y in near),
                max(x for x, _ in near), max(y for _, y in near))

    first = box_near(*min(points, key=lambda p: (p[1], p[0])))
    last = box_near(*max(points, key=lambda p: (p[1], p[0])))
    if last == first:
        raise SystemExit("one calibration cell only")
    # Fractional cell sizes (a font whose advance is not whole) from the distance between them.
    width = (last[0] - first[0]) / 79.0
    height = (last[1] - first[1]) / 24.0
    return f"{first[0]} {first[1]} {width:.3f} {height:.3f}"


def cell_box(x, y, w, h, row, column):
    return (
        int(round(x + column * w)),
        int(round(y + row * h)),
        int(round(x + (column + 1) * w)),
        int(round(y + (row + 1) * h)),
    )


def main(argv):
    command, path = argv[1], argv[2]
    image = Image(path)
    if command == "grid":
        print(grid(image))
    elif command == "pixel":
        print(image.at(int(argv[3]), int(argv[4])))
    elif command in ("cell", "row", "extent"):
        x, y, w, h = float(argv[3]), float(argv[4]), float(argv[5]), float(argv[6])
        row = int(argv[7])
        if command == "cell":
            x0, y0, x1, y1 = cell_box(x, y, w, h, row, int(argv[8]))
            band = argv[9] if len(argv) > 9 else "all"
            split = y1 - max(2, (y1 - y0) // 4)
            if band == "bottom":
                y0 = split
            elif band == "top":
                y1 = split
            count = image.colours(x0, y0, x1, y1)
            print(" ".join(f"{c}:{n}" for c, n in count.most_common()))
        elif command == "row":
            for column in range(int(argv[8]), int(argv[9]) + 1):
                x0, y0, x1, y1 = cell_box(x, y, w, h, row, column)
                print(image.colours(x0, y0, x1, y1).most_common(1)[0][0])
        else:
            columns = int(round((image.width - x) / w))
            cells = []
            for column in range(columns):
                x0, y0, x1, y1 = cell_box(x, y, w, h, row, column)
                if x1 > image.width:
                    break
                cells.append(image.colours(x0, y0, x1, y1))
            last = cells[-1]
            used = [i for i, c in enumerate(cells) if c != last]
            print(f"{used[0]} {used[-1]}" if used else "-")
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
