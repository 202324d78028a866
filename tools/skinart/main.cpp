// skinart --out DIR: draws the eleven skin images into DIR as PNG files.

#include "SkinArt.h"

#include <iostream>

int main (int argc, char* argv[])
{
    juce::String outDir;

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            outDir = argv[i + 1];

    if (outDir.isEmpty())
    {
        std::cerr << "usage: skinart --out DIR\n";
        return 2;
    }

    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (outDir);

    if (! dir.createDirectory())
    {
        std::cerr << "skinart: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& file : skinart::skinFiles())
    {
        const auto image = file.draw();
        const auto target = dir.getChildFile (file.name);
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "skinart: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
