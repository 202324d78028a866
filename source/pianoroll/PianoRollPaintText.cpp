/*
 * Turns note fields, lane modes and pointer values into the short strings and drawing decisions
 * the piano roll's painter asks for. Nothing is kept between calls, so results depend on the
 * arguments alone. For lyrics, a continuation mark wins over the note's own text, which wins over
 * a syllable from the plan, and both the strip and the note label follow that order. Counts, modes
 * and track numbers are clamped before they index a table or reach a label.
 */
#include "pianoroll/PianoRollPaintText.h"

#include "pianoroll/PianoRollHelpers.h"

#include <cmath>

namespace
{
    /** A 16-byte text field cut to 15 bytes, backed off to a character start. */
    juce::String textField (const char field[16])
    {
        // A character occupying bytes 13 to 15 shows the back-off: length drops from 15 to 14 to
        // 13, where the lead byte stops it, and bytes 0 to 12 are kept.
        std::size_t length = 0;

        while (length < 15 && field[length] != 0)
            ++length;

        // A cut inside a multi-byte character would leave half a character.
        if (length == 15 && field[15] != 0)
            while (length > 0 && (static_cast<unsigned char> (field[length]) & 0xc0) == 0x80)
                --length;

        return juce::String::fromUTF8 (field, (int) length);
    }

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }
}

juce::String rollCornerText (int hoverPitch, double hoverBeat, bool foldMode)
{
    if (hoverPitch >= 0 && hoverBeat >= 0.0)
    {
        // Bars are four beats long and both numbers count from 1, so beat 5.5 gives bar 2, beat 2.
        const int bar = 1 + (int) std::floor (hoverBeat / 4.0);
        const int beat = 1 + (int) std::fmod (hoverBeat, 4.0);
        return midiNoteName (hoverPitch) + " " + juce::String (bar) + "." + juce::String (beat);
    }

    return foldMode ? "FOLD" : "TIME";
}

juce::String noteOwnText (const Note& note)
{
    return textField (note.txt);
}

juce::String noteLyricSyllable (const Note& note, const SyllablePlan& plan)
{
    const int count = juce::jmin ((int) plan.lyricCount, SyllablePlan::maxSyllables);

    if (count < 1)
        return {};

    // The remainder of a negative index is negative in C++, hence the added count: with 3
    // syllables, index -1 gives 2 and index 4 gives 1.
    const int index = (count + note.syllableIndex % count) % count;
    return textField (plan.lyric[index].text);
}

juce::String lyricStripText (const Note& note, const SyllablePlan& plan)
{
    if (isContinuationSyllable (note))
        return "~";

    if (hasSyllableText (note))
        return noteOwnText (note);

    return noteLyricSyllable (note, plan);
}

juce::String noteLabelText (const Note& note, const SyllablePlan& plan)
{
    juce::String text;

    if (isContinuationSyllable (note))
        text = "~ hold";
    else if (hasSyllableText (note))
        text = noteOwnText (note);
    else
        text = noteLyricSyllable (note, plan);

    // Tested before the prefixes, so a note without text never shows a bare "[M] " or "S ".
    if (text.isEmpty())
        return {};

    if (note.mut != 0)
        return "[M] " + text;

    if (note.sld != 0)
        return "S " + text;

    return text;
}

juce::String laneRangeText (int mode)
{
    switch (mode)
    {
        case 0:  return "0..127";
        // The literals are split because a hex escape would swallow the digits that follow it.
        case 1:
        case 3:  return utf8 ("\xc2\xb1" "50%");
        case 2:  return utf8 ("\xc2\xb1" "5.0");
        case 4:  return utf8 ("\xc2\xb1" "12 st");
        default: return {};
    }
}

juce::String laneModeName (int mode)
{
    static const char* const names[] = { "Velocity", "Formant", "Vibrato", "Whisper", "Pitch Slide" };
    return names[juce::jlimit (0, 4, mode)];
}

juce::String collapsedLaneText (int mode, int modePoints, int totalPoints)
{
    auto text = laneModeName (mode) + " Automation";

    if (modePoints > 0)
        text << " (" << modePoints << " pts)";
    else if (totalPoints > 0)
        text << " (" << totalPoints << " pts across lanes)";

    return text + utf8 ("  \xc2\xb7  Click to expand");
}

juce::String bendBadgeText (float curve)
{
    // Negative numbers bring their own sign, so only a plus is added; 0 shows none.
    const long percent = lroundf (curve * 100.0f);
    return juce::String ("Arc ") + (percent > 0 ? "+" : "") + juce::String ((int) percent) + "%";
}

juce::String dropOverlayText (int track)
{
    return "Drop MIDI (.mid) onto Track " + juce::String (juce::jlimit (0, numTracks - 1, track) + 1);
}

juce::String stretchBadgeText (double factor)
{
    return "STRETCH  x" + juce::String (factor, 2);
}

bool pitchCurvesShown (const TrackNotes& track, bool pitchCurveTool) noexcept
{
    if (track.autoPitch > 0.1f || pitchCurveTool)
        return true;

    const int count = juce::jlimit (0, maxNotesPerTrack, (int) track.count);

    for (int i = 0; i < count; ++i)
        if (track.notes[i].hasPitchCurve != 0)
            return true;

    return false;
}

bool noteLabelAbove (bool curvesShown, float noteWidth) noexcept
{
    return curvesShown || noteWidth < 28.0f;
}

bool notesConnect (double gap, bool previousLinked) noexcept
{
    // A negative gap is an overlap. A gap of 1.0 joins only when linked; -0.1 never joins.
    return gap >= -0.05 && (gap <= 0.4 || (previousLinked && gap <= 2.25));
}

bool connectorIsGlide (float speedGlide, const Note& note, int previousMidi) noexcept
{
    return (speedGlide > 0.05f || note.sld != 0 || isContinuationSyllable (note))
        && (int) note.midi != previousMidi;
}

float vibratoMarkDepth (int vibTenths, float jitterFlutter) noexcept
{
    const float m = (float) vibTenths * 0.1f + (std::isfinite (jitterFlutter) ? jitterFlutter : 0.0f);
    return juce::jlimit (0.0f, 10.0f, m);
}

double fineGridStep (double gridBeats, double pixelsPerBeat) noexcept
{
    double a = gridBeats > 1.0 ? 0.25 : gridBeats;

    // A zero or negative step would never leave the doubling loop below. At 20 pixels per beat,
    // 0.25 grows to 0.5 and is returned; at 10 it reaches a whole beat and gives 0.
    if (! (a > 0.0) || ! std::isfinite (pixelsPerBeat))
        return 0.0;

    while (a * pixelsPerBeat < 7.0 && a < 1.0)
        a *= 2.0;

    return (a < 0.99 && a * pixelsPerBeat >= 7.0) ? a : 0.0;
}

int collectBindArcRuns (const Note* notes, int count, BindArcRun* out, int capacity) noexcept
{
    int written = 0;
    int k = 0;

    while (k < count - 1 && written < capacity)
    {
        const auto& start = notes[k];

        if (start.mut != 0 || start.lnk == 0)
        {
            ++k;
            continue;
        }

        // The run takes in every linked note after the first and ends at the
        // note after the last linked one, or early at a muted or the last note.
        int j = k + 1;

        while (j < count - 1 && notes[j].mut == 0 && notes[j].lnk != 0)
            ++j;

        out[written++] = { k, j };
        // The run's last note is unlinked, muted or the final one, so it could not start another
        // run and skipping it loses nothing. With five unmuted notes and links on 0 and 1 only,
        // the run is 0..2 and the search resumes at 3.
        k = j + 1;
    }

    return written;
}
