/*
 * Runs setAsideUnsafeSettingsFile on real files in a temporary folder and checks both its return
 * value and what is on disk afterwards. A refused file must end up under the same name with
 * ".refused" added, while an accepted file stays put and a missing one gives false. The last test
 * ties this to JUCE itself: a file that PropertiesFile has written must be accepted and still
 * load.
 */
#include "standalone/SettingsFileGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
    // The random UUID keeps parallel runs apart, and the destructor also cleans up when an ASSERT
    // leaves the test early.
    struct TempFolder
    {
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("lirrabel-settings-" + juce::Uuid().toString());
        TempFolder() { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        // The expected return value, and equally whether the ".refused" file should exist
        // afterwards.
        bool setAside;
    };

    juce::MemoryBlock text (const char* s) { return { s, std::strlen (s) }; }
}

TEST (SettingsFileGuard, RefusedFilesMoveAsideOthersStay)
{
    // The byte 0xff never occurs in valid UTF-8, so this tag name cannot be decoded.
    const char closingTag[] = "<a></\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff>";

    const Case cases[] = {
        { "JUCE's own file", text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"windowX\" val=\"40\"/></PROPERTIES>"), false },
        { "instruction then text", text ("<PROPERTIES><?x?>b</PROPERTIES>"), true },
        { "instruction after the declaration", text ("<?xml version=\"1.0\"?><?x?><PROPERTIES/>"), true },
        { "bad bytes in a closing tag", text (closingTag), true },
        { "not XML at all", text ("hello"), false },
        { "binary settings", text ("PROP\x01\x00\x00\x00<?x?>"), false },
        { "compressed binary settings", text ("CPRP<?x?>"), false },
    };

    for (const auto& c : cases)
    {
        // A new folder for each case, so a ".refused" file from one case cannot satisfy the check
        // of the next.
        TempFolder temp;
        const auto file = temp.dir.getChildFile ("Lirrabel.settings");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;

        EXPECT_EQ (setAsideUnsafeSettingsFile (file), c.setAside) << c.name;
        EXPECT_EQ (file.existsAsFile(), ! c.setAside) << c.name;

        const auto refused = temp.dir.getChildFile ("Lirrabel.settings.refused");
        EXPECT_EQ (refused.existsAsFile(), c.setAside) << c.name;

        if (c.setAside)
        {
            juce::MemoryBlock kept;
            refused.loadFileAsData (kept);
            EXPECT_EQ (kept, c.bytes) << c.name << ": the user's file is kept as it was";
        }
    }
}

TEST (SettingsFileGuard, MissingFileAndOlderRefusedFile)
{
    TempFolder temp;
    const auto file = temp.dir.getChildFile ("Lirrabel.settings");
    EXPECT_FALSE (setAsideUnsafeSettingsFile (file));

    // Occupies the target name beforehand, so the move has to replace an existing file.
    temp.dir.getChildFile ("Lirrabel.settings.refused").replaceWithText ("older");
    file.replaceWithText ("<PROPERTIES><?x?>b</PROPERTIES>");
    EXPECT_TRUE (setAsideUnsafeSettingsFile (file));
    EXPECT_EQ (temp.dir.getChildFile ("Lirrabel.settings.refused").loadFileAsString(), "<PROPERTIES><?x?>b</PROPERTIES>");
}

TEST (SettingsFileGuard, AFileLeftInPlaceLoadsThroughJuce)
{
    TempFolder temp;
    juce::PropertiesFile::Options options;
    options.applicationName = "Lirrabel";
    options.filenameSuffix = ".settings";
    // JUCE takes an absolute folder name as it is, which keeps the test out of the user's real
    // settings folder.
    options.folderName = temp.dir.getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    {
        juce::PropertiesFile written (options);
        written.setValue ("windowX", 40);
        ASSERT_TRUE (written.save());
    }

    EXPECT_FALSE (setAsideUnsafeSettingsFile (options.getDefaultFile()));
    juce::PropertiesFile read (options);
    // The fallback for a missing key is 0, so 40 can only come from the file.
    EXPECT_EQ (read.getIntValue ("windowX"), 40);
}
