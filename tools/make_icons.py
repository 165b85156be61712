#!/usr/bin/env python3
"""Writes the tool's icon set (src/ui/icons/*.svg and icons.qrc).

One style for everything: line pictures are 32x32 rounded badges in the colour of their
command group with a white glyph; toolbar pictures are dark outlines with one accent colour.
Run it again after changing a picture; the SVG files are committed.
"""
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'src', 'ui', 'icons')

MOVE, IO, LOOP, SET, UI, NOTE, STOP = '#2F6FB5', '#2E8B57', '#D9822B', '#7A4FB0', '#1F8A8A', '#6B7280', '#C0392B'
INK, ACCENT = '#37474F', '#2F6FB5'

def badge(colour, glyph):
    return (f'<rect x="1.5" y="1.5" width="29" height="29" rx="6" fill="{colour}"/>'
            f'<g fill="none" stroke="#FFFFFF" stroke-width="2.4" stroke-linecap="round" '
            f'stroke-linejoin="round">{glyph}</g>')

def outline(glyph):
    return (f'<g fill="none" stroke="{INK}" stroke-width="2" stroke-linecap="round" '
            f'stroke-linejoin="round">{glyph}</g>')

def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
            + body + '</svg>\n')

ARROW_R = 'M7 16H24M18.5 10.5L24 16L18.5 21.5'
W = 'fill="#FFFFFF" stroke="none"'

LINES = {
    'blank': '',
    'move': badge(MOVE, f'<path d="{ARROW_R}"/>'),
    'home': badge(MOVE, '<path d="M7.5 16L16 8.5L24.5 16"/><path d="M10.5 14V24H21.5V14"/><path d="M14.5 24V19H17.5V24"/>'),
    'torque': badge(SET, '<path d="M23 12.5A8 8 0 1 0 24 17"/><path d="M23.5 7.5V12.8H18.2"/>'),
    'time': badge(MOVE, '<circle cx="16" cy="16" r="9"/><path d="M16 10.5V16L20 18.5"/>'),
    'input': badge(IO, '<path d="M17 8.5H24.5V23.5H17"/><path d="M5.5 16H18M13.5 11.5L18 16L13.5 20.5"/>'),
    'output': badge(IO, '<path d="M15 8.5H7.5V23.5H15"/><path d="M12 16H26.5M22 11.5L26.5 16L22 20.5"/>'),
    'goto': badge(LOOP, '<path d="M9 24V12H23"/><path d="M18.5 7.5L23 12L18.5 16.5"/>'),
    'repeat': badge(LOOP, '<path d="M8 15A8 7 0 0 1 23 12"/><path d="M24 16.5A8 7 0 0 1 9 20"/>'
                          '<path d="M23.5 7V12.5H18"/><path d="M8.5 25V19.5H14"/>'),
    'end_repeat': badge(LOOP, '<path d="M7 16A7 7 0 0 1 20 12.5"/><path d="M20.5 7.5V12.8H15.2"/>'
                              '<path d="M20 20A7 7 0 0 1 7 17"/><path d="M25 8V24"/>'),
    'if_goto': badge(LOOP, '<path d="M13 6.5L20.5 14L13 21.5L5.5 14Z"/><path d="M13 21.5V26H25"/>'
                           '<path d="M21.5 22.5L25 26L21.5 29"/>'),
    'position': badge(SET, '<circle cx="16" cy="16" r="7"/><path d="M16 5.5V10M16 22V26.5M5.5 16H10M22 16H26.5"/>'
                           f'<circle cx="16" cy="16" r="1.6" {W}/>'),
    'comment': badge(NOTE, '<path d="M8 10H24M8 15H24M8 20H18"/>'),
    'teach': badge(SET, '<path d="M11 24V12.5A1.8 1.8 0 0 1 14.6 12.5V18"/><path d="M14.6 17V15.5A1.8 1.8 0 0 1 18.2 15.5V18"/>'
                        '<path d="M18.2 17.5A1.8 1.8 0 0 1 21.8 17.5V21A4 4 0 0 1 17.8 25H13.5"/><path d="M7 9L11 7M7.5 14H9"/>'),
    'auto': badge(SET, '<path d="M9.5 24.5L16 7.5L22.5 24.5"/><path d="M12 18.5H20"/>'),
    'stop': badge(STOP, '<path d="M12.5 7H19.5L25 12.5V19.5L19.5 25H12.5L7 19.5V12.5Z"/>'
                        f'<rect x="12" y="14.6" width="8" height="2.8" rx="1" {W}/>'),
    'unknown': badge(NOTE, '<path d="M11.5 12A4.5 4.5 0 1 1 17.5 16.2C16.4 16.7 16 17.5 16 18.8V19.5"/>'
                           f'<circle cx="16" cy="24" r="1.7" {W}/>'),
    'move_output': badge(MOVE, '<path d="M5.5 16H19M14 11L19 16L14 21"/>'
                               f'<rect x="21.5" y="12" width="6" height="8" rx="1.5" {W}/>'),
    'message': badge(UI, '<path d="M7 8.5H25V20H15L10 24.5V20H7Z"/><path d="M11 12.5H21M11 16H18"/>'),
    'position_band': badge(SET, '<path d="M8 8V24M24 8V24"/><path d="M11 16H21M14 13L11 16L14 19M18 13L21 16L18 19"/>'),
    'pause_input': badge(IO, '<path d="M17 8.5H24.5V23.5H17"/><path d="M8 11V21M12.5 11V21"/>'),
    'prompt': badge(UI, '<rect x="6" y="8" width="20" height="16" rx="2"/><path d="M10 13L13.5 16L10 19M15.5 19.5H21"/>'),
    'feed_sensor': badge(IO, '<path d="M5.5 16H17M12.5 11.5L17 16L12.5 20.5"/><path d="M21 9A7 7 0 0 1 21 23"/>'
                            f'<circle cx="21" cy="16" r="2.2" {W}/>'),
    'variable': badge(SET, '<path d="M7 10L14 19M14 10L7 19"/><path d="M18 12.5H25.5M18 17.5H25.5"/><path d="M7 24H25.5" stroke-width="1.6"/>'),
    'servo_gains': badge(SET, '<path d="M8 9.5H24M8 16H24M8 22.5H24"/>'
                        f'<circle cx="13" cy="9.5" r="2.4" {W}/><circle cx="20" cy="16" r="2.4" {W}/><circle cx="11" cy="22.5" r="2.4" {W}/>'),
    'operation_mode': badge(SET, '<path d="M5.5 16H19M14.5 11.5L19 16L14.5 20.5"/><path d="M24 7V25" stroke-width="3.4"/>'),
    'software_limits': badge(SET, '<path d="M7 8V24M25 8V24"/><path d="M10 16H22"/><path d="M13.5 12.5L10 16L13.5 19.5M18.5 12.5L22 16L18.5 19.5"/>'),
}

