/*
 * Saves and restores whole projects as the binary block a host stores, and checks what comes back:
 * a full round trip, refused and older forms, limits on stored values, a reset, recorded notes,
 * and saving from a second thread. The helpers turn a processor into a block and back, and can
 * build a block from XML text, so a test can write a state that no processor would save. Saving an
 * unchanged project must give identical bytes; several tests rely on this and compare blocks
 * instead of single values.
 */
#include "model/SequencerSongTree.h"
#include "model/TarvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    // SetUp builds a fresh processor for each test, and a test may call it again to start over
    // between cases. Tests that need a second processor build it locally, so what that one shows
    // can only have come through the block.
    class ProjectStateTest : public ::testing::Test
    {
    protected:
        void SetUp() override { processor = std::make_unique<TarvikAudioProcessor>(); }

        juce::MemoryBlock save (TarvikAudioProcessor& p)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            return block;
        }

        void restore (TarvikAudioProcessor& p, const juce::MemoryBlock& block)
        {
            p.setStateInformation (block.getData(), (int) block.getSize());
        }

        // A saved block made from an XML document.
        static juce::MemoryBlock blockFromXml (const juce::String& text)
        {
            // Text that does not parse leaves the block empty without any failure here, so a
            // typing error in a test's XML shows up only in its later checks.
            juce::MemoryBlock block;
            if (auto xml = juce::parseXML (text))
                juce::AudioProcessor::copyXmlToBinary (*xml, block);
            return block;
        }

        void set (TarvikAudioProcessor& p, const char* id, float value)
        {
            auto* parameter = p.getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        float plain (TarvikAudioProcessor& p, const char* id)
        {
            auto* parameter = p.getValueTreeState().getParameter (id);
            return parameter->convertFrom0to1 (parameter->getValue());
        }

        std::unique_ptr<TarvikAudioProcessor> processor;
    };
}

TEST_F (ProjectStateTest, ARoundTripKeepsTheWholeProject)
{
    auto& p = *processor;
    set (p, "bpm", 97.5f);
    set (p, "track2Machine", 7.0f);
    p.setEnabledTrackCount (3);
    p.setActiveTrack (2);
    p.setLiveKeysAhMode (true);
    p.setDawSyncEnabled (false, true);
    p.setPatternChainEnabled (true, true);
    p.setEditorSize (1500, 900);
    p.addLyricHistoryEntry (0, "an older line");

    // Made current first, because the language and song setters below take no pattern index and
    // write to the current pattern; the name and lyric setters name pattern 4 themselves.
    p.setCurrentPattern (4, true);
    p.setPatternName (4, "Bridge");
    p.setLyricText (4, 1, "second voice words", false);
    p.setTrackLanguage (1, Language::swedish);

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    song->scRoot = 3;
    song->scType = 2;
    song->tracks[1].count = 2;
    song->tracks[1].notes[0].start = 0.5;
    song->tracks[1].notes[0].midi = 67;
    copySyllableText (song->tracks[1].notes[0].txt, "la");
    song->tracks[1].notes[1].start = 2.0;
    song->tracks[1].lanes[LaneIndex::formant].count = 1;
    song->tracks[1].lanes[LaneIndex::formant].points[0] = { 1.0, -0.5f, 0.25f };
    p.setCurrentPatternSong (*song);

    PianoRollViewState view;
    view.visibleBeats = 32.0;
    view.lowestMidiNote = 40;
    view.exprMode = 3;
    view.followPlayhead = true;
    p.setPianoRollViewState (view);

    const auto block = save (p);

    TarvikAudioProcessor q;
    restore (q, block);

    EXPECT_NEAR (plain (q, "bpm"), 97.5f, 0.05f);
    EXPECT_EQ (plain (q, "track2Machine"), 7.0f);
    EXPECT_EQ (q.getEnabledTrackCount(), 3);
    EXPECT_EQ (q.getActiveTrack(), 2);
    EXPECT_TRUE (q.isLiveKeysAhMode());
    EXPECT_FALSE (q.isDawSyncEnabled());
    EXPECT_TRUE (q.isPatternChainEnabled());
    EXPECT_EQ (q.getEditorSize(), std::make_pair (1500, 900));
    EXPECT_EQ (q.getLyricHistory (0)[0], "an older line");

    ASSERT_EQ (q.getCurrentPatternIndex(), 4);
    EXPECT_EQ (q.getPatternName (4), "Bridge");
    EXPECT_EQ (q.getLyricText (1), "second voice words");
    EXPECT_EQ (q.getTrackLanguage (1), Language::swedish);

    const auto& loaded = q.getCurrentPatternSong();
    EXPECT_EQ (loaded.scRoot, 3);
    EXPECT_EQ (loaded.scType, 2);
    ASSERT_EQ (loaded.tracks[1].count, 2);
    EXPECT_EQ (loaded.tracks[1].notes[0].midi, 67);
    EXPECT_STREQ (loaded.tracks[1].notes[0].txt, "la");
    EXPECT_EQ (loaded.tracks[1].lanes[LaneIndex::formant].count, 1);
    EXPECT_FLOAT_EQ (loaded.tracks[1].lanes[LaneIndex::formant].points[0].value, -0.5f);
    EXPECT_TRUE (loaded.chainAct);

    const auto restoredView = q.getPianoRollViewState();
    // The test does not set initialized on the view it hands over, yet a view that was set has to
    // come back marked as such.
    EXPECT_TRUE (restoredView.initialized);
    EXPECT_DOUBLE_EQ (restoredView.visibleBeats, 32.0);
    EXPECT_EQ (restoredView.lowestMidiNote, 40);
    EXPECT_EQ (restoredView.exprMode, 3);
    EXPECT_TRUE (restoredView.followPlayhead);

    // The demo pattern came along too.
    q.setCurrentPattern (0, false);
    EXPECT_EQ (q.getCurrentPatternSong().tracks[0].count, 16);

    // Nothing to undo after a restore.
    EXPECT_FALSE (q.canUndo (false));
}

