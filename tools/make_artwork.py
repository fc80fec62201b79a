#!/usr/bin/python3
"""Writes the panel's seven SVG artworks into assets/.

The six instrument pieces (knob face and pointer, the two switch states, the meter dial and needle)
are pure geometry. The nameplate's lettering is turned into vector outlines from the fetched fonts
(tools/fetch_fonts.sh), so the drawing never depends on a font being installed where it is shown.

The SVGs are committed; the build does not run this script. Run it again only to change the
artwork. It needs Debian's python3-fonttools (apt-get install python3-fonttools), hence the
system interpreter in the first line.

Usage: tools/make_artwork.py
"""

import math
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
FONTS = ROOT / "third_party" / "fonts"

PAPER = "#F4EFE2"
INK = "#1B1813"
RED = "#C8392B"
GRAPHITE = "#5B5750"
TEAL = "#2E6B5F"


def num(value):
    """At most two decimals, no trailing zeros, no negative zero."""
    text = "%.2f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def document(width, height, title, body):
    # One line, no XML declaration, no trailing newline: the byte sizes are part of the design.
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %s %s" width="%s" height="%s">'
            "<title>%s</title>%s</svg>" % (width, height, width, height, title, body))


def scale_ticks(cx, cy, first_degrees, step_degrees, long_radii, short_radii, stroke_width):
    """Eleven ticks clockwise from straight up; the first, middle and last are the long ones."""
    body = ""
    for i in range(11):
        angle = math.radians(first_degrees + i * step_degrees)
        is_long = i in (0, 5, 10)
        inner, outer = long_radii if is_long else short_radii
        points = [num(v) for v in (cx + inner * math.sin(angle), cy - inner * math.cos(angle),
                                   cx + outer * math.sin(angle), cy - outer * math.cos(angle))]
        body += ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
                 'stroke-linecap="round"/>' % (*points, PAPER if is_long else GRAPHITE, stroke_width))
    return body


def knob_face():
    return document(80, 80, "Knob face",
                    scale_ticks(40, 40, -135, 27, (31, 37), (32.5, 36), "1.6")
                    + '<circle cx="40" cy="40" r="26" fill="%s" stroke="%s" stroke-width="1.6"/>'
                    % (INK, GRAPHITE)
                    + '<circle cx="40" cy="40" r="2.2" fill="%s"/>' % PAPER)


def knob_pointer():
    return document(80, 80, "Knob pointer (rotate about 40,40)",
                    '<line x1="40" y1="15.5" x2="40" y2="30" stroke="%s" stroke-width="3.2" '
                    'stroke-linecap="round"/>' % RED)


def toggle(title, track_fill, track_stroke, thumb_x):
    return document(44, 24, title,
                    '<rect x="1" y="1" width="42" height="22" rx="11" fill="%s" stroke="%s" '
                    'stroke-width="1.6"/>' % (track_fill, track_stroke)
                    + '<circle cx="%s" cy="12" r="7.5" fill="%s"/>' % (thumb_x, PAPER))


def arc_point(cx, cy, radius, degrees):
    angle = math.radians(degrees)
    return num(cx + radius * math.sin(angle)) + " " + num(cy - radius * math.cos(angle))


def meter_dial():
    arc = "M%s A70.5 70.5 0 0 1 %s" % (arc_point(70, 76, 70.5, 30), arc_point(70, 76, 70.5, 55))
    return document(140, 84, "Truth meter dial",
                    scale_ticks(70, 76, -55, 11, (58, 67), (60, 65.5), "1.7")
                    + '<path d="%s" fill="none" stroke="%s" stroke-width="3.4" '
                    'stroke-linecap="round"/>' % (arc, TEAL))


def meter_needle():
    return document(140, 84, "Truth meter needle (rotate about 70,76)",
                    '<path d="M67.6 76 L70 19 L72.4 76 Z" fill="%s"/>' % RED
                    + '<circle cx="70" cy="76" r="4.2" fill="%s" stroke="%s" stroke-width="1.4"/>'
                    % (PAPER, INK))


def outlined_text(font_file, text, left, baseline, width, tracking_em=0.0):
    """The text's glyph outlines as SVG path data, scaled so that it spans exactly `width`."""
    from fontTools.pens.svgPathPen import SVGPathPen
    from fontTools.pens.transformPen import TransformPen
    from fontTools.ttLib import TTFont

    font = TTFont(str(FONTS / font_file))
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    names = [cmap[ord(c)] for c in text]
    tracking = tracking_em * font["head"].unitsPerEm
    advance_units = sum(font["hmtx"][n][0] for n in names) + tracking * (len(names) - 1)
    scale = width / advance_units

    pen = SVGPathPen(glyphs, ntos=num)
    x = left
    for name in names:
        glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
        x += (font["hmtx"][name][0] + tracking) * scale
    return pen.getCommands()


def nameplate():
    width, height = "144.01", "46.8"
    badge = 21.28
    badge_y = (46.8 - badge) / 2
    # A pitch trace across the badge: it settles, jumps up a step and holds, like a run on the
    # strip chart.
    trace = "M4.6 %s L8.2 %s L10.2 %s L12.6 %s L14.4 %s L18.5 %s" % tuple(
        num(badge_y + y) for y in (13.9, 13.9, 5.9, 16.6, 9.4, 9.4))
    name = outlined_text("InstrumentSans_400Regular.ttf", "Soothgage", 27.6, 26.2, 112.0)
    line = outlined_text("IBMPlexMono_400Regular.ttf", "MARROWFEN \u00b7 PITCH TO MIDI",
                         28.0, 37.0, 112.0, tracking_em=0.08)
    return document(width, height, "Chassis nameplate",
                    '<rect x="0.8" y="%s" width="%s" height="%s" rx="3" fill="%s" stroke="%s" '
                    'stroke-width="1.6"/>' % (num(badge_y), badge, badge, INK, PAPER)
                    + '<path d="%s" fill="none" stroke="%s" stroke-width="1.2" '
                    'stroke-linejoin="round" stroke-linecap="round"/>' % (trace, RED)
                    + '<path d="%s" fill="%s"/>' % (name, PAPER)
                    + '<path d="%s" fill="%s"/>' % (line, GRAPHITE))


def main():
    artwork = {
        "knobface.svg": knob_face(),
        "knobpointer.svg": knob_pointer(),
        "toggleon.svg": toggle("Toggle on", TEAL, TEAL, 32),
        "toggleoff.svg": toggle("Toggle off", INK, GRAPHITE, 12),
        "meterdial.svg": meter_dial(),
        "meterneedle.svg": meter_needle(),
        "nameplate.svg": nameplate(),
    }
    for file_name, svg in artwork.items():
        (ASSETS / file_name).write_bytes(svg.encode("utf-8"))
        print("%-16s %5d bytes" % (file_name, len(svg.encode("utf-8"))))


if __name__ == "__main__":
    main()
