#include "pianoroll/TarvikPianoRoll.h"

// The context menu of the note grid: per-note expression and phrasing, the
// timing commands and harmony into the other tracks.

namespace
{
    namespace NoteMenuId
    {
        constexpr int editLyric = 1;
        constexpr int holdVowel = 2;
        constexpr int revertText = 3;
        constexpr int slideInto = 4;
        constexpr int mute = 5;
        constexpr int split = 6;
        constexpr int resetCurve = 7;
        constexpr int bindPhrase = 8;
        constexpr int breath = 9;
        constexpr int quantize = 10;
        constexpr int legato = 11;
        constexpr int humanize = 12;
        constexpr int harmonyFirst = 20;
        constexpr int harmonyLast = 25;
        constexpr int deleteNotes = 30;
        constexpr int slideBase = 112;   // id of an end slide = semitones + 112
        constexpr int slideFirst = 100;
        constexpr int slideLast = 124;
    }

    const int endSlideValues[] = { 12, 7, 5, 2, 0, -2, -5, -7, -12 };

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    juce::String endSlideText (int value)
    {
        if (value == 0)
            return "0 st (None)";

        return (value > 0 ? "+" : "") + juce::String (value) + " st";
    }

    bool holdsVowel (const Note& n) noexcept
    {
        return (n.txt[0] == '-' || n.txt[0] == '_') && n.txt[1] == '\0';
    }

    /** The harmony items: destination track and scale steps. */
    struct HarmonyItem { int id; const char* text; int dest; int steps; };

    const HarmonyItem harmonyItems[] = {
        { 20, "To Track 2: +3rd (Diatonic)", 1, 2 },
        { 21, "To Track 2: +5th (Diatonic)", 1, 4 },
        { 22, "To Track 2: +1 Octave", 1, 7 },
        { 23, "To Track 2: -3rd (Lower)", 1, -2 },
        { 24, "To Track 3: -1 Octave (Bass)", 2, -7 },
        { 25, "To Track 3: -5th", 2, -4 },
    };
}

juce::PopupMenu TarvikPianoRoll::buildNoteContextMenu (int noteIndex) const
{
    const auto& track = workingSong.tracks[activeTrack];
    const bool hasNote = noteIndex >= 0 && noteIndex < track.count;
    juce::PopupMenu menu;

    if (hasNote)
    {
        const Note& n = track.notes[noteIndex];

        menu.addSectionHeader (midiNoteName (n.midi) + "  |  Note #" + juce::String (noteIndex + 1)
                               + utf8 ("  \xe2\x80\x94  LYRICS"));
        menu.addItem (NoteMenuId::editLyric, "Edit Lyric Inline...");
        menu.addItem (NoteMenuId::holdVowel, "Set Melisma Vowel Hold (\"-\")", true, holdsVowel (n));
        menu.addItem (NoteMenuId::revertText, "Revert to Track Text", hasSyllableText (n));
        menu.addSeparator();

        menu.addSectionHeader ("EXPRESSION & PHRASING");
        menu.addItem (NoteMenuId::slideInto, "Slide / Glide Into Note", true, n.sld != 0);

        juce::PopupMenu slides;

        for (const int v : endSlideValues)
            slides.addItem (v + NoteMenuId::slideBase, endSlideText (v), true, n.psl == v);

        menu.addSubMenu ("End-of-Note Pitch Slide", slides);
        menu.addItem (NoteMenuId::bindPhrase, "Bind Phrase to Next Note (B)", true, n.lnk != 0);
        menu.addItem (NoteMenuId::breath, "Soft Phrase-End Breath Exhale", true, n.brt != 0);
        menu.addItem (NoteMenuId::resetCurve, "Reset Pitch Curve to Auto", n.hasPitchCurve != 0);
        menu.addSeparator();
        menu.addSectionHeader ("TIMING & HARMONY");
    }
    else
    {
        menu.addSectionHeader (utf8 ("PIANO-ROLL  \xe2\x80\x94  TIMING & HARMONY"));
    }

    menu.addItem (NoteMenuId::quantize, "Quantize Notes (Q)");
    menu.addItem (NoteMenuId::legato, "Legato Notes (L)");
    menu.addItem (NoteMenuId::humanize, "Humanize Timing & Velocity");

    juce::PopupMenu harmony;

    for (const auto& item : harmonyItems)
        if (item.dest != activeTrack)
            harmony.addItem (item.id, item.text);

    menu.addSubMenu ("Generate Harmony", harmony);

    if (hasNote)
    {
        const Note& n = track.notes[noteIndex];
        menu.addSeparator();
        menu.addSectionHeader ("NOTE EDIT");
        menu.addItem (NoteMenuId::split, "Split at Beat");
        menu.addItem (NoteMenuId::mute, "Mute Note", true, n.mut != 0);
        menu.addItem (NoteMenuId::deleteNotes, "Delete Selected Note(s)");
    }

    return menu;
}

