/*
 * Feeds a table of sound and broken XML texts to the checker, the parser, the state loader and the
 * track patch loader, and expects a refused text to leave the processor's saved state byte for
 * byte as it was. A text is a template: withRoot puts in the tag for the loader under test, and
 * stateBlob wraps the result for the state loader. The table's parser and loader calls run on a
 * second thread with a time limit, because a hang is one of the failures looked for.
 */
#include "model/SafeXml.h"
#include "model/TarvikAudioProcessor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace
{
    // "ROOT" stands for the loader's own document tag. A patch file that is not
    // UTF-8 is read as Windows-1252 text first, so it may load, changing nothing.
    struct HostileCase
    {
        const char* name;
        std::string text;
        // What isParsable, parse and parseStateBlob must all answer. A row with true must also
        // carry enabledTracks 3 and gainDb -6, because the test reads those back after loading.
        bool parsable;
        bool patchLoads;
    };

    const HostileCase hostileCases[] = {
        { "instruction then text in an element", "<ROOT><?x?>b</ROOT>", false, false },
        { "malformed UTF-8 in a closing tag", "<ROOT></" + std::string (16, '\xff') + ">", false, true },
        { "instruction after the declaration", "<?xml version=\"1.0\"?>\n<?x?><ROOT/>", false, false },
        { "instruction in an element after the declaration", "<?xml version=\"1.0\"?><ROOT><?x?>b</ROOT>", false, false },
        { "unterminated declaration", "<?xml version=\"1.0\" <ROOT/>", false, false },
        { "truncated multi-byte character", "<ROOT name=\"\xc3\"/>", false, true },
        { "declaration and document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT enabledTracks=\"3\" gainDb=\"-6\"/>", true, true },
        { "document with accented text", "  <ROOT enabledTracks=\"3\" gainDb=\"-6\" note=\"s\xc3\xa5ng\"/>", true, true },
    };

    std::string withRoot (std::string text, const std::string& root)
    {
        // The search resumes at the start of the replacement, so root must not contain ROOT itself
        // or the loop would not end.
        for (auto at = text.find ("ROOT"); at != std::string::npos; at = text.find ("ROOT", at))
            text.replace (at, 4, root);

        return text;
    }

    // The blob AudioProcessor::copyXmlToBinary writes, around any bytes.
    juce::MemoryBlock stateBlob (const std::string& text)
    {
        juce::MemoryOutputStream out;
        // Two little-endian ints and a closing zero byte surround the text, and the stored length
        // leaves that zero out: a four-byte text makes a blob of 13 bytes.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock save (TarvikAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // A loader that spins never comes back: give up on the whole program instead of hanging it.
    void finishesWithin (std::chrono::seconds limit, const char* what, std::function<void()> work)
    {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        std::thread ([done, work] { work(); done->set_value(); }).detach();

        if (finished.wait_for (limit) != std::future_status::ready)
        {
            std::fprintf (stderr, "%s did not return\n", what);
            // The stuck thread may still use the caller's locals through its captured references.
            // Ending the process here keeps this frame from returning, and no destructors run
            // under that thread.
            std::_Exit (1);
        }
    }

    class HostileXmlTest : public ::testing::TestWithParam<HostileCase>
    {
    };
}

TEST_P (HostileXmlTest, TheCheckAndBothLoadersRefuseItQuicklyAndChangeNothing)
{
    const auto& c = GetParam();

    const auto stateText = withRoot (c.text, "Parameters");
    EXPECT_EQ (SafeXml::isParsable (stateText.data(), stateText.size()), c.parsable);
    finishesWithin (std::chrono::seconds (10), "SafeXml::parse", [&]
    {
        EXPECT_EQ (SafeXml::parse (juce::String::fromUTF8 (stateText.data(), (int) stateText.size())) != nullptr, c.parsable);
    });

    {
        TarvikAudioProcessor processor;
        const auto before = save (processor);
        const auto blob = stateBlob (stateText);
        finishesWithin (std::chrono::seconds (10), "setStateInformation", [&]
        {
            EXPECT_EQ (SafeXml::parseStateBlob (blob.getData(), (int) blob.getSize()) != nullptr, c.parsable);
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        });

        if (c.parsable)
            EXPECT_EQ (processor.getEnabledTrackCount(), 3);
        else
            EXPECT_EQ (save (processor), before);
    }

    {
        TarvikAudioProcessor processor;
        const auto before = save (processor);
        const auto patchText = withRoot (c.text, "LirrabelTrackPatch");
        juce::TemporaryFile file (".lirtrk");
        ASSERT_TRUE (file.getFile().replaceWithData (patchText.data(), patchText.size()));

        // Starts as the wrong answer, so the check below passes only once the load has stored its
        // result.
        bool loaded = ! c.patchLoads;
        finishesWithin (std::chrono::seconds (10), "loadTrackPatch",
                        [&] { loaded = processor.loadTrackPatch (0, file.getFile()); });

        EXPECT_EQ (loaded, c.patchLoads);
        auto* gain = processor.getValueTreeState().getParameter ("track1GainDb");

        // The parameter holds a 0 to 1 value, so it is converted back to decibels, with a small
        // tolerance for rounding. Rows that load without being parsable take the other branch.
        if (c.parsable)
            EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), -6.0f, 1.0e-3f);
        else
            EXPECT_EQ (save (processor), before);
    }
}

INSTANTIATE_TEST_SUITE_P (Loaders, HostileXmlTest, ::testing::ValuesIn (hostileCases),
                          [] (const auto& info)
                          {
                              // Test names may not hold spaces or hyphens and must differ, so two
                              // row names must not become equal once those are dropped.
                              std::string name;
                              for (const char* p = info.param.name; *p != 0; ++p)
                                  if (std::isalnum ((unsigned char) *p))
                                      name += *p;
                              return name;
                          });

TEST (SafeXml, TheCheckReadsUpToTheFirstNulAndRefusesNothingToRead)
{
    // The size passed is 11: four bytes of document, the nul, and six bytes of broken input behind
    // it.
    const char withNul[] = "<a/>\0<?x?>\xff";
    EXPECT_TRUE (SafeXml::isParsable (withNul, sizeof (withNul) - 1));
    EXPECT_FALSE (SafeXml::isParsable (nullptr, 4));
    EXPECT_EQ (SafeXml::parseStateBlob (nullptr, 0), nullptr);

    const auto blob = stateBlob ("<a/>");
    // Eight bytes hold just the two header ints, so the promised four bytes of text are absent.
    EXPECT_EQ (SafeXml::parseStateBlob (blob.getData(), 8), nullptr);
    EXPECT_NE (SafeXml::parseStateBlob (blob.getData(), (int) blob.getSize()), nullptr);
    EXPECT_EQ (SafeXml::parseFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-patch.lirtrk")), nullptr);
}
