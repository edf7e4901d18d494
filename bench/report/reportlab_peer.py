#!/usr/bin/python3
"""The peer of the report benchmark: the same banded supplier list drawn with reportlab.

Usage: reportlab_peer.py rows.csv out.pdf   (prints the seconds spent laying out and drawing)
"""
import sys
import time
from datetime import datetime

from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONTS = "/usr/share/fonts/truetype/liberation2/"
for name, file in (("Sans", "LiberationSans-Regular.ttf"), ("Sans-Bold", "LiberationSans-Bold.ttf"),
                   ("Sans-Italic", "LiberationSans-Italic.ttf")):
    pdfmetrics.registerFont(TTFont(name, FONTS + file))

PAGE_W, PAGE_H = 210.0, 297.0
MARGIN = 6.35
WIDTH = PAGE_W - 2 * MARGIN
HEADER, GROUP_HEADER, DETAIL, GROUP_FOOTER, SUMMARY, FOOTER = 33.338, 9.525, 4.233, 7.408, 4.233, 3.704


def money(value):
    text = f"{value:,.2f}"
    return text.replace(",", "\x00").replace(".", ",").replace("\x00", ".")


def main():
    rows = []
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            c = line.rstrip("\n").split(";")
            rows.append((c[0], c[1], float(c[2]), float(c[3]), float(c[4]), c[5], float(c[6]), c[7]))
    start = time.perf_counter()

    # Lay out first: the page description needs the page count.
    pages = [[]]
    y = MARGIN + HEADER
    bottom = PAGE_H - MARGIN - FOOTER

    def place(kind, height, data):
        nonlocal y
        if y + height > bottom + 1e-6 and pages[-1]:
            pages.append([])
            y = MARGIN + HEADER
        pages[-1].append((kind, y, data))
        y += height

    group_sum = 0.0
    for i, r in enumerate(rows):
        if i == 0 or r[5] != rows[i - 1][5]:
            if i > 0:
                place("gf", GROUP_FOOTER, group_sum)
            group_sum = 0.0
            place("gh", GROUP_HEADER, r[5])
        group_sum += r[2]
        place("d", DETAIL, r)
    place("gf", GROUP_FOOTER, group_sum)
    place("s", SUMMARY, rows[-1][6])

    produced = datetime.now().strftime("%d/%m/%Y %H:%M")
    c = canvas.Canvas(sys.argv[2], pagesize=(PAGE_W * mm, PAGE_H * mm))
    c.setTitle("Report")

    def text(x, top, s, font="Sans", size=8, right=False, width=0.0):
        c.setFont(font, size)
        base = PAGE_H - top - size * 0.905 * 25.4 / 72
        if right:
            c.drawRightString((MARGIN + x + width) * mm, base * mm, s)
        else:
            c.drawString((MARGIN + x) * mm, base * mm, s)

    def hline(top):
        c.setLineWidth(0.75)
        yy = (PAGE_H - top - 0.75 * 25.4 / 72 / 2) * mm
        c.line(MARGIN * mm, yy, (MARGIN + WIDTH) * mm, yy)

    total_pages = len(pages)
    for n, page in enumerate(pages, start=1):
        t = MARGIN
        c.setFillColorRGB(30 / 255, 90 / 255, 160 / 255)
        c.rect((MARGIN + 3.44) * mm, (PAGE_H - t - 16.14) * mm, 27.517 * mm, 16.14 * mm, stroke=0, fill=1)
        c.setFillColorRGB(0, 0, 0)
        text(114.036, t + 10.054, "Curva ABC de Fornecedores", "Sans-Bold", 14, True, 76.729)
        hline(t + 16.669)
        text(14.288, t + 18.256, "Empresa:", "Sans-Italic", 8, True, 12.435)
        text(27.517, t + 18.256, "EMPRESA DE DEMONSTRAÇÃO (1)", "Sans-Italic")
        text(1.588, t + 21.96, "Período Aprovação:", "Sans-Italic", 8, True, 25.061)
        text(27.517, t + 21.96, "01/01/2024 a", "Sans-Italic")
        text(46.567, t + 21.96, "31/12/2024", "Sans-Italic")
        c.setLineWidth(0.57)
        c.rect((MARGIN + 23.548) * mm, (PAGE_H - t - 29.104 - 3.44) * mm, 3.44 * mm, 3.44 * mm)
        c.line((MARGIN + 24.2) * mm, (PAGE_H - t - 30.9) * mm, (MARGIN + 25) * mm, (PAGE_H - t - 31.8) * mm)
        c.line((MARGIN + 25) * mm, (PAGE_H - t - 31.8) * mm, (MARGIN + 26.3) * mm, (PAGE_H - t - 29.9) * mm)
        text(27.517, t + 29.369, "Considerar Rede", "Sans-Italic")
        hline(t + 32.808)
        for kind, top, data in page:
            if kind == "gh":
                text(1.905, top + 0.794, "Curva ", "Sans-Bold", 10, True, 10.795)
                text(12.7, top + 0.794, data, "Sans-Bold", 10)
                hline(top + 5.292)
                for caption, left, width in (("Fornecedor ", 1.058, 16.669), ("Razão Social ", 19.579, 17.463),
                                             (" Valor Total ", 141.817, 15.081),
                                             (" Participação (%) ", 159.492, 22.013),
                                             (" Curva(%) ", 184.044, 13.335)):
                    text(left, top + 5.821, caption, right=True, width=width)
                hline(top + 9.26)
            elif kind == "d":
                text(1.323, top + 0.529, data[0], right=True, width=15.61)
                text(19.579, top + 0.529, data[1])
                text(126.736, top + 0.529, money(data[2]), right=True, width=29.633)
                text(165.365, top + 0.529, money(data[3]), right=True, width=15.61)
                text(184.415, top + 0.529, money(data[4]), right=True, width=12.435)
            elif kind == "gf":
                hline(top)
                text(5.821, top + 0.265, "SubTotal ", right=True, width=11.906)
                text(124.619, top + 0.265, money(data), right=True, width=31.75)
            elif kind == "s":
                hline(top)
                text(9.79, top + 0.265, " Total ", right=True, width=7.938)
                text(125.677, top + 0.265, money(data), right=True, width=30.692)
        f = PAGE_H - MARGIN - FOOTER
        hline(f)
        text(0.529, f + 0.445, "Orvix - Sistemas Corporativos")
        text(66.94, f + 0.529, "Usuário:")
        text(78.052, f + 0.529, rows[0][7])
        text(141.288, f + 0.529, "Emissão:")
        text(153.723, f + 0.529, produced)
        text(182.827, f + 0.529, f"Página {n} de {total_pages}")
        c.showPage()
    c.save()
    print(f"{time.perf_counter() - start:.4f} {total_pages}")


if __name__ == "__main__":
    main()
