/*
 * Exercises the files the editor's two drag handles write and the menus they open. bounce() asks a
 * handle for the file a drag would carry; tests check its path, the folder around it and its bytes
 * against files written straight by the processor. SetUp() gives the editor a private parent
 * folder and the clock member as its time, so names are predictable and assigning clock moves
 * time. Menus and file dialogs are collected in shownMenus and shownDialogs, whose answer
 * callbacks stand in for the user's choice. plant() and clearBounceFolders() build and reset the
 * folder between table rows.
 */
#include "editor/EditorFixture.h"
#include "support/MidiFileWriting.h"
#include "support/SongBuilding.h"

#include <functional>
#include <vector>

#if JUCE_LINUX
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr int wavKind = 0;
    constexpr int midiKind = 1;

    // An unreadable file gives an empty block, so a comparison means something once the expected
    // file is known to be written; the tests assert that export or render first.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Does not descend into subfolders, so files planted in "Takes" do not count towards the
    // bounce folder's own total.
    int countFiles (const juce::File& folder, const juce::String& pattern)
    {
        return folder.findChildFiles (juce::File::findFiles, false, pattern).size();
    }

   #if JUCE_WINDOWS
    constexpr bool readOnlyFilesStay = true; // Windows refuses to delete them
   #else
    constexpr bool readOnlyFilesStay = false; // their owner may delete them
   #endif

   #if JUCE_LINUX
    // The 30 WAV and 30 MIDI files that the link case of AFailedBounceHandsTheHandleNoFile plants.
    // Other platforms skip that case, so the folder stays absent and the count is 0.
    constexpr int linkTargetFiles = 60;
    // The fallback folder's name ends in the numeric user ID: user 1000 gets
    // "LirrabelBounces-1000".
    const juce::String perUserName = "LirrabelBounces-" + juce::String ((juce::uint64) getuid());

    // lstat() looks at a link itself instead of its target. The mask drops the file type bits, and
    // -1 for a failed call cannot equal any permission value.
    int permissionsOf (const juce::File& folder)
    {
        struct stat info {};
        return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }
   #else
    constexpr int linkTargetFiles = 0;
   #endif
}

// Every test bounces into a folder of its own: test processes run in parallel.
class EditorBounces : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE (parent.createDirectory().wasOk());

        // One beat of loop keeps every render short.
        editSong ([] (SequencerSong& s) { s.loopLengthBeats = 1.0; });
        // The loop length is already set, so the editor opens on the one-beat song. The two hooks
        // below go through access and are set before any test bounces.
        openEditor();
        access->bounceParent() = parent;
        // Reads the member at each call, so a later assignment to clock applies to the next
        // bounce.
        access->bounceClock() = [this] { return clock; };
    }

    // The folder goes last, after the fixture has let go of the editor and processor that work in
    // it.
    void TearDown() override
    {
        EditorFixture::TearDown();
        parent.deleteRecursively();
    }

    // The change is made on a copy and takes effect when the whole song is written back.
    void editSong (const std::function<void (SequencerSong&)>& change)
    {
        auto song = processor->getCurrentPatternSong();
        change (song);
        processor->setCurrentPatternSong (song);
    }

    /** What the handle hands to the external drag, as a drag out of the window asks for it. */
    juce::File bounce (int kind, bool shift) { return access->dragHandle (kind).makeDragFile (shift); }

    juce::File bounceFolder() const { return parent.getChildFile ("LirrabelBounces"); }

    /** Both bounce folder names gone again, links and all. */
    void clearBounceFolders() const
    {
        auto folders = { bounceFolder()
                        #if JUCE_LINUX
                         , parent.getChildFile (perUserName)
                        #endif
        };

        for (const auto& folder : folders)
        {
            // setReadOnly() would follow a link and change its target. A real folder must be
            // writable again, or its entries could not be deleted.
            if (! folder.isSymbolicLink())
                folder.setReadOnly (false);

            // Without the follow-links argument this removes a link itself and leaves the files it
            // points to, which the link tests count afterwards.
            folder.deleteRecursively();
        }
    }

    /** n files of that extension, a minute apart, the first the oldest. */
    static std::vector<juce::File> plant (const juce::File& folder, const juce::String& stem, const juce::String& extension,
                                          int n, juce::Time oldest = juce::Time (2026, 0, 1, 12, 0))
    {
        folder.createDirectory();
        std::vector<juce::File> files;

        for (int i = 0; i < n; ++i)
        {
            // Two digits keep name order equal to age order: the fourth WAV is "wav03.wav".
            auto file = folder.getChildFile (stem + juce::String (i).paddedLeft ('0', 2) + extension);
            file.replaceWithText ("old bounce");
            // Set after the text is written, because writing would stamp the file with the current
            // time and undo the planned age.
            file.setLastModificationTime (oldest + juce::RelativeTime::minutes (i));
            files.push_back (file);
        }

        return files;
    }

    /** Three tracks, each with notes of its own pitch, track 3 active. */
    void threeTracksWithNotes()
    {
        access->setNumTracks (3);
        editSong ([] (SequencerSong& s)
        {
            for (int t = 0; t < 3; ++t)
            {
                // Pitches 55, 60 and 65 for tracks 1 to 3, so a solo render differs from the mix
                // and a wrong track shows.
                addNote (s, t, 0.0, 55 + 5 * t);
                s.tracks[t].notes[0].len = 0.5;
            }
        });
        // Runs a timer tick by hand instead of waiting for one, so the editor has seen the new
        // notes before the active track changes.
        editor->timerCallback();
        access->setActiveTrack (2);
    }

    const juce::File parent = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("LirrabelBounceTests-" + juce::Uuid().toString());
    // Appears in names as "090507"; the month argument counts from 0. Tests that leave it alone
    // make all their bounces within one second.
    juce::Time clock { 2026, 11, 27, 9, 5, 7, 0, true };
};

