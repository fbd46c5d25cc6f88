


12/12/26 Kestrin examples
WK#:1 MV#:1
Kestrin examples
A Little Duet
Andantino
Violoncello

Group memberships: score
score: part 2 of 2
$  K:1 Q:2 T:3/4 C:22
G2     6        h.    u
measure 2
A2     6        h.    u
measure 3
D3     4        h     d
D3     2        q     d
measure 4
G2     6        h.    u
mheavy2
/END
