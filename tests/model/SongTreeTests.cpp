/*
 * Checks that a SequencerSong survives being turned into a juce::ValueTree and back, and that the
 * reader brings incomplete or out-of-range trees into range. Songs built in memory go through
 * saveSequencerSong, in some tests on through XML text, and then through loadSequencerSong into a
 * second song that is compared field by field. Writer tests look at the tree itself, since its
 * names, types and order are the saved format. Reader tests load handwritten XML or hand-built
 * trees over a song that is already full, so a field the reader forgets to reset shows up as a
 * failure. The helpers report through gtest expectations, so they work only inside a running test.
 */
#include "model/SequencerSongTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Used for trees built in memory, where a property can be a real non-finite double. The XML
    // cases spell the same values as text, which takes a different path through the reader.
    constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
    constexpr double infD = std::numeric_limits<double>::infinity();

    // The song sits on the heap because it holds its notes and points inline, 256 notes and five
    // lanes of 64 points for each of three tracks, which is a lot for a test's stack frame. The
    // caller owns it.
    std::unique_ptr<SequencerSong> makeSong()
    {
        auto song = std::make_unique<SequencerSong>();
        initSequencerSong (*song);
        return song;
    }

    // The parameter is really a pointer, so the 16 is not checked by the language; pass the txt
    // field of a Note. Only the bytes counted by syllableTextLength are copied, so padding does
    // not take part in a comparison.
    std::string textOf (const char field[16])
    {
        return std::string (field, syllableTextLength (field));
    }

    // Widens the points to int so that gtest compares and prints the whole curve as numbers in one
    // expectation. It reads all points whatever hasPitchCurve says, which lets a test check that
    // an absent curve is also zeroed.
    std::vector<int> curveOf (const Note& note)
    {
        return std::vector<int> (std::begin (note.pc), std::end (note.pc));
    }

    // EXPECT is used because ASSERT cannot return from a function with a result. A malformed
    // literal is reported here with its text, and the invalid tree then makes the load in the
    // caller fail too.
    juce::ValueTree treeFromXml (const std::string& xml)
    {
        auto tree = juce::ValueTree::fromXml (juce::String (xml));
        EXPECT_TRUE (tree.isValid()) << xml;
        return tree;
    }

    /** The tree as it travels in a saved state: XML text and back. */
    juce::ValueTree throughXml (const juce::ValueTree& tree)
    {
        // Numbers and flags come back from XML as strings, so this route tests the reader's
        // parsing, while a tree straight from the writer still holds doubles, ints and bools.
        return juce::ValueTree::fromXml (tree.toXmlString());
    }

    /** "name:type,..." of a node's attributes in their order; d double, i int,
        b bool, s string. */
    std::string signatureOf (const juce::ValueTree& node)
    {
        std::string result;

        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            const auto& v = node.getProperty (name);
            // A type outside the four shows up as '?', so a property that turned into an int64,
            // for example, fails the signature comparison: juce::var does not count an int64 as
            // isInt.
            const char type = v.isDouble() ? 'd' : v.isInt() ? 'i' : v.isBool() ? 'b' : v.isString() ? 's' : '?';

            if (! result.empty())
                result += ",";

            result += name.toString().toStdString() + ":" + type;
        }

        return result;
    }

    // Joins the types of the direct children only, in tree order, and gives an empty string for a
    // node without children.
    std::string childTypesOf (const juce::ValueTree& node)
    {
        std::string result;

        for (const auto& child : node)
            result += (result.empty() ? "" : ",") + child.getType().toString().toStdString();

        return result;
    }

    // Appends without a bounds check, so the track must hold fewer than maxNotesPerTrack notes.
    // The slot is reset first, which leaves every field the caller does not set at its default.
    // The returned reference points into the track, so the caller can go on filling the note in
    // place.
    Note& addNote (TrackNotes& track, double start, int midi)
    {
        auto& note = track.notes[track.count++];
        note = Note {};
        note.start = start;
        note.midi = static_cast<std::uint8_t> (midi);
        return note;
    }

    // Has no bounds check either: the lane must hold fewer than maxAutomationPoints points. Points
    // are appended as given, without sorting or clamping.
    void addPoint (AutomationLane& lane, double beat, float value, float curve)
    {
        auto& point = lane.points[lane.count++];
        point.beat = beat;
        point.value = value;
        point.curve = curve;
    }

    /** Every field a song can carry, at odd values, sanitised as a publisher
        leaves it; track 2 and lane 4 of track 0 are filled to capacity. */
    std::unique_ptr<SequencerSong> makeFullSong()
    {
        auto song = makeSong();
        // The song-wide values must already be in range, because the sanitising at the end covers
        // only notes and lanes while the reader clamps these too. The region 3.1 to 29.7 lies
        // inside 37.25 and is at least half a beat long. Neither end has an exact binary form, so
        // digits lost in the XML text would be noticed.
        song->loopLengthBeats = 37.25;
        song->loopEnabled = 0;
        song->scRoot = 10;
        song->scType = 4;
        song->regEn = 1;
        song->regStart = 3.1;
        song->regEnd = 29.7;
        song->chainAct = 1;
        // Not zero, so that a load over this song has something to reset: the loaded revision is
        // expected to be 0.
        song->revision = 77;

        auto& t0 = song->tracks[0];
        t0.swing = 12.3f;
        t0.swingDiv = 0;
        t0.autoPitch = 66.6f;

        // Sits on the lower bounds of pitch, length and velocity (24, 0.03125 and 1) and leaves
        // the rest at defaults. The writer test relies on that to see a note with just the four
        // fixed attributes.
        auto& plain = addNote (t0, 0.1, 24);
        plain.len = 0.03125;
        plain.vel = 1;

        // The counterpart at the upper bounds, 108 and 127, with each optional field moved off its
        // default so that the writer has to emit all of them. A start of one third has no finite
        // decimal form, so it survives XML only if enough digits are written.
        auto& rich = addNote (t0, 1.0 / 3.0, 108);
        rich.len = 2.7;
        rich.vel = 127;
        copySyllableText (rich.txt, juce::String::fromUTF8 ("s\xc3\xa5ng"));
        rich.frm = -50;
        rich.vib = 50;
        rich.whs = 17;
        rich.psl = -12;
        rich.sld = rich.mut = rich.lnk = rich.brt = 1;
        rich.hasPitchCurve = 1;
        // Runs from -1200 at i = 0 to 23 * 104 - 1200 = 1192 at the last point, so the values are
        // all different and stay within the reader's limits of -1200 and 1200.
        for (int i = 0; i < pitchCurvePoints; ++i)
            rich.pc[i] = static_cast<std::int16_t> (i * 104 - 1200);

        auto& held = addNote (t0, 5.5, 61);
        copySyllableText (held.txt, "-");
        held.psl = 12;

        // Shares its start of 5.5 with the note before it, so the round trip also shows that two
        // notes at one beat both survive and keep their order.
        auto& flat = addNote (t0, 5.5, 62);
        flat.hasPitchCurve = 1; // a stored curve of zeros is still a curve

        addPoint (t0.lanes[0], 0.0, 0.85f, 0.0f);
        addPoint (t0.lanes[0], 12.625, 0.1f, -1.0f);
        addPoint (t0.lanes[3], 4.0, -0.77f, 0.25f);

        // Fills all 64 slots. The last beat is 63 * 0.5 = 31.5, inside the loop of 37.25, so no
        // beat needs clamping. Every third curve is zero, which mixes points saved with and
        // without a curve attribute in one lane.
        for (int i = 0; i < maxAutomationPoints; ++i)
            addPoint (t0.lanes[4], i * 0.5, (i % 2 == 0) ? -1.0f : 0.3f, (i % 3 == 0) ? 0.0f : 0.5f);

        auto& t1 = song->tracks[1];
        t1.swing = 75.0f;
        t1.autoPitch = 0.0f;
        // The beat equals the loop length, which is still a legal position. The curve of 0.0002 is
        // small but large enough to be written, unlike the 0.00005 in the tiny curve test.
        addPoint (t1.lanes[2], 37.25, 1.0f, 0.0002f);

        auto& t2 = song->tracks[2];
        t2.autoPitch = 100.0f;

        // Fills all 256 slots with varied but legal values: starts up to 31.875, pitches 24 to
        // 108, velocities 1 to 127 and frm from -50 to 50. The text is the index, so a shifted or
        // swapped note is easy to recognise in a failure.
        for (int i = 0; i < maxNotesPerTrack; ++i)
        {
            auto& note = addNote (t2, i * 0.125, 24 + i % 85);
            note.len = 0.125 + (i % 7) * 0.25;
            note.vel = static_cast<std::uint8_t> (1 + i % 127);
            note.frm = static_cast<std::int8_t> (i % 101 - 50);
            copySyllableText (note.txt, juce::String (i));
        }

        const int counts[numTracks] = { 3, 0, 5 };
        // Has to run after all notes and points are in place, and the lanes need the loop length
        // set above. The reader brings values into range as well, so a song left unsanitised could
        // come back different and fail the comparison without any loss in the saved form.
        sanitiseTrackNotes (song->tracks, counts);

        for (auto& track : song->tracks)
            for (int l = 0; l < numAutomationLanes; ++l)
                sanitiseAutomationLane (track.lanes[l], isBipolarAutomationLane (l), song->loopLengthBeats);

        return song;
    }

    /** Saved fields equal; syllable indices are never saved and come back as 0 and -1. */
    void expectLoadedNote (const Note& expected, const Note& loaded)
    {
        // The comparison of doubles is exact on purpose: a saved song must not drift, not even by
        // the last bit, when it is stored and loaded again.
        EXPECT_EQ (expected.start, loaded.start);
        EXPECT_EQ (expected.len, loaded.len);
        EXPECT_EQ (expected.midi, loaded.midi);
        EXPECT_EQ (expected.vel, loaded.vel);
        EXPECT_EQ (0, loaded.syllableIndex);
        EXPECT_EQ (-1, loaded.noteTextIndex);
        // Compares all 16 bytes, not just the visible text, so remains of an earlier, longer text
        // behind the end of a shorter one count as a difference.
        EXPECT_EQ (0, std::memcmp (expected.txt, loaded.txt, sizeof (expected.txt))) << textOf (loaded.txt);
        EXPECT_EQ (expected.frm, loaded.frm);
        EXPECT_EQ (expected.vib, loaded.vib);
        EXPECT_EQ (expected.whs, loaded.whs);
        EXPECT_EQ (expected.psl, loaded.psl);
        EXPECT_EQ (expected.sld, loaded.sld);
        EXPECT_EQ (expected.mut, loaded.mut);
        EXPECT_EQ (expected.lnk, loaded.lnk);
        EXPECT_EQ (expected.brt, loaded.brt);
        EXPECT_EQ (expected.hasPitchCurve, loaded.hasPitchCurve);
        EXPECT_EQ (curveOf (expected), curveOf (loaded));
    }

    void expectSameSong (const SequencerSong& expected, const SequencerSong& loaded)
    {
        EXPECT_EQ (expected.loopLengthBeats, loaded.loopLengthBeats);
        EXPECT_EQ (expected.loopEnabled, loaded.loopEnabled);
        EXPECT_EQ (expected.scRoot, loaded.scRoot);
        EXPECT_EQ (expected.scType, loaded.scType);
        EXPECT_EQ (expected.regEn, loaded.regEn);
        EXPECT_EQ (expected.regStart, loaded.regStart);
        EXPECT_EQ (expected.regEnd, loaded.regEnd);
        EXPECT_EQ (expected.chainAct, loaded.chainAct);
        EXPECT_EQ (0, loaded.revision);

        // Stands in for the slots beyond count. The loops below walk over the full arrays, so a
        // loaded song must have defaults there and not remains of what it held before.
        const Note defaultNote {};

        for (int t = 0; t < numTracks; ++t)
        {
            SCOPED_TRACE ("track " + std::to_string (t));
            const auto& a = expected.tracks[t];
            const auto& b = loaded.tracks[t];
            EXPECT_EQ (a.swing, b.swing);
            EXPECT_EQ (a.swingDiv, b.swingDiv);
            EXPECT_EQ (a.autoPitch, b.autoPitch);
            // Stops the comparison here, since differing counts would make the slots below fail
            // one after another. ASSERT returns only from this helper; the calling test goes on.
            ASSERT_EQ (a.count, b.count);

            for (int i = 0; i < maxNotesPerTrack; ++i)
            {
                SCOPED_TRACE ("note " + std::to_string (i));
                expectLoadedNote (i < a.count ? a.notes[i] : defaultNote, b.notes[i]);
            }

            for (int l = 0; l < numAutomationLanes; ++l)
            {
                SCOPED_TRACE ("lane " + std::to_string (l));
                ASSERT_EQ (a.lanes[l].count, b.lanes[l].count);

                for (int p = 0; p < maxAutomationPoints; ++p)
                {
                    // A copy, because one branch of the conditional is a temporary. Slots past the
                    // count are expected to equal a default point, just like unused notes.
                    const auto pa = p < a.lanes[l].count ? a.lanes[l].points[p] : AutomationPoint {};
                    const auto& pb = b.lanes[l].points[p];
                    EXPECT_EQ (pa.beat, pb.beat) << "point " << p;
                    EXPECT_EQ (pa.value, pb.value) << "point " << p;
                    EXPECT_EQ (pa.curve, pb.curve) << "point " << p;
                }
            }
        }
    }
}

