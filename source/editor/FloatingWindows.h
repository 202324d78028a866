#pragma once

// The windows that float beside the editor: a track's EQ panel pinned out of
// its popover, and the pinned user guide.

#include "widgets/PinnedEqWindow.h"
#include "widgets/TarvikLyricsHelpPopover.h"
