/*
 * Keeps one undo and one redo stack that mix two kinds of entry: full snapshots of the parameter
 * values, and markers saying that a pattern edit took place, whose content the piano roll restores
 * through a callback. Snapshots are taken before a change, either by an UndoTransaction around a
 * group of writes or at the start of a host gesture, and are dropped afterwards if nothing moved.
 * Undo and redo are the same step with the stacks swapped. The depth counters and the applyingUndo
 * flag keep writes made inside a transaction or a restore from recording entries of their own.
 */
#include "model/TarvikAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr std::size_t maxUndoEntries = 80;
    constexpr juce::uint32 gestureJoinMs = 350;

    // The comparison is negated so that a NaN on either side counts as a difference.
    bool valuesEqual (const std::vector<float>& a, const std::vector<float>& b) noexcept
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (! (std::abs (a[i] - b[i]) <= 1.0e-5f))
                return false;

        return true;
    }

    bool newestIsSnapshot (const std::vector<UndoEntry>& stack) noexcept
    {
        return ! stack.empty() && stack.back().kind == UndoEntry::parameterSnapshot;
    }
}

// Just the outermost transaction takes a snapshot; nested ones raise the counters and share it.
// The snapshot has to come first, since the suppress counter then silences gestures caused by the
// writes that follow.
TarvikAudioProcessor::UndoTransaction::UndoTransaction (TarvikAudioProcessor& owner)
    : processor (owner)
{
    if (processor.undoTransactionDepth == 0 && processor.undoSuppressDepth == 0 && ! processor.applyingUndo)
    {
        processor.pushParameterUndoSnapshot();
        processor.transactionSnapshotOpen = true;
    }

    ++processor.undoTransactionDepth;
    ++processor.undoSuppressDepth;
}

TarvikAudioProcessor::UndoTransaction::~UndoTransaction()
{
    auto& p = processor;
    p.undoSuppressDepth = p.undoSuppressDepth >= 2 ? p.undoSuppressDepth - 1 : 0;
    p.undoTransactionDepth = p.undoTransactionDepth >= 2 ? p.undoTransactionDepth - 1 : 0;

    // Inner transactions leave here, as does an outermost one that began while recording was
    // suppressed and so has no snapshot to settle.
    if (p.undoTransactionDepth > 0 || ! p.transactionSnapshotOpen)
        return;

    p.transactionSnapshotOpen = false;
    p.dropNewestSnapshotIfUnchanged();
}

std::vector<float> TarvikAudioProcessor::captureParameterValues() const
{
    const auto& list = getParameters();
    std::vector<float> values ((std::size_t) list.size(), 0.0f);

    // A null entry keeps its slot at 0, so positions in the snapshot go on matching the parameter
    // list.
    for (int i = 0; i < list.size(); ++i)
        if (auto* parameter = list[i])
            values[(std::size_t) i] = parameter->getValue();

    return values;
}

void TarvikAudioProcessor::applyParameterValues (const std::vector<float>& values)
{
    applyingUndo = true;
    const auto& list = getParameters();
    const auto n = juce::jmin ((std::size_t) list.size(), values.size());

    // Parameters already at their value are skipped, which spares the host needless notifications;
    // a NaN counts as different.
    for (std::size_t i = 0; i < n; ++i)
        if (auto* parameter = list[(int) i])
            if (! (std::abs (parameter->getValue() - values[i]) <= 1.0e-5f))
                parameter->setValueNotifyingHost (values[i]);

    applyingUndo = false;
}

void TarvikAudioProcessor::pushCapped (std::vector<UndoEntry>& stack, UndoEntry entry)
{
    stack.push_back (std::move (entry));

    // Beyond 80 entries the oldest, at the front, is lost.
    while (stack.size() > maxUndoEntries)
        stack.erase (stack.begin());
}

void TarvikAudioProcessor::pushParameterUndoSnapshot()
{
    pushCapped (undoStack, { UndoEntry::parameterSnapshot, -1, captureParameterValues() });
    redoStack.clear();
}

void TarvikAudioProcessor::pushPatternEditUndoMarker (int pattern)
{
    if (applyingUndo)
        return;

    pushCapped (undoStack, { UndoEntry::pianoRollStep, juce::jlimit (0, numPatterns - 1, pattern), {} });
    redoStack.clear();
}

