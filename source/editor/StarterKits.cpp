/*
 * Holds the kit tables and installs a kit into the current pattern. Each kit has one shared note
 * plan, which its tracks play with their own transpose, phrasing and sound; kit 0 instead derives
 * its tracks from the default song. applyStarterKit builds the song in a local object while the
 * processor receives language, lyrics and sound parameters, then fills the notes with the
 * processor's syllables and hands over the finished song in one call. That order matters: the
 * syllable plan is read only after the lyrics are set, and both undo histories are cleared after
 * the song is in place.
 */
#include "editor/StarterKits.h"

#include "editor/TarvikAudioProcessorEditor.h"
#include "engine/DefaultLyricText.h"
#include "model/ParameterIds.h"
#include "model/ParameterWrite.h"

#include <memory>

namespace
{
    using P = TrackParam::Index;
    using K = KitPhrasing;

    constexpr int majorScale = 1;
    constexpr int minorScale = 2;

    // Eight pitches for a kit whose plan has eight notes; the remaining entries are zero and lie
    // beyond its noteCount. A table of own pitches must cover every plan note its track plays.
    constexpr int hauntedUpperPitches[maxKitPlanNotes] = { 69, 72, 74, 72, 70, 69, 67, 62 };

    // Kit track columns: velocity, transpose, own pitches, even notes only, length,
    // phrasing, swing, swing division, automatic pitch, lyric, sound preset, changes
    // and their count.
    constexpr StarterKit kits[numStarterKits] = {
        { "Kit: Electro Saw Stack", 3, 128.0f, 10, 0, {}, {}, 0, {}, 0, 0.0, 0.0, Language::english,
          { { 0, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 45.0f, nullptr, 8,
              { { P::machine, 4.0f }, { P::voice, 0.0f }, { P::grit, 1.2f }, { P::gainDb, 0.0f } }, 4 },
            { 0, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 45.0f, nullptr, 0,
              { { P::machine, 4.0f }, { P::voice, 0.29f }, { P::pan, -0.28f }, { P::width, 0.55f },
                { P::gainDb, -4.5f } }, 5 },
            { 0, -12, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 45.0f, nullptr, 1,
              { { P::machine, 1.0f }, { P::voice, 0.0f }, { P::pan, 0.24f }, { P::gainDb, -5.0f } }, 4 } } },

        { "Kit: French Vocoder Funk", 2, 122.0f, 6, minorScale,
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
          { 54, 54, 57, 54, 61, 61, 59, 57, 54, 54, 57, 59, 61, 61, 57, 54 }, 16,
          { 3, 7, 11, 15 }, 4, 0.8, 0.45, Language::english,
          { { 112, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 52.0f, 1, 30.0f,
              "Chrome and ne-on, fil-ter the night, move with the bass, shine in the light", 8, {}, 0 },
            { 94, 7, nullptr, true, 1.5, K::unlinked, 52.0f, 1, 20.0f,
              "Chrome ne-on night, move bass, shine light", 7, { { P::gainDb, -5.5f } }, 1 } } },

        { "Kit: 90s Rave Robot", 2, 138.0f, 9, minorScale,
          { 0, 0.5, 1, 2, 2.5, 4, 4.5, 5, 6, 6.5, 8, 8.5, 9, 10, 11, 12 },
          { 57, 57, 60, 64, 62, 57, 57, 60, 67, 64, 60, 62, 64, 67, 64, 57 }, 16,
          { 4, 9, 15 }, 3, 0.9, 0.42, Language::english,
          { { 114, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 25.0f,
              "Feel the rhy-thm now move your bo-dy right in-to the fu-ture world", 1,
              { { P::machine, 3.0f }, { P::voice, 0.0f }, { P::dlyOn, 1.0f }, { P::dlyPp, 1.0f },
                { P::dlyAmt, 0.34f } }, 5 },
            { 104, -12, nullptr, false, 0.0, K::linkedPlainEnds, 0.0f, 1, 15.0f,
              "Feel the rhy-thm now move your bo-dy right in-to the fu-ture world", 4,
              { { P::machine, 1.0f }, { P::voice, 0.0f }, { P::gainDb, -4.0f } }, 3 } } },

        { "Kit: Swedish Synthpop (SV)", 2, 124.0f, 0, minorScale,
          { 0, 0.75, 1.5, 2.5, 3.25, 4.5, 5.5, 6.5, 8, 9, 9.75, 10.5, 11.5, 12.25, 13.5, 14.5 },
          { 55, 55, 58, 60, 58, 55, 53, 51, 53, 55, 58, 55, 53, 51, 50, 48 }, 16,
          { 7, 15 }, 2, 1.25, 0.65, Language::swedish,
          { { 108, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 65.0f,
              u8"Dan-sa ge-nom nat-ten nu tills mor-go-nen kom-mer till-ba-ka hit", 2,
              { { P::revOn, 1.0f }, { P::revAmt, 0.42f } }, 2 },
            { 92, 7, nullptr, false, 0.0, K::linkedPlainEnds, 0.0f, 1, 55.0f,
              u8"Dan-sa ge-nom nat-ten nu tills mor-go-nen kom-mer till-ba-ka hit", 6,
              { { P::width, 0.75f }, { P::gainDb, -5.0f } }, 2 } } },

        { "Kit: Haunted Whisper Choir", 3, 100.0f, 2, minorScale,
          { 0, 2, 4, 6, 8, 10, 12, 14 },
          { 50, 53, 57, 55, 53, 52, 50, 45 }, 8,
          { 3, 7 }, 2, 1.85, 1.85, Language::english,
          { { 102, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 70.0f,
              "Sha-dows cal-ling through the mid-night", 5, {}, 0 },
            { 94, 0, hauntedUpperPitches, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 55.0f,
              "Sha-dows cal-ling through the mid-night", 7, { { P::pan, -0.35f }, { P::gainDb, -4.5f } }, 2 },
            { 98, 0, nullptr, false, 0.0, K::linkedPlainEnds, 0.0f, 1, 35.0f,
              "Sha-dows cal-ling through the mid-night", 4, { { P::pan, 0.3f }, { P::gainDb, -5.5f } }, 2 } } },

        { "Kit: 8-Bit Arcade Chiptune", 2, 134.0f, 0, majorScale,
          { 0, 0.5, 1, 2, 2.5, 3, 4, 4.5, 5, 6, 7, 8, 9, 10, 11, 12 },
          { 60, 64, 67, 72, 67, 64, 60, 62, 64, 67, 64, 69, 71, 72, 67, 60 }, 16,
          {}, 0, 0.42, 0.42, Language::english,
          { { 112, 0, nullptr, false, 0.0, K::breathOnLastOnly, 0.0f, 1, 20.0f,
              "Play-er one get rea-dy le-vel up go high score win", 1,
              { { P::machine, 1.0f }, { P::voice, 1.0f } }, 2 },
            { 100, -12, nullptr, true, 0.85, K::unlinked, 0.0f, 1, 10.0f,
              "Play one rea-dy up high score win", 1, { { P::machine, 2.0f }, { P::gainDb, -4.0f } }, 2 } } },

        { "Kit: 1998 Formant FM Pad", 2, 136.0f, 9, minorScale,
          { 0, 1.5, 3, 4.5, 6, 8, 9.5, 11, 12.5, 14 },
          { 57, 60, 64, 62, 60, 57, 55, 57, 60, 64 }, 10,
          { 4, 9 }, 2, 1.8, 1.3, Language::english,
          { { 106, 12, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 75.0f,
              "Fly a-way in-to the end-less sky to-night", 7,
              { { P::dlyOn, 1.0f }, { P::dlyPp, 1.0f }, { P::dlyAmt, 0.38f } }, 3 },
            { 90, 7, nullptr, false, 0.0, K::linkedPlainEnds, 0.0f, 1, 60.0f,
              "Fly a-way in-to the end-less sky to-night", 2, { { P::gainDb, -5.0f } }, 1 } } },

        { "Kit: Cyberpunk Radio Vox", 2, 116.0f, 4, minorScale,
          { 0, 0.5, 1.5, 2.5, 4, 4.5, 5.5, 6.5, 8, 9, 10, 11 },
          { 52, 52, 55, 59, 57, 55, 54, 52, 59, 57, 55, 52 }, 12,
          { 3, 7, 11 }, 3, 1.15, 0.45, Language::english,
          { { 112, 0, nullptr, false, 0.0, K::linkedBreathAtEnds, 0.0f, 1, 35.0f,
              "Sys-tem on-line o-ver-ride the main-frame sig-nal", 3,
              { { P::dlyOn, 1.0f }, { P::dlyAmt, 0.3f } }, 2 },
            { 98, -12, nullptr, false, 0.0, K::linkedPlainEnds, 0.0f, 1, 20.0f,
              "Sys-tem on-line o-ver-ride the main-frame sig-nal", 8, { { P::gainDb, -4.5f } }, 1 } } },
    };