TEST_F (ProjectStateTest, HostileBlocksChangeNothing)
{
    auto& p = *processor;
    set (p, "bpm", 88.0f);
    // Gives the project something to undo. A successful restore leaves nothing to undo, so canUndo
    // staying true shows that a refused block did not get that far.
    p.pushParameterUndoSnapshot();
    const auto before = save (p);

    const char bytes[] = "VC2!\x05\x00\x00\x00<a/>";
    juce::MemoryBlock wrongMagic (before);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock negativeLength (before);
    // Byte 7 is the highest byte of the little-endian length in JUCE's header, so 0x80 sets the
    // sign bit and the length reads as negative.
    static_cast<char*> (negativeLength.getData())[7] = (char) 0x80;

    // In order: a header without text, a well-formed root of the wrong name, a wrong mark, a
    // negative length, another wrong root, and XML cut off after 13 characters while its header
    // claims 16. The text has to parse and the root has to be Parameters before anything in the
    // project is touched.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock (bytes, 8),
        juce::MemoryBlock (bytes, sizeof (bytes) - 1), // root <a/>
        wrongMagic,
        negativeLength,
        blockFromXml ("<Other version=\"1\"/>"),
        juce::MemoryBlock ("VC2!\x10\x00\x00\x00<Parameters><", 21),
    };

    for (const auto& block : blocks)
    {
        restore (p, block);
        EXPECT_EQ (save (p), before);
        EXPECT_TRUE (p.canUndo (false));
    }

    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (p), before);
}

