#include "model/TarvikAudioProcessor.h"

#include "support/BlockRendererFixture.h"

#include <gtest/gtest.h>

using namespace blockTest;

namespace
{
    class LiveMidiTest : public BlockRendererTest {};
}

TEST_F (LiveMidiTest, LiveKeysSoundWhileStoppedAndRecordWhilePlaying)
{
    processor->queueLiveKey (true, 60, 0.9f);
    const auto live = render (0.5);
    EXPECT_GT (live.rms(), 0.001);
    processor->queueLiveKey (false, 60, 0.0f);
    render (0.5);

    RecordedNoteEvent out[32];
    EXPECT_EQ (processor->popRecordedNotes (out, 32), 0); // not recorded while stopped

    processor->recordEnabled = true;
    processor->setTransportRunning (true);
    render (0.25);
    processor->queueLiveKey (true, 62, 0.8f);
    render (0.5);
    processor->queueLiveKey (false, 62, 0.0f);
    render (0.1);

    ASSERT_EQ (processor->popRecordedNotes (out, 32), 1);
    EXPECT_EQ (out[0].pitch, 62);
    EXPECT_NEAR (out[0].lengthBeats, 1.0, 0.1);
}
