// The drag-out handle: when a press becomes a drag, how often and with which
// flag it asks for a file, which files it hands to the desktop, and what its
// text says.

#include "widgets/DragHandleTestAccess.h"
#include "widgets/KeycapTestSupport.h"

#include "support/GuiTestSupport.h"
#include "support/ImageProbe.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Access = TarvikDragWavHandleTestAccess;

namespace
{
    /** A real file, a folder and a missing path in a folder of their own. */
    struct DragFiles
    {
        DragFiles()
        {
            folder.createDirectory();
            realFile.replaceWithText ("not really audio");
            directory.createDirectory();
        }

        ~DragFiles() { folder.deleteRecursively(); }

        // The other paths are built from folder in their own initialisers, so it has to be
        // declared first. The Uuid keeps test runs at the same time out of each other's folder.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("drag-handle-" + juce::Uuid().toString());
        juce::File realFile = folder.getChildFile ("bounce.wav");
        juce::File directory = folder.getChildFile ("bounces");
        juce::File missing = folder.getChildFile ("missing.wav");
    };

    // What the file maker returns in a row. emptyFile stands for a default juce::File, a path that
    // names nothing, while unset leaves makeDragFile without a function.
    enum class Gives { realFile, emptyFile, directory, missing, unset };

    struct Move
    {
        float x, y;
        bool shift;
    };

    struct Row
    {
        const char* name;
        bool shiftAtPress;
        std::vector<Move> moves;
        Gives gives;
        int expectedCalls;
        bool expectedShiftFlag;
        int expectedDrags;
        int expectedClicks;
    };

    struct Outcome
    {
        int calls = 0;
        // Stays empty until a file is asked for, so "not asked" and "asked without Shift" can be
        // told apart.
        std::optional<bool> shiftFlag;
        std::vector<juce::StringArray> drags;
        std::vector<bool> canMove;
        std::vector<juce::Component*> sources;
        int clicks = 0;
    };

    juce::ModifierKeys mods (bool shift)
    {
        return ComponentEvents::leftButton (shift ? juce::ModifierKeys::shiftModifier : 0);
    }
}

TEST (DragHandle, PressSequencesAskOnceAndDragOnlyRealFiles)
{
    const DragFiles files;

    // Presses start at (10, 10).
    const Row rows[] = {
        { "4.9 px is a click", false, { { 14.9f, 10.0f, false } }, Gives::realFile, 0, false, 0, 1 },
        { "4.9 px diagonally is a click", false, { { 13.0f, 13.9f, false } }, Gives::realFile, 0, false, 0, 1 },
        { "5 px diagonally drags", false, { { 13.0f, 14.0f, false } }, Gives::realFile, 1, false, 1, 0 },
        { "5 px sideways drags", false, { { 5.0f, 10.0f, false } }, Gives::realFile, 1, false, 1, 0 },
        { "Shift at the press only", true, { { 20.0f, 10.0f, false } }, Gives::realFile, 1, true, 1, 0 },
        { "Shift at the drag only", false, { { 12.0f, 10.0f, true }, { 20.0f, 10.0f, true } }, Gives::realFile, 1, true, 1, 0 },
        { "Shift before the drag starts only", false, { { 12.0f, 10.0f, true }, { 20.0f, 10.0f, false } }, Gives::realFile, 1, false, 1, 0 },
        { "later drag events ask nothing", false, { { 20.0f, 10.0f, false }, { 40.0f, 12.0f, true }, { 10.0f, 10.0f, false } },
          Gives::realFile, 1, false, 1, 0 },
        { "empty file", false, { { 20.0f, 10.0f, false } }, Gives::emptyFile, 1, false, 0, 0 },
        { "directory", false, { { 20.0f, 10.0f, false } }, Gives::directory, 1, false, 0, 0 },
        { "missing path", false, { { 20.0f, 10.0f, false } }, Gives::missing, 1, false, 0, 0 },
        { "no file maker is a click", false, { { 40.0f, 10.0f, false } }, Gives::unset, 0, false, 0, 1 },
    };

    // The distance from the press is the straight line: (13, 14) is 3 across and 4 down, exactly
    // 5, and drags, while (13, 13.9) is about 4.92 away and stays a click. Shift counts if held at
    // the press or at the move that starts the drag; (12, 10) is 2 px away and starts nothing, so
    // Shift held there and dropped by (20, 10) leaves the flag false.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TarvikDragWavHandle handle (0);
        handle.setBounds (0, 0, 90, 24);
        Outcome out;

        // For unset the callback stays empty, and even a move of 30 px then ends as a click.
        if (row.gives != Gives::unset)
        {
            handle.makeDragFile = [&] (bool shift)
            {
                ++out.calls;
                out.shiftFlag = shift;
                switch (row.gives)
                {
                    case Gives::realFile:  return files.realFile;
                    case Gives::directory: return files.directory;
                    case Gives::missing:   return files.missing;
                    default:               return juce::File();
                }
            };
        }

        handle.onClick = [&] { ++out.clicks; };
        // Takes the place of the desktop drag: it records what would be handed over and reports
        // success.
        Access::setExternalFileDrag (handle, [&] (const juce::StringArray& paths, bool canMove, juce::Component* source)
        {
            out.drags.push_back (paths);
            out.canMove.push_back (canMove);
            out.sources.push_back (source);
            return true;
        });

        ComponentEvents events (handle);
        events.press (10.0f, 10.0f, mods (row.shiftAtPress));
        for (const auto& move : row.moves)
            events.dragTo (move.x, move.y, mods (move.shift));
        // The release repeats the last position and Shift state, so it adds no movement. back()
        // needs at least one move, which each row has.
        const auto& last = row.moves.back();
        events.release (last.x, last.y, mods (last.shift));

        EXPECT_EQ (out.calls, row.expectedCalls);
        if (row.expectedCalls > 0)
            EXPECT_EQ (out.shiftFlag, row.expectedShiftFlag);
        EXPECT_EQ ((int) out.drags.size(), row.expectedDrags);
        EXPECT_EQ (out.clicks, row.expectedClicks);

        for (size_t i = 0; i < out.drags.size(); ++i)
        {
            // One path per drag, offered with canMove false, so the receiver is not invited to
            // move the file away, and with the handle as source.
            EXPECT_EQ (out.drags[i], juce::StringArray (files.realFile.getFullPathName()));
            EXPECT_FALSE (out.canMove[i]);
            EXPECT_EQ (out.sources[i], &handle);
        }

        // The next press starts afresh.
        out = {};
        // out is cleared in place because the callbacks hold a reference to it. A plain click must
        // then count as one, which fails if the handle still takes itself to be dragging.
        events.click (10.0f, 10.0f);
        EXPECT_EQ (out.clicks, 1);
        EXPECT_EQ (out.calls, 0);
    }
}