TEST_F (ProjectStateTest, TheOldSinglePatternFormStillLoads)
{
    auto song = std::make_unique<SequencerSong>();
    initSequencerSong (*song);
    song->loopLengthBeats = 12.0;
    song->tracks[0].count = 1;
    song->tracks[0].notes[0].midi = 70;

    // The old form keeps one lyric and one language as properties of the root and the song as its
    // direct child, with no PatternBank. Reading it must put them into pattern 0.
    auto tree = juce::ValueTree ("Parameters");
    tree.setProperty ("lyricText", "old words here", nullptr);
    tree.setProperty ("languageMode", 5, nullptr);
    tree.appendChild (saveSequencerSong (*song), nullptr);

    auto& p = *processor;
    p.setCurrentPattern (3, true);
    restore (p, blockFromXml (tree.toXmlString()));

    EXPECT_EQ (p.getCurrentPatternIndex(), 0);
    EXPECT_FALSE (p.isPatternChainEnabled());
    EXPECT_EQ (p.getLyricText (0), "old words here");
    EXPECT_EQ (p.getTrackLanguage (0), Language::swedish);
    EXPECT_DOUBLE_EQ (p.getCurrentPatternSong().loopLengthBeats, 12.0);
    EXPECT_EQ (p.getCurrentPatternSong().tracks[0].notes[0].midi, 70);

    // The old form says nothing about the other patterns, so pattern 7 must be an empty one of 8
    // beats with the default line, not a copy of the 12-beat song.
    p.setCurrentPattern (7, false);
    EXPECT_DOUBLE_EQ (p.getCurrentPatternSong().loopLengthBeats, 8.0);
    EXPECT_EQ (p.getCurrentPatternSong().tracks[0].count, 0);
    EXPECT_FALSE (p.getLyricText (0).isEmpty());

    // Without text or song: an empty two-bar first pattern on the default line.
    restore (p, blockFromXml ("<Parameters/>"));
    EXPECT_EQ (p.getCurrentPatternIndex(), 0);
    EXPECT_EQ (p.getCurrentPatternSong().tracks[0].count, 0);
    EXPECT_DOUBLE_EQ (p.getCurrentPatternSong().loopLengthBeats, 8.0);
    EXPECT_FALSE (p.getLyricText (0).isEmpty());
}

TEST_F (ProjectStateTest, PatternChildrenAreCheckedAndClamped)
{
    // Indices run from 0 to 11, so the children with 12, -1 and no index are skipped.
    // activePattern 20 is limited to 11 instead, and language 9 becomes Swedish.
    const auto xml = juce::String (
        "<Parameters>"
        "<PatternBank activePattern=\"20\" chainEnabled=\"1\">"
        "<Pattern index=\"12\" name=\"never\"/>"
        "<Pattern index=\"-1\" name=\"never\"/>"
        "<Pattern name=\"never\"/>"
        "<Pattern index=\"3\" name=\"A name of twenty chr\" t1Text=\"second\" t2Lang=\"9\"/>"
        "<Pattern index=\"5\" name=\"     \" t0Text=\"\"/>"
        "</PatternBank></Parameters>");

    auto& p = *processor;
    restore (p, blockFromXml (xml));

    EXPECT_EQ (p.getCurrentPatternIndex(), 11);
    EXPECT_TRUE (p.isPatternChainEnabled());

    for (int i = 0; i < numPatterns; ++i)
        EXPECT_NE (p.getPatternName (i), "never");

    // The name has 20 characters and is cut to 14. A name of spaces alone counts as none, so
    // pattern 5 falls back to its number, 6.
    EXPECT_EQ (p.getPatternName (3), "A name of twen");
    EXPECT_EQ (p.getPatternName (5), "6");

    p.setCurrentPattern (3, false);
    EXPECT_FALSE (p.getLyricText (0).isEmpty()); // missing t0Text: the default line
    EXPECT_EQ (p.getLyricText (1), "second");
    EXPECT_EQ (p.getTrackLanguage (2), Language::swedish);

    p.setCurrentPattern (5, false);
    // An empty t0Text is kept as empty, unlike the missing one of pattern 3: the presence of the
    // attribute decides, not its content.
    EXPECT_EQ (p.getLyricText (0), "");
    EXPECT_EQ (p.getLyricText (1), ""); // missing t1Text: empty

    restore (p, blockFromXml ("<Parameters><PatternBank activePattern=\"-4\"/></Parameters>"));
    EXPECT_EQ (p.getCurrentPatternIndex(), 0);
}