// Round trip -----------------------------------------------------------------

TEST (SongTreeRoundTrip, SanitisedFullSongComesBackFieldByField)
{
    const auto song = makeFullSong();
    const auto tree = saveSequencerSong (*song);

    // The first form holds typed values and the second holds strings, so both ways in which the
    // reader receives a number are compared against the same song.
    const std::pair<const char*, juce::ValueTree> forms[] = {
        { "in memory", tree },
        { "through XML text", throughXml (tree) },
    };

    for (const auto& [name, form] : forms)
    {
        SCOPED_TRACE (name);
        auto loaded = makeSong();
        resetSongToDefault (*loaded); // stale content must not survive
        ASSERT_TRUE (loadSequencerSong (form, *loaded));
        expectSameSong (*song, *loaded);
    }
}

// Covers songs that come from the model's own initialisers rather than from the fixture, down to a
// song that was only initialised. Each goes through XML text.
TEST (SongTreeRoundTrip, EmptyAndDemoSongsComeBack)
{
    std::unique_ptr<SequencerSong> songs[] = { makeSong(), makeSong(), makeSong() };
    initEmptyPatternSong (*songs[1]);
    resetSongToDefault (*songs[2]);

    for (auto& song : songs)
    {
        const int counts[numTracks] = { 16, 0, 0 };
        // Sanitised before saving for the same reason as in makeFullSong: the expected side has to
        // be in a state that loading leaves as it is.
        sanitiseTrackNotes (song->tracks, counts);
        auto loaded = makeSong();
        ASSERT_TRUE (loadSequencerSong (throughXml (saveSequencerSong (*song)), *loaded));
        expectSameSong (*song, *loaded);
    }
}

