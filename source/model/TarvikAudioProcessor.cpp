/*
 * Sets the processor up in an order that matters, tears its listeners down again and answers the
 * plain queries of host and editor. The constructor caches parameter pointers first, then
 * allocates the pattern storage and voices, fills the bank, and finally moves the bank's plans and
 * songs to the audio thread's side. The getters read through those cached pointers, fall back to
 * stored or default values where a pointer is null, and clamp indices, so callers need not check
 * ranges.
 */
#include "model/TarvikAudioProcessor.h"

#include "editor/TarvikAudioProcessorEditor.h"
#include "engine/TarvikVoice.h"

#include <cmath>

namespace StateIds
{
    // Indexed by zero-based track. The first track's lyric and language keys carry no track
    // prefix, so the strings can't be built from the index by one pattern.
    const juce::Identifier lyricText[3] { "lyricText", "track2LyricText", "track3LyricText" };
    const juce::Identifier lyricHistory[3] { "lyricHistoryT1", "lyricHistoryT2", "lyricHistoryT3" };
    const juce::Identifier languageMode[3] { "languageMode", "track2LanguageMode", "track3LanguageMode" };
    const juce::Identifier activeTrack { "activeTrack" };
    const juce::Identifier enabledTracks { "enabledTracks" };
    const juce::Identifier liveKeysAhMode { "liveKeysAhMode" };
    const juce::Identifier dawSync { "dawSync" };
    const juce::Identifier sequencerSong { "SequencerSong" };
    const juce::Identifier patternBank { "PatternBank" };
    const juce::Identifier editorWidth { "editorWidth" };
    const juce::Identifier editorHeight { "editorHeight" };
    const juce::Identifier pianoRollView { "PianoRollView" };
}

float decibelsToGainClamped (float dB) noexcept
{
    if (! (dB > -59.5f)) // NaN reads as silence too
        return 0.0f;

    // Amplitude scale, 20 dB per factor of ten: 0 dB gives 1.0, and 8 dB or anything above gives
    // 10^0.4, about 2.51.
    return std::pow (10.0f, juce::jlimit (-60.0f, 8.0f, dB) * 0.05f);
}


TarvikAudioProcessor::TarvikAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Main Out", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Track 1 Out", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Track 2 Out", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Track 3 Out", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // The tree returns null for an unknown ID, which is why the value getters test each pointer
    // before loading it.
    for (int i = 0; i < numGlobalParameters; ++i)
        globalValues[(size_t) i] = parameters.getRawParameterValue (globalParameterId (i));

    for (int t = 0; t < numParameterTracks; ++t)
        for (int i = 0; i < numTrackParameters; ++i)
            trackValues[(size_t) t][(size_t) i] = parameters.getRawParameterValue (trackParameterId (t, i));

    // The cast leaves null when the parameter is absent or of another type; the pattern, chain and
    // sync getters then use their stored fields.
    patternSelectParameter = dynamic_cast<juce::AudioParameterInt*> (parameters.getParameter (globalParameterId (GlobalParam::patternSelect)));
    patternChainParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (globalParameterId (GlobalParam::patternChain)));
    dawSyncParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (globalParameterId (GlobalParam::dawSyncParam)));

    // Matches the initial value of enabledTrackCount, so state and counter start out agreeing.
    parameters.state.setProperty (StateIds::enabledTracks, 1, nullptr);

    // A block before prepareToPlay must not allocate either.
    mergedMidi.ensureSize (4096);
    segmentMidi.ensureSize (2048);

    // The publish block, the bank and the clipboard are large: they live on the heap.
    publishBlock = std::make_unique<PatternPublishBlock>();
    bank = std::make_unique<Pattern[]> ((size_t) numPatterns);
    patternClipboard = std::make_unique<Pattern>();

    // One sound and nine voices; the synthesiser owns them.
    synthesiser.clearVoices();
    synthesiser.clearSounds();
    synthesiser.addSound (new TarvikSound());

    for (int i = 0; i < TarvikSynthesiser::numVoices; ++i)
    {
        auto* voice = new TarvikVoice (i);
        // Every voice gets the same array, one frequency per track, so what one voice writes there
        // another can read.
        voice->setTrackLastFrequency (trackLastFrequency.data());
        voice->setCurrentPlaybackSampleRate (synthesiser.getSampleRate());
        synthesiser.addVoice (voice);
        // Both tables hold plain pointers under the voice's own index; deleting through them would
        // free a voice twice.
        voiceSlots[(size_t) i] = voice;
        synthesiser.voices[(size_t) i] = voice;
    }

    // Needs the bank and the publish block, so it can't move above their allocation.
    resetBankToEmptyPatterns (true, true);

    // The first save carries every key a later one does, in the same order, so
    // an untouched project saves the same bytes before and after a reload.
    setCurrentPattern (0, false);
    resetProjectKeys (false);

    // No audio thread exists yet, so the reader side is taken here at once.
    auto& block = *publishBlock;

    for (int p = 0; p < numPatterns; ++p)
    {
        for (int t = 0; t < numTracks; ++t)
        {
            auto& plans = block.planBuffers[p][t];

            // A publication already waiting is taken as it is. Otherwise the bank's plan is
            // written and taken at once, so the reader's copy is filled either way before the
            // first block.
            if (! plans.takeFresh())
            {
                plans.write (bank[(size_t) p].plans[t]);
                plans.takeFresh();
            }
        }

        auto& songs = block.songBuffers[p];

        if (! songs.takeFresh())
        {
            songs.write (bank[(size_t) p].song);
            songs.takeFresh();
        }

        // Describes the reader's copy of the song, so it has to follow the take above.
        noteAudioSongOrder (p);
    }

    playingPattern = 0;

    // The synthesiser is handed the address of the reader's plan inside the publish block, for the
    // same pattern 0 that playingPattern names.
    for (int t = 0; t < numTracks; ++t)
        synthesiser.setTrackPlan (t, &block.audioPlan (0, t));

    // Beat 0 is a valid start, so a pitch that isn't held is marked with -1 rather than the
    // array's initial zeros.
    recordHeldStart.fill (-1.0);
    recordHeldVelocity.fill (0.85f);

    // Raised in the standalone application only; createEditor lowers it again.
    skipNextStateRestore = (wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    // Registered after the setup above, so the initial pattern and project keys don't reach this
    // object's own callbacks.
    for (auto* parameter : getParameters())
        parameter->addListener (this);

    parameterStamp.listenTo (parameters);
}