void TarvikPianoRoll::showNoteContextMenu (int noteIndex, juce::Point<float> position)
{
    const auto& track = workingSong.tracks[activeTrack];
    const bool hasNote = noteIndex >= 0 && noteIndex < track.count;
    NoteIdentity identity;

    if (hasNote)
    {
        if (! selected[noteIndex])
        {
            clearSelection();
            selected[noteIndex] = true;
            repaint();
        }

        const Note& n = track.notes[noteIndex];
        identity = { n.start, n.len, (int) n.midi };
    }

    const int index = hasNote ? noteIndex : -1;
    const double beat = xToBeat (position.x, false);
    const int pattern = workingPattern;
    const int trackAtOpen = activeTrack;
    const auto screen = localPointToGlobal (position.roundToInt());

    juce::Component::SafePointer<TarvikPianoRoll> safe (this);

    presentMenu (buildNoteContextMenu (index),
                 juce::PopupMenu::Options().withTargetScreenArea ({ screen.x, screen.y, 1, 1 }),
                 [safe, index, beat, identity, pattern, trackAtOpen] (int id)
                 {
                     if (auto* roll = safe.getComponent())
                         roll->handleNoteMenuResult (id, index, beat, identity, pattern, trackAtOpen);
                 });
}

void TarvikPianoRoll::handleNoteMenuResult (int id, int noteIndex, double beat, NoteIdentity noteAtOpen,
                                            int patternAtOpen, int trackAtOpen)
{
    if (id == 0)
        return;

    reloadIfPatternChanged();

    // Commits while the menu was open may have re-sorted or removed notes: the
    // note counts only when it is still there, in the pattern and track it was in.
    int note = -1;

    if (noteIndex >= 0 && workingPattern == patternAtOpen && activeTrack == trackAtOpen)
    {
        const auto& track = workingSong.tracks[activeTrack];

        if (noteIndex < track.count && matchesNoteIdentity (track.notes[noteIndex], noteAtOpen))
        {
            note = noteIndex;
        }
        else
        {
            for (int i = 0; i < track.count && note < 0; ++i)
                if (matchesNoteIdentity (track.notes[i], noteAtOpen))
                    note = i;
        }
    }

    switch (id)
    {
        case NoteMenuId::quantize: quantizeNotes(); return;
        case NoteMenuId::legato:   legatoNotes(); return;
        case NoteMenuId::humanize: humanizeNotes(); return;
        default: break;
    }

    if (id >= NoteMenuId::harmonyFirst && id <= NoteMenuId::harmonyLast)
    {
        const auto& item = harmonyItems[id - NoteMenuId::harmonyFirst];
        harmonizeToTrack (item.dest, item.steps);
        return;
    }

    if (note < 0)
        return;

    switch (id)
    {
        case NoteMenuId::editLyric:   beginInlineLyricEdit (note); return;
        case NoteMenuId::split:       splitNoteAt (note, beat); return;
        case NoteMenuId::bindPhrase:  toggleBindPhrase(); return;
        case NoteMenuId::deleteNotes: deleteSelectedNotes(); return;
        default: break;
    }

    const bool isToggle = id == NoteMenuId::holdVowel || id == NoteMenuId::revertText
                       || id == NoteMenuId::slideInto || id == NoteMenuId::mute
                       || id == NoteMenuId::resetCurve || id == NoteMenuId::breath
                       || (id >= NoteMenuId::slideFirst && id <= NoteMenuId::slideLast);

    if (! isToggle)
        return;

    pushUndoSnapshot();

    auto& track = workingSong.tracks[activeTrack];
    const Note captured = track.notes[note];
    const bool whole = hasSelection() && selected[note];

    for (int i = 0; i < track.count; ++i)
    {
        if (whole ? ! selected[i] : i != note)
            continue;

        auto& n = track.notes[i];

        switch (id)
        {
            case NoteMenuId::holdVowel:
                copySyllableText (n.txt, holdsVowel (captured) ? juce::String() : juce::String ("-"));
                break;
            case NoteMenuId::revertText:
                copySyllableText (n.txt, juce::String());
                break;
            // These set the opposite of the clicked note's flag, so a mixed
            // selection ends up all alike.
            case NoteMenuId::slideInto: n.sld = captured.sld != 0 ? 0 : 1; break;
            case NoteMenuId::mute:      n.mut = captured.mut != 0 ? 0 : 1; break;
            case NoteMenuId::breath:    n.brt = captured.brt != 0 ? 0 : 1; break;
            case NoteMenuId::resetCurve:
                n.hasPitchCurve = 0;
                std::fill (std::begin (n.pc), std::end (n.pc), (std::int16_t) 0);
                break;
            default:
                n.psl = (std::int8_t) (id - NoteMenuId::slideBase);
                break;
        }
    }

    commitNotes();
}
