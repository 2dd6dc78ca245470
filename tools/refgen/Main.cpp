// Writes the reference recording into the install folder.
//
//   strovane_refgen --install DIR
//
// The file is DIR/File/nam_input_wav.wav, the same on every run (see ReferenceSignal.h).

#include "ReferenceSignal.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[1]) != "--install")
    {
        std::cerr << "usage: strovane_refgen --install DIR\n";
        return 2;
    }

    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    const auto file = folder.getChildFile ("File/nam_input_wav.wav");
    if (! ReferenceSignal::writeWav (file))
    {
        std::cerr << "strovane_refgen: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
