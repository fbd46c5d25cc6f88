<?xml version="1.0" encoding="UTF-8"?>
<!--
  Turns a timewise score (measures holding parts) into the partwise score
  that holds the same music (parts holding measures).

  The header (everything before the first measure) is copied as it stands.
  Then, for every score-part of the part list that has music, one part with
  its id holds, in order, that part's music of every measure: each becomes a
  measure with the attributes of the timewise measure and the children of
  the part. Music under an id the part list does not hold follows as parts
  of their own, in the order the ids first appear, so that the import meets
  the same parts as in the partwise form of the score (and says what it
  leaves out).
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
      <xsl:for-each select="part-list/score-part[key('music-of-part', @id)]">
        <xsl:call-template name="part"/>
      </xsl:for-each>
      <xsl:for-each select="measure/part[generate-id() = generate-id(key('music-of-part', @id)[1])]
                                        [not(@id = /score-timewise/part-list/score-part/@id)]">
        <xsl:call-template name="part"/>
      </xsl:for-each>
    </score-partwise>
  </xsl:template>

  <!-- The part of the current node's id, with its music of every measure. -->
  <xsl:template name="part">
    <part id="{@id}">
      <xsl:for-each select="key('music-of-part', @id)">
        <measure>
          <xsl:copy-of select="../@*"/>
          <xsl:copy-of select="node()"/>
        </measure>
      </xsl:for-each>
    </part>
  </xsl:template>

</xsl:stylesheet>
