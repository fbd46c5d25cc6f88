


12/12/26 Kestrin examples
WK#:1 MV#:1
Kestrin examples
A Little Duet
Andantino
Violin

Group memberships: score
score: part 1 of 2
$  K:1 Q:2 T:3/4 C:4
G4     2        q     u
A4     2        q     u
B4     2        q     d
measure 2
C5     4        h     d
B4     2        q     d
measure 3
A4     2        q     u
G4     1        e     u  [
F#4    1        e     u  ]
G4     2        q     u
measure 4
G4     6        h.    u
mheavy2
/END