    // Phrase ends are indices into the note plan, not beats.
    bool isPhraseEnd (const StarterKit& kit, int index) noexcept
    {
        // Only the first phraseEndCount entries count, because the rest are zero-filled. The
        // Swedish kit lists 7 and 15; reading all four slots would make note 0 a phrase end as
        // well.
        for (int e = 0; e < kit.phraseEndCount; ++e)
            if (kit.phraseEnds[e] == index)
                return true;

        return false;
    }

    // Plays the kit's shared plan in one track's manner and appends the result, so the track
    // should be empty beforehand.
    void addPlanNotes (const StarterKit& kit, const KitTrack& part, TrackNotes& track) noexcept
    {
        for (int i = 0; i < kit.noteCount; ++i)
        {
            // Evenness goes by plan index, and the kept notes retain their own start and pitch.
            // The second vocoder track thus plays 8 of the 16 plan notes: 0, 2, 4 and so on to 14.
            if (part.evenNotesOnly && i % 2 != 0)
                continue;

            const bool end = isPhraseEnd (kit, i);
            // The transpose is added to own pitches too. In the second vocoder track the first
            // note becomes 54 + 7 = 61.
            const int pitch = (part.ownPitches != nullptr ? part.ownPitches[i] : kit.pitches[i]) + part.transpose;
            // A track length above 0 overrides both kit lengths. Otherwise the phrase end decides:
            // in the rave kit note 4 lasts 0.9 and note 3 lasts 0.42.
            const double length = part.length > 0.0 ? part.length : (end ? kit.phraseEndLength : kit.innerLength);
            bool link = false, breath = false;

            switch (part.phrasing)
            {
                case KitPhrasing::linkedBreathAtEnds: link = ! end; breath = end; break;
                case KitPhrasing::linkedPlainEnds:    link = ! end; break;
                // This goes by the last plan index, 15 in the chiptune kit, and ignores the phrase
                // ends. A track that skips odd notes would never reach index 15 and so would get
                // no breath.
                case KitPhrasing::breathOnLastOnly:   breath = i == kit.noteCount - 1; break;
                case KitPhrasing::unlinked:           break;
            }

            addKitNote (track, kit.starts[i], length, pitch, part.velocity, link, breath);
        }
    }