//==============================================================================
TEST_F (EditorBounces, PruningKeepsTheNewest24OfTheBouncedKindAndNothingElse)
{
    struct Case
    {
        const char* what;
        int kind;
        int wavs, mids;
        bool oldestReadOnly;
        // Pruning leaves 24 earlier files and the new bounce comes on top: of 30 planted, 30 - 24
        // = 6 go and 25 files remain in the end.
        int deletedOldest; // of the bounced kind, when all can be deleted
    };

    const Case cases[] = {
        { "30 WAV, 5 MIDI, a WAV bounce", wavKind, 30, 5, false, 6 },
        { "exactly 24 WAV", wavKind, 24, 0, false, 0 },
        { "5 WAV, 30 MIDI, a MIDI bounce", midiKind, 5, 30, false, 6 },
        { "25 MIDI", midiKind, 0, 25, false, 1 },
        { "30 MIDI, the oldest read-only", midiKind, 0, 30, true, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = bounceFolder();
        clearBounceFolders();

        // Older than every bounce: only the kind's own files may go.
        const juce::Time ancient (2020, 0, 1, 0, 0);
        plant (folder, "notes", ".txt", 1, ancient);
        // Same extensions and older than anything beside the bounces, so a prune that searched
        // subfolders would take these first.
        plant (folder.getChildFile ("Takes"), "take", ".wav", 30, ancient);
        plant (folder.getChildFile ("Takes"), "take", ".mid", 30, ancient);

        const auto wavs = plant (folder, "wav", ".wav", c.wavs);
        const auto mids = plant (folder, "mid", ".mid", c.mids);
        // Every row plants at least 24 files of its bounced kind, which the front() calls below
        // rely on. The other kind may be empty.
        const auto& bounced = c.kind == wavKind ? wavs : mids;
        const auto& other = c.kind == wavKind ? mids : wavs;

        if (c.oldestReadOnly)
            bounced.front().setReadOnly (true);

        const auto file = bounce (c.kind, false);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), folder);

        // The oldest go first; a file that cannot be deleted stays where it is.
        const bool readOnlyStays = c.oldestReadOnly && readOnlyFilesStay;

        // plant() returns the oldest first, so the index is the age rank. With 30 MIDI and a
        // read-only oldest, files 1 to 5 go everywhere, while file 0 survives just where
        // readOnlyFilesStay holds.
        for (size_t i = 0; i < bounced.size(); ++i)
            EXPECT_EQ (bounced[i].exists(), (int) i >= c.deletedOldest || (i == 0 && readOnlyStays))
                << bounced[i].getFileName();

        // The last 1 is the new bounce. The read-only row gives 30 - 6 + 1 + 1 = 26 where the file
        // stays and 25 elsewhere.
        EXPECT_EQ (countFiles (folder, c.kind == wavKind ? "*.wav" : "*.mid"),
                   (int) bounced.size() - c.deletedOldest + (readOnlyStays ? 1 : 0) + 1);

        for (const auto& f : other)
            EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

        EXPECT_TRUE (folder.getChildFile ("notes00.txt").existsAsFile());
        EXPECT_EQ (countFiles (folder.getChildFile ("Takes"), "*"), 60);
        // Lets the next row's clearBounceFolders() and TearDown() delete a read-only file that
        // outlived the prune.
        bounced.front().setReadOnly (false);
    }
}