def page(extra=''):
    return '<path d="M8 4.5H19L25 10.5V27.5H8Z"/><path d="M19 4.5V10.5H25"/>' + extra

TOOLS = {
    'new': outline(page(f'<path d="M12.5 18H20.5M16.5 14V22" stroke="{ACCENT}"/>')),
    'open': outline('<path d="M4.5 9V25H24.5L28 14H10L6.5 25"/><path d="M4.5 9V7.5H12L14 9.5H22.5V14"/>'),
    'save': outline('<path d="M5.5 5.5H23L26.5 9V26.5H5.5Z"/><path d="M10 5.5V12H21V5.5"/>'
                    f'<rect x="9.5" y="17" width="13" height="9.5" stroke="{ACCENT}"/>'),
    'print': outline('<path d="M9.5 12V4.5H22.5V12"/><rect x="4.5" y="12" width="23" height="10" rx="2"/>'
                     f'<path d="M9.5 18.5H22.5V27.5H9.5Z" stroke="{ACCENT}"/><path d="M12.5 22H19.5M12.5 24.8H17.5"/>'),
    'view': outline(page(f'<path d="M14 15L11 18.5L14 22M19 15L22 18.5L19 22" stroke="{ACCENT}"/>')),
    'check': outline(page('<path d="M11.5 18.5L15 22L21.5 14.5" stroke="#2E8B57" stroke-width="2.6"/>')),
    'cut': outline('<circle cx="10" cy="23" r="3.8"/><circle cx="22" cy="23" r="3.8"/>'
                   f'<path d="M12.3 20L22.5 4.5M19.7 20L9.5 4.5" stroke="{ACCENT}"/>'),
    'undo': outline(f'<path d="M9 13.5H20A6.5 6.5 0 0 1 20 26.5H13" /><path d="M13.5 8.5L8.5 13.5L13.5 18.5" stroke="{ACCENT}"/>'),
    'redo': outline(f'<path d="M23 13.5H12A6.5 6.5 0 0 0 12 26.5H19" /><path d="M18.5 8.5L23.5 13.5L18.5 18.5" stroke="{ACCENT}"/>'),
    'copy': outline('<path d="M11 4.5H21L26 9.5V23H11Z"/><path d="M11 9H6V27.5H20V23"/>'),
    'paste': outline('<path d="M11 6H7V27.5H25V6H21"/><rect x="11" y="3.5" width="10" height="5" rx="1.5"/>'
                     f'<path d="M11.5 14.5H20.5M11.5 18.5H20.5M11.5 22.5H17" stroke="{ACCENT}"/>'),
    'insert': outline('<rect x="4.5" y="5" width="23" height="6" rx="1"/><rect x="4.5" y="21" width="23" height="6" rx="1"/>'
                      f'<path d="M10 16H22M16 13V19" stroke="#2E8B57" stroke-width="2.6"/>'),
    'delete': outline('<rect x="4.5" y="5" width="23" height="6" rx="1"/><rect x="4.5" y="21" width="23" height="6" rx="1"/>'
                      f'<path d="M12.5 13L19.5 19M19.5 13L12.5 19" stroke="{STOP}" stroke-width="2.6"/>'),
    'clear': outline('<rect x="4.5" y="5" width="23" height="22" rx="1.5"/><path d="M4.5 12H27.5M4.5 19.5H27.5"/>'
                     f'<path d="M9 15.8H23" stroke="{ACCENT}" stroke-dasharray="2 2.5"/>'),
    'download': outline('<rect x="5" y="19" width="22" height="8.5" rx="1.5"/><path d="M9 23.3H12"/>'
                        f'<path d="M16 3.5V15M11 10.5L16 15.5L21 10.5" stroke="{ACCENT}" stroke-width="2.6"/>'),
    'upload': outline('<rect x="5" y="19" width="22" height="8.5" rx="1.5"/><path d="M9 23.3H12"/>'
                      f'<path d="M16 16V4.5M11 9L16 4L21 9" stroke="{ACCENT}" stroke-width="2.6"/>'),
    'run': '<path d="M9 5.5L26 16L9 26.5Z" fill="#2E8B57" stroke="#1E6B41" stroke-width="1.5" stroke-linejoin="round"/>',
    'stop': f'<rect x="6.5" y="6.5" width="19" height="19" rx="2.5" fill="{STOP}" stroke="#8E2A20" stroke-width="1.5"/>',
    'help': outline('<circle cx="16" cy="16" r="11.5"/><path d="M12.3 12.8A3.8 3.8 0 1 1 17.3 16.4C16.4 16.9 16 17.5 16 18.6V19.3"/>'
                    f'<circle cx="16" cy="23.2" r="1.5" fill="{INK}" stroke="none"/>'),
    'graphcopy': outline('<path d="M5 27H27M5 27V5"/>'
                         f'<path d="M7.5 22L13 14L18 18L26 8" stroke="{ACCENT}" stroke-width="2.4"/>'),
    'status-info': f'<circle cx="16" cy="16" r="13" fill="{ACCENT}"/><path d="M16 14V23" stroke="#FFF" stroke-width="3" stroke-linecap="round"/><circle cx="16" cy="9.5" r="2" fill="#FFF"/>',
    'status-exclamation': f'<path d="M16 3.5L29 27H3Z" fill="#E0A526" stroke="#B7831A" stroke-width="1.2" stroke-linejoin="round"/><path d="M16 11V19" stroke="{INK}" stroke-width="3" stroke-linecap="round"/><circle cx="16" cy="23.2" r="1.9" fill="{INK}"/>',
    'status-error': f'<circle cx="16" cy="16" r="13" fill="{STOP}"/><path d="M11 11L21 21M21 11L11 21" stroke="#FFF" stroke-width="3" stroke-linecap="round"/>',
    'app': badge(MOVE, '<path d="M6 21H26"/><rect x="11" y="11" width="10" height="6" rx="1.5"/><path d="M16 17V21M6 9V25M26 9V25"/>'),
}

os.makedirs(OUT, exist_ok=True)
files = []
for name, body in LINES.items():
    fn = f'line-{name}.svg'
    open(os.path.join(OUT, fn), 'w').write(svg(body))
    files.append(fn)
for name, body in TOOLS.items():
    fn = f'{name}.svg'
    open(os.path.join(OUT, fn), 'w').write(svg(body))
    files.append(fn)
with open(os.path.join(OUT, 'icons.qrc'), 'w') as q:
    q.write('<!DOCTYPE RCC><RCC version="1.0">\n<qresource prefix="/icons">\n')
    for fn in files:
        q.write(f'  <file>{fn}</file>\n')
    q.write('</qresource>\n</RCC>\n')
print(len(files), 'pictures')
