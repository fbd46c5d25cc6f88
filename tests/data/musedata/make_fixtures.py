# Writes the converter's MuseData fixtures column by column:
#   python3 make_fixtures.py <this folder>
# The golden files (*.xml, *.out.md) are made by the tests and reviewed.
def note(pitch, dur='', tie=False, fn=' ', lvl=' ', track=' ', typ=' ', dots=' ', acc=' ', tm='   ', stem=' ', staff=' ', beams='', notations='', lyric=''):
    s = pitch.ljust(5) + dur.rjust(3) + ('-' if tie else ' ')
    s = s.ljust(12) + fn + lvl + track + ' ' + typ + dots + acc + tm.ljust(3) + stem + staff + ' ' + beams.ljust(6) + notations.ljust(12) + lyric
    return s.rstrip()

def cue(kind, pitch, code, **kw):
    s = note(' ', **kw)  # columns 13 onward
    head = (kind + pitch).ljust(7) + code + ' '
    return (head.ljust(12) + s[12:]).rstrip()

def back(word, dur, track=' ', staff=' ', pas=' '):
    s = word + dur.rjust(3)
    s = s.ljust(12) + ' ' + ' ' + track + ' ' + pas
    if staff != ' ':
        s = s.ljust(23) + staff
    return s.rstrip()

def meas(word, number='', flags='', fn=' ', lvl=' '):
    s = word.ljust(8) + number.ljust(4) + fn + lvl + '  ' + flags
    return s.rstrip()

song = [
 "@ Header comment: encoded for testing",
 "Rights line one",
 "Rights line two",
 "",
 "03/15/96 J. Encoder",
 "WK#:7 MV#:1",
 "Test Edition, 1996.",
 "Lieder",
 "Erstes Lied",
 "Soprano",
 "Voice solo",
 "Group memberships: score sound",
 "score: part 1 of 2",
 "sound: part 2 of 3",
 "&",
 "An opening comment block",
 "in the body",
 "&",
 "$  K:1 Q:6 T:1/1 C:4 D:Andante  con moto",
 note("D4", '6', typ='q', stem='u', lyric='Ah-'),
 meas("measure", "1"),
 note("G4", '6', typ='q', stem='u', lyric='men'),
 note("A4", '3', typ='e', stem='u', beams='[', lyric='la_'),
 note("B4", '3', typ='e', stem='u', beams=']', lyric='-'),
 note("D5", '12', tie=True, typ='h', stem='d', lyric='Glo-'),
 meas("measure", "2"),
 note("D5", '6', typ='q', stem='d'),
 note("rest", '6', typ='q'),
 note("E5", '2', typ='e', tm='3', stem='d', beams='[').ljust(43),
 "ari-",
 note("D5", '2', typ='e', tm='3', stem='d', beams='=', lyric='a'),
 note("C#5", '2', typ='e', acc='#', tm='3', stem='d', beams=']', lyric='Caf\\7e'),
 note("B4", '6', typ='q', stem='u', lyric='x|y'),
 "@ A comment inside measure 2",
 meas("measure", "3", "|:"),
 note("G4", '12', typ='h', dots='.', stem='u'),
 note("G4", '6', typ='q', stem='u'),
 meas("measure", "4", "start-end1"),
 note("A4", '24', typ='w', stem='u'),
 meas("mheavy2", "5", ":| stop-end1 start-end2"),
 note("B4", '24', typ='w', stem='u'),
 meas("mheavy2", "", "disc-end2"),
 "/FINE",
 "Trailer line x",
 "Trailer line y",
 "/END",
]

piano = [
 "",
 "",
 "",
 "2004-11-02",
 "WK#:7 MV#:1",
 "Test Edition, 1996.",
 "Lieder",
 "Erstes Lied",
 "Klavier",
 "",
 "Group memberships: score",
 "score: part 2 of 2",
 "$  K:-2 Q:6 T:0/0 X:-6 C1:4 C2:22",
 note("C5", '12', track='1', typ='h', stem='u', staff='1'),
 note(" E5", "12", track="1", typ="h", stem="u", staff="1"),
 cue('g', 'D5', '6', track='1', typ='6', stem='u', staff='1'),
 cue('g', 'C5', '0', track='1', typ='6', stem='u', staff='1'),
 note("Bf4", '12', track='1', typ='h', acc='f', stem='u', staff='1'),
 back("back ", '24'),
 note("C3", '24', track='2', typ='w', stem='d', staff='2'),
 meas("measure", "2"),
 note("G4", '6', track='1', typ='q', stem='u', staff='1'),
 cue('c', 'E5', '7', track='1', typ='7', stem='u', staff='1'),
 back("irest", '6', track='1', staff='1'),
 note("F#4", '6', track='1', typ='q', acc='#', stem='u', staff='1'),
 note("Bff4", '6', track='1', typ='q', stem='u', staff='1'),
 back("back ", '24'),
 note("F3", '24', track='2', typ='w', stem='d', staff='2'),
 "$  T:4/4 C2:13",
 meas("mdouble", "3"),
 note("rest", '24', track='1', typ='w', staff='1'),
 meas("mheavy2", ""),
 "/END",
]

def group(n, of=3):
    return ["", "", "", "", "WK#:1", "", "", "", "Part %d" % n, "", "Group memberships: sound score", "sound: part %d of %d" % (n, of), "score: part %d of %d" % (n, of), "$  Q:1", note("C4", '4', typ='w'), "/END"]

import sys
out = sys.argv[1]
def save(name, l):
    open(out + '/' + name, 'wb').write(('\r\n'.join(l) + '\r\n').encode('cp1252'))
save('song.md', song)
save('piano.md', piano)
for n in (1, 2, 3):
    save('group%d.md' % n, group(n))
