/*
 * Saves the project as one XML blob for the host, and rebuilds it from such a blob or from the
 * defaults of a new project. Saving extends a copy of the parameter tree with the editor settings,
 * the piano roll view and a bank holding one song per pattern. Restoring swaps the parameter tree
 * first, reads the settings from it, empties the bank, fills it from either of two layouts and
 * selects the current pattern after that. The public operations hold projectLock and some call
 * each other, which works because the lock is re-entrant. Undo history is cleared once the new
 * state is in place.
 */
#include "model/TarvikAudioProcessor.h"

#include "engine/DefaultLyricText.h"
#include "model/SafeXml.h"
#include "model/SequencerSongTree.h"

#include <cmath>

namespace
{
    namespace Ids
    {
        // These names are part of the saved format: if one changes, that value reads as missing in
        // existing projects.
        const juce::Identifier pattern { "Pattern" };
        const juce::Identifier index { "index" };
        const juce::Identifier name { "name" };
        const juce::Identifier activePattern { "activePattern" };
        const juce::Identifier chainEnabled { "chainEnabled" };
        // Indexed by track in loops that run to numTracks, so the two arrays must have a name for
        // each track.
        const juce::Identifier trackText[3] { "t0Text", "t1Text", "t2Text" };
        const juce::Identifier trackLang[3] { "t0Lang", "t1Lang", "t2Lang" };
    }

    void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
    {
        // Runs backwards because a removal shifts the later children down, and a forward loop
        // would skip one.
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (tree.getChild (i).hasType (type))
                tree.removeChild (i, nullptr);
    }

    // Limits the value while it is still a double, since casting one outside the int range is
    // undefined. With limits 0 and 2, 1e20 gives 2 and 1.9 gives 1; a missing or non-finite value
    // gives the fallback, limited too.
    int readClampedInt (const juce::var& value, int fallback, int lo, int hi)
    {
        if (value.isVoid())
            return juce::jlimit (lo, hi, fallback);

        const auto d = (double) value;

        if (! std::isfinite (d))
            return juce::jlimit (lo, hi, fallback);

        return (int) juce::jlimit ((double) lo, (double) hi, d);
    }

    LanguageMode readLanguage (const juce::var& value)
    {
        return (LanguageMode) readClampedInt (value, 0, 0, 2);
    }

    // Unbalanced ends never drive the depth below 0. An inactive one leaves it alone.
    struct SuppressUndo
    {
        // Counts up for the guard's lifetime, so nested guards keep undo suppressed until the
        // outermost one ends.
        explicit SuppressUndo (int& d, bool active = true) : depth (active ? &d : nullptr)
        {
            if (depth != nullptr)
                ++*depth;
        }

        ~SuppressUndo()
        {
            if (depth != nullptr)
                *depth = *depth > 0 ? *depth - 1 : 0;
        }

        int* depth;
    };
}

void TarvikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (projectLock);

    // The edits below go into this copy, so saving leaves the live parameter tree as it was.
    auto copy = parameters.copyState();

    copy.setProperty (StateIds::activeTrack, getActiveTrack(), nullptr);
    copy.setProperty (StateIds::editorWidth, storedEditorWidth, nullptr);
    copy.setProperty (StateIds::editorHeight, storedEditorHeight, nullptr);

    // Every stale copy goes: a loaded file may carry duplicates, and the reader
    // takes the first it finds.
    removeChildrenOfType (copy, StateIds::sequencerSong);
    removeChildrenOfType (copy, StateIds::patternBank);
    removeChildrenOfType (copy, StateIds::pianoRollView);

    // A view that was never set is left out, and a restore then uses the default view.
    if (pianoRollView.initialized)
        copy.appendChild (pianoRollViewToTree (pianoRollView), nullptr);

    copy.setProperty (StateIds::dawSync, isDawSyncEnabled(), nullptr);
    // The current song also stands outside the bank, where the restore looks when a tree has no
    // bank. With a bank present this copy is ignored.
    copy.appendChild (saveSequencerSong (getCurrentPatternSong()), nullptr);

    juce::ValueTree bankTree (StateIds::patternBank);
    bankTree.setProperty (Ids::activePattern, getCurrentPatternIndex(), nullptr);
    bankTree.setProperty (Ids::chainEnabled, isPatternChainEnabled(), nullptr);

    for (int i = 0; i < numPatterns; ++i)
    {
        const auto& slot = bank[(size_t) i];
        juce::ValueTree node (Ids::pattern);
        node.setProperty (Ids::index, i, nullptr);

        // An omitted name reads back as an empty string, so nothing is lost.
        if (slot.name.isNotEmpty())
            node.setProperty (Ids::name, slot.name, nullptr);

        for (int t = 0; t < numTracks; ++t)
        {
            // Written even when empty: the restore puts the default lyric where the property is
            // missing, so leaving it out would bring that text back.
            node.setProperty (Ids::trackText[t], slot.lyricTexts[t], nullptr);
            node.setProperty (Ids::trackLang[t], (int) slot.languages[t], nullptr);
        }

        node.appendChild (saveSequencerSong (slot.song), nullptr);
        bankTree.appendChild (node, nullptr);
    }

    copy.appendChild (bankTree, nullptr);

    // Emptied first, so a failed conversion to XML leaves an empty block and not the caller's old
    // bytes.
    destData.reset();

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarvikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (projectLock);

    // A one-shot flag: the next restore is dropped before its data is looked at, and the one after
    // it runs normally.
    if (skipNextStateRestore)
    {
        skipNextStateRestore = false;
        return;
    }

    // Nothing has been changed up to the check below, so a refused blob leaves the current project
    // as it was.
    auto xml = SafeXml::parseStateBlob (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // The undo history belongs to the message thread. A restore on another
    // thread makes no undo steps (it sets values, never gestures) and leaves
    // the clearing to the message thread.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    {
        SuppressUndo suppress (undoSuppressDepth, onMessageThread);

        parameters.replaceState (juce::ValueTree::fromXml (*xml));
        // A ValueTree is a handle to shared data. Taken before replaceState, it would still refer
        // to the former tree.
        auto tree = parameters.state;

        // A saved "nan" or "inf" must not become a parameter value.
        for (auto* parameter : getParameters())
            if (! std::isfinite (parameter->getValue()))
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

        const auto bankTree = tree.getChildWithName (StateIds::patternBank);
        const bool oldForm = ! bankTree.isValid();

        // Collected before the bank reset below, which sends default lyrics through setLyricText
        // for each pattern.
        juce::var oldTexts[numTracks], oldLanguages[numTracks];

        if (oldForm)
            for (int t = 0; t < numTracks; ++t)
            {
                oldTexts[t] = tree.getProperty (StateIds::lyricText[t]);
                oldLanguages[t] = tree.getProperty (StateIds::languageMode[t]);
            }

        setEnabledTrackCount (readClampedInt (tree.getProperty (StateIds::enabledTracks), 1, 1, 3));
        setActiveTrack (readClampedInt (tree.getProperty (StateIds::activeTrack), 0, 0, 2));
        synthesiser.liveAhMode = (bool) tree.getProperty (StateIds::liveKeysAhMode, false);
        setDawSyncEnabled ((bool) tree.getProperty (StateIds::dawSync, true), false);

        // Both sizes are needed, and a pair below 1336 by 720 in either direction is ignored as a
        // whole. So 1200 by 900 keeps the present size, while 3000 by 900 becomes 2400 by 900.
        if (tree.hasProperty (StateIds::editorWidth) && tree.hasProperty (StateIds::editorHeight))
        {
            const auto width = readClampedInt (tree.getProperty (StateIds::editorWidth), 1336, -1000000, 1000000);
            const auto height = readClampedInt (tree.getProperty (StateIds::editorHeight), 860, -1000000, 1000000);

            if (width > 1335 && height > 719)
            {
                storedEditorWidth = juce::jmin (width, 2400);
                storedEditorHeight = juce::jmin (height, 1600);
            }
        }

        const auto viewTree = tree.getChildWithName (StateIds::pianoRollView);
        // A project without a saved view gets the defaults, so the view of the project before it
        // does not carry over.
        pianoRollView = viewTree.isValid() ? pianoRollViewFromTree (viewTree) : PianoRollViewState {};

        // Comes before loading, so patterns the tree does not mention end up empty instead of
        // keeping the former project's notes.
        resetBankToEmptyPatterns (false, false);

        if (! oldForm)
        {
            setPatternChainEnabled ((bool) bankTree.getProperty (Ids::chainEnabled, false), false);
            // Read here but applied after the loop, when the chosen pattern has its contents.
            const auto active = readClampedInt (bankTree.getProperty (Ids::activePattern), 0, 0, numPatterns - 1);

            for (const auto& node : bankTree)
            {
                if (! node.hasType (Ids::pattern))
                    continue;

                // A missing index becomes -1 and the node is skipped. The range is tested on the
                // double, before the cast to int.
                const auto indexValue = node.getProperty (Ids::index, -1);
                const auto indexNumber = (double) indexValue;

                if (! std::isfinite (indexNumber) || indexNumber < 0.0 || indexNumber > (double) (numPatterns - 1))
                    continue;

                const auto s = (int) indexNumber;
                auto& slot = bank[(size_t) s];
                setPatternName (s, node.getProperty (Ids::name).toString());

                for (int t = 0; t < numTracks; ++t)
                {
                    // Tells a missing lyric from an empty one: the first gets the default text,
                    // the second stays empty.
                    slot.lyricTexts[t] = node.hasProperty (Ids::trackText[t]) ? node.getProperty (Ids::trackText[t]).toString()
                                                                             : defaultLyricText (t);
                    slot.languages[t] = readLanguage (node.getProperty (Ids::trackLang[t]));
                }

                const auto songTree = node.getChildWithName (StateIds::sequencerSong);

                // Without a song node the slot keeps the empty song from the reset.
                if (songTree.isValid())
                    loadSequencerSong (songTree, slot.song);

                // A second pass, so setLyricText runs when the slot's languages and song are
                // already in place.
                for (int t = 0; t < numTracks; ++t)
                    setLyricText (s, t, slot.lyricTexts[t], false);

                // Published once per slot, after its name, lyrics, languages and song are all set.
                publishPatternSong (s, true);
            }

            setCurrentPattern (active, false);
        }
        else
        {
            // The layout without a bank holds a single song, which becomes pattern 0 with chaining
            // off.
            setPatternChainEnabled (false, false);
            setCurrentPattern (0, false);

            auto& first = bank[0];

            for (int t = 0; t < numTracks; ++t)
            {
                const auto text = oldTexts[t].isVoid() ? defaultLyricText (t) : oldTexts[t].toString();
                first.languages[t] = oldLanguages[t].isVoid() ? Language::automatic : readLanguage (oldLanguages[t]);
                setLyricText (0, t, text, false);
            }

            const auto songTree = tree.getChildWithName (StateIds::sequencerSong);

            if (songTree.isValid())
            {
                // Loaded into a separate object, so a song that fails to load never reaches the
                // current pattern.
                auto song = std::make_unique<SequencerSong>();

                if (loadSequencerSong (songTree, *song))
                    setCurrentPatternSong (*song);
            }
        }
    }

    // Stands outside the scope above, so suppression has ended before the history is cleared.
    if (onMessageThread)
        clearUndoHistory();
    else
        deferredUndoClear.triggerAsyncUpdate();
}

