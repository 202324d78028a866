/*
 * Resets a whole sound snapshot to the records' own member initialisers.
 */
#include "engine/EngineRecords.h"

void initTrackSound (TrackSound& sound) noexcept
{
    sound = TrackSound {};
}