TEST_F (EditorBounces, NamesCarryTrackPatternTempoAndTimeOfDay)
{
    access->setNumTracks (3);

    struct Case
    {
        int kind;
        bool shift;
        int track, pattern;
        double publishedBpm; // 0: as before the first block
        juce::Time time;
        const char* expected;
    };

    const juce::Time morning (2026, 11, 27, 9, 5, 7);
    const juce::Time lateEvening (2026, 5, 1, 23, 0, 59);

    // Track and pattern indices start at 0 but are named from 1, so pattern 11 reads P12. The
    // tempo is rounded (87.6 gives 88, 87.4 gives 87) and held between 40 and 240. WAV solos put
    // the track before the pattern, MIDI solos the other way round, and without shift the active
    // track does not show.
    const Case cases[] = {
        { wavKind, false, 0, 0, 0.0, morning, "Lirrabel_Mix_P1_120bpm_090507.wav" },
        { midiKind, true, 1, 0, 0.0, morning, "Lirrabel_P1_T2_120bpm_090507.mid" },
        { midiKind, false, 1, 0, 120.0, morning, "Lirrabel_P1_All_120bpm_090507.mid" },
        { midiKind, false, 0, 0, 87.6, morning, "Lirrabel_P1_All_88bpm_090507.mid" },
        { midiKind, false, 0, 11, 300.0, lateEvening, "Lirrabel_P12_All_240bpm_230059.mid" },
        { midiKind, true, 2, 9, 20.0, morning, "Lirrabel_P10_T3_40bpm_090507.mid" },
        { wavKind, true, 2, 0, 87.4, lateEvening, "Lirrabel_T3_P1_87bpm_230059.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // A row with 0 uses 120, the tempo the expected names of the first two rows carry.
        processor->displayBpm = c.publishedBpm > 0.0 ? c.publishedBpm : 120.0;
        access->selectPattern (c.pattern);
        access->setActiveTrack (c.track);
        clock = c.time;

        const auto file = bounce (c.kind, c.shift);
        EXPECT_EQ (file.getFileName(), juce::String (c.expected));
        EXPECT_TRUE (file.existsAsFile());
    }
}

TEST_F (EditorBounces, TheSameSecondNumbersWavBouncesAndOverwritesTheMidiBounce)
{
    // The clock stands still, so the three WAV names collide and the later ones take _2 and _3.
    // Earlier files must survive, since a host may still refer to them.
    const auto first = bounce (wavKind, false);
    const auto second = bounce (wavKind, false);
    const auto third = bounce (wavKind, false);
    EXPECT_EQ (first.getFileName(), "Lirrabel_Mix_P1_120bpm_090507.wav");
    EXPECT_EQ (second.getFileName(), "Lirrabel_Mix_P1_120bpm_090507_2.wav");
    EXPECT_EQ (third.getFileName(), "Lirrabel_Mix_P1_120bpm_090507_3.wav");
    EXPECT_TRUE (first.existsAsFile() && second.existsAsFile() && third.existsAsFile());

    const auto earlier = bounce (midiKind, false);
    // Makes the second MIDI bounce differ from the first; otherwise a bounce that kept the old
    // file would pass as well.
    editSong ([] (SequencerSong& s) { addNote (s, 0, 0.5, 67); });
    const auto later = bounce (midiKind, false);

    EXPECT_EQ (later, earlier);
    EXPECT_EQ (countFiles (bounceFolder(), "*.mid"), 1);

    // Written beside the bounce folder, not in it, so it cannot disturb the folder's file count.
    // Track -1 exports all tracks.
    const auto expected = parent.getChildFile ("expected.mid");
    ASSERT_TRUE (processor->exportMidiFile (expected, -1));
    EXPECT_EQ (bytesOf (later), bytesOf (expected)) << "the later bounce's content";
}

TEST_F (EditorBounces, ShiftBouncesTheActiveTrackAlone)
{
    threeTracksWithNotes();

    const auto solo = bounce (wavKind, true);
    EXPECT_EQ (solo.getFileName(), "Lirrabel_T3_P1_120bpm_090507.wav");
    const auto mix = bounce (wavKind, false);
    EXPECT_EQ (mix.getFileName(), "Lirrabel_Mix_P1_120bpm_090507.wav");

    const auto track3 = parent.getChildFile ("track3.wav");
    const auto whole = parent.getChildFile ("whole.wav");
    // Track arguments count from 0, so 2 is track 3, and -1 is the full mix. Comparing bytes also
    // requires two renders of the same song to come out identical.
    ASSERT_TRUE (processor->renderWavFile (track3, 2));
    ASSERT_TRUE (processor->renderWavFile (whole, -1));
    ASSERT_NE (bytesOf (track3), bytesOf (whole)) << "the tracks must sound different for this test";
    EXPECT_EQ (bytesOf (solo), bytesOf (track3));
    EXPECT_EQ (bytesOf (mix), bytesOf (whole));

    const auto soloMidi = bounce (midiKind, true);
    EXPECT_EQ (soloMidi.getFileName(), "Lirrabel_P1_T3_120bpm_090507.mid");
    const auto track3Midi = parent.getChildFile ("track3.mid");
    ASSERT_TRUE (processor->exportMidiFile (track3Midi, 2));
    EXPECT_EQ (bytesOf (soloMidi), bytesOf (track3Midi));
    EXPECT_EQ (bounce (midiKind, false).getFileName(), "Lirrabel_P1_All_120bpm_090507.mid");
}

TEST_F (EditorBounces, AFailedBounceHandsTheHandleNoFile)
{
    // The MIDI bounce must fail in every row, so only the WAV outcome varies.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool wavFails;
    };

    const auto elsewhere = parent.getChildFile ("Elsewhere");
    // A vector, so the Linux rows can be appended below. The lambdas capture by reference, and
    // elsewhere outlives them.
    std::vector<Case> cases = {
        { "the bounce parent is a plain file",
          [&] { access->bounceParent() = parent.getChildFile ("plain"); access->bounceParent().replaceWithText ("x"); },
          true },
        { "the MIDI name is taken by a folder",
          [&] { bounceFolder().getChildFile ("Lirrabel_P1_All_120bpm_090507.mid").getChildFile ("x").create(); },
          false },
    };

   #if JUCE_LINUX
    cases.push_back ({ "both folder names are links to another folder", [&]
    {
        // 30 of each kind is more than pruning keeps, so a prune that followed the link would
        // lower the count checked at the end.
        plant (elsewhere, "keep", ".wav", 30);
        plant (elsewhere, "keep", ".mid", 30);
        elsewhere.createSymbolicLink (bounceFolder(), true);
        elsewhere.createSymbolicLink (parent.getChildFile (perUserName), true);
    }, true });

    // Permissions hold nobody back who runs as root.
    if (geteuid() != 0)
        cases.push_back ({ "the bounce folder is read-only", [&]
        {
            bounceFolder().createDirectory();
            bounceFolder().setReadOnly (true);
        }, true });
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The first row points the parent at a plain file, so each row starts by restoring it.
        access->bounceParent() = parent;
        c.arrange();

        // A failed bounce is reported as a default juce::File, whose full path is empty.
        const auto wav = bounce (wavKind, false);
        const auto midi = bounce (midiKind, false);
        EXPECT_EQ (wav.getFullPathName().isEmpty(), c.wavFails);
        EXPECT_TRUE (midi.getFullPathName().isEmpty());

        clearBounceFolders();
    }

    // Checked after all rows, since clearing the bounce folders removes the links but not their
    // target's files.
    EXPECT_EQ (countFiles (elsewhere, "*.wav") + countFiles (elsewhere, "*.mid"), linkTargetFiles);
    EXPECT_TRUE (shownMenus.empty() && shownDialogs.empty()) << "a failure shows nothing";
}

