# Writes the small part files of damaged and unusual input that the reader
# must still turn into a valid score:
#   python3 make_mend_fixtures.py <this folder>
# The golden files (*.xml, *.out.md) are made by the tests and reviewed.
import sys

def at(s, col, text):
    s = s.ljust(col - 1)
    return s[:col - 1] + text + s[col - 1 + len(text):]

def note(pitch, dur='', tie=False, track=' ', typ=' ', stem=' ', beams='', notations=''):
    s = pitch.ljust(5) + dur.rjust(3) + ('-' if tie else ' ')
    s = s.ljust(12) + '  ' + track + ' ' + typ + '  ' + '   ' + stem + '  ' + beams.ljust(6) + notations
    return s.rstrip()

def header(part, groups='score', lines=('score: part 1 of 1',)):
    return ['', '', '', '03/15/96 Test Encoder', 'WK#:27 MV#:1', 'Kestrin test source', 'Sonata',
            'Adagio', part, '', 'Group memberships: ' + groups] + list(lines)

files = {}

# Continuo figures: most leave their duration columns blank; one keeps its
# duration; a blank figure ("b") and a figure with prefix and suffix.
files['continuo.md'] = header('Basso continuo') + [
    '$  K:0 Q:2 T:4/4 C:22',
    at('f1', 17, '6'),
    note('C3', '4', typ='q', stem='d'),
    at('f2', 17, '6 4#'),
    note('G2', '2', typ='e', stem='d', beams='['),
    at(at('f1', 8, '2'), 17, '5'),
    note('A2', '2', typ='e', stem='d', beams=']'),
    at('f1', 17, 'b'),
    note('D3', '4', typ='q', stem='d'),
    at('f2', 17, '#6 b5'),
    note('E3', '4', typ='q', stem='d'),
    'measure 1',
    at('f3', 17, '7 5 3'),
    note('F3', '8', typ='h', stem='d'),
    note('C3', '8', typ='h', stem='d'),
    'mheavy2',
    '/END',
]

# Wedges opened without a size, alone and paired with a dynamic; a chord
# tone whose pitch columns hold a stray character after the octave, tied to
# the next chord; a tie of the notation field closed by a short record.
files['wedges_ties.md'] = header('Violin') + [
    '$  K:0 Q:4 T:3/4 C:4',
    at('*', 17, 'E'),
    note('G4', '4', typ='q', stem='u'),
    at('*', 17, 'F'),
    note('A4', '4', typ='q', stem='u'),
    at(at('*', 17, 'GE'), 25, 'p'),
    note('B4', '4', typ='q', stem='u'),
    'measure 1',
    at('*', 17, 'F'),
    note('G4', '8', typ='h', stem='u'),
    at(note(' B5', '8', tie=True, typ='h', stem='u'), 4, '-'),
    note('C5', '4', typ='q', stem='d', notations='-'),
    'measure 2',
    note('G4', '8', typ='h', stem='u'),
    note(' B5', '8', typ='h', stem='u'),
    'C5     4',
    'mheavy2',
    '/END',
]

# Playback and print suggestions addressed to elements that do not take
# them: trill playback on a staccato, a tie and a fingering, pizzicato after
# a figured bass, a font on a wedge. A trill keeps its own.
files['misplaced_suggestions.md'] = header('Viola') + [
    '$  K:0 Q:4 T:2/4 C:13',
    note('C4', '4', typ='q', stem='u', notations='.'),
    'S C32:uwn4',
    note('D4', '4', typ='q', stem='u', notations='-'),
    'S C32:am',
    'measure 1',
    note('D4', '4', typ='q', stem='u', notations='3'),
    'S C32:hs2t3',
    at('f1', 17, '6'),
    'S C2:a',
    at(at('*', 17, 'E'), 21, '0'),
    'P C17:f31',
    note('E4', '4', typ='q', stem='u', notations='t'),
    'S C32:uw',
    'mheavy2',
    '/END',
]

# Control characters in a group name, a measure number and the columns of
# a note: none reaches the score, and no column moves.
files['control_characters.md'] = header('Flute', 'sc\x01ore', ('sc\x01ore: part 1 of 1',)) + [
    '$  K:0 Q:4 T:1/4 C:4',
    at(note('C5', '4', typ='q', stem='d'), 13, '\x01\x1f'),
    'measure 2\x02',
    note('D5', '4', typ='q', stem='d'),
    'mheavy2',
    '/END',
]

# Trill lines as real editions write them: "~" on a line's first note, "c"
# on every later note it covers and "~" on each measure line it crosses,
# one line over one measure line (placed below) and one over two. The "~"
# of measure line 6 is reached by no line of the notes (a note stands
# between it and the last "c"); that of measure line 7 stands right after
# the last note of a line of one note, which runs on to it.
files['trill_lines_over_barlines.md'] = header('Violin') + [
    '$  K:0 Q:4 T:4/4 C:4',
    note('C5', '4', typ='q', stem='d'),
    note('D5', '4', typ='q', stem='d', notations='~'),
    'P C32:b',
    note('E5', '4', typ='q', stem='d', notations='c'),
    note('F5', '4', typ='q', stem='d', notations='c'),
    at('measure 2', 17, '~'),
    note('G5', '4', typ='q', stem='d', notations='c'),
    note('A5', '4', typ='q', stem='d'),
    note('B5', '8', typ='h', stem='d'),
    'measure 3',
    note('C6', '16', typ='w', notations='~'),
    at('measure 4', 17, '~'),
    note('B5', '16', typ='w', notations='c'),
    at('measure 5', 17, '~'),
    note('A5', '8', typ='h', stem='d', notations='c'),
    note('G5', '8', typ='h', stem='d'),
    at('measure 6', 17, '~'),
    note('F5', '16', typ='w', notations='~'),
    at('measure 7', 17, '~'),
    note('E5', '16', typ='w'),
    'mheavy2',
    '/END',
]

out = sys.argv[1] if len(sys.argv) > 1 else '.'
for name, l in files.items():
    open(out + '/' + name, 'wb').write(('\r\n'.join(l) + '\r\n').encode('cp1252'))