// Takes no lock itself; its callers here already hold projectLock. The sanitise flag is passed on
// to publishPatternSong, and demoInFirst affects pattern 0 alone.
void TarvikAudioProcessor::resetBankToEmptyPatterns (bool demoInFirst, bool sanitise)
{
    for (int p = 0; p < numPatterns; ++p)
    {
        auto& slot = bank[(size_t) p];
        slot.name = {};

        if (p == 0 && demoInFirst)
            resetSongToDefault (slot.song);
        else
            initEmptyPatternSong (slot.song);

        for (int t = 0; t < numTracks; ++t)
        {
            slot.languages[t] = Language::automatic;
            setLyricText (p, t, defaultLyricText (t), false);
        }

        publishPatternSong (p, sanitise);
    }
}

void TarvikAudioProcessor::resetToNewProject()
{
    const juce::ScopedLock lock (projectLock);

    {
        SuppressUndo suppress (undoSuppressDepth);

        // The transport is told to stop before any pattern is replaced.
        setTransportRunning (false);
        requestTransportReset();
        resetLiveSyllableCursors();

        // Parameter defaults go first, so the explicit track and project settings below have the
        // last word.
        for (auto* parameter : getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        setEnabledTrackCount (1);
        setActiveTrack (0);
        resetProjectKeys (true);

        queueLivePitchWheel (0.0f);
        queueLiveModWheel (0.0f);

        // The member and the tree's child must both go: getPianoRollViewState falls back to the
        // child while the member is uninitialised, and would return the old view.
        pianoRollView = {};
        auto viewChild = parameters.state.getChildWithName (StateIds::pianoRollView);

        if (viewChild.isValid())
            parameters.state.removeChild (viewChild, nullptr);

        resetBankToEmptyPatterns (true, true);
        setCurrentPattern (0, true);
    }

    clearUndoHistory();
}

// Puts back the project settings held outside the patterns. The editor size is kept in members and
// in the parameter tree, so both are written.
void TarvikAudioProcessor::resetProjectKeys (bool notifyHost)
{
    const juce::ScopedLock lock (projectLock);

    for (int t = 0; t < numTracks; ++t)
        clearLyricHistory (t);

    setLiveKeysAhMode (false);
    setDawSyncEnabled (true, notifyHost);
    setPatternChainEnabled (false, notifyHost);

    storedEditorWidth = 1336;
    storedEditorHeight = 860;
    parameters.state.setProperty (StateIds::editorWidth, 1336, nullptr);
    parameters.state.setProperty (StateIds::editorHeight, 860, nullptr);
}

PianoRollViewState TarvikAudioProcessor::getPianoRollViewState() const
{
    const juce::ScopedLock lock (projectLock);

    // The member wins once it is set; until then a view found in the parameter tree is read afresh
    // on each call.
    if (pianoRollView.initialized)
        return pianoRollView;

    const auto child = parameters.state.getChildWithName (StateIds::pianoRollView);
    return child.isValid() ? pianoRollViewFromTree (child) : pianoRollView;
}

void TarvikAudioProcessor::setPianoRollViewState (const PianoRollViewState& state)
{
    const juce::ScopedLock lock (projectLock);

    pianoRollView = clampStoredPianoRollView (state);

    // The old child is removed before the new one is added, because a lookup by name returns the
    // first match and would go on finding the stale view.
    auto old = parameters.state.getChildWithName (StateIds::pianoRollView);

    if (old.isValid())
        parameters.state.removeChild (old, nullptr);

    parameters.state.appendChild (pianoRollViewToTree (pianoRollView), nullptr);
}
