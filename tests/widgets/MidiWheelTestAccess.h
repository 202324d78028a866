#pragma once

// Reaches the wheel's spring clock, its timer tick, its strip image and its
// popup, which tests, the bench and the render probe drive directly.

#include "widgets/TarvikMidiWheel.h"

#include <functional>

struct TarvikMidiWheelTestAccess
{
    static void setClock (TarvikMidiWheel& wheel, std::function<double()> clock) { wheel.clockSource = std::move (clock); }
    static void tick (TarvikMidiWheel& wheel) { wheel.timerCallback(); }
    static void setStrip (TarvikMidiWheel& wheel, const juce::Image& strip) { wheel.wheelStrip = strip; }
    static TarvikMidiWheel::SelectorPopup* popup (TarvikMidiWheel& wheel) { return wheel.popup.get(); }
};
