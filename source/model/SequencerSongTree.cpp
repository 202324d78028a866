/*
 * Converts a song to a tree and back. Saving writes the song settings on the root, then a node per
 * track holding its notes and its non-empty automation lanes. Loading resets the song, reads the
 * loop length ahead of what depends on it, gives the tracks the song-wide defaults and then lets
 * the track nodes override them. Numbers pass through readers that supply a fallback and limit the
 * range. Saving omits many note fields at their zero value, so the fallbacks in loading must keep
 * matching what was left out.
 */
#include "model/SequencerSongTree.h"

#include "model/LeadingInteger.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
    namespace Ids
    {
        // Node and property names as they stand in saved songs; saving and loading share them, so
        // the two sides cannot drift apart.
        const juce::Identifier sequencerSong { "SequencerSong" };
        const juce::Identifier track { "Track" };
        const juce::Identifier note { "Note" };
        const juce::Identifier autoLane { "AutoLane" };
        const juce::Identifier point { "Pt" };

        const juce::Identifier loopLengthBeats { "loopLengthBeats" };
        const juce::Identifier loopEnabled { "loopEnabled" };
        const juce::Identifier scRoot { "scRoot" };
        const juce::Identifier scType { "scType" };
        const juce::Identifier regEn { "regEn" };
        const juce::Identifier regStart { "regStart" };
        const juce::Identifier regEnd { "regEnd" };
        const juce::Identifier chainAct { "chainAct" };

        const juce::Identifier index { "index" };
        const juce::Identifier swing { "swing" };
        const juce::Identifier swingDiv { "swingDiv" };
        const juce::Identifier autoPitch { "autoPitch" };

        const juce::Identifier start { "start" };
        const juce::Identifier len { "len" };
        const juce::Identifier midi { "midi" };
        const juce::Identifier vel { "vel" };
        const juce::Identifier txt { "txt" };
        const juce::Identifier frm { "frm" };
        const juce::Identifier vib { "vib" };
        const juce::Identifier whs { "whs" };
        const juce::Identifier psl { "psl" };
        const juce::Identifier sld { "sld" };
        const juce::Identifier mut { "mut" };
        const juce::Identifier lnk { "lnk" };
        const juce::Identifier brt { "brt" };
        const juce::Identifier pc { "pc" };

        const juce::Identifier lane { "lane" };
        const juce::Identifier beat { "b" };
        const juce::Identifier value { "v" };
        const juce::Identifier curve { "c" };
    }

    // Used when the property is missing or not finite; a finite length outside 4 to 256 is limited
    // instead.
    constexpr double defaultLoopLengthBeats = 8.0;
    constexpr float defaultAutoPitch = 40.0f;
    constexpr float maxSwing = 75.0f;
    constexpr int maxPitchCurveCents = 1200;
    // A curve this small or smaller is not written and comes back as exactly 0.
    constexpr float minWrittenCurve = 0.0001f;

    // Attribute readers. Values arrive as text from XML or as typed vars from a
    // tree built in memory; both are read without undefined conversions, and a
    // non-finite number counts as missing.

    double readDouble (const juce::ValueTree& node, const juce::Identifier& id, double fallback)
    {
        const auto* v = node.getPropertyPointer (id);

        if (v == nullptr)
            return fallback;

        // Text without a number converts to 0, which is finite, so it yields 0 and not the
        // fallback.
        const auto d = static_cast<double> (*v);
        return std::isfinite (d) ? d : fallback;
    }

    /** A finite double narrowed to a float without leaving the float range. */
    float narrow (double d) noexcept
    {
        // Casting a double beyond the float range is undefined, so 1e300 becomes FLT_MAX here.
        return static_cast<float> (std::clamp (d, -static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX)));
    }

    int readInt (const juce::ValueTree& node, const juce::Identifier& id, int fallback)
    {
        const auto* v = node.getPropertyPointer (id);

        if (v == nullptr)
            return fallback;

        // For text the result of parseLeadingInteger stands, whatever it is; the fallback serves
        // missing and non-finite values.
        if (v->isString())
            return parseLeadingInteger (v->toString().getCharPointer());

        if (v->isDouble())
        {
            const auto d = static_cast<double> (*v);

            if (! std::isfinite (d))
                return fallback;

            // Limited as a double before the cast; both int limits are exact in a double, so the
            // bounds do not round.
            return static_cast<int> (std::clamp (d, static_cast<double> (INT_MIN), static_cast<double> (INT_MAX)));
        }

        // Goes through 64 bits so that a large integer is held at the int limit instead of
        // wrapping.
        if (v->isInt() || v->isInt64() || v->isBool())
            return static_cast<int> (std::clamp<juce::int64> (static_cast<juce::int64> (*v), INT_MIN, INT_MAX));

        return static_cast<int> (*v); // objects, arrays and the like read as 0
    }

    bool readBool (const juce::ValueTree& node, const juce::Identifier& id, bool fallback)
    {
        const auto* v = node.getPropertyPointer (id);

        if (v == nullptr)
            return fallback;

        // A bool becomes "1" or "0" in XML, so a reloaded flag takes the integer route; the words
        // are accepted as well. Other text means false, not the fallback.
        if (v->isString())
        {
            const auto text = v->toString().trim();
            return parseLeadingInteger (text.getCharPointer()) != 0
                   || text.equalsIgnoreCase ("true")
                   || text.equalsIgnoreCase ("yes");
        }

        // NaN compares unequal to zero and would otherwise read as true.
        if (v->isDouble() && std::isnan (static_cast<double> (*v)))
            return fallback;

        return static_cast<bool> (*v);
    }

    // The limits apply before the narrowing cast, so 300 read into an 8-bit field with limits -50
    // and 50 gives 50 and does not wrap. The limits passed must themselves fit the target type.
    template <typename Int>
    Int readClampedInt (const juce::ValueTree& node, const juce::Identifier& id, int fallback, int low, int high)
    {
        return static_cast<Int> (std::clamp (readInt (node, id, fallback), low, high));
    }

    juce::String pitchCurveToText (const Note& note)
    {
        juce::String text;
        // Six bytes per point cover the longest entry within the curve's range, "-1200,".
        text.preallocateBytes (pitchCurvePoints * 6);

        for (int i = 0; i < pitchCurvePoints; ++i)
        {
            if (i > 0)
                text << ",";

            text << static_cast<int> (note.pc[i]);
        }

        return text;
    }

    /** Resamples a comma-separated curve of any length onto the note's 24
        points; fewer than two values leave the note without a curve. */
    void readPitchCurve (const juce::String& text, Note& note)
    {
        // Cleared before parsing, so a text with too few values leaves a flat, disabled curve and
        // not the previous one.
        note.hasPitchCurve = 0;
        std::fill (std::begin (note.pc), std::end (note.pc), std::int16_t { 0 });

        // One value per comma-separated token, each read from the token's start:
        // the reading stops at the next comma anyway.
        std::vector<int> values;

        if (text.isNotEmpty())
        {
            auto p = text.getCharPointer();
            values.push_back (parseLeadingInteger (p));

            // Each comma starts another value, even with nothing behind it: "100,,300" gives three
            // values, and a trailing comma adds one.
            for (auto c = *p; c != 0; c = *++p)
                if (c == ',')
                    values.push_back (parseLeadingInteger (p + 1));
        }

        // 64-bit, so that the product of point number and value count below cannot overflow an int
        // for a long text.
        const auto n = static_cast<juce::int64> (values.size());

        if (n < 2)
            return;

        note.hasPitchCurve = 1;

        // For the values 0, 100 and 200, point 1 lies at 2 / 23 = 0.087, between the first two,
        // and becomes 9; point 23 lies at 2 and becomes 200.
        for (int j = 0; j < pitchCurvePoints; ++j)
        {
            // j / 23 of the way through the values; the product is formed first
            // so that 24 values come back exactly.
            const float p = static_cast<float> (j * (n - 1)) / static_cast<float> (pitchCurvePoints - 1);
            const auto i = std::clamp (static_cast<juce::int64> (p), juce::int64 { 0 }, n - 1);
            // At the last point i is already the final value, so k is held there to stay inside
            // the vector.
            const auto k = std::min (i + 1, n - 1);
            const float f = p - static_cast<float> (i);
            const float a = static_cast<float> (values[static_cast<std::size_t> (i)]);
            const float b = static_cast<float> (values[static_cast<std::size_t> (k)]);

            // Clamping before rounding gives the same result as after and keeps
            // lroundf inside the range of long.
            const float mixed = std::clamp (a * (1.0f - f) + b * f,
                                            static_cast<float> (-maxPitchCurveCents),
                                            static_cast<float> (maxPitchCurveCents));
            note.pc[j] = static_cast<std::int16_t> (std::lroundf (mixed));
        }
    }

    // Position, length, pitch and velocity are always written because their fallbacks are ordinary
    // values, not a mark for "unset". The other fields appear only when they differ from empty or
    // zero.
    juce::ValueTree writeNote (const Note& note)
    {
        juce::ValueTree node (Ids::note);
        node.setProperty (Ids::start, note.start, nullptr);
        node.setProperty (Ids::len, note.len, nullptr);
        node.setProperty (Ids::midi, static_cast<int> (note.midi), nullptr);
        node.setProperty (Ids::vel, static_cast<int> (note.vel), nullptr);

        if (hasSyllableText (note))
            node.setProperty (Ids::txt, syllableTextToString (note.txt), nullptr);

        // An omitted field is read back with a fallback of 0 in readNote; changing that fallback
        // would alter the notes saved without it.
        if (note.frm != 0) node.setProperty (Ids::frm, static_cast<int> (note.frm), nullptr);
        if (note.vib != 0) node.setProperty (Ids::vib, static_cast<int> (note.vib), nullptr);
        if (note.whs != 0) node.setProperty (Ids::whs, static_cast<int> (note.whs), nullptr);
        if (note.psl != 0) node.setProperty (Ids::psl, static_cast<int> (note.psl), nullptr);
        // The flags are written as true whatever their non-zero value, and come back as 1.
        if (note.sld != 0) node.setProperty (Ids::sld, true, nullptr);
        if (note.mut != 0) node.setProperty (Ids::mut, true, nullptr);
        if (note.lnk != 0) node.setProperty (Ids::lnk, true, nullptr);
        if (note.brt != 0) node.setProperty (Ids::brt, true, nullptr);

        if (note.hasPitchCurve != 0)
            node.setProperty (Ids::pc, pitchCurveToText (note), nullptr);

        return node;
    }

    juce::ValueTree writeLane (const AutomationLane& lane, int laneIndex)
    {
        juce::ValueTree node (Ids::autoLane);
        // Empty lanes are not saved, so a lane's position among the children does not identify it
        // and the index must be stored.
        node.setProperty (Ids::lane, laneIndex, nullptr);

        // Keeps the loop inside the points array whatever the stored count says.
        const int count = std::clamp (lane.count, 0, maxAutomationPoints);

        for (int i = 0; i < count; ++i)
        {
            const auto& point = lane.points[i];
            juce::ValueTree pt (Ids::point);
            pt.setProperty (Ids::beat, point.beat, nullptr);
            pt.setProperty (Ids::value, static_cast<double> (point.value), nullptr);

            if (std::abs (point.curve) > minWrittenCurve)
                pt.setProperty (Ids::curve, static_cast<double> (point.curve), nullptr);

            node.appendChild (pt, nullptr);
        }

        return node;
    }

    // Builds the note from a fresh one, so nothing of an earlier note shows through. A node
    // without properties falls back to beat 0, length 1, pitch 60 and velocity 105.
    Note readNote (const juce::ValueTree& node)
    {
        Note note;
        note.start = std::max (readDouble (node, Ids::start, 0.0), 0.0);
        // A zero or negative length is raised to the minimum, so a loaded note has a positive
        // extent.
        note.len = std::max (readDouble (node, Ids::len, 1.0), minNoteLengthBeats);
        note.midi = readClampedInt<std::uint8_t> (node, Ids::midi, 60, minNoteMidi, maxNoteMidi);
        // Starts at 1, so a saved velocity of 0 comes back as 1.
        note.vel = readClampedInt<std::uint8_t> (node, Ids::vel, 105, 1, 127);

        if (const auto* text = node.getPropertyPointer (Ids::txt))
            copySyllableText (note.txt, text->toString());

        note.frm = readClampedInt<std::int8_t> (node, Ids::frm, 0, -50, 50);
        note.vib = readClampedInt<std::int8_t> (node, Ids::vib, 0, -50, 50);
        note.whs = readClampedInt<std::int8_t> (node, Ids::whs, 0, -50, 50);
        note.psl = readClampedInt<std::int8_t> (node, Ids::psl, 0, -12, 12);
        note.sld = readBool (node, Ids::sld, false) ? 1 : 0;
        note.mut = readBool (node, Ids::mut, false) ? 1 : 0;
        note.lnk = readBool (node, Ids::lnk, false) ? 1 : 0;
        note.brt = readBool (node, Ids::brt, false) ? 1 : 0;

        if (const auto* curve = node.getPropertyPointer (Ids::pc))
            readPitchCurve (curve->toString(), note);

        return note;
    }

    void readLane (const juce::ValueTree& node, int laneIndex, double loopLengthBeats, AutomationLane& lane)
    {
        // Cleared first, so a second node for the same lane replaces the first one's points
        // instead of adding to them.
        for (auto& point : lane.points)
            point = AutomationPoint {};

        lane.count = 0;
        // A point without a usable value rests at the lane's neutral level, which depends on the
        // lane and need not be 0.
        const float neutral = automationLaneNeutralValue (laneIndex);

        for (const auto& child : node)
        {
            // Points beyond the capacity are dropped; the ones read before them stay.
            if (lane.count >= maxAutomationPoints)
                break;

            if (! child.hasType (Ids::point))
                continue;

            auto& point = lane.points[lane.count++];
            point.beat = readDouble (child, Ids::beat, 0.0);
            point.value = narrow (readDouble (child, Ids::value, static_cast<double> (neutral)));
            point.curve = narrow (readDouble (child, Ids::curve, 0.0));
        }

        // Runs once, when the points are all in, and takes the loop length, which is why the
        // song's length must be loaded before its tracks.
        sanitiseAutomationLane (lane, isBipolarAutomationLane (laneIndex), loopLengthBeats);
    }

    // The two defaults are the song-wide values, used when the track has no swing or automatic
    // pitch of its own. An explicit value on the track wins, within 0 to 75 for swing and 0 to 100
    // for pitch.
    void readTrack (const juce::ValueTree& node, float defaultSwing, float defaultAutoPitch,
                    double loopLengthBeats, TrackNotes& track)
    {
        track.swing = narrow (std::clamp (readDouble (node, Ids::swing, static_cast<double> (defaultSwing)),
                                          0.0, static_cast<double> (maxSwing)));
        track.swingDiv = std::clamp (readInt (node, Ids::swingDiv, 1), 0, 1);
        track.autoPitch = narrow (std::clamp (readDouble (node, Ids::autoPitch, static_cast<double> (defaultAutoPitch)),
                                              0.0, 100.0));

        // A repeated track index replaces what an earlier node loaded.
        initNoteArray (track.notes);
        track.count = 0;
        clearAutomationLanes (track.lanes);

        for (const auto& child : node)
        {
            if (child.hasType (Ids::note))
            {
                // Surplus notes are skipped without leaving the loop, so automation lanes that
                // follow them are still read.
                if (track.count < maxNotesPerTrack)
                    track.notes[track.count++] = readNote (child);
            }
            else if (child.hasType (Ids::autoLane))
            {
                // A missing index becomes -1 and fails the range test, so the lane is ignored
                // rather than loaded into lane 0.
                const int laneIndex = readInt (child, Ids::lane, -1);

                if (laneIndex >= 0 && laneIndex < numAutomationLanes)
                    readLane (child, laneIndex, loopLengthBeats, track.lanes[laneIndex]);
            }
        }
    }
}

