#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The one gate in front of JUCE's XML parser for every document we load.

    JUCE 7's parser loops for good on a processing instruction followed by text
    inside an element, and reads past its buffer on malformed UTF-8. Text is
    only parsed when it is valid UTF-8 and holds no "<?" except a leading XML
    declaration. Every function reads up to the first NUL byte, as the parser does. */
namespace SafeXml
{
    /** True when the bytes may be handed to the parser. */
    bool isParsable (const char* utf8, std::size_t numBytes) noexcept;

    /** The parsed document, or null when the text is refused or does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** A file read as text (a byte-order mark is honoured) and parsed as above. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The document in a plug-in state blob written by AudioProcessor::copyXmlToBinary,
        or null when the blob is not one or its text is refused. */
    std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);
}
