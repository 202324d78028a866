/*
 * Holds the whole user guide as one constant UTF-8 byte string and turns it into a juce::String on
 * request, next to a short version label. The two functions share no mutable state and can be
 * called in any order. The guide's characters pass through an explicit UTF-8 decode on the way
 * out, while the label is cut from the version macro that the plug-in build defines.
 */
#include "widgets/UserGuideText.h"

// The compiler joins these adjacent literals into one string, so each line break in the guide
// comes from a written \n and not from the source layout. A bullet that loses its \n runs into the
// next one, and a literal holding only \n makes the empty line between two sections. The last
// bullet has no \n, so the text does not end in an empty line; a bullet added below it needs one
// put there first. Double quotes inside the text must stay escaped, or the literal ends early.
const char* const userguide::guideUtf8 =
    "1. QUICK START — LYRICS, SYLLABLES & SMART FILL\n"
    "  • Type an English or Swedish sentence (digits 0–9 are read as number words) in the Track Text box, then press Enter or click Fill.\n"
    "  • Smart Fill on an empty L–R region or an empty pattern places rhythmically spaced notes with natural speech prosody in C2–C3. Over existing notes it replaces only the lyrics and keeps your melody.\n"
    "  • Shift+Click Fill rebuilds the rhythm with speech prosody; Alt+Click Fill makes a flat monotone line on the scale root.\n"
    "  • Punctuation shapes the melody: \"?\" gives a rising question ending, \"!\" energetic emphasis, \", ; :\" a short continuation lift and a breath pause, \".\" a falling cadence. Write a word in ALL CAPITALS or between *asterisks* to stress it; spaced capitals (\"U S A\") get an acronym inflection.\n"
    "  • Hyphens inside a word split its syllables by hand: \"to-ge-ther\", \"sa-tis-fac-tion\".\n"
    "  • Melisma: enter \"-\" as a note's lyrics tag, or right-click the note and choose Set Melisma Vowel Hold, to hold the previous vowel over several notes.\n"
    "  • Language Auto / English / Svenska: Auto detects the Swedish letters å, ä, ö and common Swedish words; short Swedish phrases without those letters need Svenska. Text History (the ▾ arrow beside the text box) recalls earlier phrases of the track.\n"
    "\n"
    "2. PIANO ROLL, EXPRESSION & HARMONY\n"
    "  • Pointer tool [1]: double-click empty grid to add a note, double-click a note to delete it, drag its edges to resize, click a LYRICS tag to edit one syllable inline (Tab or Enter jumps to the next note).\n"
    "  • Tools [1–7]: Select, Draw, Erase, Split, Zoom, Pan, Pitch Curve.\n"
    "  • L and R loop locators: the top Loop button toggles L–R looping and lights an amber bar between L and R; with Loop off, playback loops across all active patterns. Drag the L and R flags, Ctrl+Click the timeline for L, Alt+Click for R, double-click the timeline to toggle. When the DAW plays with SYNC on, its transport takes priority.\n"
    "  • Pitch % adds vocal pitch contours (drift and scoop), Glide slides between connected notes, Bind [B] links consecutive notes into one phrase across short gaps.\n"
    "  • Scale and Fold [F]: highlight the in-scale rows, or hide the out-of-scale keys.\n"
    "  • Harm menu: a one-click 3-track octave stack, diatonic auto-harmony (+3rd, +5th, +1 Oct, Bass) to track 2 or 3, and Humanize.\n"
    "  • Automation lane (VEL >): per-note velocity, formant, vibrato, whisper and pitch-slide curves.\n"
    "\n"
    "3. SPEECH MACHINES, VOICES & OCTAVE ALIGNMENT\n"
    "  • Ten speech machines, M1–M10, with up to nine voice personas each: from 1978 LPC hardware and 1980s home computers to modern formant synthesis, formant FM, a vocal-tract waveguide and a ten-band vocoder.\n"
    "  • Natural C2–C3 keyboard register: male, bass and deep robot voices are shifted down one octave internally (shown as \"[-1 oct]\" in the LCD).\n"
    "  • Tone and expression deck: FORMANT, GRIT, HARM (click its label for +5th / -12 Oct / Maj3 / Min3 / +12 Oct / Choir), WHISPER, VIBRATO, GLIDE, plus the live pitch and mod wheels.\n"
    "  • Live Keys (Syl / Ah) from a MIDI keyboard or the Keys drawer: Syl steps through the track's syllables, Ah holds a sung vowel.\n"
    "\n"
    "4. MULTI-TRACK MIXER, DUAL EQ, FX RACK & MASTER LIM\n"
    "  • Up to three vocal tracks (+ and − below the mixer). Click a strip or card to select a track; right-click a card for Copy / Paste Sound, Track Presets (\".lirtrk\") and factory patches.\n"
    "  • Dual per-track EQ (Pre EQ before the effects, Post EQ after them): EQ opens the spectrum analyser and 5-band EQ. Drag the nodes, use the mouse wheel on M for Q, double-click a node or click Flat to reset, toggle Post FX for the post-effects overlay, and click Pin to keep the EQ floating beside the editor.\n"
    "  • FX rack chain DIST -> COMP (with de-esser and track limiter) -> MOD (chorus, flanger, phaser up to 16.5 Hz) -> DLY (11 tempo-sync divisions from 1/16 to 2/4, ping-pong, duck) -> REV (Room, Spring, Plate, Hall, Cathedral, duck). Reset in the FX header resets only the active FX tab.\n"
    "  • Master LIM and CLIP: LIM is a −0.3 dBFS brickwall safety limiter (teal when armed, amber while limiting); with LIM off, CLIP shows raw peaks.\n"
    "\n"
    "5. PATTERNS, CHAIN, DAW SYNC & EXPORT\n"
    "  • 12 patterns at the bottom: click to switch, drag to reorder, right-click to rename, copy, paste or toggle CHAIN playback.\n"
    "  • SYNC locks playback and BPM to the DAW's transport; with SYNC off, the instrument plays freely at its own tempo.\n"
    "  • Drag the WAV or MIDI badge into the DAW timeline, or use File to export loops and to save or load whole songs (\".lirrabel\").\n"
    "\n"
    "6. KEYBOARD SHORTCUTS\n"
    "  • Ctrl+Z / Ctrl+Y (or Ctrl+Shift+Z): Global Undo / Redo — works everywhere (Piano Roll, Lyrics, EQ, FX, Synth & Mixer!)\n"
    "  • Space: Play / Stop  |  Enter: Smart Fill  |  1–7: Piano Roll Tools  |  S: Snap  |  F: Scale Fold\n"
    "  • Q: Quantize  |  L: Legato  |  B: Bind Phrase  |  Ctrl+A/C/V/D: Select All / Copy / Paste / Duplicate\n"
    "  • Arrows: Nudge / Transpose (±1 st, Shift+Up/Down = ±1 Oct)  |  Del / Backspace: Delete Selected Notes\n"
    "\n"
    "7. LICENCE, DISCLAIMER & CREDITS\n"
    "  • Lirrabel is free software: you may redistribute and modify it under the GNU General Public License, version 3 or (at your option) any later version.\n"
    "  • It is provided as is, without any warranty, express or implied; the authors accept no liability for damages of any kind arising from its use.\n"
    "  • VST is a registered trademark of Steinberg Media Technologies GmbH.\n"
    "  • English pronunciations come from the CMU Pronouncing Dictionary (Carnegie Mellon University, BSD 2-clause licence), packaged as cmu-pronouncing-dictionary 3.0.0 (ISC licence).\n"
    "  • Swedish pronunciations come from Debian's wswedish word list (GNU GPL, version 2 or later), transcribed when the program is built by the Swedish voice of espeak-ng (GNU GPL, version 3 or later).";

