<?xml version="1.0" encoding="UTF-8"?>
<!--
  Turns a timewise score (measures holding parts) into the partwise score
  that holds the same music (parts holding measures).

  The header (everything before the first measure) is copied as it stands.
  Then, for every score-part of the part list, one part with its id holds,
  in order, that part's music of every measure: each becomes a measure with
  the attributes of the timewise measure and the children of the part.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:key name="music-of-part" match="/score-timewise/measure/part" use="@id"/>

  <xsl:template match="/">
    <xsl:apply-templates select="score-timewise"/>
  </xsl:template>

  <xsl:template match="score-timewise">
    <score-partwise>
      <xsl:copy-of select="@*"/>
      <xsl:copy-of select="node()[not(self::measure)][following-sibling::measure]"/>
      <xsl:for-each select="part-list/score-part">
        <part id="{@id}">
          <xsl:for-each select="key('music-of-part', current()/@id)">
            <measure>
              <xsl:copy-of select="../@*"/>
              <xsl:copy-of select="node()"/>
            </measure>
          </xsl:for-each>
        </part>
      </xsl:for-each>
    </score-partwise>
  </xsl:template>

</xsl:stylesheet>
