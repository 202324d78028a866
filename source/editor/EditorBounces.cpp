// The drag handles' bounces: the loop written into the user's own bounce
// folder at drag start, that folder pruned to the newest files of each kind,
// the handles' menus and the MIDI import into the active track.

#include "editor/TarvikAudioProcessorEditor.h"

#include "editor/EditorHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#if JUCE_LINUX
 #include <cerrno>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    constexpr int keptBouncesPerKind = 24;

   #if JUCE_LINUX
    /** True for a real folder of this user; a missing one is made owner-only first.
        The temporary folder is shared by every user, so a link or a folder someone
        else planted under our name must never be written or pruned. */
    bool isOwnFolder (const juce::File& folder)
    {
        const juce::String path = folder.getFullPathName();
        struct stat info {};

        if (lstat (path.toRawUTF8(), &info) != 0)
        {
            if (errno != ENOENT || (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
                || lstat (path.toRawUTF8(), &info) != 0)
                return false;
        }

        return S_ISDIR (info.st_mode) && info.st_uid == getuid();
    }
   #endif

    /** "LirrabelBounces" in the parent, or on Linux the per-user name beside it
        when that one is not ours; empty when no usable folder can be had. */
    juce::File bounceFolderIn (const juce::File& parent)
    {
        const auto folder = parent.getChildFile ("LirrabelBounces");

       #if JUCE_LINUX
        if (isOwnFolder (folder))
            return folder;

        const auto perUser = parent.getChildFile ("LirrabelBounces-" + juce::String ((juce::uint64) getuid()));
        return isOwnFolder (perUser) ? perUser : juce::File();
       #else
        folder.createDirectory();
        return folder.isDirectory() ? folder : juce::File();
       #endif
    }

    /** Leaves the newest 24 files of the pattern directly in the folder; a file
        that cannot be deleted stays, and nothing else is touched. */
    void pruneBounceFolder (const juce::File& folder, const juce::String& pattern)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, pattern);

        if (files.size() <= keptBouncesPerKind)
            return;

        std::vector<std::pair<juce::int64, juce::File>> byAge;
        byAge.reserve ((size_t) files.size());

        for (const auto& file : files)
            byAge.emplace_back (file.getLastModificationTime().toMilliseconds(), file);

        std::sort (byAge.begin(), byAge.end(),
                   [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (size_t i = 0; i < byAge.size() - (size_t) keptBouncesPerKind; ++i)
            byAge[i].second.deleteFile();
    }

    /** The bounce folder with the kind pruned, ready for one more file; empty when there is none. */
    juce::File prunedBounceFolder (const juce::File& parent, const juce::String& pattern)
    {
        const auto folder = bounceFolderIn (parent);

        if (folder != juce::File())
            pruneBounceFolder (folder, pattern);

        return folder;
    }

    /** The tempo a bounce's name shows: whole BPM within the tempo range. */
    int bounceTempo (double bpm)
    {
        return std::isfinite (bpm) ? (int) std::lround (juce::jlimit (40.0, 240.0, bpm)) : 120;
    }

    /** The name without its extension; track -1: the whole mix or every track. */
    juce::String bounceStem (bool midi, int track, int pattern, double bpm, juce::Time time)
    {
        const auto patternPart = "P" + juce::String (pattern + 1);
        const auto trackPart = track < 0 ? juce::String (midi ? "All" : "Mix") : "T" + juce::String (track + 1);
        const auto tail = juce::String (bounceTempo (bpm)) + "bpm_" + time.formatted ("%H%M%S");

        return midi ? "Lirrabel_" + patternPart + "_" + trackPart + "_" + tail
                    : "Lirrabel_" + trackPart + "_" + patternPart + "_" + tail;
    }
}

//==============================================================================
// Both write on the message thread before the external drag begins; the window waits.
juce::File TarvikAudioProcessorEditor::bounceWavForDrag (bool activeTrackOnly)
{
    const auto folder = prunedBounceFolder (bounceParent, "*.wav");

    if (folder == juce::File())
        return {};

    const auto track = activeTrackOnly ? activeTrack : -1;
    const auto stem = bounceStem (false, track, processor.getCurrentPatternIndex(), processor.getDisplayBpm(),
                                  bounceClock());
    // A name taken within the same second gets "_2", "_3", ...: the stem ends in a digit.
    const auto file = folder.getNonexistentChildFile (stem, ".wav", false);

    return processor.renderWavFile (file, track) ? file : juce::File();
}

juce::File TarvikAudioProcessorEditor::bounceMidiForDrag (bool activeTrackOnly)
{
    const auto folder = prunedBounceFolder (bounceParent, "*.mid");

    if (folder == juce::File())
        return {};

    // A second bounce within the same second takes the same name and replaces the first.
    const auto track = activeTrackOnly ? activeTrack : -1;
    const auto file = folder.getChildFile (bounceStem (true, track, processor.getCurrentPatternIndex(),
                                                       processor.getDisplayBpm(), bounceClock())
                                           + ".mid");

    return processor.exportMidiFile (file, track) ? file : juce::File();
}

//==============================================================================
void TarvikAudioProcessorEditor::showWavHandleMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("DRAG THIS BUTTON ONTO A DAW TRACK TO BOUNCE");
    menu.addItem (99, "Drag = Full Mix  |  Shift + Drag = Active Track Solo", false, false);
    menu.addSeparator();
    addMenuItem (menu, 1, "Save Full Mix Loop (.wav)...", false);
    addMenuItem (menu, 2, "Save Active Track " + juce::String (activeTrack + 1) + " Loop (.wav)...", false);

    // The active track as it is when the item is chosen.
    showMenu (std::move (menu), wavHandle, [this] (int id)
    {
        if (id == 1)
            exportWavAsync (-1);
        else if (id == 2)
            exportWavAsync (activeTrack);
    });
}

void TarvikAudioProcessorEditor::showMidiHandleMenu()
{
    const auto n = juce::String (activeTrack + 1);

    juce::PopupMenu menu;
    menu.addSectionHeader ("DRAG THIS BUTTON ONTO A DAW MIDI TRACK");
    menu.addItem (99, "Drag = All Tracks  |  Shift + Drag = Active Track Solo", false, false);
    menu.addSeparator();
    addMenuItem (menu, 1, "Save All Tracks Loop (.mid)...", false);
    addMenuItem (menu, 2, "Save Active Track " + n + " Loop (.mid)...", false);
    menu.addSeparator();
    addMenuItem (menu, 3, "Import MIDI File to Track " + n + "...", false);

    showMenu (std::move (menu), midiHandle, [this] (int id)
    {
        if (id == 1)
            exportMidiAsync (-1, true);
        else if (id == 2)
            exportMidiAsync (activeTrack, true);
        else if (id == 3)
            importMidiAsync();
    });
}

void TarvikAudioProcessorEditor::importMidiAsync()
{
    const FileDialogRequest request { "Import MIDI File (.mid)", desktopFolder(), "*.mid;*.midi",
                                      juce::FileBrowserComponent::openMode
                                          | juce::FileBrowserComponent::canSelectFiles,
                                      {} };

    // An unreadable file leaves the notes as they were; the roll says so by returning false.
    launchFileDialog (request, [this] (const juce::File& file)
    {
        if (! file.existsAsFile())
            return;

        pianoRoll.importMidiFile (file);
        timerCallback();
    });
}
