/*
 * Builds a processor and its editor for a test, opens the editor's private members to it, and
 * takes both down again. The access object only refers to the editor, and the editor to the
 * processor, so they are made in the order processor, editor, access and released in reverse.
 * openEditor() swaps the editor's menu and file dialog hooks for recorders that append to
 * shownMenus and shownDialogs, and nothing is answered until the test calls the stored callback.
 * The parameter helpers read and write in plain units and compare sounds with a tolerance.
 */
#include "editor/EditorFixture.h"

#include "model/ParameterWrite.h"

#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

// The names are typed by hand beside the members, so a renamed or added child needs its entry
// changed here too. The pointers lead into the live editor and own nothing; they end with it.
std::vector<NamedChild> EditorTestAccess::children() const
{
    auto& e = editor;
    std::vector<NamedChild> list;

    const auto add = [&list] (const juce::String& name, juce::Component& c) { list.push_back ({ name, &c }); };
    // The count is passed by hand and must not exceed the array's size. With 5, transportButtons
    // gives the entries "transportButtons[0]" to "transportButtons[4]".
    const auto addArray = [&add] (const juce::String& name, auto& array, int count)
    {
        for (int i = 0; i < count; ++i)
            add (name + "[" + juce::String (i) + "]", array[i]);
    };

    addArray ("transportButtons", e.transportButtons, 5);
    add ("syncButton", e.syncButton);
    add ("metronome", e.metronome);
    add ("bpmSlider", e.bpmSlider);
    add ("transportDisplay", e.transportDisplay);
    add ("fileButton", e.fileButton);
    add ("masterGainKnob", e.masterGainKnob);
    add ("masterMeter", e.masterMeter);
    add ("limitButton", e.limitButton);
    add ("clipButton", e.clipButton);
    add ("presetsBox", e.presetsBox);
    add ("keysToggle", e.keysToggle);
    addArray ("muteButtons", e.muteButtons, 3);
    addArray ("soloButtons", e.soloButtons, 3);
    addArray ("gainFaders", e.gainFaders, 3);
    addArray ("panKnobs", e.panKnobs, 3);
    addArray ("widthKnobs", e.widthKnobs, 3);
    addArray ("trackMeters", e.trackMeters, 3);
    addArray ("eqButtons", e.eqButtons, 3);
    addArray ("trackCards", e.trackCards, 3);
    add ("addTrackButton", e.addTrackButton);
    add ("removeTrackButton", e.removeTrackButton);
    add ("lyricLabel", e.lyricLabel);
    add ("lyricEditor", e.lyricEditor);
    add ("historyButton", e.historyButton);
    add ("fillButton", e.fillButton);
    add ("helpButton", e.helpButton);
    add ("languageBox", e.languageBox);
    add ("midiChannelBox", e.midiChannelBox);
    add ("liveModeSwitch", e.liveModeSwitch);
    add ("snapButton", e.snapButton);
    add ("gridBox", e.gridBox);
    add ("barsBox", e.barsBox);
    add ("swingPill", e.swingPill);
    add ("pitchPill", e.pitchPill);
    add ("wavHandle", e.wavHandle);
    add ("midiHandle", e.midiHandle);
    add ("undoButton", e.undoButton);
    add ("redoButton", e.redoButton);
    add ("clearButton", e.clearButton);
    addArray ("toolButtons", e.toolButtons, 7);
    add ("selectAllButton", e.selectAllButton);
    add ("deleteButton", e.deleteButton);
    add ("scaleButton", e.scaleButton);
    add ("foldButton", e.foldButton);
    add ("followButton", e.followButton);
    add ("quantizeButton", e.quantizeButton);
    add ("legatoButton", e.legatoButton);
    add ("bindButton", e.bindButton);
    add ("harmonyButton", e.harmonyButton);
    add ("rollInfoLabel", e.rollInfoLabel);
    add ("pianoRoll", e.pianoRoll);
    add ("chainButton", e.chainButton);
    addArray ("patternPads", e.patternPads, 12);
    add ("pitchWheel", e.pitchWheel);
    add ("modWheel", e.modWheel);
    add ("machineDisplay", e.machineDisplay);
    add ("fxRack", e.fxRack);
    add ("machineKnob", e.machineKnob);
    add ("voiceKnob", e.voiceKnob);
    add ("formantKnob", e.formantKnob);
    add ("gritKnob", e.gritKnob);
    add ("harmonizeKnob", e.harmonizeKnob);
    add ("whisperKnob", e.whisperKnob);
    add ("vibratoKnob", e.vibratoKnob);
    add ("glideKnob", e.glideKnob);
    add ("machineCaption", e.machineCaption);
    add ("voiceCaption", e.voiceCaption);
    add ("formantCaption", e.formantCaption);
    add ("gritCaption", e.gritCaption);
    add ("harmonizeModeButton", e.harmonizeModeButton);
    add ("whisperCaption", e.whisperCaption);
    add ("vibratoCaption", e.vibratoCaption);
    add ("glideCaption", e.glideCaption);
    add ("keyboard", e.keyboard);
    return list;
}

