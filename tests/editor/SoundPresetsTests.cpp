// The nine sound presets: what each writes to a track, what the base sound
// resets, what stays untouched, and that one undo takes a preset back whole.

#include "editor/EditorFixture.h"
#include "editor/SoundPresets.h"
#include "engine/MachineTable.h"
#include "model/ParameterIds.h"

#include <cmath>
#include <set>

namespace
{
    struct Expected
    {
        const char* id;
        float value;
    };

    struct PresetCase
    {
        int preset;
        int machine; // 1..10
        const char* voiceName;
        Expected spots[3]; // track 2's IDs
    };

    const PresetCase presetCases[] = {
        { 0, 6, "Standard Male", { { "track2Formant", 12.0f }, { "track2EqHp", 120.0f }, { "t2CompRat", 5.5f } } },
        { 1, 1, "Arcade 79", { { "track2Grit", 2.5f }, { "t2ModMode", 1.0f }, { "t2DlyDuck", 0.45f } } },
        { 2, 7, "Studio Female", { { "track2Harmonize", 7.5f }, { "t2HarmMode", 5.0f }, { "t2RevMode", 3.0f } } },
        { 3, 4, "Marcus", { { "track2EqLp", 3200.0f }, { "track2EqMidQ", 1.8f }, { "t2PostEqLp", 3400.0f } } },
        { 4, 7, "Monster", { { "track2Formant", -38.0f }, { "t2DistDrive", 0.65f }, { "t2RevDamp", 0.7f } } },
        // 1.2 lies below the ratio range.
        { 5, 6, "Soft Whisper", { { "track2Whisper", 85.0f }, { "t2CompThr", -6.0f }, { "t2CompRat", 1.5f } } },
        { 6, 8, "Organic Lead", { { "track2SpeedGlide", 2.6f }, { "track2JitterFlutter", 2.2f }, { "t2RevMode", 0.0f } } },
        { 7, 9, "Formant Choir", { { "track2Harmonize", 7.0f }, { "track2Width", 0.82f }, { "t2RevAmt", 0.44f } } },
        { 8, 10, "Electro Talkbox", { { "t2DistOn", 1.0f }, { "t2CompRat", 5.0f }, { "track2Width", 0.4f } } },
    };

    // The tolerance grows with the expected value: 3200 allows a difference of 3.2, while expected
    // values up to 1, zero included, allow 0.001. Without that floor an expected 0 would demand an
    // exact match.
    bool near (float a, float b) { return std::abs (a - b) <= 1.0e-3f * juce::jmax (1.0f, std::abs (b)); }
}

class SoundPresets : public EditorFixture
{
protected:
    // Three tracks are enabled so that both neighbours of track 2 can be checked. Track 1 is the
    // active one while most tests write to track 2, so a preset that went to the active track
    // instead of the given one would fail them.
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->setEnabledTrackCount (3);
        processor->setActiveTrack (0);
        openEditor();
    }

    /** Every parameter of the track moved to normalised 0.63 (switches on), mostly away from the base sound. */
    void scramble (int track)
    {
        for (const auto& id : trackParameterIds (track))
            processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (0.63f);
    }

    float value (int track, int index) const { return parameterValue (trackParameterId (track, index)); }
};

//==============================================================================
TEST_F (SoundPresets, EachPresetWritesItsSoundOnTrackTwoAndLeavesGainPanAndLimiterAlone)
{
    for (const auto& c : presetCases)
    {
        SCOPED_TRACE (soundPreset (c.preset).name);
        // The scramble clears out what the preset before it left, so a value can't pass just
        // because an earlier preset wrote it. The four mixer and limiter values are set afterwards
        // because the scramble moves them as well.
        scramble (1);
        setParameter ("track2GainDb", -7.5f);
        setParameter ("track2Pan", 0.3f);
        setParameter ("t2LimOn", 1.0f);
        setParameter ("t2LimCeil", -4.0f);
        const auto track1 = soundOf (0);
        const auto track3 = soundOf (2);

        access->applySoundPreset (1, c.preset);

        EXPECT_FLOAT_EQ (parameterValue ("track2Machine"), (float) c.machine);
        // The parameter counts machines from 1 and machineTable from 0. A voice value has meaning
        // only together with its machine: voiceIndexForValue turns it into a position in that
        // machine's voice list, where the name is looked up.
        const int m = c.machine - 1;
        const int v = voiceIndexForValue (m, parameterValue ("track2Voice"));
        EXPECT_STREQ (machineTable[m].voices[v].name, c.voiceName);

        for (const auto& spot : c.spots)
            EXPECT_TRUE (near (parameterValue (spot.id), spot.value)) << spot.id << " " << parameterValue (spot.id);

        EXPECT_FLOAT_EQ (parameterValue ("track2GainDb"), -7.5f);
        EXPECT_FLOAT_EQ (parameterValue ("track2Pan"), 0.3f);
        EXPECT_FLOAT_EQ (parameterValue ("t2LimOn"), 1.0f);
        EXPECT_FLOAT_EQ (parameterValue ("t2LimCeil"), -4.0f);
        EXPECT_TRUE (sameSound (soundOf (0), track1)) << "track 1 untouched";
        EXPECT_TRUE (sameSound (soundOf (2), track3)) << "track 3 untouched";
    }
}