// Builds a new string on each call, decoding the whole guide again; nothing is cached, so a caller
// that needs the text often should keep the result.
juce::String userguide::text()
{
    // The guide holds dashes, bullets, arrows and Swedish letters, which take two or three bytes
    // each in UTF-8. The plain const char* constructor of juce::String expects ASCII and would
    // turn each of those bytes into a character of its own; CharPointer_UTF8 makes it decode them
    // as sequences. This relies on the compiler storing the literals as UTF-8, so the file's
    // encoding and the compiler's character set settings have to agree.
    return juce::String (juce::CharPointer_UTF8 (guideUtf8));
}

// Keeps the first two dot-separated parts of the version and drops the rest, so a patch release
// shows the same label as the release before it: 1.2.3 and 1.2.4 both give "v1.2".
juce::String userguide::versionText()
{
    // The empty third argument means that no character counts as a quote, so every dot splits. A
    // version with no dot, such as "2", yields a single part; indexing a StringArray past its end
    // returns an empty string, which would leave "v2.", so the size check puts in "0" and the
    // label becomes "v2.0".
    const auto parts = juce::StringArray::fromTokens (JucePlugin_VersionString, ".", {});
    return "v" + parts[0] + "." + (parts.size() > 1 ? parts[1] : juce::String ("0"));
}
