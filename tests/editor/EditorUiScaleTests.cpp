// The scale the editor is drawn at: the user's choice times the host's factor,
// what the constructor applies, and the re-layout a user's pick forces.

#include "editor/EditorFixture.h"
#include "editor/ScopedDataFolder.h"

namespace
{
    // mat00 is the horizontal factor alone, which says nothing about the vertical one or an
    // offset. Where those matter, a test compares the whole transform.
    float transformScale (const juce::Component& c) { return c.getTransform().mat00; }
}

class EditorUiScale : public EditorFixture
{
protected:
    ScopedDataFolder data;
};

TEST_F (EditorUiScale, AppliedScaleIsTheClampedProductInEitherOrder)
{
    // Two limits apply in turn, both 0.5 to 4 by these rows: first to the host's factor as it is
    // stored, then to the product. A host factor of 8 is stored as 4, while 1.5 times 3 stores 3
    // and cuts only the product, 4.5, to 4.
    struct Case { float user, host, applied, storedHost; };
    const Case cases[] = {
        { 1.5f, 3.0f, 4.0f, 3.0f },   // 4.5 clamped
        { 1.0f, 0.25f, 0.5f, 0.5f },  // the host's factor itself clamped
        { 1.25f, 2.0f, 2.5f, 2.0f },
        { 0.75f, 0.5f, 0.5f, 0.5f },  // 0.375 clamped
        { 1.0f, 8.0f, 4.0f, 4.0f },
        { 0.85f, 1.0f, 0.85f, 1.0f },
    };

    for (const auto& c : cases)
        for (const bool hostFirst : { false, true })
        {
            SCOPED_TRACE (juce::String (c.user) + " x " + juce::String (c.host) + (hostFirst ? ", host first" : ""));
            // The data folder outlives the pass, so from the second pass on the new editor starts
            // with the scale picked in the one before. Both calls below must replace what it
            // started with.
            openEditor();

            if (hostFirst)
                editor->setScaleFactor (c.host);

            access->setUiScale (c.user);

            if (! hostFirst)
                editor->setScaleFactor (c.host);

            EXPECT_FLOAT_EQ (transformScale (*editor), c.applied);
            EXPECT_TRUE (editor->getTransform() == juce::AffineTransform::scale (c.applied)) << "uniform, no offset";
            EXPECT_FLOAT_EQ (access->hostScale(), c.storedHost);
            EXPECT_FLOAT_EQ (access->userScale(), c.user);
            EXPECT_FLOAT_EQ (loadUiScale (data.folder()), c.user) << "the host's factor is never saved";
        }
}

TEST_F (EditorUiScale, HostFactorAloneWritesNoFile)
{
    openEditor();
    editor->setScaleFactor (2.0f);

    EXPECT_FLOAT_EQ (transformScale (*editor), 2.0f);
    // No pick is made here, so a file could only come from opening the editor or from the host's
    // call.
    EXPECT_FALSE (data.settingsFile().exists());
}

TEST_F (EditorUiScale, ConstructionAppliesOnlyAScaleBeyondAHundredthFromOne)
{
    struct Case { const char* stored; float user; bool transformed; };
    const Case cases[] = {
        { "1.005", 1.005f, false },
        { "0.995", 0.995f, false },
        { "1.02", 1.02f, true },
        { "1.15", 1.15f, true },
        { "0.85", 0.85f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Written before the editor opens, because the constructor reads the stored scale.
        ScopedDataFolder::write (data.settingsFile(), juce::String ("<LirrabelUISettings uiScale=\"") + c.stored + "\"/>");
        openEditor();

        EXPECT_FLOAT_EQ (access->userScale(), c.user) << "kept even when not applied";
        EXPECT_FLOAT_EQ (access->hostScale(), 1.0f);
        EXPECT_EQ (editor->getTransform().isIdentity(), ! c.transformed);

        // A scale too close to one is kept but not applied: 1.005 leaves the factor at 1, so
        // comparing it with the user's value would fail.
        if (c.transformed)
            EXPECT_FLOAT_EQ (transformScale (*editor), c.user);
    }
}

TEST_F (EditorUiScale, PickLaysOutAgainWithoutStoringASize)
{
    openEditor();
    // A component's bounds don't include its own transform, so they must stay equal while the
    // drawn size changes.
    const auto bounds = editor->getBounds();
    auto* button = access->child ("fileButton");
    ASSERT_NE (button, nullptr);
    const auto laidOut = button->getBounds();

    // A stored size unlike the window's own shows whether the re-layout wrote one.
    processor->setEditorSize (1500, 900);
    ASSERT_NE (bounds.getWidth(), 1500);

    // Moved out of place by hand, the button returns to its old bounds only if the layout runs
    // again.
    button->setBounds (1, 1, 5, 5);
    access->setUiScale (1.4f);

    EXPECT_EQ (button->getBounds(), laidOut) << "laid out again";
    EXPECT_EQ (editor->getBounds(), bounds);
    EXPECT_EQ (processor->getEditorSize(), std::make_pair (1500, 900));

    button->setBounds (1, 1, 5, 5);
    editor->setScaleFactor (2.0f);

    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (1, 1, 5, 5)) << "the host's factor forces no re-layout";
    EXPECT_EQ (editor->getBounds(), bounds);
    EXPECT_EQ (processor->getEditorSize(), std::make_pair (1500, 900));
}

TEST_F (EditorUiScale, TwoEditorsKeepTheirOwnScaleAndTheFileTheLastPick)
{
    // As two plug-in instances would have them.
    openEditor();
    // Declared before its editor, so that it is destroyed after it.
    TarvikAudioProcessor otherProcessor;
    auto second = std::make_unique<TarvikAudioProcessorEditor> (otherProcessor);
    EditorTestAccess secondAccess (*second);

    access->setUiScale (1.25f);
    secondAccess.setUiScale (0.85f);

    EXPECT_FLOAT_EQ (transformScale (*editor), 1.25f);
    EXPECT_FLOAT_EQ (transformScale (*second), 0.85f);
    // Both editors write the same file, so the later pick, 0.85, replaces 1.25 there, while the
    // first editor goes on drawing at 1.25.
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 0.85f);
}