TEST_F (ProjectStateTest, EditorSizeAndViewClamps)
{
    struct Size { const char* attributes; int width; int height; };
    // A width of 1000 is too small, and then both sides return to the default 1336 x 860, although
    // a height of 900 alone would fit. Too large a size is cut to 2400 x 1600 instead. With the
    // height missing, the usable width of 1500 is dropped too.
    const Size sizes[] = {
        { "editorWidth=\"1000\" editorHeight=\"900\"", 1336, 860 },
        { "editorWidth=\"3000\" editorHeight=\"2000\"", 2400, 1600 },
        { "editorWidth=\"1500\"", 1336, 860 },
        { "editorWidth=\"1700\" editorHeight=\"1000\"", 1700, 1000 },
    };

    for (const auto& s : sizes)
    {
        SetUp();
        restore (*processor, blockFromXml (juce::String ("<Parameters ") + s.attributes + "/>"));
        juce::MemoryBlock block = save (*processor);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("editorWidth"), s.width) << s.attributes;
        EXPECT_EQ (xml->getIntAttribute ("editorHeight"), s.height) << s.attributes;
    }

    struct View { const char* attributes; double beats; int lowest; int count; };
    // The lowest note plus the count may not pass 108: with 13 notes the lowest is at most 95, and
    // with the count limited to 48 it is at most 60. Attributes left out, and NaN, take the
    // defaults of 16 beats, note 48 and 13 notes.
    const View views[] = {
        { "initialized=\"1\" visibleBeats=\"200\"", 200.0, 48, 13 },
        { "initialized=\"1\" lowestMidiNote=\"100\" visibleNotesCount=\"13\"", 16.0, 95, 13 },
        { "initialized=\"1\" lowestMidiNote=\"60\" visibleNotesCount=\"60\"", 16.0, 60, 48 },
        { "initialized=\"1\" visibleBeats=\"nan\" lowestMidiNote=\"70\" visibleNotesCount=\"60\"", 16.0, 60, 48 },
    };

    for (const auto& v : views)
    {
        SetUp();
        restore (*processor, blockFromXml (juce::String ("<Parameters><PianoRollView ") + v.attributes + "/></Parameters>"));
        const auto view = processor->getPianoRollViewState();
        EXPECT_DOUBLE_EQ (view.visibleBeats, v.beats) << v.attributes;
        EXPECT_EQ (view.lowestMidiNote, v.lowest) << v.attributes;
        EXPECT_EQ (view.visibleNotesCount, v.count) << v.attributes;
    }

    PianoRollViewState stored;
    stored.visibleBeats = 200.0;
    processor->setPianoRollViewState (stored);
    EXPECT_DOUBLE_EQ (processor->getPianoRollViewState().visibleBeats, 128.0);
}

TEST_F (ProjectStateTest, AViewChildWithoutInitializedIsReadButNotSaved)
{
    auto& p = *processor;
    // The beats are taken even though the flag is missing, but the flag decides on saving, so the
    // child is gone from the next block.
    restore (p, blockFromXml ("<Parameters><PianoRollView visibleBeats=\"24\"/></Parameters>"));

    const auto view = p.getPianoRollViewState();
    EXPECT_FALSE (view.initialized);
    EXPECT_DOUBLE_EQ (view.visibleBeats, 24.0);

    auto block = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    EXPECT_EQ (xml->getChildByName ("PianoRollView"), nullptr);
}

TEST_F (ProjectStateTest, DuplicateChildrenDoNotHideTheNewestWork)
{
    // A file that carries two banks: after loading it, the saved block must hold
    // only the fresh bank.
    auto& p = *processor;
    p.setPatternName (2, "fresh");
    auto block = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* stale = new juce::XmlElement ("PatternBank");
    xml->addChildElement (stale);
    juce::MemoryBlock twoBanks;
    juce::AudioProcessor::copyXmlToBinary (*xml, twoBanks);

    TarvikAudioProcessor q;
    restore (q, twoBanks);
    // Changed after loading, so a reader that picks up a leftover bank would find something other
    // than this name.
    q.setPatternName (2, "newest");
    const auto resaved = save (q);

    TarvikAudioProcessor r;
    restore (r, resaved);
    EXPECT_EQ (r.getPatternName (2), "newest");

    auto check = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
    int banks = 0;
    for (auto* child : check->getChildWithTagNameIterator ("PatternBank"))
        banks += child != nullptr ? 1 : 0;
    EXPECT_EQ (banks, 1);
}