TEST_F (EditorBounces, HandleMenusOfferTheSavesOfTheTrackActiveWhenChosen)
{
    access->setNumTracks (3);
    access->setActiveTrack (1);
    // Pattern index 4 appears as P5 in the suggested MIDI names.
    processor->setCurrentPattern (4, false);
    editor->timerCallback();

    struct Item
    {
        int id; // 0: header, -2: separator
        const char* text;
        bool enabled;
    };

    struct Case
    {
        int kind;
        std::vector<Item> items;
        std::vector<std::pair<int, const char*>> chosenFileNames; // with track 3 active at the choice
    };

    const Case cases[] = {
        { wavKind,
          { { 0, "DRAG THIS BUTTON ONTO A DAW TRACK TO BOUNCE", false },
            { 99, "Drag = Full Mix  |  Shift + Drag = Active Track Solo", false },
            { -2, "", false },
            { 1, "Save Full Mix Loop (.wav)...", true },
            { 2, "Save Active Track 2 Loop (.wav)...", true } },
          { { 1, "Lirrabel_Loop.wav" }, { 2, "Lirrabel_Track3.wav" } } },
        { midiKind,
          { { 0, "DRAG THIS BUTTON ONTO A DAW MIDI TRACK", false },
            { 99, "Drag = All Tracks  |  Shift + Drag = Active Track Solo", false },
            { -2, "", false },
            { 1, "Save All Tracks Loop (.mid)...", true },
            { 2, "Save Active Track 2 Loop (.mid)...", true },
            { -2, "", false },
            { 3, "Import MIDI File to Track 2...", true } },
          { { 1, "Lirrabel_P5.mid" }, { 2, "Lirrabel_P5_T3.mid" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        access->setActiveTrack (1);
        shownMenus.clear();
        auto& handle = access->dragHandle (c.kind);
        // Calls the click handler directly; the menu is recorded in shownMenus instead of waiting
        // on screen.
        handle.onClick();
        ASSERT_EQ (shownMenus.size(), 1u);
        EXPECT_EQ (shownMenus[0].options.getTargetComponent(), &handle);

        const auto entries = menuEntries (shownMenus[0].menu);
        ASSERT_EQ (entries.size(), c.items.size());

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            const auto& expected = c.items[i];
            EXPECT_EQ (e.separator, expected.id == -2) << i;

            // For separators just the flag matters; their text and ID are not compared.
            if (expected.id == -2)
                continue;

            EXPECT_EQ (e.header, expected.id == 0) << i;
            EXPECT_EQ (e.text, juce::String (expected.text)) << i;
            EXPECT_FALSE (e.ticked) << i;

            if (expected.id > 0)
            {
                EXPECT_EQ (e.id, expected.id);
                EXPECT_EQ (e.enabled, expected.enabled) << e.text;
            }
        }

        // The menu was built with track 2 active and its texts say so. The choice is made with
        // track 3 active, so the suggested name must follow the track at that moment:
        // "Lirrabel_Track3.wav".
        access->setActiveTrack (2);
        const auto answer = shownMenus[0].answer;

        for (const auto& [id, fileName] : c.chosenFileNames)
        {
            shownDialogs.clear();
            answer (id);
            ASSERT_EQ (shownDialogs.size(), 1u) << id;
            EXPECT_EQ (shownDialogs[0].request.start.getFileName(), juce::String (fileName));
            EXPECT_EQ (shownDialogs[0].request.start.getParentDirectory(), desktopFolder());
        }

        shownDialogs.clear();
        // 99 is the disabled hint line, and 7 belongs to no item in either menu.
        answer (99);
        answer (7);
        EXPECT_TRUE (shownDialogs.empty()) << "the hint and unknown results do nothing";
    }
}

TEST_F (EditorBounces, ImportReadsTheChosenMidiFileIntoTheTrackActiveWhenChosen)
{
    access->setNumTracks (3);
    // SetUp() shortens the loop to one beat; the imported file has a note at beat 1, which needs
    // the longer loop.
    editSong ([] (SequencerSong& s) { s.loopLengthBeats = 16.0; });
    editor->timerCallback();

    // Opens the menu with track 1 active and answers with track 2 active, so an import that
    // remembered the earlier track would land in the wrong one. Returns true when the answer
    // opened exactly one dialog.
    const auto openImport = [this]
    {
        access->setActiveTrack (0);
        shownMenus.clear();
        shownDialogs.clear();
        access->dragHandle (midiKind).onClick();
        access->setActiveTrack (1);
        shownMenus.at (0).answer (3);
        return shownDialogs.size() == 1u;
    };

    const auto notesOf = [this] (int track)
    {
        std::vector<int> pitches;
        const auto& t = processor->getCurrentPatternSong().tracks[track];

        for (int i = 0; i < t.count; ++i)
            pitches.push_back (t.notes[i].midi);

        return pitches;
    };

    // Track 1 must hold notes and track 2 none; otherwise "unchanged" could not be told from
    // "cleared" or "imported".
    const auto firstTrack = notesOf (0);
    ASSERT_FALSE (firstTrack.empty());
    ASSERT_TRUE (notesOf (1).empty());

    // What leaves the notes as they were: a cancel, a missing file, a file that is no MIDI.
    const auto junk = parent.getChildFile ("junk.mid");
    junk.replaceWithText ("no MIDI here");
    // The empty file is what a cancelled dialog answers; the last entry is a folder that does
    // exist.
    const juce::File unchanging[] = { juce::File(), parent.getChildFile ("missing.mid"), junk, parent };

    for (const auto& chosen : unchanging)
    {
        SCOPED_TRACE (chosen.getFullPathName());
        ASSERT_TRUE (openImport());
        shownDialogs[0].answer (chosen);
        EXPECT_EQ (notesOf (0), firstTrack);
        EXPECT_TRUE (notesOf (1).empty());
    }

    ASSERT_TRUE (openImport());
    const auto& request = shownDialogs[0].request;
    EXPECT_EQ (request.title, "Import MIDI File (.mid)");
    EXPECT_EQ (request.start, desktopFolder());
    EXPECT_EQ (request.patterns, "*.mid;*.midi");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_TRUE (request.saveExtension.isEmpty());

    shownDialogs[0].answer (writeMidiFile (parent.getChildFile ("take.mid"), { { 0.0, 1.0, 60 }, { 1.0, 1.0, 64 } }));
    EXPECT_EQ (notesOf (1), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (notesOf (0), firstTrack);
    // No timer tick runs in between, so the import itself has to refresh the roll's working copy.
    EXPECT_EQ (access->pianoRoll().workingSong.tracks[1].count, 2) << "the roll shows what it imported";
}

#if JUCE_LINUX
TEST_F (EditorBounces, OnlyTheUsersOwnRealFolderIsWrittenAndPruned)
{
    struct Case
    {
        const char* what;
        std::function<bool()> plantInTheWay; // false: cannot be set up here
        juce::String expectedFolder;
    };

    const auto elsewhere = parent.getChildFile ("Elsewhere");
    // A usable folder of the user's own keeps the plain name; anything foreign in its place sends
    // both bounces to the per-user name. The dangling link matters because an existence check
    // follows it and finds nothing there.
    const Case cases[] = {
        { "nothing there yet", [] { return true; }, "LirrabelBounces" },
        { "a link to another folder",
          [&] { return elsewhere.createSymbolicLink (bounceFolder(), true); }, perUserName },
        { "a link to nowhere",
          [&] { return parent.getChildFile ("gone").createSymbolicLink (bounceFolder(), true); }, perUserName },
        { "someone else's folder", [&]
          {
              // Only root can give a folder away.
              bounceFolder().createDirectory();
              plant (bounceFolder(), "theirs", ".wav", 30);
              // Fails without root, and the row is then skipped through the false result.
              return chown (bounceFolder().getFullPathName().toRawUTF8(), getuid() + 4242, (gid_t) -1) == 0;
          }, perUserName },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearBounceFolders();
        // Planted afresh for each row, so every row starts from exactly 30 files.
        elsewhere.deleteRecursively();
        plant (elsewhere, "keep", ".wav", 30);

        if (! c.plantInTheWay())
            continue;

        const auto wav = bounce (wavKind, false);
        const auto midi = bounce (midiKind, false);
        const auto folder = parent.getChildFile (c.expectedFolder);
        EXPECT_EQ (wav.getParentDirectory(), folder);
        EXPECT_EQ (midi.getParentDirectory(), folder);
        EXPECT_TRUE (wav.existsAsFile() && midi.existsAsFile());
        EXPECT_FALSE (folder.isSymbolicLink());
        // Owner may read, write and enter; group and others get nothing.
        EXPECT_EQ (permissionsOf (folder), 0700) << "the folder it made is the user's alone";

        EXPECT_EQ (countFiles (elsewhere, "*.wav"), 30) << "the link's target keeps its files";

        // isDirectory() follows links, so the link rows are excluded by name check and link check
        // together; this leaves the row whose folder was given away.
        if (c.expectedFolder != "LirrabelBounces" && bounceFolder().isDirectory() && ! bounceFolder().isSymbolicLink())
            EXPECT_EQ (countFiles (bounceFolder(), "*.wav"), 30) << "someone else's folder keeps its files";
    }
}
#endif