// The tree is built from scratch and the song is only read. Counts are limited before they drive a
// loop, so a count out of range cannot lead outside the arrays.
juce::ValueTree saveSequencerSong (const SequencerSong& song)
{
    juce::ValueTree root (Ids::sequencerSong);
    root.setProperty (Ids::loopLengthBeats, song.loopLengthBeats, nullptr);
    root.setProperty (Ids::loopEnabled, song.loopEnabled != 0, nullptr);
    root.setProperty (Ids::scRoot, static_cast<int> (song.scRoot), nullptr);
    root.setProperty (Ids::scType, static_cast<int> (song.scType), nullptr);
    root.setProperty (Ids::regEn, song.regEn != 0, nullptr);
    root.setProperty (Ids::regStart, song.regStart, nullptr);
    root.setProperty (Ids::regEnd, song.regEnd, nullptr);
    root.setProperty (Ids::chainAct, song.chainAct != 0, nullptr);

    for (int t = 0; t < numTracks; ++t)
    {
        const auto& track = song.tracks[t];
        juce::ValueTree node (Ids::track);
        // Loading places a track by this index, not by its order among the children.
        node.setProperty (Ids::index, t, nullptr);
        node.setProperty (Ids::swing, static_cast<double> (track.swing), nullptr);
        node.setProperty (Ids::swingDiv, static_cast<int> (track.swingDiv), nullptr);
        node.setProperty (Ids::autoPitch, static_cast<double> (track.autoPitch), nullptr);

        const int count = std::clamp (track.count, 0, maxNotesPerTrack);

        for (int i = 0; i < count; ++i)
            node.appendChild (writeNote (track.notes[i]), nullptr);

        // Lanes without points are left out; readTrack clears the lanes before reading, so they
        // come back empty.
        for (int l = 0; l < numAutomationLanes; ++l)
            if (track.lanes[l].count > 0)
                node.appendChild (writeLane (track.lanes[l], l), nullptr);

        root.appendChild (node, nullptr);
    }

    return root;
}