TEST_F (ProjectStateTest, NonFiniteParameterValuesTakeTheirDefaults)
{
    auto& p = *processor;
    auto block = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "bpm")
            param->setAttribute ("value", "nan");

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    // 150 differs from the default, so reading 120 afterwards shows that the default was applied
    // and not that the value before the restore stayed.
    set (p, "bpm", 150.0f);
    restore (p, changed);
    EXPECT_FLOAT_EQ (plain (p, "bpm"), 120.0f);
}

TEST_F (ProjectStateTest, ANewProjectStartsFromScratch)
{
    auto& p = *processor;
    set (p, "masterGainDb", -12.0f);
    p.setEnabledTrackCount (3);
    p.setActiveTrack (2);
    p.setDawSyncEnabled (false, true);
    p.setPatternChainEnabled (true, true);
    p.setEditorSize (2000, 1200);
    p.addLyricHistoryEntry (1, "history");
    p.setLiveKeysAhMode (true);
    p.setCurrentPattern (6, true);
    p.setPatternName (6, "gone");
    PianoRollViewState view;
    view.visibleBeats = 40;
    p.setPianoRollViewState (view);
    p.pushParameterUndoSnapshot();

    p.resetToNewProject();

    EXPECT_EQ (p.getCurrentPatternIndex(), 0);
    EXPECT_EQ (p.getCurrentPatternSong().tracks[0].count, 16);
    EXPECT_FLOAT_EQ (plain (p, "masterGainDb"), 0.0f);
    EXPECT_EQ (p.getEnabledTrackCount(), 1);
    EXPECT_EQ (p.getActiveTrack(), 0);
    EXPECT_TRUE (p.isDawSyncEnabled());
    EXPECT_FALSE (p.isPatternChainEnabled());
    EXPECT_FALSE (p.isLiveKeysAhMode());
    EXPECT_EQ (p.getEditorSize(), std::make_pair (1336, 860));
    EXPECT_FALSE (p.getPianoRollViewState().initialized);
    EXPECT_DOUBLE_EQ (p.getPianoRollViewState().visibleBeats, 16.0);
    EXPECT_EQ (p.getPatternName (6), "7");
    EXPECT_FALSE (p.canUndo (false));
    EXPECT_FALSE (p.canRedo (false));

    for (int t = 1; t < 3; ++t)
        EXPECT_TRUE (p.getLyricHistory (t).isEmpty());

    for (int i = 1; i < numPatterns; ++i)
    {
        p.setCurrentPattern (i, false);
        EXPECT_EQ (p.getCurrentPatternSong().tracks[0].count, 0);
        EXPECT_DOUBLE_EQ (p.getCurrentPatternSong().loopLengthBeats, 8.0);
    }
}

