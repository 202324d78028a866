#pragma once

// Writes an image to a PNG file, replacing any file of that name.

#include <juce_gui_basics/juce_gui_basics.h>

inline bool writePngFile (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
