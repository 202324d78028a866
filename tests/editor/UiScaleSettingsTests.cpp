// Where the interface scale is kept, how a stored file reads back, and the
// exact file the File menu's scale items write.

#include "editor/EditorFixture.h"
#include "editor/ScopedDataFolder.h"

namespace
{
    // mat00 is the horizontal factor of the matrix, which equals the scale as long as the
    // transform only scales.
    float transformScale (const juce::Component& c) { return c.getTransform().mat00; }
}

class UiScaleSettings : public EditorFixture
{
protected:
    // Built with the fixture object, so a fresh folder is in place before the test body opens an
    // editor, and removed when that object goes. GoogleTest makes a new fixture for each test, so
    // no settings pass from one to the next.
    ScopedDataFolder data;
};

TEST_F (UiScaleSettings, FilesSitInTheProgramFolderAndBesideIt)
{
    EXPECT_EQ (data.settingsFile(), data.root.getChildFile ("Lirrabel/Lirrabel_UI.settings"));
    EXPECT_EQ (data.legacyFile(), data.root.getChildFile ("Tarvik/Tarvik_UI.settings"));

    // A system that cannot name its folder still gives a path to try.
    EXPECT_TRUE (getUiSettingsFile ({}).getFullPathName().endsWith ("Lirrabel_UI.settings"));
}

TEST_F (UiScaleSettings, StoredTextReadsAsAClampedFiniteScale)
{
    struct Case { const char* name; const char* document; float expected; };
    const auto element = [] (const char* value)
    {
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<LirrabelUISettings uiScale=\"")
               + value + "\"/>\r\n";
    };

    // Finite numbers are clamped to 0.75 to 1.5. Text without a number reads as 0 and so lands on
    // 0.75, while a non-finite value falls back to 1: "1e999" overflows to infinity and gives 1,
    // not 1.5.
    const Case cases[] = {
        { "in range", "1.25", 1.25f },
        { "above the top", "2", 1.5f },
        { "below the bottom", "0.5", 0.75f },
        { "not a number", "abc", 0.75f },
        { "empty", "", 0.75f },
        { "number then text", "1.4x", 1.4f },
        { "nan", "nan", 1.0f },
        { "inf", "inf", 1.0f },
        { "-inf", "-inf", 1.0f },
        { "past double range", "1e999", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedDataFolder::write (data.settingsFile(), element (c.document));
        EXPECT_FLOAT_EQ (loadUiScale (data.folder()), c.expected);
    }

    // These documents count as holding no stored scale, so the result is the default 1. An
    // attribute that is there but empty gives 0.75 instead, as the table above shows.
    const std::pair<const char*, const char*> documents[] = {
        { "missing attribute", "<LirrabelUISettings/>" },
        { "cut off", "<LirrabelUISettings uiScale=\"1.25" },
        { "not XML", "scale = 1.25" },
        { "empty file", "" },
        // The parser would never return from this one.
        { "processing instruction inside", "<LirrabelUISettings uiScale=\"1.25\"><?x?>a</LirrabelUISettings>" },
    };

    for (const auto& [name, document] : documents)
    {
        SCOPED_TRACE (name);
        ScopedDataFolder::write (data.settingsFile(), document);
        EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.0f);
    }

    ScopedDataFolder::write (data.settingsFile(), "<SomethingElse uiScale=\"1.4\"><child uiScale=\"0.8\"/></SomethingElse>");
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.4f) << "any root tag, only its own attribute";
}

TEST_F (UiScaleSettings, OlderFileIsReadOnlyWhenTheNewOneIsNoFile)
{
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.0f) << "neither file";

    ScopedDataFolder::write (data.legacyFile(), "<TarvikUISettings uiScale=\"1.25\"/>");
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.25f) << "only the older file";

    // A folder exists at the path but is no file, so existence alone must not decide. It is
    // removed again below, since the next write needs that path for a file.
    data.settingsFile().createDirectory();
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.25f) << "a folder in the new file's place";
    data.settingsFile().deleteRecursively();

    ScopedDataFolder::write (data.settingsFile(), "<LirrabelUISettings uiScale=\"1.4\"/>");
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.4f) << "the new file wins";

    // The older file still holds 1.25, so a fall-back to it would show as 1.25 here.
    ScopedDataFolder::write (data.settingsFile(), "broken");
    EXPECT_FLOAT_EQ (loadUiScale (data.folder()), 1.0f) << "a broken new file is not passed over";
}