void TarvikAudioProcessor::dropNewestSnapshotIfUnchanged()
{
    if (newestIsSnapshot (undoStack) && valuesEqual (captureParameterValues(), undoStack.back().values))
        undoStack.pop_back();
}

// Pops entries until one has an effect. The state being left goes onto the other stack, so the
// opposite step can return to it. Snapshots equal to the current values, and markers the callback
// refuses, are thrown away, so one call doesn't end on a step that changes nothing.
bool TarvikAudioProcessor::stepHistory (std::vector<UndoEntry>& from, std::vector<UndoEntry>& to,
                                        const std::function<bool (int)>& pianoRollStep)
{
    while (! from.empty())
    {
        auto entry = std::move (from.back());
        from.pop_back();

        if (entry.kind == UndoEntry::pianoRollStep)
        {
            if (pianoRollStep && pianoRollStep (entry.pattern))
            {
                pushCapped (to, { UndoEntry::pianoRollStep, entry.pattern, {} });
                return true;
            }

            continue;
        }

        auto current = captureParameterValues();

        if (! valuesEqual (current, entry.values))
        {
            pushCapped (to, { UndoEntry::parameterSnapshot, -1, std::move (current) });
            applyParameterValues (entry.values);
            return true;
        }
    }

    // With the stack used up, -1 lets the callback step without a particular pattern.
    return pianoRollStep ? pianoRollStep (-1) : false;
}

bool TarvikAudioProcessor::performUndo (const std::function<bool (int)>& pianoRollStep)
{
    return stepHistory (undoStack, redoStack, pianoRollStep);
}

bool TarvikAudioProcessor::performRedo (const std::function<bool (int)>& pianoRollStep)
{
    return stepHistory (redoStack, undoStack, pianoRollStep);
}

bool TarvikAudioProcessor::canUndo (bool pianoRollCanUndo) const noexcept
{
    return ! undoStack.empty() || pianoRollCanUndo;
}

bool TarvikAudioProcessor::canRedo (bool pianoRollCanRedo) const noexcept
{
    return ! redoStack.empty() || pianoRollCanRedo;
}

void TarvikAudioProcessor::clearUndoHistory()
{
    undoStack.clear();
    redoStack.clear();
    gestureDepth = 0;
}

void TarvikAudioProcessor::removePatternEditUndoEntries (std::vector<UndoEntry>& stack)
{
    stack.erase (std::remove_if (stack.begin(), stack.end(),
                                 [] (const UndoEntry& e) { return e.kind == UndoEntry::pianoRollStep; }),
                 stack.end());
}

void TarvikAudioProcessor::movePatternEditUndoEntries (std::vector<UndoEntry>& stack, int from, int to)
{
    for (auto& entry : stack)
        if (entry.kind == UndoEntry::pianoRollStep)
            entry.pattern = patternSlotAfterMove (entry.pattern, from, to);
}

void TarvikAudioProcessor::setMillisecondSource (std::function<juce::uint32()> source)
{
    if (source)
        millisecondSource = std::move (source);
}

void TarvikAudioProcessor::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (undoSuppressDepth > 0 || applyingUndo)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return;

    if (gestureIsStarting)
    {
        if (gestureDepth == 0)
        {
            const auto now = millisecondSource();
            // A gesture soon after the previous one shares its snapshot, so a quick series undoes
            // as one step. Starts at 1000, 1300 and 1600 ms all join, because each is compared
            // with the start just before it. The unsigned difference stays right when the counter
            // wraps.
            const bool joins = newestIsSnapshot (undoStack) && redoStack.empty()
                            && now - lastGestureStartMs < gestureJoinMs;

            if (! joins)
                pushParameterUndoSnapshot();

            lastGestureStartMs = now;
        }

        ++gestureDepth;
        return;
    }

    if (gestureDepth >= 2)
    {
        --gestureDepth;
        return;
    }

    // The last gesture has ended, or an end came without a start. A touch that moved nothing loses
    // its snapshot here.
    gestureDepth = 0;
    dropNewestSnapshotIfUnchanged();
}