// Writer ---------------------------------------------------------------------

TEST (SongTreeWriter, AttributeNamesTypesAndOrder)
{
    const auto song = makeFullSong();
    const auto tree = saveSequencerSong (*song);

    EXPECT_EQ ("SequencerSong", tree.getType().toString().toStdString());
    // Pins names, types and order of the root attributes. Flags are written as bools although the
    // song stores them as 0 or 1. A deliberate change of this string is a change of the saved
    // format, and the reader has to follow it.
    EXPECT_EQ ("loopLengthBeats:d,loopEnabled:b,scRoot:i,scType:i,regEn:b,regStart:d,regEnd:d,chainAct:b",
               signatureOf (tree));
    // Track 1 has no notes but still gets its node. The child positions used below depend on there
    // being three Track nodes in this order.
    ASSERT_EQ ("Track,Track,Track", childTypesOf (tree));

    for (int t = 0; t < numTracks; ++t)
    {
        EXPECT_EQ ("index:i,swing:d,swingDiv:i,autoPitch:d", signatureOf (tree.getChild (t)));
        EXPECT_EQ (t, static_cast<int> (tree.getChild (t).getProperty ("index")));
    }

    const auto track0 = tree.getChild (0);
    // All notes come before the lanes, so children 0 to 3 are notes and 4 to 6 are lanes. The
    // indices in the rest of this test are built on that.
    EXPECT_EQ ("Note,Note,Note,Note,AutoLane,AutoLane,AutoLane", childTypesOf (track0));
    // The swing is a float stored as a double. Widening is exact, so narrowing it again has to
    // give 12.3f without any tolerance.
    EXPECT_EQ (12.3f, static_cast<float> (static_cast<double> (track0.getProperty ("swing"))));

    // A note at its defaults writes only the four fixed attributes.
    EXPECT_EQ ("start:d,len:d,midi:i,vel:i", signatureOf (track0.getChild (0)));

    const auto rich = track0.getChild (1);
    EXPECT_EQ ("start:d,len:d,midi:i,vel:i,txt:s,frm:i,vib:i,whs:i,psl:i,sld:b,mut:b,lnk:b,brt:b,pc:s",
               signatureOf (rich));
    EXPECT_EQ (juce::String::fromUTF8 ("s\xc3\xa5ng"), rich.getProperty ("txt").toString());
    EXPECT_EQ (-50, static_cast<int> (rich.getProperty ("frm")));
    EXPECT_EQ (true, static_cast<bool> (rich.getProperty ("brt")));
    EXPECT_EQ ("-1200,-1096,-992,-888,-784,-680,-576,-472,-368,-264,-160,-56,48,152,256,360,464,568,672,776,880,984,1088,1192",
               rich.getProperty ("pc").toString().toStdString());

    // Optional attributes are decided one by one: this note differs from the defaults only in its
    // text and psl, so just these two are added.
    EXPECT_EQ ("start:d,len:d,midi:i,vel:i,txt:s,psl:i", signatureOf (track0.getChild (2)));
    EXPECT_EQ ("start:d,len:d,midi:i,vel:i,pc:s", signatureOf (track0.getChild (3)));
    // The flag alone decides whether pc is written. Had the writer looked for a value other than
    // zero, this curve would vanish and the note would load without one.
    EXPECT_EQ ("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", track0.getChild (3).getProperty ("pc").toString().toStdString());

    // Only lanes holding points, in lane order; "c" only when it matters.
    const int laneNumbers[] = { 0, 3, 4 };
    for (int k = 0; k < 3; ++k)
    {
        const auto lane = track0.getChild (4 + k);
        EXPECT_EQ ("lane:i", signatureOf (lane));
        EXPECT_EQ (laneNumbers[k], static_cast<int> (lane.getProperty ("lane")));
    }

    const auto lane0 = track0.getChild (4);
    ASSERT_EQ ("Pt,Pt", childTypesOf (lane0));
    EXPECT_EQ ("b:d,v:d", signatureOf (lane0.getChild (0)));
    EXPECT_EQ ("b:d,v:d,c:d", signatureOf (lane0.getChild (1)));
    EXPECT_EQ (-1.0, static_cast<double> (lane0.getChild (1).getProperty ("c")));
    // Child 6 is lane 4, the one filled to capacity, so no point may be dropped on writing.
    EXPECT_EQ (64, track0.getChild (6).getNumChildren());

    EXPECT_EQ ("AutoLane", childTypesOf (tree.getChild (1)));
    EXPECT_EQ ("b:d,v:d,c:d", signatureOf (tree.getChild (1).getChild (0).getChild (0)));
    // These are the 256 notes alone; the track has no points and so adds no AutoLane nodes.
    EXPECT_EQ (256, tree.getChild (2).getNumChildren());
}