TarvikAudioProcessor::~TarvikAudioProcessor()
{
    parameterStamp.stopListening (parameters);

    // The base class owns the parameters and is destroyed after this object's members, so no
    // pointer to this listener may stay behind.
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

// juce::AudioProcessor ---------------------------------------------------------

const juce::String TarvikAudioProcessor::getName() const { return "Lirrabel"; }
// Seconds the host should keep rendering after its input ends.
double TarvikAudioProcessor::getTailLengthSeconds() const { return 0.25; }
bool TarvikAudioProcessor::acceptsMidi() const { return true; }
bool TarvikAudioProcessor::producesMidi() const { return false; }
bool TarvikAudioProcessor::isMidiEffect() const { return false; }
// Some hosts don't cope with zero programs, so a single fixed one is reported.
int TarvikAudioProcessor::getNumPrograms() { return 1; }
int TarvikAudioProcessor::getCurrentProgram() { return 0; }
void TarvikAudioProcessor::setCurrentProgram (int) {}
const juce::String TarvikAudioProcessor::getProgramName (int) { return "Default"; }
void TarvikAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TarvikAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TarvikAudioProcessor::createEditor()
{
    // A host may restore from its own thread, so the flag is changed under the lock.
    const juce::ScopedLock lock (projectLock);

    skipNextStateRestore = false;
    return new TarvikAudioProcessorEditor (*this);
}

bool TarvikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Must come first: the reference to bus 0 below needs at least one bus.
    if (layouts.outputBuses.isEmpty())
        return false;

    const auto& main = layouts.outputBuses.getReference (0);

    if (main != juce::AudioChannelSet::mono() && main != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& bus = layouts.outputBuses.getReference (i);

        // Track outputs are stereo or switched off, whatever the main bus is: a mono main with a
        // stereo track output passes, a mono track output doesn't.
        if (! bus.isDisabled() && bus != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

// Listener -----------------------------------------------------------------

void TarvikAudioProcessor::parameterValueChanged (int, float) {}


// Accessors ------------------------------------------------------------------

int TarvikAudioProcessor::getActiveTrack() const noexcept
{
    return juce::jlimit (0, numTracks - 1, activeTrackIndex.load());
}

int TarvikAudioProcessor::getEnabledTrackCount() const noexcept
{
    // The lower bound is 1, so there is a track to work with even if the counter held 0.
    return juce::jlimit (1, numTracks, enabledTrackCount.load());
}

int TarvikAudioProcessor::getCurrentPatternIndex() const noexcept
{
    if (patternSelectParameter != nullptr)
        return juce::jlimit (0, numPatterns - 1, patternSelectParameter->get() - 1);

    return juce::jlimit (0, numPatterns - 1, storedCurrentPattern);
}

bool TarvikAudioProcessor::isPatternChainEnabled() const noexcept
{
    return patternChainParameter != nullptr ? patternChainParameter->get() : storedChainEnabled;
}

bool TarvikAudioProcessor::isDawSyncEnabled() const noexcept
{
    return dawSyncParameter != nullptr ? dawSyncParameter->get() : storedDawSync;
}

float TarvikAudioProcessor::getTrackParameterValue (int track, int index) const noexcept
{
    // An out-of-range track or index reads the nearest valid one: track -1 gives the first track's
    // value.
    const auto t = (size_t) juce::jlimit (0, numParameterTracks - 1, track);
    const auto i = juce::jlimit (0, numTrackParameters - 1, index);

    if (const auto* value = trackValues[t][(size_t) i])
        return value->load();

    return trackParameterInfo (i).defaultValue;
}

float TarvikAudioProcessor::getGlobalParameterValue (int index) const noexcept
{
    const auto i = juce::jlimit (0, numGlobalParameters - 1, index);

    if (const auto* value = globalValues[(size_t) i])
        return value->load();

    return globalParameterInfo (i).defaultValue;
}

// The entry point JUCE's plugin wrappers call; the caller takes ownership of the new object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvikAudioProcessor();
}