TEST_F (SoundPresets, TheBaseSoundCoversEverySoundValueButMachineVoiceGainPanAndLimiter)
{
    std::set<int> covered;

    for (const auto& v : baseSoundValues)
        EXPECT_TRUE (covered.insert (v.parameter).second) << trackParameterId (0, v.parameter) << " twice";

    const std::set<int> leftAlone = { TrackParam::machine, TrackParam::voice, TrackParam::gainDb,
                                      TrackParam::pan,     TrackParam::limOn, TrackParam::limCeil };
    const std::set<int> notSound = { TrackParam::mute, TrackParam::solo, TrackParam::midiCh };

    for (int i = 0; i < numTrackParameters; ++i)
    {
        // The comparison runs both ways: a sound parameter missing from the base sound fails, and
        // so does one of the nine excluded parameters turning up in it.
        const bool expected = leftAlone.count (i) == 0 && notSound.count (i) == 0;
        EXPECT_EQ (covered.count (i) == 1, expected) << trackParameterId (0, i);
    }
}

TEST_F (SoundPresets, AfterAnyPresetEveryBaseValueItDoesNotSetReadsBackWithPingPongOff)
{
    for (int p = 0; p < numSoundPresets; ++p)
    {
        SCOPED_TRACE (soundPreset (p).name);
        scramble (1);
        access->applySoundPreset (1, p);

        // Parameters the preset sets itself hold its values, not the base ones, so they are
        // gathered here and passed over in the check below.
        const auto& preset = soundPreset (p);
        std::set<int> set;

        for (int i = 0; i < preset.count; ++i)
            set.insert (preset.values[i].parameter);

        for (const auto& base : baseSoundValues)
            if (set.count (base.parameter) == 0)
                EXPECT_TRUE (near (value (1, base.parameter), base.value)) << trackParameterId (1, base.parameter);

        // Ping-pong starts on in a new project, and no preset sets it.
        EXPECT_FLOAT_EQ (parameterValue ("t2DlyPp"), 0.0f);
        // These numbers are written out, while the loop above takes its expected values from
        // baseSoundValues and would follow a change made there.
        EXPECT_FLOAT_EQ (parameterValue ("t2DlySync"), 1.0f);
        EXPECT_FLOAT_EQ (parameterValue ("t2FxBypass"), 0.0f);
        EXPECT_FLOAT_EQ (parameterValue ("t2CompAtk"), 8.0f);
        EXPECT_FLOAT_EQ (parameterValue ("track2EqLowHz"), 160.0f);
        EXPECT_FLOAT_EQ (parameterValue ("t2PostEqHighHz"), 2800.0f);
    }
}

TEST_F (SoundPresets, OneGlobalUndoTakesThePresetBackWhole)
{
    scramble (1);
    // Taken after the scramble, so undo has to bring back these values and not the defaults, and
    // the entry count already holds whatever the scramble added.
    const auto before = processor->captureParameterValues();
    const auto entries = processor->getUndoStack().size();

    access->applySoundPreset (1, 2);
    // Stops here if the preset changed nothing, since the comparison after the undo would then
    // pass without proving anything.
    ASSERT_FALSE (sameSound (processor->captureParameterValues(), before));
    EXPECT_EQ (processor->getUndoStack().size(), entries + 1);

    ASSERT_TRUE (access->performGlobalUndo());
    EXPECT_TRUE (sameSound (processor->captureParameterValues(), before));
}

TEST_F (SoundPresets, TrackAndPresetNumbersOutsideTheirRangesAreClamped)
{
    struct Case
    {
        int track, preset;
        const char* machineId;
        float machine;
    };

    // Track numbers go to the nearest end, but a preset below the range goes to the last preset,
    // not the first: -1 gives machine 10 of preset 8, where preset 0 would give 6.
    const Case cases[] = {
        { -2, 1, "machine", 1.0f },         // track 1
        { 7, 6, "track3Machine", 8.0f },    // track 3
        { 1, -1, "track2Machine", 10.0f },  // preset 8
        { 1, 9, "track2Machine", 10.0f },
        { 1, 1000, "track2Machine", 10.0f },
    };

    for (const auto& c : cases)
    {
        // Machine 5 is no case's expected result, so a call that writes nothing, or writes to
        // another track, fails.
        setParameter (c.machineId, 5.0f);
        access->applySoundPreset (c.track, c.preset);
        EXPECT_FLOAT_EQ (parameterValue (c.machineId), c.machine) << c.track << " " << c.preset;
    }
}

TEST_F (SoundPresets, ThePresetShowsAtOnceOnTheActiveTracksDisplay)
{
    access->setActiveTrack (1);
    setParameter ("track2Machine", 10.0f);
    // Runs one refresh by hand, so the editor has recorded M10, index 9, as the machine it showed
    // last. The stale caption set next then shows whether the preset call redraws.
    editor->timerCallback();
    ASSERT_EQ (access->lastShownMachine(), 9);
    access->voiceCaption().setText ("stale", juce::dontSendNotification);

    // The machine stays M10: only forgetting the machine shown last redraws its voice range.
    access->applySoundPreset (1, 8);
    EXPECT_TRUE (access->voiceCaption().getText().startsWith ("T2 VOICE")) << access->voiceCaption().getText();
    auto* display = dynamic_cast<juce::Label*> (access->child ("machineDisplay"));
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (display->getText().contains ("Voice: Electro Talkbox")) << display->getText();

    // No timerCallback comes between the preset and these checks, so the call itself must refresh
    // the display. Preset 6 uses machine 8, which is index 7 here.
    access->applySoundPreset (1, 6);
    EXPECT_EQ (access->lastShownMachine(), 7);
    EXPECT_TRUE (display->getText().contains ("Voice: Organic Lead")) << display->getText();
    EXPECT_EQ (sliderBoxText (access->soundKnob (1)), "Organic Lead") << "the voice knob names the new machine's voice";
}
