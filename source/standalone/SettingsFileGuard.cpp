#include "standalone/SettingsFileGuard.h"

#include "model/SafeXml.h"

#include <cstring>

bool setAsideUnsafeSettingsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // JUCE tries its binary format first and never parses such a file as XML.
    if (size >= 4 && (std::memcmp (data, "PROP", 4) == 0 || std::memcmp (data, "CPRP", 4) == 0))
        return false;

    // Read as JUCE's parser reads a file: UTF-16 is converted first, anything
    // else is parsed in place as UTF-8 after an optional byte-order mark.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        const auto text = bytes.toString();
        const auto* raw = text.toRawUTF8();

        if (SafeXml::isParsable (raw, std::strlen (raw)))
            return false;
    }
    else
    {
        const std::size_t skip = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;

        if (SafeXml::isParsable (data + skip, size - skip))
            return false;
    }

    const auto refused = file.getSiblingFile (file.getFileName() + ".refused");
    refused.deleteFile();
    return file.moveFileTo (refused);
}
