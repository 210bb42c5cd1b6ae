#!/usr/bin/env python3
"""Writes every picture of the resource file as SVG and renders it to PNG.

Usage: generate.py --out DIR [--manifest FILE] [--jobs N]
  --out       folder for the PNG files (SVG sources go to DIR/svg)
  --manifest  also write the images table (id, file, width, height, note)

One palette and one glyph family (glyphs.py) serve every picture. Pressed and
selected forms follow fixed rules: tile icons turn dark on the light pressed tile,
round buttons fill with the accent, drop-down buttons turn into dark squares.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

# The source tree stays clean: no bytecode cache beside the glyphs.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from glyphs import GLYPHS  # noqa: E402

# Colours the screens draw around the pictures: tiles, borders, selection, and the
# list highlight (the 32-bit word 0x0000FF is red in this pixel layout).
TILE = '#0F0F0F'
BORDER = '#525252'
SELECT = '#969696'
WHITE = '#FFFFFF'
ACCENT = '#FF2B2B'
ACCENT_DEEP = '#C41515'
LEFT = '#00AAFF'   # colour of the "L" side on the balance screen (word 0xFFAA00)
PANEL = '#858585'  # drop-down panel background
INK = '#141414'

IMAGES = []  # (id, name, width, height, note, svg text)


def add(rid, name, w, h, note, body, defs=''):
    text = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<defs>%s</defs>%s</svg>\n') % (w, h, w, h, defs, body)
    IMAGES.append((rid, name, w, h, note, text))


def glyph(name, cx, cy, size, color, accent=None, sw=1.8):
    """Draws glyph `name` centred on cx, cy with a box of `size` pixels."""
    k = size / 24.0
    accent = accent or color
    out = ['<g transform="translate(%.2f %.2f) scale(%.4f)">' % (cx - size / 2.0, cy - size / 2.0, k)]
    for kind, data in GLYPHS[name]:
        if kind in ('s', 'a'):
            out.append('<path d="%s" fill="none" stroke="%s" stroke-width="%.2f" stroke-linecap="round" '
                       'stroke-linejoin="round"/>' % (data, color if kind == 's' else accent, sw))
        elif kind == 'f':
            out.append('<path d="%s" fill="%s"/>' % (data, color))
        elif kind == 'c':
            out.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>' % (data[0], data[1], data[2], color))
    out.append('</g>')
    return ''.join(out)


def rrect(x, y, w, h, r, fill='none', stroke='none', sw=0, extra=''):
    return ('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" rx="%.2f" fill="%s" stroke="%s" '
            'stroke-width="%.2f" %s/>') % (x, y, w, h, r, fill, stroke, sw, extra)


def circle(cx, cy, r, fill='none', stroke='none', sw=0, extra=''):
    return '<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s" stroke="%s" stroke-width="%.2f" %s/>' % (
        cx, cy, r, fill, stroke, sw, extra)


# ---- families of pictures -------------------------------------------------------

def tile_icon(rid, name, g, pressed, note, w=65, h=75, size=54):
    # Frame tiles: white line art on the dark tile; dark on the light pressed tile.
    if pressed:
        body = glyph(g, w / 2.0, h / 2.0, size, INK, ACCENT_DEEP, 1.7)
    else:
        body = glyph(g, w / 2.0, h / 2.0, size, WHITE, ACCENT, 1.6)
    add(rid, name, w, h, note, body)


def list_icon(rid, name, g, note, size=60):
    body = rrect(1.5, 1.5, size - 3, size - 3, 12, '#1A1A1A', BORDER, 1.5)
    body += glyph(g, size / 2.0, size / 2.0, size * 0.62, WHITE, ACCENT, 1.7)
    add(rid, name, size, size, note, body)


def round_button(rid, name, g, pressed, note, w, h, r, gsize):
    cx, cy = w / 2.0, h / 2.0
    if pressed:
        body = circle(cx, cy, r, ACCENT) + glyph(g, cx, cy, gsize, WHITE, WHITE, 1.9)
    else:
        body = circle(cx, cy, r, 'rgba(0,0,0,0.35)', 'rgba(255,255,255,0.55)', 2.5)
        body += glyph(g, cx, cy, gsize, WHITE, ACCENT, 1.9)
    add(rid, name, w, h, note, body)


def dropdown_button(rid, name, g, selected, note, size=88):
    if selected:
        body = rrect(4, 4, size - 8, size - 8, 16, INK, ACCENT, 2.5)
        body += glyph(g, size / 2.0, size / 2.0, 46, WHITE, ACCENT, 1.9)
    else:
        body = rrect(5, 5, size - 10, size - 10, 16, 'rgba(255,255,255,0.12)', '#3C3C3C', 2)
        body += glyph(g, size / 2.0, size / 2.0, 46, '#262626', '#262626', 1.9)
    add(rid, name, size, size, note, body)


def mode_indicator(rid, name, g, note):
    w, h = 73, 46
    body = rrect(2, 2, w - 4, h - 4, 12, 'rgba(0,0,0,0.35)', 'rgba(255,255,255,0.5)', 2)
    body += glyph(g, w / 2.0, h / 2.0, 30, WHITE, ACCENT, 1.9)
    add(rid, name, w, h, note, body)


def title_button(rid, name, g, pressed, note, w, h, gsize):
    cx, cy = w / 2.0, h / 2.0
    body = ''
    if pressed:
        body = rrect(5, 12, w - 10, h - 24, 12, ACCENT)
    body += glyph(g, cx, cy, gsize, WHITE, WHITE if pressed else ACCENT, 2.0)
    add(rid, name, w, h, note, body)


def cover_defs(s):
    return ('<radialGradient id="cg" cx="35%%" cy="30%%" r="85%%"><stop offset="0" stop-color="#2C2C2C"/>'
            '<stop offset="1" stop-color="#080808"/></radialGradient>'
            '<radialGradient id="lb" cx="50%%" cy="50%%" r="50%%"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></radialGradient>') % (ACCENT, ACCENT_DEEP)


def cover(rid, name, s, note):
    c = s / 2.0
    body = '<rect width="%d" height="%d" fill="url(#cg)"/>' % (s, s)
    body += circle(c, c, s * 0.40, '#050505', '#3A3A3A', max(1.0, s / 240.0))
    for i in range(6):
        body += circle(c, c, s * (0.36 - i * 0.035), 'none', 'rgba(255,255,255,%.2f)' % (0.05 + 0.02 * (i % 2)),
                       max(0.8, s / 300.0))
    body += circle(c, c, s * 0.13, 'url(#lb)')
    body += circle(c, c, s * 0.018, '#050505')
    body += glyph('note', s * 0.80, s * 0.80, s * 0.16, 'rgba(255,255,255,0.55)', None, 1.6)
    add(rid, name, s, s, note, body, cover_defs(s))


def wallpaper_svg(kind, w, h):
    sx, sy = w / 480.0, h / 800.0
    g = '<g transform="scale(%.5f %.5f)">' % (sx, sy)
    if kind == 1:
        defs = ('<radialGradient id="w1" cx="30%" cy="20%" r="90%"><stop offset="0" stop-color="#262626"/>'
                '<stop offset="0.6" stop-color="#0E0E0E"/><stop offset="1" stop-color="#040404"/></radialGradient>'
                '<radialGradient id="w1g" cx="0%" cy="100%" r="70%"><stop offset="0" stop-color="' + ACCENT +
                '" stop-opacity="0.35"/><stop offset="1" stop-color="' + ACCENT + '" stop-opacity="0"/></radialGradient>')
        body = '<rect width="480" height="800" fill="url(#w1)"/><rect width="480" height="800" fill="url(#w1g)"/>'
        for i in range(14):
            body += circle(560, 860, 180 + i * 34, 'none', 'rgba(255,255,255,%.3f)' % (0.035 + 0.012 * (i % 3)), 1.5)
    elif kind == 2:
        defs = ('<linearGradient id="w2" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0D1624"/>'
                '<stop offset="1" stop-color="#030406"/></linearGradient>')
        body = '<rect width="480" height="800" fill="url(#w2)"/>'
        import math
        for j in range(9):
            pts = []
            for x in range(0, 481, 8):
                y = 430 + (j - 4) * 22 + math.sin(x / 480.0 * math.pi * (2 + j * 0.35) + j) * (60 - abs(j - 4) * 9)
                pts.append('%d %.1f' % (x, y))
            body += '<path d="M%s" fill="none" stroke="%s" stroke-opacity="%.2f" stroke-width="2"/>' % (
                ' L'.join(pts), LEFT, 0.10 + 0.05 * (4 - abs(j - 4)))
    else:
        defs = ('<linearGradient id="w3" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1E1E1E"/>'
                '<stop offset="1" stop-color="#060606"/></linearGradient>')
        body = '<rect width="480" height="800" fill="url(#w3)"/>'
        for i in range(7):
            body += '<path d="M%d 0 L%d 0 L%d 800 L%d 800 Z" fill="rgba(255,255,255,%.3f)"/>' % (
                -300 + i * 120, -240 + i * 120, 200 + i * 120, 140 + i * 120, 0.015 + 0.01 * (i % 3))
        for y in range(40, 800, 40):
            for x in range(20, 480, 40):
                body += circle(x, y, 1.2, 'rgba(255,255,255,0.07)')
        body += '<path d="M0 800 L480 560 L480 800 Z" fill="' + ACCENT + '" fill-opacity="0.10"/>'
    return defs, g + body + '</g>'


def volume_level_width(level):
    return 328.0 * level / 150.0


# ---- the pictures ------------------------------------------------------------

def build():
    # Balance bar backgrounds, one per position (-1 and -2 share one).
    def balance(rid, pos, note):
        w, h = 422, 87
        left, span = 10.0, 402.0
        def px(p):
            return left + span * (p + 10) / 20.0
        body = rrect(left - 3, 40, span + 6, 7, 3.5, 'rgba(255,255,255,0.18)')
        if pos != 0:
            x0, x1 = sorted((px(0), px(pos)))
            body += rrect(x0, 40, x1 - x0, 7, 3.5, LEFT if pos < 0 else ACCENT)
        for p in range(-10, 11):
            x = px(p)
            lit = (pos < 0 and pos <= p < 0) or (pos > 0 and 0 < p <= pos)
            col = (LEFT if p < 0 else ACCENT) if lit else ('#DDDDDD' if p == 0 else '#5A5A5A')
            big = p == 0 or abs(p) == 10 or abs(p) == 5
            t = 16 if p == 0 else (12 if big else 8)
            body += '<path d="M%.1f %.1f V%.1f M%.1f %.1f V%.1f" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % (
                x, 36 - t, 34, x, 53, 53 + t, col)
        add(rid, 'balance_%s.png' % (('m%d' % -pos) if pos < 0 else ('p%d' % pos)), w, h, note, body)

    order = [2144, 2152, 2151, 2150, 2149, 2148, 2147, 2146, 2145, None, 2143,
             2153, 2155, 2156, 2157, 2158, 2159, 2160, 2161, 2162, 2154]
    for i, rid in enumerate(order):
        pos = i - 10
        if rid is None:
            continue
        if rid == 2145:
            note = 'balance bar at -2 and -1'
            pos = -2
        else:
            note = 'balance bar at %+d' % pos if pos else 'balance bar centred'
        balance(rid, pos, note)
    body = rrect(3, 12, 14, 63, 7, '#EDEDED', '#0F0F0F', 1.5) + rrect(8.5, 30, 3, 27, 1.5, ACCENT)
    add(2163, 'balance_thumb.png', 20, 87, 'balance slider thumb', body)

    # Brightness screen.
    body = glyph('sun', 40, 75, 44, '#8A8A8A', '#8A8A8A', 1.6)
    body += glyph('sun', 382, 75, 84, WHITE, WHITE, 1.6)
    for i in range(10):
        v = int(40 + 215 * i / 9.0)
        body += rrect(80 + i * 25, 50, 20, 50, 4, 'rgb(%d,%d,%d)' % (v, v, v))
    add(2164, 'brightness_picture.png', 428, 150, 'brightness picture', body)
    add(2165, 'brightness_thumb.png', 20, 19, 'brightness slider thumb',
        circle(10, 9.5, 8.5, '#F2F2F2', '#0F0F0F', 1.5) + circle(10, 9.5, 3, ACCENT))
    add(2166, 'brightness_track.png', 8, 19, 'brightness slider track', '<rect y="7" width="8" height="6" fill="rgba(255,255,255,0.25)"/>')
    add(2167, 'brightness_fill.png', 8, 19, 'brightness slider filled part', '<rect y="7" width="8" height="6" fill="%s"/>' % ACCENT)

    # Folder browser rows.
    list_icon(2168, 'row_folder.png', 'folder', 'folder row icon')
    list_icon(2171, 'row_device.png', 'sdcard', 'storage device row icon')

    # Drop-down panel (drawn on a light grey panel).
    add(2174, 'dropdown_handle.png', 32, 18, 'pull-up handle mark',
        '<path d="M6 13 L16 5 L26 13" fill="none" stroke="#2A2A2A" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>')
    add(2175, 'switch_on.png', 92, 92, 'switch on',
        rrect(10, 28, 72, 36, 18, ACCENT, ACCENT_DEEP, 1.5) + circle(64, 46, 14, WHITE))
    add(2176, 'switch_off.png', 92, 92, 'switch off',
        rrect(10, 28, 72, 36, 18, '#4D4D4D', '#3A3A3A', 1.5) + circle(28, 46, 14, '#C8C8C8'))
    add(2188, 'separator.png', 480, 2, 'horizontal separator',
        '<rect width="480" height="1" fill="rgba(0,0,0,0.45)"/><rect y="1" width="480" height="1" fill="rgba(255,255,255,0.22)"/>')
    for sel, nor, g, what in ((2191, 2192, 'inorder', 'in order'), (2189, 2190, 'repeat', 'repeat all'),
                              (2195, 2196, 'shuffle', 'shuffle'), (2193, 2194, 'repeatone', 'repeat one')):
        dropdown_button(sel, 'dd_%s_sel.png' % g, g, True, 'drop-down play mode %s, selected' % what)
        dropdown_button(nor, 'dd_%s.png' % g, g, False, 'drop-down play mode %s' % what)

    # Equaliser band slider: groove (stretched along the slider) and knob.
    add(2199, 'eq_track.png', 41, 8, 'equaliser slider track', '<rect x="17.5" width="6" height="8" fill="rgba(255,255,255,0.22)"/>')
    add(2198, 'eq_thumb.png', 41, 32, 'equaliser slider knob',
        rrect(3, 6, 35, 20, 6, '#E6E6E6', '#0F0F0F', 1.5) + rrect(8, 14.5, 25, 3, 1.5, ACCENT))

    # Lock screen.
    add(2200, 'lock_symbol.png', 116, 140, 'lock symbol', glyph('lock', 58, 70, 112, WHITE, ACCENT, 1.3))
    add(2201, 'lock_groove.png', 400, 106, 'unlock slider groove',
        rrect(2, 2, 396, 102, 51, 'rgba(255,255,255,0.07)', 'rgba(255,255,255,0.35)', 2))
    body = ''
    for i, a in enumerate((0.35, 0.6, 0.9)):
        body += ('<path d="M%d 6 l12 12 -12 12" fill="none" stroke="rgba(255,255,255,%.2f)" stroke-width="4" '
                 'stroke-linecap="round" stroke-linejoin="round"/>') % (30 + i * 34, a)
    add(2203, 'lock_hint.png', 150, 36, 'slide-to-unlock chevrons', body)
    add(2202, 'lock_caption.png', 148, 40, 'unlock hint below the slider',
        glyph('unlock', 42, 20, 30, '#9A9A9A', ACCENT, 1.8) + glyph('arrow', 96, 20, 34, '#9A9A9A', '#9A9A9A', 1.8))
    add(2211, 'lock_fill.png', 8, 93, 'unlock slider filled part', '<rect y="30" width="8" height="33" fill="%s" fill-opacity="0.5"/>' % ACCENT)
    add(2215, 'lock_thumb.png', 93, 93, 'unlock slider knob',
        circle(46.5, 46.5, 42, WHITE, 'rgba(0,0,0,0.4)', 2) + glyph('arrow', 46.5, 46.5, 40, INK, ACCENT, 2.4))

    # Option screens (156-pixel tiles, picture 45 pixels in).
    for nor, sel, g, what in ((2216, 2217, 'addlist', 'add to a playlist'), (2224, 2225, 'trash', 'delete'),
                              (2226, 2227, 'export', 'export playlist'), (2228, 2229, 'info', 'song information'),
                              (2243, 2242, 'play', 'play'), (2621, 2622, 'fromstart', 'play from the start')):
        tile_icon(nor, 'opt_%s.png' % g, g, False, 'option tile: %s' % what, 66, 66, 58)
        tile_icon(sel, 'opt_%s_sel.png' % g, g, True, 'option tile: %s, selected' % what, 66, 66, 58)

    # Title-bar buttons: (pressed, normal) pairs as the screens hand them over.
    title_button(2245, 'title_back.png', 'back', False, 'title bar back', 72, 72, 34)
    title_button(2246, 'title_back_pressed.png', 'back', True, 'title bar back, pressed', 72, 72, 34)
    title_button(2247, 'title_sort.png', 'sort', False, 'title bar sort menu', 58, 72, 30)
    title_button(2248, 'title_sort_pressed.png', 'sort', True, 'title bar sort menu, pressed', 58, 72, 30)
    title_button(2218, 'title_grid.png', 'grid', False, 'title bar: show cover grid', 58, 72, 28)
    title_button(2223, 'title_grid_pressed.png', 'grid', True, 'title bar: show cover grid, pressed', 58, 72, 28)
    title_button(2222, 'title_list.png', 'list', False, 'title bar: show album list', 58, 72, 28)
    title_button(2221, 'title_list_pressed.png', 'list', True, 'title bar: show album list, pressed', 58, 72, 28)

    # Default covers at the sizes they stand in for.
    cover(2499, 'cover_480.png', 480, 'default cover, now playing')
    cover(2250, 'cover_219.png', 219, 'default cover, album grid')
    cover(2220, 'cover_150.png', 150, 'default cover, song information')
    cover(2230, 'cover_91.png', 91, 'default cover, album row')

    # Library rows.
    add(2232, 'row_artist_back.png', 88, 88, 'artist row badge', circle(44, 44, 42, '#1E1E1E', BORDER, 1.5))
    add(2231, 'row_artist.png', 88, 88, 'artist row figure', glyph('person', 44, 44, 50, WHITE, ACCENT, 1.7))
    add(2234, 'row_genre.png', 104, 104, 'genre row icon',
        rrect(8, 8, 88, 88, 16, '#1A1A1A', BORDER, 1.5) + glyph('tag', 52, 52, 52, WHITE, ACCENT, 1.7))
    for nor, pre, g, what in ((2235, 2236, 'addlist', 'add to a playlist'), (2238, 2239, 'info', 'song information')):
        round_button(nor, 'rowbtn_%s.png' % g, g, False, 'row button: %s' % what, 93, 93, 32, 34)
        round_button(pre, 'rowbtn_%s_pressed.png' % g, g, True, 'row button: %s, pressed' % what, 93, 93, 32, 34)
    round_button(2237, 'rowbtn_trash.png', 'trash', False, 'row button: delete', 93, 93, 32, 34)

    # Playlist tiles.
    defs = ('<linearGradient id="pl" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#2A2A2A"/>'
            '<stop offset="1" stop-color="#0C0C0C"/></linearGradient>')
    add(2240, 'playlist_tile.png', 128, 128, 'playlist tile picture',
        '<rect width="128" height="128" fill="url(#pl)"/>' + glyph('playlist', 64, 64, 70, WHITE, ACCENT, 1.5), defs)
    add(2241, 'playlist_new_back.png', 130, 130, 'new playlist tile',
        rrect(2, 2, 126, 126, 10, 'rgba(15,15,15,0.85)', 'rgba(255,255,255,0.45)', 2, 'stroke-dasharray="8 6"'))
    add(2244, 'playlist_new_plus.png', 130, 130, 'new playlist plus mark', glyph('plus', 65, 65, 64, WHITE, ACCENT, 2.0))

    # My Music frame tiles.
    for nor, sel, g, what in ((2263, 2264, 'bars', 'now playing'), (2254, 2255, 'note', 'all songs'),
                              (2259, 2260, 'folder', 'folders'), (2256, 2257, 'mic', 'artists'),
                              (2252, 2253, 'disc', 'albums'), (2265, 2266, 'playlist', 'playlists'),
                              (2261, 2262, 'tag', 'genres')):
        tile_icon(nor, 'tile_%s.png' % g, g, False, 'music tile: %s' % what)
        tile_icon(sel, 'tile_%s_sel.png' % g, g, True, 'music tile: %s, pressed' % what)

    tile_icon(2600, 'tile_search.png', 'search', False, 'music tile: search')
    tile_icon(2601, 'tile_search_sel.png', 'search', True, 'music tile: search, pressed')

    # My Music's History tile and the History screen's tiles.
    for nor, sel, g, what in ((2610, 2611, 'history', 'history'), (2612, 2613, 'newsongs', 'recently added'),
                              (2614, 2615, 'mostplayed', 'most played'), (2616, 2617, 'neverplayed', 'never played')):
        tile_icon(nor, 'tile_%s.png' % g, g, False, 'music tile: %s' % what)
        tile_icon(sel, 'tile_%s_sel.png' % g, g, True, 'music tile: %s, pressed' % what)

    # Search screen: the keyboard's delete key, the query line's mark.
    add(2602, 'key_delete.png', 40, 40, 'delete key', glyph('backspace', 20, 20, 36, WHITE, ACCENT, 1.8))
    add(2603, 'search_field.png', 40, 40, 'search field mark', glyph('search', 20, 20, 36, WHITE, ACCENT, 1.9))
    # Letter rail: the large letter lies on this while the finger is on the rail.
    add(2604, 'rail_bubble.png', 160, 160, 'letter rail bubble',
        rrect(2, 2, 156, 156, 24, 'rgba(15,15,15,0.88)', BORDER, 2) + rrect(52, 138, 56, 3, 1.5, ACCENT))

    # Now playing.
    for rid, g, what in ((2270, 'inorder', 'in order'), (2271, 'repeat', 'repeat all'),
                         (2268, 'shuffle', 'shuffle'), (2269, 'repeatone', 'repeat one')):
        mode_indicator(rid, 'mode_%s.png' % g, g, 'play mode indicator: %s' % what)
    for nor, pre, g, what in ((2273, 2272, 'info', 'song information'), (2277, 2276, 'addlist', 'add to a playlist'),
                              (2275, 2274, 'trash', 'delete')):
        round_button(nor, 'action_%s.png' % g, g, False, 'now playing action: %s' % what, 160, 100, 32, 32)
        round_button(pre, 'action_%s_pressed.png' % g, g, True, 'now playing action: %s, pressed' % what, 160, 100, 32, 32)
    round_button(2281, 'prev.png', 'prev', False, 'previous', 93, 93, 42, 36)
    round_button(2282, 'prev_pressed.png', 'prev', True, 'previous, pressed', 93, 93, 42, 36)
    round_button(2284, 'next.png', 'next', False, 'next', 93, 93, 42, 36)
    round_button(2285, 'next_pressed.png', 'next', True, 'next, pressed', 93, 93, 42, 36)
    round_button(2286, 'play.png', 'play', False, 'play', 100, 100, 46, 44)
    round_button(2287, 'play_pressed.png', 'play', True, 'play, pressed', 100, 100, 46, 44)
    round_button(2288, 'play_pressed_alt.png', 'play', True, 'play, pressed (after activation)', 100, 100, 46, 44)
    round_button(2294, 'pause.png', 'pause', False, 'pause', 100, 100, 46, 44)
    round_button(2295, 'pause_pressed.png', 'pause', True, 'pause, pressed', 100, 100, 46, 44)
    add(2289, 'progress_track.png', 8, 70, 'progress bar track', '<rect y="32" width="8" height="6" fill="rgba(255,255,255,0.25)"/>')
    add(2290, 'progress_fill.png', 8, 70, 'progress bar filled part', '<rect y="32" width="8" height="6" fill="%s"/>' % ACCENT)
    add(2292, 'progress_thumb.png', 23, 45, 'progress bar knob',
        rrect(4.5, 6, 14, 33, 7, '#F2F2F2', 'rgba(0,0,0,0.5)', 1.5))
    add(2293, 'progress_thumb_pressed.png', 33, 55, 'progress bar knob, pressed',
        rrect(2, 2, 29, 51, 14, 'rgba(255,43,43,0.35)') + rrect(9.5, 11, 14, 33, 7, WHITE, ACCENT, 2))

    # Settings play-mode page icons.
    for rid, g, what in ((2297, 'inorder', 'in order'), (2296, 'repeat', 'repeat all'),
                         (2299, 'shuffle', 'shuffle'), (2298, 'repeatone', 'repeat one')):
        list_icon(rid, 'row_%s.png' % g, g, 'play mode row: %s' % what)

    # Settings home.
    defs = ('<linearGradient id="hd" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#000" stop-opacity="0.85"/>'
            '<stop offset="1" stop-color="#000" stop-opacity="0"/></linearGradient>')
    add(2300, 'settings_header.png', 480, 96, 'settings header',
        '<rect width="480" height="96" fill="url(#hd)"/>' + rrect(8, 86, 56, 3, 1.5, ACCENT), defs)
    add(2258, 'settings_header_alt.png', 480, 96, 'second frame picture (kept, not drawn)',
        '<rect width="480" height="96" fill="url(#hd)"/>', defs)
    for nor, pre, g, what in ((2301, 2302, 'gear', 'system'), (2303, 2304, 'balance', 'balance'),
                              (2305, 2306, 'filter', 'digital filter'), (2307, 2308, 'sliders', 'equaliser'),
                              (2309, 2310, 'gain', 'gain'), (2311, 2312, 'gapless', 'gapless'),
                              (2326, 2314, 'songinfo', 'music information'), (2315, 2316, 'shuffle', 'play mode'),
                              (2319, 2320, 'usb', 'USB mode')):
        tile_icon(nor, 'set_%s.png' % g, g, False, 'settings tile: %s' % what)
        tile_icon(pre, 'set_%s_sel.png' % g, g, True, 'settings tile: %s, pressed' % what)
    add(2321, 'card_icon.png', 148, 78, 'card icon in the card question',
        glyph('sdcard', 74, 39, 72, WHITE, ACCENT, 1.4))
    for rid, g, what in ((2322, 'sun', 'brightness and wallpaper'), (2323, 'chip', 'firmware update'),
                         (2324, 'reset', 'factory reset'), (2325, 'globe', 'language'), (2327, 'clock', 'timers'),
                         (2328, 'rescan', 'rescan library'), (2329, 'info', 'system information')):
        list_icon(rid, 'row_%s.png' % g, g, 'system row: %s' % what)

    # Volume display: panel, then one level strip per level, numbered in the sorted
    # order of the level names ("0", "1", "10", "100", ...).
    defs = ('<linearGradient id="vp" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1C1C1C"/>'
            '<stop offset="1" stop-color="#0A0A0A"/></linearGradient>')
    body = rrect(1.5, 1.5, 373, 373, 28, 'url(#vp)', BORDER, 2)
    body += rrect(24, 12, 328, 10, 5, '#2A2A2A')
    body += glyph('speaker', 188, 268, 150, '#303030', '#303030', 1.4)
    add(2481, 'volume_panel.png', 376, 376, 'volume display background', body, defs)
    names = sorted(str(v) for v in range(151))
    for i, name in enumerate(names):
        level = int(name)
        wdt = volume_level_width(level)
        body = ''
        if level > 0:
            body = rrect(24, 12, max(wdt, 10), 10, 5, ACCENT)
        add(2330 + i, 'volume_%03d.png' % level, 376, 28, 'volume level %d' % level, body)

    # Wallpapers and their thumbnails.
    for rid, tid, kind in ((2503, 2508, 1), (2485, 2509, 2), (2486, 2510, 3)):
        d, b = wallpaper_svg(kind, 480, 800)
        add(rid, 'wallpaper_%d.png' % kind, 480, 800, 'built-in wallpaper %d' % kind, b, d)
        d, b = wallpaper_svg(kind, 220, 350)
        add(tid, 'wallpaper_%d_thumb.png' % kind, 220, 350, 'thumbnail of wallpaper %d' % kind, b, d)

    # Battery levels and the charging mark.
    def battery(rid, frac, note):
        body = rrect(1, 2, 35, 16, 3.5, 'none', '#E6E6E6', 1.6) + rrect(37, 7, 2.5, 6, 1, '#E6E6E6')
        col = ACCENT if frac < 0.2 else WHITE
        body += rrect(3.5, 4.5, max(30.0 * frac, 2.5), 11, 1.5, col)
        add(rid, 'battery_%03d.png' % int(round(frac * 100)), 40, 20, note, body)
    for n, rid in enumerate([2487, 2488, 2490, 2491, 2492, 2493, 2494, 2495, 2496, 2497]):
        battery(rid, n / 10.0 + 0.05, 'battery %d-%d %%' % (n * 10, n * 10 + 9))
    battery(2489, 1.0, 'battery full')
    add(2498, 'battery_charging.png', 12, 12, 'charging mark',
        '<path d="M7 0.8 L1.8 7 H5.6 L4.6 11.2 L10.2 4.8 H6.4 Z" fill="#FFFFFF" stroke="#0F0F0F" stroke-width="1" stroke-linejoin="round"/>')

    # Power-off picture and the status-bar speaker.
    defs = ('<radialGradient id="po" cx="50%" cy="45%" r="45%"><stop offset="0" stop-color="#1A1A1A"/>'
            '<stop offset="1" stop-color="#000"/></radialGradient>')
    add(2505, 'power_off.png', 480, 800, 'power-off picture',
        '<rect width="480" height="800" fill="url(#po)"/>' + circle(240, 360, 86, 'none', '#2E2E2E', 3) +
        glyph('power', 240, 360, 110, '#BDBDBD', '#BDBDBD', 1.6) + rrect(200, 500, 80, 3, 1.5, ACCENT), defs)
    add(2506, 'status_volume.png', 30, 26, 'status bar speaker', glyph('speaker', 15, 13, 26, WHITE, WHITE, 1.8))


def render(item, out):
    rid, name, w, h, note, text = item
    svg_path = os.path.join(out, 'svg', name[:-4] + '.svg')
    png_path = os.path.join(out, name)
    old = None
    if os.path.exists(svg_path) and os.path.exists(png_path):
        with open(svg_path, encoding='utf-8') as f:
            old = f.read()
    if old == text:
        return None
    with open(svg_path, 'w', encoding='utf-8') as f:
        f.write(text)
    r = subprocess.run(['rsvg-convert', '-w', str(w), '-h', str(h), '-o', png_path, svg_path],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        return '%s: %s' % (name, r.stderr.decode(errors='replace').strip())
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', required=True)
    ap.add_argument('--manifest')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    build()
    ids = [i[0] for i in IMAGES]
    dup = set(x for x in ids if ids.count(x) > 1)
    if dup:
        sys.exit('duplicate image ids: %s' % sorted(dup))
    names = [i[1] for i in IMAGES]
    if len(set(names)) != len(names):
        sys.exit('duplicate file names')
    os.makedirs(os.path.join(a.out, 'svg'), exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as ex:
        errors = [e for e in ex.map(lambda it: render(it, a.out), IMAGES) if e]
    if errors:
        sys.exit('\n'.join(errors))
    if a.manifest:
        with open(a.manifest, 'w', encoding='utf-8') as f:
            f.write('id\tfile\twidth\theight\tnote\n')
            for rid, name, w, h, note, _ in sorted(IMAGES):
                f.write('%d\t%s\t%d\t%d\t%s\n' % (rid, name, w, h, note))
    # Stamp for the build rule.
    with open(os.path.join(a.out, 'stamp'), 'w') as f:
        f.write('%d images\n' % len(IMAGES))


if __name__ == '__main__':
    main()
