#!/usr/bin/env python3
"""Draws the pictures of the classic till under assets/classic/ with ImageMagick.

Run from the top of the tree: scripts/make_classic_assets.py (needs `convert`).
Every picture is a simple drawing of shapes and gradients; run it again after a change
and commit the PNGs and the GIF it writes.
"""
import math
import os
import subprocess
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "classic")


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def base_image():
    # The till's background: a cool grey gradient, a lighter band for the header, and
    # the frames under the ordering screen's regions: the ticket panel on the left, the
    # keys and categories in the middle, the well of the article grid on the right.
    path = os.path.join(OUT, "pos_base.png")
    convert("-size", "970x600", "gradient:#dfe3ea-#c3c8d4",
            "-fill", "#c8cedb", "-draw", "rectangle 0,0 969,81",
            "-fill", "#aeb6c8", "-draw", "rectangle 0,80 969,81",
            "-fill", "#f4f5f8", "-stroke", "#9aa1b3", "-strokewidth", "1",
            "-draw", "roundrectangle 6,86 272,594 6,6",
            "-fill", "#e9ecf2", "-draw", "roundrectangle 278,86 465,594 6,6",
            "-fill", "#e9ecf2", "-draw", "roundrectangle 474,86 962,594 6,6",
            "-stroke", "none", "-fill", "#d3d8e2",
            "-draw", "rectangle 284,337 459,337",
            "-strip", "PNG24:" + path)


def sprite(name, width, height, top, bottom, border, selected_top, selected_bottom, selected_border):
    # Three looks stacked: normal, selected, and a spare third the buttons never show.
    with tempfile.TemporaryDirectory() as tmp:
        parts = []
        looks = [(top, bottom, border), (selected_top, selected_bottom, selected_border),
                 ("#9a9a9a", "#7d7d7d", "#5e5e5e")]
        for index, (a, b, edge) in enumerate(looks):
            part = os.path.join(tmp, f"{index}.png")
            convert("-size", f"{width}x{height}", f"gradient:{a}-{b}",
                    "-fill", "none", "-stroke", edge, "-strokewidth", "2",
                    "-draw", f"roundrectangle 1,1 {width - 2},{height - 2} 5,5",
                    "-stroke", "#ffffff80", "-strokewidth", "1",
                    "-draw", f"line 4,3 {width - 5},3", part)
            parts.append(part)
        convert(*parts, "-append", "-strip", "PNG32:" + os.path.join(OUT, name))


def sprites():
    sprite("pos_botoes_cinza_peq.png", 120, 45, "#fbfbfb", "#d6d7db", "#a9abb2",
           "#ffe2b0", "#f6b14c", "#d98a12")
    sprite("pos_botoes_azul_peq.png", 120, 45, "#d9ecf7", "#8fc3e3", "#4f8db5",
           "#9fd3f2", "#3f8fc4", "#1d5f8a")
    sprite("pos_botoes_linha_c_peq.png", 120, 45, "#f7f3ea", "#e0d6c0", "#b5a782",
           "#fbe7c2", "#eec37a", "#c99537")
    # The grid rows a to d of the category and article grids, each in its own colour.
    rows = {"a": ("#eef2fb", "#c6d1ec", "#7f93c2", "#d5e0fa", "#93aee8", "#4d6fb8"),
            "b": ("#f5eefb", "#dccbee", "#a486c9", "#ead9fb", "#c19de9", "#7d52b0"),
            "c": ("#f7f3ea", "#e0d6c0", "#b5a782", "#fbe7c2", "#eec37a", "#c99537"),
            "d": ("#fbeeee", "#eccaca", "#c28585", "#fad6d6", "#e89a9a", "#b55252")}
    for letter, colours in rows.items():
        if letter != "c":
            sprite(f"pos_botoes_linha_{letter}_peq.png", 120, 45, *colours)
        sprite(f"pos_botoes_linha_{letter}.png", 160, 60, *colours)
    sprite("pos_botoes_linha_e.png", 160, 60, "#eef6ec", "#c9e2c3", "#89b27f",
           "#d8f0d1", "#9fd18f", "#5f9a50")
    sprite("pos_botoes_linha_e_peq.png", 120, 45, "#eef6ec", "#c9e2c3", "#89b27f",
           "#d8f0d1", "#9fd18f", "#5f9a50")


def logo():
    # An orange rounded square with a white bar and stem, drawn at twice its shown size.
    convert("-size", "96x96", "xc:none",
            "-fill", "#f29400", "-draw", "roundrectangle 4,4 91,91 18,18",
            "-fill", "#ffffff", "-draw", "roundrectangle 22,22 73,35 5,5",
            "-draw", "roundrectangle 41,22 54,76 5,5",
            "-strip", "PNG32:" + os.path.join(OUT, "trelmo-logo.png"))


def loading():
    # Twelve frames of a ring of dots, one brighter dot going round.
    size, dots, radius = 240, 12, 88
    with tempfile.TemporaryDirectory() as tmp:
        frames = []
        for frame in range(dots):
            draws = []
            for dot in range(dots):
                age = (frame - dot) % dots
                shade = max(0, 255 - age * 18)
                colour = f"#{shade:02x}{int(shade * 0.58):02x}{0:02x}" if age < 6 else "#c8cedb"
                angle = 2 * math.pi * dot / dots - math.pi / 2
                x = size / 2 + radius * math.cos(angle)
                y = size / 2 + radius * math.sin(angle)
                r = 18 if age == 0 else 14
                draws += ["-fill", colour, "-draw", f"circle {x:.1f},{y:.1f} {x + r:.1f},{y:.1f}"]
            path = os.path.join(tmp, f"{frame:02d}.png")
            convert("-size", f"{size}x{size}", "xc:none", *draws, path)
            frames.append(path)
        convert("-dispose", "background", "-delay", "8", "-loop", "0", *frames,
                os.path.join(OUT, "pos_loading_paga.gif"))


def main():
    os.makedirs(OUT, exist_ok=True)
    base_image()
    sprites()
    logo()
    loading()
    return 0


if __name__ == "__main__":
    sys.exit(main())