// A curve this close to zero is left out whatever its sign, which is why one point is positive and
// one negative. Testing the signed value rather than its magnitude would treat them differently.
TEST (SongTreeWriter, TinyCurveIsNotWrittenAndLoadsAsZero)
{
    auto song = makeSong();
    addPoint (song->tracks[1].lanes[1], 2.0, 0.5f, 0.00005f);
    addPoint (song->tracks[1].lanes[1], 3.0, 0.5f, -0.00005f);

    const auto tree = saveSequencerSong (*song);
    // Child 0 of track 1 is lane 1, because the track has no notes and no other lane with points.
    const auto lane = tree.getChild (1).getChild (0);
    EXPECT_EQ ("b:d,v:d", signatureOf (lane.getChild (0)));
    EXPECT_EQ ("b:d,v:d", signatureOf (lane.getChild (1)));

    auto loaded = makeSong();
    ASSERT_TRUE (loadSequencerSong (tree, *loaded));
    // With the attribute missing the reader takes exactly 0, so such a curve is flattened by
    // saving and not merely rounded.
    EXPECT_EQ (0.0f, loaded->tracks[1].lanes[1].points[0].curve);
    EXPECT_EQ (0.0f, loaded->tracks[1].lanes[1].points[1].curve);
}

TEST (SongTreeWriter, NeverSavesRevisionOrSyllableIndices)
{
    auto song = makeFullSong();
    // The search for 1234 below covers the whole XML, so no other value in the fixture may contain
    // this run of digits. Keep that in mind when changing numbers in makeFullSong.
    song->revision = 1234;
    song->tracks[0].notes[1].syllableIndex = 2;
    song->tracks[0].notes[1].noteTextIndex = 9;

    const auto xml = saveSequencerSong (*song).toXmlString();
    EXPECT_FALSE (xml.containsIgnoreCase ("revision"));
    EXPECT_FALSE (xml.containsIgnoreCase ("syllable"));
    EXPECT_FALSE (xml.containsIgnoreCase ("noteText"));
    EXPECT_FALSE (xml.contains ("1234"));
}

// Reader: rejected trees -----------------------------------------------------

TEST (SongTreeReader, InvalidTreeOrOtherTypeLeavesSongUntouched)
{
    auto song = makeFullSong();
    auto before = makeSong();
    // A byte copy takes the padding along, which a memberwise copy need not do. The memcmp below
    // depends on that, and it needs SequencerSong to stay trivially copyable.
    std::memcpy (before.get(), song.get(), sizeof (SequencerSong));

    // Besides an invalid tree and a foreign type there is a name that differs only in its first
    // letter's case, and a real Track node out of a valid song. The type must match exactly, and a
    // part of a song is not accepted as a song.
    const juce::ValueTree trees[] = {
        juce::ValueTree(),
        juce::ValueTree ("sequencerSong"),
        juce::ValueTree ("PatternBank"),
        saveSequencerSong (*song).getChild (0),
    };

    for (const auto& tree : trees)
    {
        // A refusal must come before anything is written, since the caller keeps using the song it
        // passed in.
        EXPECT_FALSE (loadSequencerSong (tree, *song)) << tree.getType().toString();
        EXPECT_EQ (0, std::memcmp (before.get(), song.get(), sizeof (SequencerSong)));
    }
}

// Reader: odd trees ----------------------------------------------------------

namespace
{
    // One table entry: the name labels failures, the XML is loaded over a full song, and check
    // then inspects the result. An ASSERT inside check leaves only that function, so the later
    // cases still run.
    struct OddTree
    {
        const char* name;
        std::string xml;
        std::function<void (const SequencerSong&)> check;
    };