    /** The default song doubled: all three tracks sing its notes, the third an octave down. */
    void buildDefaultSongKit (const StarterKit& kit, SequencerSong& song) noexcept
    {
        resetSongToDefault (song);
        // Set before the loop so that the track copies below inherit it; from the kit's other
        // tracks only the transpose is read.
        song.tracks[0].autoPitch = kit.tracks[0].autoPitch;

        for (int t = 1; t < numTracks; ++t)
        {
            song.tracks[t] = song.tracks[0];

            for (int i = 0; i < song.tracks[t].count; ++i)
            {
                auto& note = song.tracks[t].notes[i];
                // The sum is an int and is clamped before the cast, so a low note stops at the
                // minimum instead of wrapping round: 60 - 12 gives 48, while 30 - 12 gives 24.
                note.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, note.midi + kit.tracks[t].transpose);
            }
        }
    }
}

const StarterKit& starterKit (int kit) noexcept
{
    return kits[juce::jlimit (0, numStarterKits - 1, kit)];
}

juce::String starterKitLyric (int kit, int track)
{
    // A track past the kit's trackCount is a zero-filled row with a null lyric, so it yields the
    // default line as well.
    const char* line = starterKit (kit).tracks[juce::jlimit (0, numTracks - 1, track)].lyric;
    // The explicit UTF-8 pointer matters for lines with non-ASCII letters, since a juce::String
    // built from a plain char pointer expects ASCII.
    return line != nullptr ? juce::String (juce::CharPointer_UTF8 (line)) : defaultLyricText (0);
}

void addKitNote (TrackNotes& track, double start, double length, int midi, int velocity, bool link,
                 bool breath) noexcept
{
    // A full track drops the note without telling the caller; the negative check keeps a bad count
    // from indexing before the array.
    if (track.count < 0 || track.count >= maxNotesPerTrack)
        return;

    auto& note = track.notes[track.count];
    // The slot may still hold an earlier note, so it is reset first; the fields not set below then
    // have their defaults.
    note = Note {};
    note.start = start;
    note.len = length;
    // Clamped as int before narrowing to eight bits, where -3 would otherwise turn into 253.
    note.midi = (std::uint8_t) juce::jlimit (minNoteMidi, maxNoteMidi, midi);
    note.vel = (std::uint8_t) juce::jlimit (1, 127, velocity);
    note.lnk = link ? 1 : 0;
    note.brt = breath ? 1 : 0;
    ++track.count;
}