TEST_F (ProjectStateTest, RecordedNotesComeBackInOrderAndClamped)
{
    auto& p = *processor;
    // Each argument is out of range and is limited: track 7 to 2, pitch 10 to 24, velocity 2.0 to
    // 1.0, start -1 to 0 and length 0.01 to 0.125. The second note is in range and keeps its
    // values.
    p.pushRecordedNote (7, 10, 2.0f, -1.0, 0.01);
    p.pushRecordedNote (1, 64, 0.5f, 3.0, 1.5);

    RecordedNoteEvent out[4];
    // A null target or no room returns 0 and takes nothing out, so both notes are still there for
    // the next call.
    EXPECT_EQ (p.popRecordedNotes (nullptr, 4), 0);
    EXPECT_EQ (p.popRecordedNotes (out, 0), 0);
    ASSERT_EQ (p.popRecordedNotes (out, 4), 2);
    EXPECT_EQ (out[0].track, 2);
    EXPECT_EQ (out[0].pitch, 24);
    EXPECT_FLOAT_EQ (out[0].velocity, 1.0f);
    EXPECT_DOUBLE_EQ (out[0].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (out[0].lengthBeats, 0.125);
    EXPECT_EQ (out[1].pitch, 64);
    EXPECT_DOUBLE_EQ (out[1].lengthBeats, 1.5);
    EXPECT_EQ (p.popRecordedNotes (out, 4), 0);

    // A full FIFO drops the newest.
    for (int i = 0; i < 200; ++i)
        p.pushRecordedNote (0, 60, 0.8f, (double) i, 1.0);

    RecordedNoteEvent many[200];
    // Fewer than 200 may fit, but at least 127 must. The starts are 0, 1, 2 and so on, so a last
    // start of n - 1 shows that the kept notes are the oldest ones, without a hole.
    const auto n = p.popRecordedNotes (many, 200);
    EXPECT_GE (n, 127);
    EXPECT_DOUBLE_EQ (many[0].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (many[n - 1].startBeat, (double) (n - 1));
}

TEST_F (ProjectStateTest, AnUntouchedProjectSavesTheSameBytesAfterAReload)
{
    const auto first = save (*processor);

    TarvikAudioProcessor reloaded;
    restore (reloaded, first);
    // Byte equality needs a save that depends on the project alone: a time stamp, a running
    // counter or an order that changes on loading would break it.
    EXPECT_EQ (save (reloaded), first);

    restore (*processor, first);
    EXPECT_EQ (save (*processor), first);

    // Starting a new project gives the same project a fresh processor has.
    TarvikAudioProcessor reset;
    reset.setLyricText (0, 0, "words", false);
    reset.resetToNewProject();
    EXPECT_EQ (save (reset), first);
}

TEST_F (ProjectStateTest, AHostThreadSavesAndRestoresWhileTheUserEdits)
{
    auto& p = *processor;
    const auto startingPoint = save (p);
    std::atomic<bool> editing { true };
    std::atomic<int> unreadable { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);

            // Each blob is a whole project: it loads back and saves the same bytes.
            TarvikAudioProcessor check;
            // The block goes into a separate processor that nobody edits, so one caught in the
            // middle of an edit shows as a difference when it is saved again.
            check.setStateInformation (block.getData(), (int) block.getSize());
            juce::MemoryBlock again;
            check.getStateInformation (again);

            if (again != block)
                ++unreadable;

            // Every third round goes back to the starting point; the others put back the block
            // just saved, possibly over newer edits from the main thread.
            p.setStateInformation ((i % 3 == 0 ? startingPoint : block).getData(),
                                   (int) (i % 3 == 0 ? startingPoint : block).getSize());
        }

        editing = false;
    });

    auto song = std::make_unique<SequencerSong>();
    initEmptyPatternSong (*song);
    auto* gain = p.getValueTreeState().getParameter ("track1GainDb");

    for (int i = 0; editing.load(); ++i)
    {
        p.setLyricText (i % numPatterns, i % numTracks, "edit number " + juce::String (i), i % 2 == 0);
        p.setCurrentPattern (i % 4, i % 2 == 1);

        // The count is 1 + i % 8, so the slot i % 8 written below is the last one in use: with i =
        // 10 the count is 3 and slot 2 is rewritten.
        song->tracks[0].count = 1 + i % 8;
        song->tracks[0].notes[i % 8] = Note {};
        song->tracks[0].notes[i % 8].start = (double) (i % 8);
        song->tracks[0].notes[i % 8].midi = (std::uint8_t) (60 + i % 12);
        p.setCurrentPatternSong (*song);
        p.setPatternName (i % numPatterns, "p" + juce::String (i));
        p.setLiveKeysAhMode (i % 2 == 0);
        p.addLyricHistoryEntry (0, "line " + juce::String (i % 30));

        gain->beginChangeGesture();
        gain->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        gain->endChangeGesture();
    }

    // The thread uses locals of this test by reference, so it has to finish before they are
    // destroyed. An early return above this line would destroy a std::thread that was not joined,
    // which ends the program.
    host.join();
    EXPECT_EQ (unreadable.load(), 0);

    // The last restore left a project that itself saves and reloads unchanged.
    const auto last = save (p);
    TarvikAudioProcessor reloaded;
    restore (reloaded, last);
    EXPECT_EQ (save (reloaded), last);
}
