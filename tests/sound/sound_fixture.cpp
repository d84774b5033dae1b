/*
 * Sums the signal against a cosine and a sine, so its phase does not matter, then scales by 2/N to
 * a sine's peak.
 */
#include "tests/sound/sound_fixture.h"

#include <cmath>

double ToneAmplitude(const std::vector<int>& s, double hz, double rate) {
    double re = 0, im = 0;
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    for (size_t i = 0; i < s.size(); ++i) {
        re += s[i] * std::cos(w * static_cast<double>(i));
        im += s[i] * std::sin(w * static_cast<double>(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(s.size());
}
