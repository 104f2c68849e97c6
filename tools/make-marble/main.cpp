// yvo-make-marble OUT.png [--size N] [--seed S]
// Draws the main window's background: a dark green marble with lighter green veins. The same size
// and seed always give the same picture.

#include "platform/cli/CommandLine.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace {

const yvo::cli::Program kProgram{
    .name = "yvo-make-marble",
    .summary = "draw the main window's marble background",
    .synopsis = {"OUT.png [--size N] [--seed S]"},
    .description =
        "Draws the dark green marble background of Corvessa Report Generator's main window into a\n"
        "square PNG picture; the same picture for the same size and seed.",
    .options = {{"--size", "N", "Width and height in pixels, 8 to 4096; 200 when not given."},
                {"--seed", "S", "The seed of the pattern; 1973 when not given."}},
    .minArguments = 1,
    .maxArguments = 1,
    .exitStatus = "0 when the picture was written; 2 for a bad argument; 1 when it cannot be written.",
};

// A hash of a lattice point, uniform in [0, 1).
double lattice(int x, int y, std::uint64_t seed) {
    // x goes in the high 32 bits and y in the low 32. Converting through uint32 wraps negative
    // coordinates, so each pair of coordinates gives its own 64-bit input before the seed is mixed
    // in.
    std::uint64_t h = seed ^ (std::uint64_t(std::uint32_t(x)) << 32 | std::uint32_t(y));
    h += 0x9E3779B97F4A7C15ULL; // splitmix64
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    h ^= h >> 31;
    // The top 53 bits divided by 2^53 give a double that is exact and lies in [0, 1).
    return double(h >> 11) / double(1ULL << 53);
}

double smooth(double t) {
    // This is 3t² - 2t³: 0 at 0 and 1 at 1, with zero slope at both ends, so cell edges show no
    // creases. For example, t = 0.25 gives 0.15625 and t = 0.5 gives 0.5.
    return t * t * (3.0 - 2.0 * t);
}

// Value noise: lattice values blended smoothly between the four corners of each cell.
double noise(double x, double y, std::uint64_t seed) {
    // floor, unlike truncation, puts a negative coordinate into the cell to its left, so the
    // fractions stay in [0, 1).
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const double fx = smooth(x - ix);
    const double fy = smooth(y - iy);
    const double top = std::lerp(lattice(ix, iy, seed), lattice(ix + 1, iy, seed), fx);
    const double bottom = std::lerp(lattice(ix, iy + 1, seed), lattice(ix + 1, iy + 1, seed), fx);
    return std::lerp(top, bottom, fy);
}

// Several octaves of noise, each twice as fine and half as strong: the swirl of the stone.
double turbulence(double x, double y, std::uint64_t seed) {
    double sum = 0.0;
    double scale = 1.0;
    double weight = 0.5;
    for (int octave = 0; octave < 6; ++octave) {
        // Noise is mapped to [-1, 1] and folded by abs into ridges, and each octave uses its own
        // seed. The weights 1/2 down to 1/64 add up to 63/64, so the sum lies below 0.984375.
        sum += weight * std::abs(noise(x * scale, y * scale, seed + std::uint64_t(octave)) * 2.0 - 1.0);
        scale *= 2.0;
        weight *= 0.5;
    }
    return sum;
}

QColor blend(const QColor& a, const QColor& b, double t) {
    // The caller's cloud * 0.7 + t * 0.5 can go above 1, and the clamp keeps the colour between a
    // and b.
    t = std::clamp(t, 0.0, 1.0);
    return QColor(int(std::lround(std::lerp(a.red(), b.red(), t))),
                  int(std::lround(std::lerp(a.green(), b.green(), t))),
                  int(std::lround(std::lerp(a.blue(), b.blue(), t))));
}

QImage marble(int size, std::uint64_t seed) {
    const QColor deep(8, 38, 20);
    const QColor stone(24, 78, 44);
    const QColor vein(110, 168, 120);
    // Format_RGB32 has no alpha channel; the loops write every pixel.
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // u and v run over [0, 3) whatever the size, so a larger size draws the same pattern
            // more finely rather than more of it.
            const double u = double(x) / size * 3.0;
            const double v = double(y) / size * 3.0;
            // Broad veins run diagonally, bent by the turbulence, bright where the sine crosses zero;
            // a finer second set branches off them.
            const double t = turbulence(u, v, seed);
            // The sine is zero at whole-number arguments. There 1 - |wave| is 1, and raising it to
            // the 7th power narrows the bright band: |wave| = 0.1 gives about 0.48, and 0.5 gives
            // about 0.008.
            const double wave = std::sin((u * 0.8 + v * 0.5 + t * 2.2) * std::numbers::pi);
            const double fine = std::sin((u * 2.1 - v * 1.4 + t * 3.5) * std::numbers::pi);
            // The fine set is thinner (power 16) and dimmer (at most 0.45). max, not a sum, keeps
            // crossings from growing brighter than a broad vein.
            const double veins =
                std::max(std::pow(1.0 - std::abs(wave), 7.0), 0.45 * std::pow(1.0 - std::abs(fine), 16.0));
            // seed + 100 keeps the cloud apart from the six turbulence octaves, which use seed to
            // seed + 5.
            const double cloud = noise(u * 1.5, v * 1.5, seed + 100);
            QColor colour = blend(deep, stone, cloud * 0.7 + t * 0.5);
            // Even the middle of a broad vein keeps 20% of the underlying stone colour.
            colour = blend(colour, vein, veins * 0.8);
            image.setPixel(x, y, colour.rgb());
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Help and version are answered before the arguments are parsed or a QCoreApplication is made.
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    QCoreApplication app(argc, argv);
    int size = 200;
    std::uint64_t seed = 1973;
    QString out;
    try {
        const yvo::cli::Arguments arguments = yvo::cli::parse(kProgram, argc, argv);
        // kProgram allows exactly one argument, so front() is the output path.
        out = QString::fromLocal8Bit(arguments.arguments().front().c_str());
        bool ok = true;
        if (arguments.isSet("--size"))
            size = QString::fromStdString(arguments.value("--size")).toInt(&ok);
        if (!ok || size < 8 || size > 4096)
            throw yvo::cli::UsageError("--size wants a whole number from 8 to 4096");
        if (arguments.isSet("--seed"))
            seed = QString::fromStdString(arguments.value("--seed")).toULongLong(&ok);
        if (!ok)
            throw yvo::cli::UsageError("--seed wants a whole number");
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    // Exit status 1 marks a failure to write, while a bad argument goes through usageFailure
    // instead.
    if (!marble(size, seed).save(out, "PNG")) {
        std::fprintf(stderr, "yvo-make-marble: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