    std::string repeat (const std::string& piece, int times)
    {
        std::string result;
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    // The start of each note equals its index, so after loading a slot's start tells which node it
    // came from.
    std::string numberedNotes (int count)
    {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += "<Note start=\"" + std::to_string (i) + "\"/>";
        return result;
    }

    // Beats count up from 0 like the notes above. The case using this needs a loop long enough for
    // them, as points beyond the loop length are clamped.
    std::string numberedPoints (int count)
    {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += "<Pt b=\"" + std::to_string (i) + "\" v=\"0.5\"/>";
        return result;
    }

    /** A song with one note in track 0 whose attributes are given. */
    std::string noteTree (const std::string& attributes)
    {
        return "<SequencerSong><Track index=\"0\"><Note " + attributes + "/></Track></SequencerSong>";
    }

    // A wrong count is reported but does not stop the check. Reading slot 0 is still valid then,
    // because the array has its full size whatever the count is.
    const Note& firstNote (const SequencerSong& song)
    {
        EXPECT_EQ (1, song.tracks[0].count);
        return song.tracks[0].notes[0];
    }

    // Also checks that the curve was accepted, so the cases for pc need to compare only values.
    std::vector<int> curveOfNoteWith (const SequencerSong& song)
    {
        const auto& note = firstNote (song);
        EXPECT_EQ (1, note.hasPitchCurve);
        return curveOf (note);
    }

    const std::vector<OddTree>& oddTrees()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid while the test loops over it.
        static const std::vector<OddTree> cases = {
            { "no attributes, no children", "<SequencerSong/>", [] (const SequencerSong& s)
            {
                EXPECT_EQ (8.0, s.loopLengthBeats);
                EXPECT_EQ (1, s.loopEnabled);
                EXPECT_EQ (0, s.scRoot);
                EXPECT_EQ (0, s.scType);
                EXPECT_EQ (0, s.regEn);
                EXPECT_EQ (0.0, s.regStart);
                EXPECT_EQ (8.0, s.regEnd);
                // Without the attribute this follows from the notes: none here, so 0. The chainAct
                // cases further down show that a single note in track 2 makes it 1, that a lane
                // point alone does not, and that a written value wins either way.
                EXPECT_EQ (0, s.chainAct);
                EXPECT_EQ (0, s.revision);

                for (const auto& track : s.tracks)
                {
                    EXPECT_EQ (0, track.count);
                    EXPECT_EQ (0.0f, track.swing);
                    EXPECT_EQ (1, track.swingDiv);
                    EXPECT_EQ (40.0f, track.autoPitch);

                    for (const auto& lane : track.lanes)
                        EXPECT_EQ (0, lane.count);
                }
            } },
            { "length 2", "<SequencerSong loopLengthBeats=\"2\"/>", [] (const SequencerSong& s)
            {
                // The length is limited to 4 to 256 beats. It has to be settled before the region,
                // because the default region end is the clamped length and not the 2 from the
                // tree.
                EXPECT_EQ (4.0, s.loopLengthBeats);
                EXPECT_EQ (4.0, s.regEnd); // the missing end is the loaded length
            } },
            { "length 1000", "<SequencerSong loopLengthBeats=\"1000\"/>", [] (const SequencerSong& s)
            {
                EXPECT_EQ (256.0, s.loopLengthBeats);
                EXPECT_EQ (256.0, s.regEnd);
            } },
            { "regStart 300", "<SequencerSong loopLengthBeats=\"16\" regStart=\"300\"/>", [] (const SequencerSong& s)
            {
                // The start is held to at most half a beat before the end of the loop: 16 - 0.5 =
                // 15.5. That leaves room for the shortest region.
                EXPECT_EQ (15.5, s.regStart);
                EXPECT_EQ (16.0, s.regEnd);
            } },
            { "regStart -2", "<SequencerSong regStart=\"-2\" regEnd=\"0.25\"/>", [] (const SequencerSong& s)
            {
                EXPECT_EQ (0.0, s.regStart);
                // The start is clamped first, from -2 to 0, and the end is then raised to at least
                // start + 0.5. Using the raw start would let the end stay at 0.25.
                EXPECT_EQ (0.5, s.regEnd);
            } },
            { "regEnd 3 with start 4", "<SequencerSong loopLengthBeats=\"16\" regStart=\"4\" regEnd=\"3\"/>",
              [] (const SequencerSong& s)
            {
                EXPECT_EQ (4.0, s.regStart);
                // An end before the start does not swap the two; the start stays and the end moves
                // to 4 + 0.5.
                EXPECT_EQ (4.5, s.regEnd);
            } },
            { "regEnd 40", "<SequencerSong loopLengthBeats=\"16\" regEnd=\"40\"/>", [] (const SequencerSong& s)
            {
                EXPECT_EQ (16.0, s.regEnd);
            } },
            { "scale clamps and flags as text",
              "<SequencerSong scRoot=\"14\" scType=\"-3\" loopEnabled=\"0\" regEn=\"true\"/>", [] (const SequencerSong& s)
            {
                // The root is limited to 0 to 11, and a negative type becomes 0. The flags arrive
                // as text here, where both digits and words such as "true" have to be understood.
                EXPECT_EQ (11, s.scRoot);
                EXPECT_EQ (0, s.scType);
                EXPECT_EQ (0, s.loopEnabled);
                EXPECT_EQ (1, s.regEn);
            } },
            { "root swing 30, track without and with swing 90",
              "<SequencerSong swing=\"30\"><Track index=\"1\"/><Track index=\"2\" swing=\"90\"/></SequencerSong>",
              [] (const SequencerSong& s)
            {
                EXPECT_EQ (30.0f, s.tracks[0].swing); // no node: the song-wide value
                EXPECT_EQ (30.0f, s.tracks[1].swing); // node without swing: the same
                EXPECT_EQ (75.0f, s.tracks[2].swing);
            } },
            { "root swing 90 and autoPitch out of range",
              "<SequencerSong swing=\"90\" autoPitch=\"150\"><Track index=\"0\" autoPitch=\"-5\"/></SequencerSong>",
              [] (const SequencerSong& s)
            {
                // The song-wide values are clamped like those of a track, so 90 reaches the tracks
                // that have no own swing as 75, and 150 becomes 100.
                EXPECT_EQ (75.0f, s.tracks[1].swing);
                EXPECT_EQ (0.0f, s.tracks[0].autoPitch);
                EXPECT_EQ (100.0f, s.tracks[1].autoPitch);
                EXPECT_EQ (100.0f, s.tracks[2].autoPitch);
            } },
            { "swingDiv 5 and -2",
              "<SequencerSong><Track index=\"0\" swingDiv=\"5\"/><Track index=\"1\" swingDiv=\"-2\"/></SequencerSong>",
              [] (const SequencerSong& s)
            {
                EXPECT_EQ (1, s.tracks[0].swingDiv);
                EXPECT_EQ (0, s.tracks[1].swingDiv);
                EXPECT_EQ (1, s.tracks[2].swingDiv);
            } },
            { "track indices outside 0..2 or missing are ignored",
              "<SequencerSong><Track index=\"3\"><Note/></Track><Track index=\"-1\"><Note/></Track>"
              "<Track swing=\"20\"><Note/></Track><Other index=\"0\"><Note/></Other></SequencerSong>",
              [] (const SequencerSong& s)
            {
                // A missing index must not be read as 0: the node without one carries a swing of
                // 20, which would then appear in track 0. An unknown node type is skipped even
                // when its index is valid.
                for (const auto& track : s.tracks)
                {
                    EXPECT_EQ (0, track.count);
                    EXPECT_EQ (0.0f, track.swing);
                }

                EXPECT_EQ (0, s.chainAct); // ignored notes do not count
            } },
            { "a repeated track index replaces the first",
              "<SequencerSong><Track index=\"1\" swing=\"10\"><Note start=\"1\" txt=\"a\"/><Note start=\"2\"/>"
              "<AutoLane lane=\"2\"><Pt b=\"1\" v=\"0.5\"/></AutoLane></Track>"
              "<Track index=\"1\"><Note start=\"7\"/></Track></SequencerSong>",
              [] (const SequencerSong& s)
            {
                // The second node starts again from defaults instead of adding to the first. The
                // swing of 10, the two notes with their text and the lane all have to disappear.
                const auto& track = s.tracks[1];
                EXPECT_EQ (0.0f, track.swing);
                ASSERT_EQ (1, track.count);
                EXPECT_EQ (7.0, track.notes[0].start);
                EXPECT_EQ ("", textOf (track.notes[0].txt));
                EXPECT_EQ (0, track.lanes[2].count);
            } },
            { "300 notes", "<SequencerSong><Track index=\"0\">" + numberedNotes (300) + "</Track></SequencerSong>",
              [] (const SequencerSong& s)
            {
                // The first 256 notes are kept and the rest dropped. Start 255 also shows that
                // notes, unlike automation points, are not limited by the loop length, which is 8
                // here.
                ASSERT_EQ (256, s.tracks[0].count);
                EXPECT_EQ (0.0, s.tracks[0].notes[0].start);
                EXPECT_EQ (255.0, s.tracks[0].notes[255].start);
            } },
            { "notes stay in tree order, mixed with lanes and unknown children",
              "<SequencerSong><Track index=\"2\"><Note start=\"4\" midi=\"70\"/><Foo/>"
              "<AutoLane lane=\"1\"><Pt b=\"2\" v=\"0.5\"/></AutoLane><Note start=\"1\" midi=\"50\"/></Track></SequencerSong>",
              [] (const SequencerSong& s)
            {
                // The note at beat 4 stays ahead of the one at beat 1, so the reader does not sort
                // notes by start. Points are handled differently: they end up ordered by beat.
                const auto& track = s.tracks[2];
                ASSERT_EQ (2, track.count);
                EXPECT_EQ (4.0, track.notes[0].start);
                EXPECT_EQ (70, track.notes[0].midi);
                EXPECT_EQ (1.0, track.notes[1].start);
                EXPECT_EQ (1, track.lanes[1].count);
            } },
            { "70 points", "<SequencerSong loopLengthBeats=\"256\"><Track index=\"0\"><AutoLane lane=\"3\">"
              + numberedPoints (70) + "</AutoLane></Track></SequencerSong>", [] (const SequencerSong& s)
            {
                // The loop length of 256 matters here: with the default of 8, beat 63 would be
                // clamped and the check could not tell which points were kept.
                const auto& lane = s.tracks[0].lanes[3];
                ASSERT_EQ (64, lane.count);
                EXPECT_EQ (63.0, lane.points[63].beat);
            } },
            { "points without attributes take the lane's neutral value",
              "<SequencerSong><Track index=\"0\"><AutoLane lane=\"0\"><Pt/><Other/><Pt b=\"2\"/></AutoLane>"
              "<AutoLane lane=\"4\"><Pt/></AutoLane></Track></SequencerSong>", [] (const SequencerSong& s)
            {
                const auto& lane0 = s.tracks[0].lanes[0];
                // The unknown child between the two points is skipped and takes no slot. A missing
                // value becomes 0.85 in lane 0 but 0 in lane 4, so the default depends on the
                // lane.
                ASSERT_EQ (2, lane0.count);
                EXPECT_EQ (0.85f, lane0.points[0].value);
                EXPECT_EQ (0.0f, lane0.points[0].curve);
                EXPECT_EQ (0.85f, lane0.points[1].value);
                ASSERT_EQ (1, s.tracks[0].lanes[4].count);
                EXPECT_EQ (0.0f, s.tracks[0].lanes[4].points[0].value);
            } },
            { "points are sanitised against the loaded length",
              "<SequencerSong loopLengthBeats=\"8\"><Track index=\"0\"><AutoLane lane=\"0\">"
              "<Pt b=\"20\" v=\"-0.5\" c=\"3\"/><Pt b=\"-1\" v=\"7\" c=\"-0.25\"/></AutoLane>"
              "<AutoLane lane=\"1\"><Pt b=\"1\" v=\"-9\"/></AutoLane></Track></SequencerSong>", [] (const SequencerSong& s)
            {
                // Beats 20 and -1 are clamped to 8 and 0 and the points then sorted, so the second
                // node comes first. Its value 7 becomes 1. The other point's -0.5 becomes 0,
                // because lane 0 has no negative range, while lane 1 accepts values down to -1.
                // Curves are limited to -1 to 1.
                const auto& lane0 = s.tracks[0].lanes[0];
                ASSERT_EQ (2, lane0.count);
                EXPECT_EQ (0.0, lane0.points[0].beat);
                EXPECT_EQ (1.0f, lane0.points[0].value);
                EXPECT_EQ (-0.25f, lane0.points[0].curve);
                EXPECT_EQ (8.0, lane0.points[1].beat);
                EXPECT_EQ (0.0f, lane0.points[1].value);
                EXPECT_EQ (1.0f, lane0.points[1].curve);
                EXPECT_EQ (-1.0f, s.tracks[0].lanes[1].points[0].value);
            } },
            { "lane indices outside 0..4 and a repeated lane",
              "<SequencerSong><Track index=\"0\"><AutoLane lane=\"5\"><Pt/></AutoLane><AutoLane><Pt/></AutoLane>"
              "<AutoLane lane=\"2\"><Pt b=\"1\"/><Pt b=\"2\"/></AutoLane><AutoLane lane=\"2\"><Pt b=\"3\" v=\"0.25\"/></AutoLane>"
              "</Track></SequencerSong>", [] (const SequencerSong& s)
            {
                // Lane 5 is ignored rather than clamped to 4, and a missing lane number is not
                // taken as lane 0. For a repeated lane the last node wins, leaving one point and
                // not three.
                const auto& track = s.tracks[0];
                EXPECT_EQ (0, track.lanes[0].count);
                EXPECT_EQ (0, track.lanes[4].count);
                ASSERT_EQ (1, track.lanes[2].count);
                EXPECT_EQ (3.0, track.lanes[2].points[0].beat);
                EXPECT_EQ (0.25f, track.lanes[2].points[0].value);
                EXPECT_EQ (0.0, track.lanes[2].points[1].beat); // the slot the first node filled is cleared
            } },
            { "midi 12, vel 0, len 0, start -3", noteTree ("midi=\"12\" vel=\"0\" len=\"0\" start=\"-3\""),
              [] (const SequencerSong& s)
            {
                const auto& note = firstNote (s);
                EXPECT_EQ (24, note.midi);
                EXPECT_EQ (1, note.vel);
                EXPECT_EQ (0.03125, note.len);
                EXPECT_EQ (0.0, note.start);
            } },
            { "a note without attributes", noteTree (""), [] (const SequencerSong& s)
            {
                // These are the defaults for missing attributes. They differ from what a written 0
                // gives: a missing midi is 60 and a missing vel 105, whereas zeros are clamped up
                // to the lowest legal values.
                const auto& note = firstNote (s);
                EXPECT_EQ (0.0, note.start);
                EXPECT_EQ (1.0, note.len);
                EXPECT_EQ (60, note.midi);
                EXPECT_EQ (105, note.vel);
                EXPECT_EQ (0, note.hasPitchCurve);
                EXPECT_EQ ("", textOf (note.txt));
            } },
            { "values above their ranges, and overlong digit runs",
              noteTree ("midi=\"200\" vel=\"99999999999999999999\" frm=\"99\" vib=\"-51\" whs=\"-99999999999\" psl=\"40\""),
              [] (const SequencerSong& s)
            {
                // The digit runs for vel and whs are too long for an int, so they must end at the
                // nearest limit by their sign instead of overflowing on the way.
                const auto& note = firstNote (s);
                EXPECT_EQ (108, note.midi);
                EXPECT_EQ (127, note.vel);
                EXPECT_EQ (50, note.frm);
                EXPECT_EQ (-50, note.vib);
                EXPECT_EQ (-50, note.whs);
                EXPECT_EQ (12, note.psl);
            } },
            { "digit runs that would wrap around saturate", noteTree ("midi=\"4294967356\" vel=\"-4294967295\" "
              "pc=\"18446744073709551616,-18446744073709551617\""), [] (const SequencerSong& s)
            {
                // 4294967356 is 2^32 + 60. Cut to 32 bits it would become 60, a perfectly ordinary
                // pitch, so only the clamped 108 shows that the number was kept large.
                const auto& note = firstNote (s);
                EXPECT_EQ (108, note.midi);
                EXPECT_EQ (1, note.vel);
                const auto curve = curveOfNoteWith (s);
                // The first pc value is 2^64, which would wrap to 0 in 64 bits, and the second is
                // -(2^64 + 1), which would wrap to -1. Both have to end at the limits instead.
                EXPECT_EQ (1200, curve[0]);
                EXPECT_EQ (-1200, curve[23]);
            } },
            { "text where numbers belong reads as 0", noteTree ("midi=\"abc\" vel=\"x\" start=\"y\" psl=\"-3.9\" sld=\"no\" mut=\"true\" lnk=\"2\""),
              [] (const SequencerSong& s)
            {
                // Text that is not a number counts as 0 and is then clamped, so midi becomes 24
                // and not its default of 60. Fractions are cut toward zero, -3.9 to -3, and a flag
                // given as a number is set when it is not 0.
                const auto& note = firstNote (s);
                EXPECT_EQ (24, note.midi);
                EXPECT_EQ (1, note.vel);
                EXPECT_EQ (0.0, note.start);
                EXPECT_EQ (-3, note.psl);
                EXPECT_EQ (0, note.sld);
                EXPECT_EQ (1, note.mut);
                EXPECT_EQ (1, note.lnk);
                EXPECT_EQ (0, note.brt);
            } },
            { "pc of 1 value", noteTree ("pc=\"100\""), [] (const SequencerSong& s)
            {
                // One value does not make a curve, so the flag stays off and the points stay zero.
                // The full song loaded over has a curve in this very slot, which must be gone too.
                EXPECT_EQ (0, firstNote (s).hasPitchCurve);
                EXPECT_EQ (std::vector<int> (24, 0), curveOf (firstNote (s)));
            } },
            { "empty pc", noteTree ("pc=\"\""), [] (const SequencerSong& s)
            {
                EXPECT_EQ (0, firstNote (s).hasPitchCurve);
            } },
            { "pc of 3 values", noteTree ("pc=\"0,600,0\""), [] (const SequencerSong& s)
            {
                // Shorter lists are stretched linearly over 24 points, with the first and last
                // values at the ends. Point i lies at position i * 2 / 23, so point 1 is 600 * 2 /
                // 23 = 52.2, rounded to 52. Points 11 and 12 fall on either side of the middle
                // value, which is why 600 itself does not appear.
                EXPECT_EQ ((std::vector<int> { 0, 52, 104, 157, 209, 261, 313, 365, 417, 470, 522, 574,
                                               574, 522, 470, 417, 365, 313, 261, 209, 157, 104, 52, 0 }),
                           curveOfNoteWith (s));
            } },
            { "pc of 2 values", noteTree ("pc=\"0,100\""), [] (const SequencerSong& s)
            {
                // Point i is i * 100 / 23: 4.3, 8.7 and 13.0 become 4, 9 and 13. Rounding to
                // nearest matters, as cutting off would give 8 for the second.
                const auto curve = curveOfNoteWith (s);
                EXPECT_EQ ((std::vector<int> { 0, 4, 9, 13 }), std::vector<int> (curve.begin(), curve.begin() + 4));
                EXPECT_EQ (96, curve[22]);
                EXPECT_EQ (100, curve[23]);
            } },
            { "pc of 24 values", noteTree ("pc=\"-1200,1200,-7,0,13,1,-1,999,-999,5,6,7,8,9,10,11,12,13,14,15,16,17,18,-19\""),
              [] (const SequencerSong& s)
            {
                // With exactly 24 values every point falls on a given one, so the list is taken
                // over without any smoothing, even across the jump from -1200 to 1200.
                EXPECT_EQ ((std::vector<int> { -1200, 1200, -7, 0, 13, 1, -1, 999, -999, 5, 6, 7,
                                               8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, -19 }),
                           curveOfNoteWith (s));
            } },
            { "pc value 5000", noteTree ("pc=\"5000" + repeat (",-5000", 23) + "\""), [] (const SequencerSong& s)
            {
                std::vector<int> expected (24, -1200);
                expected[0] = 1200;
                EXPECT_EQ (expected, curveOfNoteWith (s));
            } },
            { "pc with overlong digit runs", noteTree ("pc=\"99999999999999999999999,-99999999999999999999999\""),
              [] (const SequencerSong& s)
            {
                // The first and last points are the given values themselves, so interpolation
                // cannot hide how the oversized numbers were clamped.
                const auto curve = curveOfNoteWith (s);
                EXPECT_EQ (1200, curve[0]);
                EXPECT_EQ (-1200, curve[23]);
            } },
            { "pc tokens read like atoi", noteTree ("pc=\" +12abc,x, -23 \""), [] (const SequencerSong& s)
            {
                // Leading blanks and a plus sign are accepted and reading stops at the first
                // character that is no digit, giving 12, 0 and -23. Point 11 lies at position 22 /
                // 23, so 12 * 1 / 23 = 0.52 rounds to 1.
                const auto curve = curveOfNoteWith (s);
                EXPECT_EQ (12, curve[0]);
                EXPECT_EQ (1, curve[11]); // passing the middle token's 0
                EXPECT_EQ (-1, curve[12]);
                EXPECT_EQ (-23, curve[23]);
            } },
            { "long txt", noteTree ("txt=\"abcdefghijklmnopqrstuvwxyz\""), [] (const SequencerSong& s)
            {
                // The field has 16 bytes and the last one is kept for the terminating zero, so 15
                // letters remain.
                EXPECT_EQ ("abcdefghijklmno", textOf (firstNote (s).txt));
                EXPECT_EQ (0, firstNote (s).txt[15]);
            } },
            { "long txt of two-byte characters",
              noteTree ("txt=\"" + repeat ("\xc3\xa4", 9) + "\""), [] (const SequencerSong& s)
            {
                // Nine characters take 18 bytes. Fifteen would fit but would cut the eighth
                // character in half, so the text ends after seven, at 14 bytes, and stays valid
                // UTF-8.
                EXPECT_EQ (repeat ("\xc3\xa4", 7), textOf (firstNote (s).txt));
            } },
            { "no chainAct and one note", "<SequencerSong><Track index=\"2\"><Note/></Track></SequencerSong>",
              [] (const SequencerSong& s) { EXPECT_EQ (1, s.chainAct); } },
            { "no chainAct and no notes", "<SequencerSong><Track index=\"0\"><AutoLane lane=\"0\"><Pt/></AutoLane></Track></SequencerSong>",
              [] (const SequencerSong& s) { EXPECT_EQ (0, s.chainAct); } },
            { "chainAct 0 with notes", "<SequencerSong chainAct=\"0\"><Track index=\"0\"><Note/></Track></SequencerSong>",
              [] (const SequencerSong& s) { EXPECT_EQ (0, s.chainAct); } },
            { "chainAct 1 without notes", "<SequencerSong chainAct=\"1\"/>",
              [] (const SequencerSong& s) { EXPECT_EQ (1, s.chainAct); } },
            { "nan and inf in the root",
              "<SequencerSong loopLengthBeats=\"inf\" regStart=\"nan\" regEnd=\"-inf\" swing=\"nan\" autoPitch=\"inf\"/>",
              [] (const SequencerSong& s)
            {
                // Values that are not finite count as missing instead of being clamped: an
                // infinite length gives the default 8 and not 256, and an infinite autoPitch gives
                // 40 and not 100.
                EXPECT_EQ (8.0, s.loopLengthBeats);
                EXPECT_EQ (0.0, s.regStart);
                EXPECT_EQ (8.0, s.regEnd);

                for (const auto& track : s.tracks)
                {
                    EXPECT_EQ (0.0f, track.swing);
                    EXPECT_EQ (40.0f, track.autoPitch);
                }
            } },
            { "nan length with a region", "<SequencerSong loopLengthBeats=\"NaN\" regStart=\"2\" regEnd=\"1e999\"/>",
              [] (const SequencerSong& s)
            {
                EXPECT_EQ (8.0, s.loopLengthBeats);
                EXPECT_EQ (2.0, s.regStart);
                // 1e999 is too large for a double and turns into infinity when read, so it is
                // handled like a missing end and becomes the loop length.
                EXPECT_EQ (8.0, s.regEnd);
            } },
            { "nan and inf in tracks, notes and points",
              "<SequencerSong swing=\"20\" autoPitch=\"50\"><Track index=\"0\" swing=\"nan\" autoPitch=\"-inf\" swingDiv=\"nan\">"
              "<Note start=\"nan\" len=\"inf\"/><Note start=\"inf\" len=\"1e999\"/>"
              "<AutoLane lane=\"0\"><Pt b=\"nan\" v=\"nan\" c=\"inf\"/></AutoLane>"
              "<AutoLane lane=\"2\"><Pt b=\"inf\" v=\"-inf\" c=\"nan\"/></AutoLane></Track></SequencerSong>",
              [] (const SequencerSong& s)
            {
                const auto& track = s.tracks[0];
                EXPECT_EQ (20.0f, track.swing);      // as if missing: the song-wide value
                EXPECT_EQ (50.0f, track.autoPitch);
                EXPECT_EQ (0, track.swingDiv);       // "nan" is text that is not a number

                ASSERT_EQ (2, track.count);
                for (int i = 0; i < 2; ++i)
                {
                    // A start or length that is not finite falls back to the note's own default, 0
                    // and 1, for both notes. Neither note is dropped.
                    EXPECT_EQ (0.0, track.notes[i].start);
                    EXPECT_EQ (1.0, track.notes[i].len);
                }

                const auto& p0 = track.lanes[0].points[0];
                EXPECT_EQ (0.0, p0.beat);
                // The lane's neutral value stands in for a value that is not finite, as it does
                // for a missing one. The infinite curve becomes 0 rather than the limit of 1.
                EXPECT_EQ (0.85f, p0.value);
                EXPECT_EQ (0.0f, p0.curve);

                const auto& p2 = track.lanes[2].points[0];
                // An infinite beat goes to 0 and not to the loop length, which is where a huge
                // finite beat would end up.
                EXPECT_EQ (0.0, p2.beat);
                EXPECT_EQ (0.0f, p2.value);
                EXPECT_EQ (0.0f, p2.curve);
            } },
            { "huge finite values narrow within range",
              "<SequencerSong><Track index=\"1\" swing=\"1e300\" autoPitch=\"1e300\"><AutoLane lane=\"1\">"
              "<Pt b=\"1e300\" v=\"-1e300\" c=\"1e300\"/></AutoLane></Track></SequencerSong>", [] (const SequencerSong& s)
            {
                const auto& track = s.tracks[1];
                // 1e300 is a valid double but far outside the range of a float, so it has to be
                // clamped before it is narrowed. Unlike infinity it keeps its direction and ends
                // at the nearest limit.
                EXPECT_EQ (75.0f, track.swing);
                EXPECT_EQ (100.0f, track.autoPitch);
                const auto& point = track.lanes[1].points[0];
                EXPECT_EQ (8.0, point.beat);
                EXPECT_EQ (-1.0f, point.value);
                EXPECT_EQ (1.0f, point.curve);
            } },
        };

        return cases;
    }
}

