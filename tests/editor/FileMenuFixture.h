#pragma once

// The editor test bed with its own application-data folder per test, so the
// presets folder starts missing, and a scratch folder for chosen files.

#include "editor/ApplicationDataFolder.h"
#include "editor/EditorFixture.h"

class FileMenuFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        previousDataFolder = getApplicationDataFolder();
        setApplicationDataFolder (dataFolder.getFile());
        scratch.getFile().createDirectory();
        EditorFixture::SetUp();
        openEditor();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        setApplicationDataFolder (previousDataFolder);
        dataFolder.getFile().deleteRecursively();
        scratch.getFile().deleteRecursively();
    }

    juce::File presetsFolder() const { return dataFolder.getFile().getChildFile ("Presets"); }
    juce::File scratchFile (const juce::String& name) const { return scratch.getFile().getChildFile (name); }

    /** The one dialog the last action opened. */
    RecordedDialog& lastDialog()
    {
        EXPECT_FALSE (shownDialogs.empty());
        return shownDialogs.back();
    }

    /** Opens the File menu and answers it with the id. */
    void chooseFromFileMenu (int id)
    {
        access->showFileMenu();
        ASSERT_FALSE (shownMenus.empty());
        shownMenus.back().answer (id);
    }

    /** One step of the editor's global undo. */
    bool globalUndo() { return access->performGlobalUndo(); }

    juce::File previousDataFolder;
    juce::TemporaryFile dataFolder { "LirrabelFileMenuData" };
    juce::TemporaryFile scratch { "LirrabelFileMenuScratch" };
};
