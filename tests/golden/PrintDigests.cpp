// Prints the digest of every row of the golden matrix, one "name digest"
// line each: built against another tree of the synth, it shows whether that
// tree gives the same bits (diff the output with tests/data/golden/digests.txt).

#include "GoldenMatrix.h"

#include <iostream>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& row : golden::matrix())
        std::cout << row.name() << " " << golden::digest (golden::render (row)) << "\n";

    return 0;
}
