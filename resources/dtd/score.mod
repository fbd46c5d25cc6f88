<!--
  Score vocabulary shared by partwise.dtd and timewise.dtd.

  It declares the elements and attributes that Kestrin writes and reads, no
  more. Documents written by other programs carry further elements and
  attributes of the format; Kestrin's validating load checks a copy from which
  everything undeclared here has been taken out, so such a document passes as
  long as what is declared here is right.

  Content models keep an order where Kestrin writes or reads one (notes,
  attributes, directions, part lists); elsewhere the known children may come
  in any order. Where the importer relies on a child being present, the model
  requires it. Text that is only white space, left where undeclared children
  stood, is not content of the element (an EMPTY one stays empty).

  Attribute values: the format names its values, and later versions add
  more. Where the importer tests for the values it acts on and takes any
  other as a default or passes the element over, the attribute is CDATA, so
  a value it does not know passes and its rule decides. An enumeration is
  kept only where the importer treats every other value as one of the known
  ones, so that a wrong value would change what it builds:
    barline/@location  barlines are found by place ("right" when absent);
    wedge/@type        anything but crescendo, diminuendo or continue
                       closes a wedge;
    dashes/@type, bracket/@type, slur/@type, glissando/@type, slide/@type,
    hammer-on/@type, pull-off/@type, part-group/@type
                       anything but start ends (or closes) the group,
                       and the spanner unless it is a continue;
    octave-shift/@type anything but stop or continue starts a shift again;
    repeat/@direction  anything but backward on a right barline restarts
                       the repeated section.
-->

<!-- ===================================================== Common attributes -->

<!-- The format's yes/no, above/below and line types: the importer acts on
     the values it knows and defaults every other (see above). -->
<!ENTITY % yes-no "CDATA">
<!ENTITY % above-below "CDATA">
<!ENTITY % line-type "CDATA">
<!-- Enumerations kept (see above). -->
<!ENTITY % start-stop "(start | stop)">
<!ENTITY % start-stop-continue "(start | stop | continue)">

<!ENTITY % position
	"default-x  CDATA #IMPLIED
	 default-y  CDATA #IMPLIED
	 relative-x CDATA #IMPLIED
	 relative-y CDATA #IMPLIED">

<!ENTITY % placement "placement %above-below; #IMPLIED">

<!ENTITY % font
	"font-family CDATA #IMPLIED
	 font-style  CDATA #IMPLIED
	 font-size   CDATA #IMPLIED
	 font-weight CDATA #IMPLIED">

<!ENTITY % print-style "%position; %font;">

<!ENTITY % print-object "print-object %yes-no; #IMPLIED">