// Fills the song passed in and touches neither the processor nor the parameters, so tempo, lyrics
// and sounds are left to applyStarterKit.
void buildStarterKitSong (int kit, SequencerSong& song) noexcept
{
    const int index = juce::jlimit (0, numStarterKits - 1, kit);
    const auto& k = kits[index];

    if (index == 0)
    {
        // The default song brings its own scale and region settings, so none of the steps below
        // may run for kit 0.
        buildDefaultSongKit (k, song);
        return;
    }

    initSequencerSong (song);
    song.scRoot = k.scaleRoot;
    song.scType = k.scaleType;
    // The span from 0 to 16 holds every plan: the latest note end is in the haunted kit, where the
    // note at 14 lasts 1.85 and stops at 15.85. A longer plan would need a larger regEnd.
    song.regEn = 1;
    song.regStart = 0.0;
    song.regEnd = 16.0;
    song.chainAct = 1;

    // Tracks from trackCount on stay as initSequencerSong left them.
    for (int t = 0; t < k.trackCount; ++t)
    {
        const auto& part = k.tracks[t];
        auto& track = song.tracks[t];
        track.swing = part.swing;
        track.swingDiv = part.swingDivision;
        track.autoPitch = part.autoPitch;
        addPlanNotes (k, part, track);
    }
}

void dealKitSyllables (TrackNotes& track, const SyllablePlan& plan) noexcept
{
    const int count = juce::jlimit (0, SyllablePlan::maxSyllables, (int) plan.lyricCount);

    // Without this the modulo below would divide by zero when the lyric has no syllables.
    if (count == 0)
        return;

    // Counts the notes that received a syllable, not the notes visited, so a skipped note does not
    // use one up.
    int n = 0;

    for (int i = 0; i < juce::jlimit (0, maxNotesPerTrack, (int) track.count); ++i)
    {
        auto& note = track.notes[i];

        // In kit 0 this preserves the texts that the default song already carries.
        if (note.mut != 0 || hasSyllableText (note))
            continue;

        // The lyric starts over when it runs out: with 8 syllables, the ninth free note has n = 8
        // and takes syllable 0 again.
        const auto& text = plan.lyric[n % count].text;
        copySyllableText (note.txt, text, syllableTextLength (text));
        ++n;
    }
}

//==============================================================================
void TarvikAudioProcessorEditor::applyStarterKit (int kit)
{
    // Clamped once here because the same index also goes to the song builder and the lyric lookup.
    const int index = juce::jlimit (0, numStarterKits - 1, kit);
    const auto& k = starterKit (index);
    auto& state = processor.getValueTreeState();

    // Resets the mix on all tracks, including those the kit does not use. Gain, pan, mute and solo
    // are not in the base sound, so a preset would leave old settings standing. This has to
    // precede the kit's own changes, which set gain and pan again.
    for (int t = 0; t < numTracks; ++t)
        for (const int parameter : { TrackParam::gainDb, TrackParam::pan, TrackParam::width, TrackParam::mute,
                                     TrackParam::solo })
            setPlainParameterValue (state, trackParameterId (t, parameter), 0.0f);

    // A song is large; the local one lives on the heap.
    auto song = std::make_unique<SequencerSong>();
    setPlainParameterValue (state, globalParameterId (GlobalParam::bpm), k.tempo);
    // Nothing of this song reaches the processor until setCurrentPatternSong below.
    buildStarterKitSong (index, *song);

    const int pattern = processor.getCurrentPatternIndex();

    // Language and lyric go in for all tracks before any syllable plan is read further down.
    for (int t = 0; t < k.trackCount; ++t)
    {
        processor.setTrackLanguage (t, k.language);
        processor.setLyricText (pattern, t, starterKitLyric (index, t), true);
    }

    // The preset comes first so that the kit's changes win. The first rave track takes preset 1,
    // with machine 1 and delay amount 0.32, and its changes then make these 3 and 0.34.
    for (int t = 0; t < k.trackCount; ++t)
    {
        applySoundPreset (t, k.tracks[t].soundPreset);
        writeSoundValues (state, t, k.tracks[t].changes, k.tracks[t].changeCount);
    }

    for (int t = 0; t < k.trackCount; ++t)
    {
        processor.addLyricHistoryEntry (t, processor.getLyricText (t));
        // Fills the local song, so the processor later receives notes that already have their
        // texts.
        dealKitSyllables (song->tracks[t], processor.getSyllablePlan (t));
    }

    setNumTracks (k.trackCount);
    processor.setCurrentPatternSong (*song);
    // Both histories go together: the processor's stack hands note steps to the piano roll's own
    // history, and steps left in either would refer to the song just replaced. Clearing after the
    // writes above also drops steps they may have recorded.
    processor.clearUndoHistory();
    pianoRoll.clearUndoHistory();
    setActiveTrack (0);
    // The roll has to take in the new notes before zoomToFit can measure them.
    pianoRoll.refreshFromProcessor();
    pianoRoll.zoomToFit();
    // Called directly, as after an undo step, so the editor catches up at once instead of at the
    // next timer tick.
    timerCallback();
}
