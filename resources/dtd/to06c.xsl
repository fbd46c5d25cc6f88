<?xml version="1.0" encoding="UTF-8"?>
<!--
  Turns a partwise score into a score of the older format version 0.6c.

  Version 0.6c has the same tree as the current format but knows neither
  instrument sounds nor layout: every element, attribute, text and comment
  is copied as it stands, except these, which are dropped with everything
  they hold:
    score-instrument, midi-device, midi-instrument  (the part list's sounds)
    instrument                                     (a note's instrument)
    print                                          (system and page layout)
    staff-details, measure-style                   (staff display)
  The result names the 0.6c definitions in its DOCTYPE. Nothing is read
  beyond the score itself.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="xml" encoding="UTF-8" standalone="no"
              doctype-public="-//Velorin//DTD Quavrel 0.6c Partwise//EN"
              doctype-system="http://www.velorin.example/dtds/0.6c/partwise.dtd"/>

  <xsl:template match="score-instrument | midi-device | midi-instrument | note/instrument
                       | print | staff-details | measure-style"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>

</xsl:stylesheet>