<!-- Markers of the MuseData encoding, allowed where its reader puts them. -->
<!ELEMENT footnote (#PCDATA)>
<!ELEMENT level (#PCDATA)>

<!-- ============================================================== Header -->

<!ENTITY % score-header
	"(work?, movement-number?, movement-title?, identification?, part-list)">

<!ELEMENT work (work-number?, work-title?)>
<!ELEMENT work-number (#PCDATA)>
<!ELEMENT work-title (#PCDATA)>
<!ELEMENT movement-number (#PCDATA)>
<!ELEMENT movement-title (#PCDATA)>

<!ELEMENT identification (creator*, rights*, encoding?, source?, miscellaneous?)>
<!ELEMENT creator (#PCDATA)>
<!ATTLIST creator type CDATA #IMPLIED>
<!ELEMENT rights (#PCDATA)>
<!ATTLIST rights type CDATA #IMPLIED>
<!ELEMENT encoding (encoding-date | encoder | software | supports)*>
<!ELEMENT encoding-date (#PCDATA)>
<!ELEMENT encoder (#PCDATA)>
<!ELEMENT software (#PCDATA)>
<!ELEMENT supports EMPTY>
<!ATTLIST supports
	type %yes-no; #REQUIRED
	element CDATA #REQUIRED
	attribute CDATA #IMPLIED
	value CDATA #IMPLIED>
<!ELEMENT source (#PCDATA)>
<!ELEMENT miscellaneous (miscellaneous-field*)>
<!ELEMENT miscellaneous-field (#PCDATA)>
<!ATTLIST miscellaneous-field name CDATA #REQUIRED>

<!-- =========================================================== Part list -->

<!ELEMENT part-list (part-group*, score-part, (part-group | score-part)*)>

<!ELEMENT part-group (group-name?, group-abbreviation?, group-symbol?, footnote?, level?)>
<!ATTLIST part-group
	type %start-stop; #REQUIRED
	number CDATA "1">
<!ELEMENT group-name (#PCDATA)>
<!ELEMENT group-abbreviation (#PCDATA)>
<!ELEMENT group-symbol (#PCDATA)>

<!-- Other programs give each instrument its device: the two alternate. -->
<!ELEMENT score-part (identification?, part-name, part-abbreviation?, group*,
	score-instrument*, (midi-device | device-name | midi-instrument)*)>
<!ATTLIST score-part id CDATA #REQUIRED>
<!ELEMENT part-name (#PCDATA)>
<!ATTLIST part-name %print-object;>
<!ELEMENT part-abbreviation (#PCDATA)>
<!ATTLIST part-abbreviation %print-object;>
<!ELEMENT group (#PCDATA)>

<!ELEMENT score-instrument (instrument-name)>
<!ATTLIST score-instrument id CDATA #REQUIRED>
<!ELEMENT instrument-name (#PCDATA)>

<!ELEMENT midi-device (#PCDATA)>
<!ATTLIST midi-device port CDATA #IMPLIED>
<!ELEMENT device-name (#PCDATA)>
<!ATTLIST device-name port CDATA #IMPLIED>

<!ELEMENT midi-instrument (midi-channel?, midi-bank?, midi-program?, midi-unpitched?)>
<!ATTLIST midi-instrument id CDATA #REQUIRED>
<!ELEMENT midi-channel (#PCDATA)>
<!ELEMENT midi-bank (#PCDATA)>
<!ELEMENT midi-program (#PCDATA)>
<!ELEMENT midi-unpitched (#PCDATA)>

<!-- ========================================================= Measure data -->

<!ENTITY % music-data
	"(note | backup | forward | direction | attributes | harmony |
	  figured-bass | print | sound | barline)*">

<!ENTITY % measure-attributes
	"number CDATA #REQUIRED
	 implicit %yes-no; #IMPLIED
	 non-controlling %yes-no; #IMPLIED">

<!-- Attributes -->

<!ELEMENT attributes (footnote?, level?, divisions?, key*, time*, staves?, instruments?,
	clef*, staff-details*, transpose*, directive*, measure-style*)>
<!ELEMENT divisions (#PCDATA)>

<!ELEMENT key ((cancel?, fifths, mode?) | (key-step, key-alter)*)>
<!ATTLIST key number CDATA #IMPLIED>
<!ELEMENT cancel (#PCDATA)>
<!ELEMENT fifths (#PCDATA)>
<!ELEMENT mode (#PCDATA)>
<!ELEMENT key-step (#PCDATA)>
<!ELEMENT key-alter (#PCDATA)>

<!-- A time signature has its beats and beat type unless it is senza misura. -->
<!ELEMENT time ((beats, beat-type)+ | senza-misura)>
<!ATTLIST time
	symbol CDATA #IMPLIED
	%print-object;>
<!ELEMENT beats (#PCDATA)>
<!ELEMENT beat-type (#PCDATA)>
<!ELEMENT senza-misura (#PCDATA)>

<!ELEMENT staves (#PCDATA)>
<!ELEMENT instruments (#PCDATA)>

<!ELEMENT clef (sign, line?, clef-octave-change?)>
<!ATTLIST clef number CDATA #IMPLIED>
<!ELEMENT sign (#PCDATA)>
<!ELEMENT line (#PCDATA)>
<!ELEMENT clef-octave-change (#PCDATA)>

<!ELEMENT staff-details (staff-lines?, staff-tuning*, capo?)>
<!ATTLIST staff-details
	number CDATA #IMPLIED
	show-frets CDATA #IMPLIED>
<!ELEMENT staff-lines (#PCDATA)>
<!ELEMENT staff-tuning (tuning-step, tuning-alter?, tuning-octave)>
<!ATTLIST staff-tuning line CDATA #IMPLIED>
<!ELEMENT tuning-step (#PCDATA)>
<!ELEMENT tuning-alter (#PCDATA)>
<!ELEMENT tuning-octave (#PCDATA)>
<!ELEMENT capo (#PCDATA)>

<!ELEMENT transpose (diatonic?, chromatic, octave-change?, double?)>
<!ELEMENT diatonic (#PCDATA)>
<!ELEMENT chromatic (#PCDATA)>
<!ELEMENT octave-change (#PCDATA)>
<!ELEMENT double EMPTY>

<!ELEMENT directive (#PCDATA)>
<!ATTLIST directive
	number CDATA #IMPLIED
	%font;>

<!ELEMENT measure-style (multiple-rest | measure-repeat | beat-repeat | slash)>
<!ATTLIST measure-style number CDATA #IMPLIED>
<!ELEMENT multiple-rest (#PCDATA)>
<!ATTLIST multiple-rest use-symbols %yes-no; #IMPLIED>
<!ELEMENT measure-repeat (#PCDATA)>
<!ATTLIST measure-repeat
	type CDATA #REQUIRED
	slashes CDATA #IMPLIED>
<!ELEMENT beat-repeat EMPTY>
<!ATTLIST beat-repeat
	type CDATA #REQUIRED
	slashes CDATA #IMPLIED
	use-dots %yes-no; #IMPLIED>
<!ELEMENT slash EMPTY>
<!ATTLIST slash
	type CDATA #REQUIRED
	use-stems %yes-no; #IMPLIED
	use-dots %yes-no; #IMPLIED>

<!-- Notes -->

<!ELEMENT note (grace?, cue?, chord?, (pitch | unpitched | rest), duration?,
	tie*, instrument*, footnote?, level?, voice?, type?, dot*, accidental?,
	time-modification?, stem?, notehead?, staff?, beam*, notations*, lyric*)>
<!ATTLIST note
	%position;
	%print-object;
	print-dot %yes-no; #IMPLIED
	print-spacing %yes-no; #IMPLIED
	pizzicato %yes-no; #IMPLIED>

<!ELEMENT grace EMPTY>
<!ATTLIST grace
	slash %yes-no; #IMPLIED
	steal-time-previous CDATA #IMPLIED
	steal-time-following CDATA #IMPLIED
	make-time CDATA #IMPLIED>
<!ELEMENT cue EMPTY>
<!ELEMENT chord EMPTY>

<!ELEMENT pitch (step, alter?, octave)>
<!ELEMENT step (#PCDATA)>
<!ELEMENT alter (#PCDATA)>
<!ELEMENT octave (#PCDATA)>
<!ELEMENT unpitched (display-step?, display-octave?)>
<!-- A rest's display step comes with its display octave. -->
<!ELEMENT rest (display-step, display-octave)?>
<!-- A rest of the whole measure, whatever its type. -->
<!ATTLIST rest measure %yes-no; #IMPLIED>
<!ELEMENT display-step (#PCDATA)>
<!ELEMENT display-octave (#PCDATA)>

<!ELEMENT duration (#PCDATA)>
<!ELEMENT tie EMPTY>
<!ATTLIST tie type CDATA #REQUIRED>
<!ELEMENT instrument EMPTY>
<!ATTLIST instrument id CDATA #REQUIRED>
<!ELEMENT voice (#PCDATA)>
<!ELEMENT type (#PCDATA)>
<!ATTLIST type size CDATA #IMPLIED>
<!ELEMENT dot EMPTY>
<!ATTLIST dot %placement;>
<!ELEMENT accidental (#PCDATA)>
<!ATTLIST accidental
	cautionary %yes-no; #IMPLIED
	editorial %yes-no; #IMPLIED>

<!ELEMENT time-modification (actual-notes, normal-notes, normal-type?, normal-dot*)>
<!ELEMENT actual-notes (#PCDATA)>
<!ELEMENT normal-notes (#PCDATA)>
<!ELEMENT normal-type (#PCDATA)>
<!ELEMENT normal-dot EMPTY>

<!ELEMENT stem (#PCDATA)>
<!ELEMENT notehead (#PCDATA)>
<!ATTLIST notehead
	filled %yes-no; #IMPLIED
	parentheses %yes-no; #IMPLIED>
<!ELEMENT staff (#PCDATA)>
<!ELEMENT beam (#PCDATA)>
<!ATTLIST beam
	number CDATA #IMPLIED
	repeater %yes-no; #IMPLIED>

<!-- Notations -->

<!ELEMENT notations (footnote | level | tied | slur | tuplet | glissando | slide |
	ornaments | technical | articulations | dynamics | fermata | arpeggiate |
	accidental-mark)*>

<!ELEMENT tied EMPTY>
<!ATTLIST tied
	type CDATA #REQUIRED
	number CDATA #IMPLIED
	orientation CDATA #IMPLIED
	%placement;
	%position;>

<!-- Every slur has a number; an unnumbered one is slur 1. -->
<!ELEMENT slur EMPTY>
<!ATTLIST slur
	type %start-stop-continue; #REQUIRED
	number CDATA "1"
	orientation CDATA #IMPLIED
	line-type %line-type; #IMPLIED
	%placement;
	%position;>

<!ELEMENT tuplet (tuplet-actual?, tuplet-normal?)>
<!ATTLIST tuplet
	type CDATA #REQUIRED
	number CDATA #IMPLIED
	bracket %yes-no; #IMPLIED
	show-number CDATA #IMPLIED
	%placement;
	%position;>
<!ELEMENT tuplet-actual (tuplet-number?, tuplet-type?, tuplet-dot*)>
<!ELEMENT tuplet-normal (tuplet-number?, tuplet-type?, tuplet-dot*)>
<!ELEMENT tuplet-number (#PCDATA)>
<!ELEMENT tuplet-type (#PCDATA)>
<!ELEMENT tuplet-dot EMPTY>

<!ELEMENT glissando (#PCDATA)>
<!ATTLIST glissando
	type %start-stop; #REQUIRED
	number CDATA #IMPLIED
	line-type %line-type; #IMPLIED
	%position;>
<!ELEMENT slide (#PCDATA)>
<!ATTLIST slide
	type %start-stop; #REQUIRED
	number CDATA #IMPLIED
	line-type %line-type; #IMPLIED
	%position;>

<!ENTITY % ornament-attributes
	"%placement;
	 %position;
	 start-note CDATA #IMPLIED
	 trill-step CDATA #IMPLIED
	 two-note-turn CDATA #IMPLIED
	 accelerate %yes-no; #IMPLIED
	 beats CDATA #IMPLIED
	 second-beat CDATA #IMPLIED
	 last-beat CDATA #IMPLIED">

<!ELEMENT ornaments (trill-mark | turn | delayed-turn | shake | wavy-line |
	mordent | inverted-mordent | schleifer | accidental-mark)*>
<!ELEMENT trill-mark EMPTY>
<!ATTLIST trill-mark %ornament-attributes;>
<!ELEMENT turn EMPTY>
<!ATTLIST turn %ornament-attributes;>
<!ELEMENT delayed-turn EMPTY>
<!ATTLIST delayed-turn %ornament-attributes;>
<!ELEMENT shake EMPTY>
<!ATTLIST shake %ornament-attributes;>
<!ELEMENT schleifer EMPTY>
<!ATTLIST schleifer %placement; %position;>
<!ELEMENT mordent EMPTY>
<!ATTLIST mordent
	long %yes-no; #IMPLIED
	%ornament-attributes;>
<!ELEMENT inverted-mordent EMPTY>
<!ATTLIST inverted-mordent
	long %yes-no; #IMPLIED
	%ornament-attributes;>
<!ELEMENT wavy-line EMPTY>
<!ATTLIST wavy-line
	type CDATA #REQUIRED
	number CDATA #IMPLIED
	%ornament-attributes;>
<!ELEMENT accidental-mark (#PCDATA)>
<!ATTLIST accidental-mark %placement; %position;>

<!ELEMENT technical (up-bow | down-bow | harmonic | open-string | thumb-position |
	fingering | stopped | snap-pizzicato | hammer-on | pull-off | string | fret)*>
<!ELEMENT up-bow EMPTY>
<!ATTLIST up-bow %placement; %position;>
<!ELEMENT down-bow EMPTY>
<!ATTLIST down-bow %placement; %position;>
<!ELEMENT harmonic EMPTY>
<!ATTLIST harmonic %placement; %position;>
<!ELEMENT open-string EMPTY>
<!ATTLIST open-string %placement; %position;>
<!ELEMENT thumb-position EMPTY>
<!ATTLIST thumb-position %placement; %position;>
<!ELEMENT stopped EMPTY>
<!ATTLIST stopped %placement; %position;>
<!ELEMENT snap-pizzicato EMPTY>
<!ATTLIST snap-pizzicato %placement; %position;>
<!ELEMENT fingering (#PCDATA)>
<!ATTLIST fingering
	substitution %yes-no; #IMPLIED
	%placement;
	%position;>
<!ELEMENT hammer-on (#PCDATA)>
<!ATTLIST hammer-on
	type %start-stop; #REQUIRED
	number CDATA #IMPLIED
	%placement;
	%position;>
<!ELEMENT pull-off (#PCDATA)>
<!ATTLIST pull-off
	type %start-stop; #REQUIRED
	number CDATA #IMPLIED
	%placement;
	%position;>
<!ELEMENT string (#PCDATA)>
<!ATTLIST string %placement; %position;>
<!ELEMENT fret (#PCDATA)>

<!ELEMENT articulations (accent | strong-accent | staccato | tenuto |
	detached-legato | staccatissimo | spiccato | caesura | breath-mark)*>
<!ELEMENT accent EMPTY>
<!ATTLIST accent %placement; %position;>
<!ELEMENT strong-accent EMPTY>
<!ATTLIST strong-accent
	type CDATA #IMPLIED
	%placement;
	%position;>
<!ELEMENT staccato EMPTY>
<!ATTLIST staccato %placement; %position;>
<!ELEMENT tenuto EMPTY>
<!ATTLIST tenuto %placement; %position;>
<!ELEMENT detached-legato EMPTY>
<!ATTLIST detached-legato %placement; %position;>
<!ELEMENT staccatissimo EMPTY>
<!ATTLIST staccatissimo %placement; %position;>
<!ELEMENT spiccato EMPTY>
<!ATTLIST spiccato %placement; %position;>
<!ELEMENT caesura (#PCDATA)>
<!ATTLIST caesura %placement; %position;>
<!ELEMENT breath-mark (#PCDATA)>
<!ATTLIST breath-mark %placement; %position;>

<!ELEMENT dynamics (p | pp | ppp | pppp | ppppp | pppppp | f | ff | fff | ffff |
	fffff | ffffff | mp | mf | sf | sfp | sfpp | fp | rf | rfz | sfz | sffz | fz |
	other-dynamics)*>
<!ATTLIST dynamics
	%placement;
	%print-style;>
<!ELEMENT p EMPTY>
<!ELEMENT pp EMPTY>
<!ELEMENT ppp EMPTY>
<!ELEMENT pppp EMPTY>
<!ELEMENT ppppp EMPTY>
<!ELEMENT pppppp EMPTY>
<!ELEMENT f EMPTY>
<!ELEMENT ff EMPTY>
<!ELEMENT fff EMPTY>
<!ELEMENT ffff EMPTY>
<!ELEMENT fffff EMPTY>
<!ELEMENT ffffff EMPTY>
<!ELEMENT mp EMPTY>
<!ELEMENT mf EMPTY>
<!ELEMENT sf EMPTY>
<!ELEMENT sfp EMPTY>
<!ELEMENT sfpp EMPTY>
<!ELEMENT fp EMPTY>
<!ELEMENT rf EMPTY>
<!ELEMENT rfz EMPTY>
<!ELEMENT sfz EMPTY>
<!ELEMENT sffz EMPTY>
<!ELEMENT fz EMPTY>
<!ELEMENT other-dynamics (#PCDATA)>

<!-- A print suggestion of the MuseData encoding may place a fermata or an
     arpeggio above or below. -->
<!ELEMENT fermata (#PCDATA)>
<!ATTLIST fermata
	type CDATA #IMPLIED
	%placement;
	%print-style;>
<!ELEMENT arpeggiate EMPTY>
<!ATTLIST arpeggiate
	direction CDATA #IMPLIED
	number CDATA #IMPLIED
	%placement;
	%position;>

<!-- Lyrics: syllables, their texts and extensions, in the order sung. -->
<!ELEMENT lyric (syllabic | text | elision | extend | footnote | level)*>
<!ATTLIST lyric
	number CDATA #IMPLIED
	name CDATA #IMPLIED
	%placement;
	%position;>
<!ELEMENT syllabic (#PCDATA)>
<!ELEMENT text (#PCDATA)>
<!ATTLIST text
	%font;
	xml:lang CDATA #IMPLIED>
<!ELEMENT elision (#PCDATA)>
<!ELEMENT extend EMPTY>

<!-- Backup and forward -->

<!ELEMENT backup (duration, footnote?, level?, voice?, pass-number?, staff?)>
<!ELEMENT forward (duration, footnote?, level?, voice?, pass-number?, staff?)>
<!ELEMENT pass-number (#PCDATA)>

<!-- Directions -->

<!ELEMENT direction (direction-type+, offset?, footnote?, level?, voice?, staff?, sound?)>
<!ATTLIST direction %placement;>

<!-- Other programs put kinds of direction we do not know here; a direction
     type holding only those is still one. -->
<!ELEMENT direction-type (words | rehearsal | segno | coda | dynamics | pedal |
	fermata | eyeglasses | metronome | wedge | dashes | bracket | octave-shift)*>

<!ENTITY % text-attributes
	"%print-style;
	 justify CDATA #IMPLIED
	 xml:lang CDATA #IMPLIED">
<!ELEMENT words (#PCDATA)>
<!ATTLIST words %text-attributes;>
<!ELEMENT rehearsal (#PCDATA)>
<!ATTLIST rehearsal %text-attributes;>
<!ELEMENT segno EMPTY>
<!ATTLIST segno %position;>
<!ELEMENT coda EMPTY>
<!ATTLIST coda %position;>
<!ELEMENT pedal EMPTY>
<!-- The importer names a pedal mark without type "pedal-". A pedal drawn
     as a line says line="yes"; number tells apart pedals open at once (a
     damper pedal over a sostenuto pedal), "1" when absent. -->
<!ATTLIST pedal
	type CDATA #IMPLIED
	number CDATA #IMPLIED
	line %yes-no; #IMPLIED
	%position;>
<!ELEMENT eyeglasses EMPTY>
<!ATTLIST eyeglasses %position;>
<!-- Empty when another program gave the tempo in a form we do not read. -->
<!ELEMENT metronome (beat-unit, beat-unit-dot*, (per-minute | (beat-unit, beat-unit-dot*)))?>
<!ATTLIST metronome
	parentheses %yes-no; #IMPLIED
	%print-style;>
<!ELEMENT beat-unit (#PCDATA)>
<!ELEMENT beat-unit-dot EMPTY>
<!ELEMENT per-minute (#PCDATA)>
<!ELEMENT wedge EMPTY>
<!ATTLIST wedge
	type (crescendo | diminuendo | stop | continue) #REQUIRED
	number CDATA #IMPLIED
	spread CDATA #IMPLIED
	%position;>
<!ELEMENT dashes EMPTY>
<!ATTLIST dashes
	type %start-stop-continue; #REQUIRED
	number CDATA #IMPLIED
	%position;>
<!ELEMENT bracket EMPTY>
<!ATTLIST bracket
	type %start-stop-continue; #REQUIRED
	number CDATA #IMPLIED
	line-end CDATA #IMPLIED
	line-type %line-type; #IMPLIED
	%position;>
<!ELEMENT octave-shift EMPTY>
<!ATTLIST octave-shift
	type (up | down | stop | continue) #REQUIRED
	number CDATA #IMPLIED
	size CDATA #IMPLIED
	%position;>

<!ELEMENT offset (#PCDATA)>

<!-- Sound -->

<!ELEMENT sound (midi-device | midi-instrument | offset)*>
<!ATTLIST sound
	tempo CDATA #IMPLIED
	dynamics CDATA #IMPLIED
	dacapo %yes-no; #IMPLIED
	segno CDATA #IMPLIED
	dalsegno CDATA #IMPLIED
	coda CDATA #IMPLIED
	tocoda CDATA #IMPLIED
	divisions CDATA #IMPLIED
	forward-repeat %yes-no; #IMPLIED
	fine CDATA #IMPLIED
	pizzicato %yes-no; #IMPLIED>

<!-- Print -->

<!ELEMENT print EMPTY>
<!ATTLIST print
	new-system %yes-no; #IMPLIED
	new-page %yes-no; #IMPLIED
	staff-spacing CDATA #IMPLIED>

<!-- Harmony -->

<!-- The importer reads the first chord of a harmony; others may follow. -->
<!ELEMENT harmony ((root?, kind, bass?, degree*)+, offset?, footnote?, level?, staff?)>
<!ATTLIST harmony
	%print-object;
	print-frame %yes-no; #IMPLIED
	%placement;
	%position;>
<!ELEMENT root (root-step, root-alter?)>
<!ELEMENT root-step (#PCDATA)>
<!ELEMENT root-alter (#PCDATA)>
<!ELEMENT kind (#PCDATA)>
<!ELEMENT bass (bass-step, bass-alter?)>
<!ELEMENT bass-step (#PCDATA)>
<!ELEMENT bass-alter (#PCDATA)>
<!ELEMENT degree (degree-value, degree-alter, degree-type)>
<!ELEMENT degree-value (#PCDATA)>
<!ELEMENT degree-alter (#PCDATA)>
<!ELEMENT degree-type (#PCDATA)>

<!-- Figured bass -->

<!ELEMENT figured-bass (figure+, duration?, footnote?, level?)>
<!-- The MuseData encoding sets the visibility of the figures and of their
     dots together. -->
<!ATTLIST figured-bass
	%print-object;
	print-dot %yes-no; #IMPLIED
	%placement;
	%position;>
<!ELEMENT figure (prefix?, figure-number?, suffix?, extend?, footnote?, level?)>
<!ELEMENT prefix (#PCDATA)>
<!ELEMENT figure-number (#PCDATA)>
<!ELEMENT suffix (#PCDATA)>

<!-- Barlines -->

<!ELEMENT barline (bar-style?, footnote?, level?, voice?, wavy-line?, segno?, coda?,
	(fermata, fermata?)?, ending?, repeat?)>
<!ATTLIST barline location (right | left | middle) "right">
<!ELEMENT bar-style (#PCDATA)>
<!-- An ending always names the endings it belongs to, even if by "". -->
<!ELEMENT ending (#PCDATA)>
<!ATTLIST ending
	number CDATA #REQUIRED
	type CDATA #REQUIRED
	%position;>
<!ELEMENT repeat EMPTY>
<!ATTLIST repeat
	direction (backward | forward) #REQUIRED
	times CDATA #IMPLIED>