// Rebuilds the whole list on each call and takes the first exact match, so an array member needs
// its index: "patternPads[0]" is found, "patternPads" is not. The pointer outlives the temporary
// list because it points at the editor's own member.
juce::Component* EditorTestAccess::child (const juce::String& name) const
{
    for (const auto& entry : children())
        if (entry.name == name)
            return entry.component;

    return nullptr;
}

juce::String EditorTestAccess::className (const juce::Component& component)
{
    // typeid on a reference to a polymorphic object gives its run-time class, so a child passed as
    // a plain Component still reports its derived type.
    int status = 0;
    // With no output buffer given, the call allocates the result with malloc, hence the std::free
    // below.
    char* demangled = abi::__cxa_demangle (typeid (component).name(), nullptr, nullptr, &status);
    // The text is copied into the String before the buffer is freed. When demangling fails, the
    // raw type name is used instead.
    const juce::String name (status == 0 && demangled != nullptr ? demangled : typeid (component).name());
    std::free (demangled);
    return name;
}

// Index order is that of this table, which differs from children(): 5 is glide, 6 vibrato and 7
// whisper. An index outside 0..7 is clamped, so -1 gives machineKnob and 9 gives whisperKnob.
juce::Slider& EditorTestAccess::soundKnob (int k) const
{
    juce::Slider* knobs[8] = { &editor.machineKnob, &editor.voiceKnob, &editor.formantKnob, &editor.gritKnob,
                               &editor.harmonizeKnob, &editor.glideKnob, &editor.vibratoKnob, &editor.whisperKnob };
    return *knobs[juce::jlimit (0, 7, k)];
}

// Returns copies taken at the time of the call, so ask again after a layout change. The list holds
// 4 single frames, then 4 rectangles for each of 3 tracks, then 8 boxes: 24 entries.
std::vector<std::pair<juce::String, juce::Rectangle<int>>> EditorTestAccess::paintedRectangles() const
{
    auto& e = editor;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> list {
        { "masterFrame", e.masterFrame }, { "outLabelBounds", e.outLabelBounds },
        { "rightPanelFrame", e.rightPanelFrame }, { "statusBounds", e.statusBounds },
    };

    for (int t = 0; t < 3; ++t)
    {
        const auto n = "[" + juce::String (t) + "]";
        list.push_back ({ "trackRowBounds" + n, e.trackRowBounds[t] });
        list.push_back ({ "widthCaptionBounds" + n, e.widthCaptionBounds[t] });
        list.push_back ({ "panCaptionBounds" + n, e.panCaptionBounds[t] });
        list.push_back ({ "faderScaleBounds" + n, e.faderScaleBounds[t] });
    }

    const std::pair<const char*, juce::Rectangle<int>> boxes[] = {
        { "patternRowBounds", e.patternRowBounds }, { "toolbarLeftBox", e.toolbarLeftBox },
        { "toolbarRightBox", e.toolbarRightBox }, { "toolBox", e.toolBox }, { "snapBox", e.snapBox },
        { "scaleBox", e.scaleBox }, { "editBox", e.editBox }, { "colourChip", e.colourChip }
    };

    for (const auto& [name, r] : boxes)
        list.push_back ({ name, r });

    return list;
}

