# Writes the MuseData fixtures of the notation field, directions, figured
# bass and print and sound suggestions, column by column:
#   python3 make_mark_fixtures.py <this folder>
# The golden files (*.xml, *.out.md, *.boxes.txt) are made by the tests and
# reviewed by hand.
import sys


def note(pitch, dur='', tie=False, track=' ', typ=' ', dots=' ', acc=' ', tm='   ', stem=' ', staff=' ',
         beams='', notations='', lyric=''):
    s = pitch.ljust(5) + dur.rjust(3) + ('-' if tie else ' ')
    s = s.ljust(12) + '  ' + track + ' ' + typ + dots + acc + tm.ljust(3) + stem + staff + ' ' + beams.ljust(6)
    return (s + notations.ljust(12) + lyric).rstrip()


def grace(pitch, code, **kw):
    s = note(' ', **kw)
    return (('g' + pitch).ljust(7) + code + ' ' + s[9:]).rstrip()


def direction(letters, size='', text='', above=False, offset='', track=' ', staff=' '):
    s = ('*    ' + offset).ljust(12) + '  ' + track + ' ' + letters.ljust(2) + ('+' if above else ' ') + ' '
    return (s + size.ljust(3) + staff + text).rstrip()


def figures(count, dur, items, track=' '):
    return (('f' + str(count)).ljust(5) + dur.rjust(3)).ljust(12) + '  ' + track + ' ' + items


header = [
    "Rights line one",
    "Rights line two",
    "",
    "03/15/96 Encoder Name",
    "WK#:12 MV#:2",
    "Test source",
    "Work Title",
    "Movement Title",
    "Violoncello",
    "",
    "Group memberships: score",
    "score: part 1 of 1",
]

marks = header + [
    "$  K:0 Q:4 T:3/4 C:22",
    "P C17:Y10",
    direction('D', '', 'Adagio !33molto', above=True, staff='1'),
    "P C17:X5Y-20",
    direction('E', '0'),
    note('C3', '4', typ='q', stem='d', notations='(. t'),
    "P C1:X-4 C32:o C33:bX3 C35:a",
    "S C35:uwn4",
    grace('D3', '6', stem='d', notations='>'),
    "S C1:pt25",
    "P C32:a",
    note('D3', '4', typ='q', stem='d', notations=')'),
    "P C36:a C32:u",
    "S C40:u",
    figures(2, '4', '6 4#'),
    "P C1:Y20p2",
    note('E3', '4', typ='q', stem='d', notations='&1F pp'),
    "P C32:a C34:Y-5",
    direction('F', '0'),
    direction('G', '', 'sfz'),
    "S C0:W96 C8:F1",
    "P C0:s80",
    "measure 1",
    direction('U', '8', above=True),
    note('F3', '6', typ='q', dots='.', stem='d', notations='-'),
    note('F3', '2', typ='e', stem='d', beams='[', notations='tb'),
    "S C32:h",
    note('G3', '2', typ='e', stem='d', beams=']', notations='vQ'),
    direction('W'),
    direction('A', '', 'B'),
    direction('P'),
    direction('Q'),
    "S C2:A",
    "measure 2",
    "/END",
]

# A song with lyrics, whose notes also carry notation fields and are
# followed by suggestions, with directions and figured bass between them;
# every mark of it survives a round trip.
song_marks = header + [
    "$  K:1 Q:6 T:1/1 C:4 D:Andante",
    direction('D', '', 'Andante !32con moto', above=True),
    note('D4', '6', typ='q', stem='u', notations='.', lyric='Ah-'),
    "P C32:a",
    "measure 1",
    direction('G', '', 'mf'),
    note('G4', '6', typ='q', stem='u', notations='(', lyric='men'),
    note('A4', '3', typ='e', stem='u', beams='[', notations='t', lyric='la_'),
    "S C32:m",
    note('B4', '3', typ='e', stem='u', beams=']', notations=')', lyric='-'),
    note('D5', '12', tie=True, typ='h', stem='d', notations='-', lyric='Glo-'),
    "measure 2",
    note('D5', '6', typ='q', stem='d', notations='.'),
    note('rest', '6', typ='q', notations='F'),
    note('E5', '2', typ='e', tm='3', stem='d', beams='[', notations='*', lyric='ri-'),
    note('D5', '2', typ='e', tm='3', stem='d', beams='=', lyric='a'),
    note('C#5', '2', typ='e', acc='#', tm='3', stem='d', beams=']', notations='!+', lyric='Caf\\7e'),
    note('B4', '6', typ='q', stem='u', notations='&2>', lyric='x|y'),
    "P C34:b",
    figures(1, '6', '6'),
    "measure 3",
    direction('E', '0'),
    note('G4', '12', typ='h', dots='.', stem='u', notations='~'),
    direction('F', '0'),
    note('G4', '6', typ='q', stem='u', notations='c'),
    "S C0:W72",
    "measure 4",
    note('A4', '24', typ='w', stem='u', notations='E'),
    "P C1:p3",
    "mheavy2",
    "/END",
]


def save(folder, name, lines):
    with open(folder + '/' + name, 'wb') as f:
        f.write(('\r\n'.join(lines) + '\r\n').encode('cp1252'))


if __name__ == '__main__':
    save(sys.argv[1], 'marks.md', marks)
    save(sys.argv[1], 'song_marks.md', song_marks)