bool loadSequencerSong (const juce::ValueTree& tree, SequencerSong& song)
{
    // The one way to fail, and it comes before the song is touched: on false the caller's song is
    // unchanged.
    if (! tree.isValid() || ! tree.hasType (Ids::sequencerSong))
        return false;

    // Gives a track that has no node in the tree a defined state instead of the previous song's
    // notes.
    initSequencerSong (song);

    // Each clamp depends on the one before: the region is bounded by the loaded length.
    song.loopLengthBeats = std::clamp (readDouble (tree, Ids::loopLengthBeats, defaultLoopLengthBeats), 4.0, 256.0);
    song.loopEnabled = readBool (tree, Ids::loopEnabled, true) ? 1 : 0;
    song.scRoot = std::clamp (readInt (tree, Ids::scRoot, 0), 0, 11);
    song.scType = std::clamp (readInt (tree, Ids::scType, 0), 0, numScaleTypes - 1);
    song.regEn = readBool (tree, Ids::regEn, false) ? 1 : 0;
    // Leaves room for a region of at least half a beat before the loop's end. The length is at
    // least 4, so the upper limit stays above the lower.
    song.regStart = std::clamp (readDouble (tree, Ids::regStart, 0.0), 0.0, song.loopLengthBeats - 0.5);

    // A missing end means the region runs to the end of the loop.
    const double regEnd = readDouble (tree, Ids::regEnd, song.loopLengthBeats);

    // With a length of 8, a start of 10 becomes 7.5 and an end of 3 then becomes 8. The start is
    // at most the length less 0.5, so raising the end to start + 0.5 cannot pass the loop's end.
    if (regEnd > song.loopLengthBeats)
        song.regEnd = song.loopLengthBeats;
    else if (regEnd < song.regStart + 0.5)
        song.regEnd = song.regStart + 0.5;
    else
        song.regEnd = regEnd;

    // Noted separately because readBool returns false for a missing flag as well as for one that
    // is off, and the two are treated differently at the end.
    const bool hasChainFlag = tree.hasProperty (Ids::chainAct);
    song.chainAct = readBool (tree, Ids::chainAct, false) ? 1 : 0;

    // Older trees kept swing and pitch song-wide; they are also the defaults of every track.
    const float rootSwing = narrow (std::clamp (readDouble (tree, Ids::swing, 0.0), 0.0, static_cast<double> (maxSwing)));
    const float rootAutoPitch = narrow (std::clamp (readDouble (tree, Ids::autoPitch, static_cast<double> (defaultAutoPitch)),
                                                    0.0, 100.0));

    // Set on the tracks here as well as passed to readTrack, so that tracks without a node also
    // get the song-wide values.
    for (auto& track : song.tracks)
    {
        track.swing = rootSwing;
        track.swingDiv = 1;
        track.autoPitch = rootAutoPitch;
    }

    for (const auto& child : tree)
    {
        if (! child.hasType (Ids::track))
            continue;

        // A track without an index, or with one out of range, is skipped; it does not overwrite
        // track 0.
        const int index = readInt (child, Ids::index, -1);

        if (index < 0 || index >= numTracks)
            continue;

        readTrack (child, rootSwing, rootAutoPitch, song.loopLengthBeats, song.tracks[index]);
    }

    // Older trees have no chain flag: a pattern with notes took part in the chain.
    if (! hasChainFlag)
    {
        // Must follow the track loop, since it depends on the loaded note counts. One note on any
        // track switches the flag on; automation alone does not.
        song.chainAct = 0;

        for (const auto& track : song.tracks)
            if (track.count > 0)
                song.chainAct = 1;
    }

    return true;
}