TEST_F (UiScaleSettings, EditorOpensAtTheStoredScaleAndPickingOneMovesToTheNewFile)
{
    openEditor();
    EXPECT_FLOAT_EQ (access->userScale(), 1.0f);
    EXPECT_TRUE (editor->getTransform().isIdentity()) << "no file: no transform";
    closeEditor();
    EXPECT_FALSE (data.settingsFile().exists()) << "opening an editor writes nothing";

    const juce::String legacyText = "<TarvikUISettings uiScale=\"1.25\"/>";
    ScopedDataFolder::write (data.legacyFile(), legacyText);
    openEditor();
    EXPECT_FLOAT_EQ (access->userScale(), 1.25f);
    EXPECT_FLOAT_EQ (transformScale (*editor), 1.25f);
    EXPECT_FALSE (data.settingsFile().exists());

    // The editor is closed and opened again so that 1.15 has to come from disk. The older file
    // still says 1.25, so this also proves which of the two is read.
    access->setUiScale (1.15f);
    closeEditor();

    openEditor();
    EXPECT_FLOAT_EQ (access->userScale(), 1.15f) << "read from the new file";
    EXPECT_FLOAT_EQ (transformScale (*editor), 1.15f);
    EXPECT_EQ (data.legacyFile().loadFileAsString(), legacyText) << "the older file is never written";
}

TEST_F (UiScaleSettings, EachPickWritesTheSingleElementInJuceDefaultFormat)
{
    struct Case { float picked; const char* stored; };
    // A picked float is stored as the double it widens to: 0.85f gives 0.8500000238418579, while
    // 1.25f is exact and stays short. The last two picks lie outside the range and are clamped
    // before they are written.
    const Case cases[] = {
        { 0.85f, "0.8500000238418579" }, { 1.0f, "1.0" }, { 1.15f, "1.149999976158142" },
        { 1.25f, "1.25" }, { 1.4f, "1.399999976158142" }, { 1.5f, "1.5" },
        { 0.5f, "0.75" }, { 2.0f, "1.5" },
    };

    openEditor();
    const auto reference = data.root.getChildFile ("reference.xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        access->setUiScale (c.picked);

        juce::XmlElement expected ("LirrabelUISettings");
        // The number goes in as text, so the expected digits are the ones in the table and do not
        // pass through JUCE's own number formatting.
        expected.setAttribute ("uiScale", juce::String (c.stored));
        ASSERT_TRUE (expected.writeTo (reference));

        juce::MemoryBlock written, wanted;
        ASSERT_TRUE (data.settingsFile().loadFileAsData (written));
        ASSERT_TRUE (reference.loadFileAsData (wanted));
        EXPECT_TRUE (written == wanted) << written.toString();

        const auto text = written.toString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "CR LF line ends only";

        EXPECT_FLOAT_EQ (loadUiScale (data.folder()), access->userScale()) << "reads back as picked";
    }

    EXPECT_FALSE (data.legacyFile().exists());
}

TEST_F (UiScaleSettings, AnUnwritableFolderStillScalesThisEditor)
{
    // The program folder cannot be made under a plain file.
    const auto blocker = data.root.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Replaces the folder that data set up. The destructor of data still puts the earlier one
    // back, because it stored that one when it was built.
    setApplicationDataFolder (blocker.getChildFile ("Lirrabel"));

    openEditor();
    access->setUiScale (1.25f);
    EXPECT_FLOAT_EQ (access->userScale(), 1.25f);
    EXPECT_FLOAT_EQ (transformScale (*editor), 1.25f);
    EXPECT_FALSE (blocker.getChildFile ("Lirrabel").exists());
}
