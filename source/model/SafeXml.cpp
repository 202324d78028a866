/*
 * Screens XML text before JUCE's parser sees it. Strings, files and state blobs all pass through
 * the same check, and a refusal comes back as a null document, just like a parse failure. The
 * check reads the bytes in place and changes nothing.
 */
#include "model/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <climits>
#include <cstring>

namespace
{
    bool isXmlSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // Where "pattern" first occurs in [from, end), or end.
    const char* find (const char* from, const char* end, const char* pattern) noexcept
    {
        const auto n = std::strlen (pattern);

        for (auto* p = from; p + n <= end; ++p)
            if (std::memcmp (p, pattern, n) == 0)
                return p;

        return end;
    }
}

bool SafeXml::isParsable (const char* utf8, std::size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return false;

    // Shortens the range to the first NUL, so bytes behind it cannot cause a refusal.
    if (const auto* nul = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (std::size_t) (nul - utf8);

    // The size test comes first because the length is cast to int for the UTF-8 check.
    if (numBytes > (std::size_t) INT_MAX || ! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return false;

    const auto* end = utf8 + numBytes;
    auto* rest = utf8;

    while (rest < end && isXmlSpace (*rest))
        ++rest;

    if (end - rest >= 5 && std::memcmp (rest, "<?xml", 5) == 0)
    {
        const auto* close = find (rest + 5, end, "?>");

        if (close == end)
            return false;

        // Steps over the declaration, so its own opening does not count in the search below.
        rest = close + 2;
    }

    return find (rest, end, "<?") == end;
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();

    if (! isParsable (raw, std::strlen (raw)))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parse (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> SafeXml::parseStateBlob (const void* data, int sizeInBytes)
{
    // The blob is an 8-byte header (magic number, text length) and then the text;
    // JUCE's own reader does the rest once the text has passed.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;

    // Checks the shorter of the two lengths: a 108-byte blob whose header claims 500 has 100 bytes
    // checked.
    if (! isParsable (text, (std::size_t) juce::jmin (sizeInBytes - 8, textLength)))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