TEST (DragHandle, ShowsBusyOnlyWhileTheFileIsMade)
{
    TarvikDragWavHandle handle (1);
    handle.setBounds (0, 0, 90, 24);
    const juce::Colour accent (0xffe38a3e);
    handle.setAccentColour (accent);
    Access::setExternalFileDrag (handle, [] (const juce::StringArray&, bool, juce::Component*) { return true; });

    const auto body = [&] { return keycaptest::paintOver (handle).getPixelAt (2, 12); };
    const auto busyBody = imageprobe::over (accent, 0.34f, keycaptest::backdrop);

    std::optional<juce::Colour> seenWhileMaking;
    // The busy look is expected just while this function runs, so the handle is painted from
    // inside it. The empty file it returns starts no desktop drag.
    handle.makeDragFile = [&] (bool)
    {
        seenWhileMaking = body();
        return juce::File();
    };

    EXPECT_LE (imageprobe::channelDistance (body(), juce::Colour (0xff1a242b)), 3);

    ComponentEvents events (handle);
    events.press (10.0f, 10.0f);
    events.dragTo (30.0f, 10.0f);
    events.release (30.0f, 10.0f);

    // If the function was not called there is no colour to look at, and reading the empty optional
    // below would be undefined.
    ASSERT_TRUE (seenWhileMaking.has_value());
    EXPECT_LE (imageprobe::channelDistance (*seenWhileMaking, busyBody), 3) << imageprobe::hex (*seenWhileMaking);
    EXPECT_LE (imageprobe::channelDistance (body(), juce::Colour (0xff1a242b)), 3);
}

TEST (DragHandle, TextNamesTheDragFromEightyTwoPixels)
{
    // Light text ink right of x 50 shows the long label ("DRAG WAV" / "DRAG MIDI").
    const auto inkRightOf50 = [] (TarvikDragWavHandle& handle, bool busy)
    {
        Access::setBusy (handle, busy);
        juce::Image image (juce::Image::ARGB, handle.getWidth(), handle.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            Access::paintWithHover (handle, g, false);
        }
        Access::setBusy (handle, false);

        int ink = 0;
        for (int y = 4; y < handle.getHeight() - 4; ++y)
            for (int x = 50; x < handle.getWidth() - 3; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Judged by the weakest channel, so a pixel counts when red, green and blue are
                // all above 150. A strong colour such as 3eb8bc has a lowest channel of 62 and is
                // not taken for text.
                ink += juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) > 150 ? 1 : 0;
            }
        return ink;
    };

    for (int kind : { 0, 1 })
    {
        SCOPED_TRACE (kind);
        TarvikDragWavHandle handle (kind);

        handle.setBounds (0, 0, 81, 24);
        EXPECT_EQ (inkRightOf50 (handle, false), 0);

        handle.setBounds (0, 0, 82, 24);
        EXPECT_GT (inkRightOf50 (handle, false), 10);
        EXPECT_EQ (inkRightOf50 (handle, true), 0) << "busy shows only the dots";
    }
}

TEST (DragHandle, AccentRepaintsOnlyOnAChangeAndTinyHandlesPaint)
{
    TarvikDragWavHandle handle (0);
    auto& repaints = countRepaints (handle);

    // No repaint is expected, so this has to be the accent a new handle starts with; the second
    // colour is a real change and costs exactly one.
    handle.setAccentColour (juce::Colour (0xff3eb8bc));
    EXPECT_EQ (repaints.wholeRepaints, 0);
    handle.setAccentColour (juce::Colour (0xff9a6de0));
    EXPECT_EQ (repaints.wholeRepaints, 1);

    // Paints with busy set, at sizes from empty to a single row or column. No pixel is checked;
    // the paint just has to finish. Kind 2 is tried as well, beyond the two kinds whose labels are
    // tested above.
    for (int kind : { 0, 1, 2 })
        for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 1, 24 }, { 90, 1 } })
        {
            TarvikDragWavHandle tiny (kind);
            tiny.setBounds (0, 0, w, h);
            Access::setBusy (tiny, true);
            imageprobe::paint (tiny);
        }
}