TEST (SongTreeReader, OddTreesLoadClampedAndComplete)
{
    for (const auto& odd : oddTrees())
    {
        SCOPED_TRACE (odd.name);
        auto song = makeFullSong(); // everything the tree does not say must be reset
        // A refused load ends the whole test, because check would then be looking at the untouched
        // full song.
        ASSERT_TRUE (loadSequencerSong (treeFromXml (odd.xml), *song));
        EXPECT_EQ (0, song->revision);
        odd.check (*song);
    }
}

// Typed doubles follow rules of their own: a NaN for an integer field means the default, while the
// text "nan" is read as 0 and then clamped. Text cases alone would not cover this.
TEST (SongTreeReader, TypedNonFiniteValuesInMemoryTakeDefaults)
{
    // A tree built in memory carries real doubles rather than text.
    juce::ValueTree root ("SequencerSong");
    root.setProperty ("loopLengthBeats", nanD, nullptr);
    root.setProperty ("regEnd", infD, nullptr);
    root.setProperty ("scRoot", nanD, nullptr);
    // Finite but too large for an int. It must be clamped to the highest type, 5, before the
    // conversion, since converting an out-of-range double to int is undefined in C++.
    root.setProperty ("scType", 1.0e12, nullptr);
    root.setProperty ("loopEnabled", nanD, nullptr);

    juce::ValueTree track ("Track");
    // A fractional index is cut to 2, so the checks below look at track 2.
    track.setProperty ("index", 2.9, nullptr);
    track.setProperty ("swingDiv", -infD, nullptr);

    juce::ValueTree note ("Note");
    note.setProperty ("midi", nanD, nullptr);
    note.setProperty ("vel", infD, nullptr);
    note.setProperty ("frm", -1.0e30, nullptr);
    note.setProperty ("len", -infD, nullptr);
    note.setProperty ("mut", nanD, nullptr);
    // An int where text is expected is taken as its decimal digits, "42".
    note.setProperty ("txt", 42, nullptr);
    track.appendChild (note, nullptr);

    juce::ValueTree lane ("AutoLane");
    // The cast comes before the shift so that 2^40 is computed in 64 bits; shifting a plain int
    // that far would be undefined.
    lane.setProperty ("lane", static_cast<juce::int64> (1) << 40, nullptr);
    track.appendChild (lane, nullptr);
    root.appendChild (track, nullptr);

    auto song = makeFullSong();
    ASSERT_TRUE (loadSequencerSong (root, *song));
    EXPECT_EQ (8.0, song->loopLengthBeats);
    EXPECT_EQ (8.0, song->regEnd);
    EXPECT_EQ (0, song->scRoot);
    EXPECT_EQ (5, song->scType);
    EXPECT_EQ (1, song->loopEnabled);

    const auto& t = song->tracks[2];
    EXPECT_EQ (1, t.swingDiv);
    ASSERT_EQ (1, t.count);
    // The default pitch, where the text "nan" would have ended at 24. The infinite velocity
    // likewise gives 105 and not the limit 127, while the finite -1e30 for frm is clamped to -50.
    EXPECT_EQ (60, t.notes[0].midi);
    EXPECT_EQ (105, t.notes[0].vel);
    EXPECT_EQ (-50, t.notes[0].frm);
    EXPECT_EQ (1.0, t.notes[0].len);
    EXPECT_EQ (0, t.notes[0].mut);
    EXPECT_EQ ("42", textOf (t.notes[0].txt));

    for (const auto& l : t.lanes)
        EXPECT_EQ (0, l.count);
}