void EditorTestAccess::openRename (int pattern, const juce::String& text) const
{
    // This call has to leave renameEditor set, since the next line dereferences it.
    editor.beginPatternRename (pattern);
    // The false keeps the text change from notifying listeners, so only the content of the box
    // changes.
    editor.renameEditor->setText (text, false);
}

//==============================================================================
void EditorFixture::SetUp()
{
    // Only the processor is made here, as a stand-alone one. A test that needs the editor calls
    // openEditor() itself.
    makeProcessor();
}

void EditorFixture::TearDown()
{
    // The editor refers to the processor, so it has to go first.
    closeEditor();
    processor.reset();
}

// Can be called again within a test to switch the wrapper type. The open editor is closed and the
// old processor's state is lost with it.
void EditorFixture::makeProcessor (juce::AudioProcessor::WrapperType type)
{
    closeEditor();
    processor.reset();
    // The AudioProcessor constructor reads this setting, so it must be in place before make_unique
    // runs.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    processor = std::make_unique<TarvikAudioProcessor>();
    // Put back so that a processor built later elsewhere does not inherit the type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

void EditorFixture::openEditor()
{
    closeEditor();
    // Through the processor, as hosts and the stand-alone window open it.
    editor.reset (dynamic_cast<TarvikAudioProcessorEditor*> (processor->createEditor()));
    // A fatal assertion returns from this helper only, not from the calling test; access then
    // stays null.
    ASSERT_NE (editor, nullptr);
    access = std::make_unique<EditorTestAccess> (*editor);

    // Both recorders capture the fixture, which outlives the editor that holds them.
    access->menuPresenter() = [this] (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                      PianoRollMenuCallback answer)
    {
        shownMenus.push_back ({ std::move (menu), options, std::move (answer) });
    };

    access->fileDialogLauncher() = [this] (juce::FileChooser& chooser, const FileDialogRequest& request,
                                           std::function<void (const juce::File&)> answer)
    {
        // Only the chooser's address is kept, so it must still exist when the test looks at it.
        shownDialogs.push_back ({ &chooser, request, std::move (answer) });
    };
}

// Access goes first because it holds a reference to the editor. With nothing open both resets do
// nothing. The recorded menus and dialogs stay, so after a reopen the new entries follow the old
// ones.
void EditorFixture::closeEditor()
{
    access.reset();
    editor.reset();
}

void EditorFixture::setParameter (const juce::String& id, float plainValue)
{
    // A refused write fails the test and prints the ID, but the assertion leaves only this
    // function and the test body runs on.
    ASSERT_TRUE (setPlainParameterValue (processor->getValueTreeState(), id, plainValue)) << id;
}

// The parameter stores a normalised 0..1 value, converted here to its own units. An unknown ID
// returns -1.0e9 without failing the test, so it shows up only in the caller's comparison.
float EditorFixture::parameterValue (const juce::String& id) const
{
    auto* parameter = processor->getValueTreeState().getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0e9f;
}

// Values stand in the order trackParameterIds() lists them, which matters because sameSound()
// compares by position.
std::vector<float> EditorFixture::soundOf (int track) const
{
    std::vector<float> values;

    for (const auto& id : trackParameterIds (track))
        values.push_back (parameterValue (id));

    return values;
}

bool EditorFixture::sameSound (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;

    // The tolerance is 0.001 up to a magnitude of 1 and grows in proportion above it: a value of
    // 200 may differ by 0.2, one of 0.5 by 0.001. The scale is taken from a, not b.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-3f * juce::jmax (1.0f, std::abs (a[i])))
            return false;

    return true;
}
