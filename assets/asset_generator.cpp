// Makes the members of the stored archive and packs them as a deflated ZIP (no data descriptors), written
// out as a C++ array that archive/built_in_archive.cpp includes. Everything is computed from fixed seeds
// and shapes, so every build produces the same members:
//   CDTray.raw    96 x 35 grey levels of an open disc tray (0 white .. 31 black)
//   TALO.WAV      a short chime, 8-bit mono 11,025 Hz, 16,506 bytes
//   STATIC_8.raw  32,640 noise bytes for the TV-static idle picture
//   gg_nor.all    the handheld's frame around the Game Gear picture: 32 colours and 320 x 240 indices
// Usage: talo_asset_generator <output file>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- drawing on a byte picture ----------------------------------------------------------------------------

struct Picture {
    int width, height;
    Bytes pixels;
    Picture(int w, int h, uint8_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    void Set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = v;
    }
    void Rect(int x0, int y0, int x1, int y1, uint8_t v) { // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, v);
    }
    // A rectangle whose corners are rounded with radius r.
    void RoundRect(int x0, int y0, int x1, int y1, int r, uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
                const int cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, v);
            }
    }
    // An ellipse with radii rx, ry (in tenths of a pixel, for smooth small shapes) around (cx, cy).
    template <typename Shade> void Ellipse(int cx, int cy, int rx10, int ry10, Shade shade) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = (x - cx) * 10.0 / rx10, dy = (y - cy) * 10.0 / ry10;
                const double d = dx * dx + dy * dy;
                if (d <= 1.0) Set(x, y, shade(x, y, d));
            }
    }
};

// ---- CDTray.raw -----------------------------------------------------------------------------------------

// Drawn in brightness (0 black .. 31 white); stored as 31 - brightness.
Bytes MakeTray() {
    Picture p(96, 35, 2);
    // The drive's front panel with a bevel, a slot and its eject button.
    p.Rect(2, 2, 93, 12, 13);
    p.Rect(2, 2, 93, 2, 19);
    p.Rect(2, 12, 93, 12, 6);
    p.Rect(79, 5, 88, 8, 21);
    p.Rect(79, 8, 88, 8, 9);
    p.Rect(6, 6, 12, 7, 24); // the busy light
    // The tray sliding out below the slot, lit from above.
    for (int y = 13; y <= 33; ++y) {
        const int inset = (33 - y) / 5; // a little perspective: wider towards the viewer
        p.Rect(10 - inset + 4, y, 85 + inset - 4, y, static_cast<uint8_t>(15 + (y - 13) / 4));
    }
    p.Rect(8, 31, 87, 33, 22); // the tray's front lip
    p.Rect(8, 33, 87, 33, 8);
    // The recess and the disc lying in it, with a highlight across the disc and its centre hole.
    p.Ellipse(48, 21, 330, 90, [](int, int, double) { return uint8_t{7}; });
    p.Ellipse(48, 21, 290, 78, [](int x, int y, double d) {
        const int sheen = std::abs((x - 48) - 3 * (y - 21)) < 5 ? 4 : 0;
        return static_cast<uint8_t>(std::min(31.0, 23 + 6 * (1.0 - d) + sheen));
    });
    p.Ellipse(48, 21, 90, 28, [](int, int, double) { return uint8_t{18}; });
    p.Ellipse(48, 21, 40, 13, [](int, int, double) { return uint8_t{3}; });
    Bytes out;
    for (uint8_t v : p.pixels)
        out.push_back(static_cast<uint8_t>(31 - v));
    return out;
}

// ---- TALO.WAV -------------------------------------------------------------------------------------------

void PutLe16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(Bytes& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// Four bell strokes rising through a major chord, each a decaying tone with a faint inharmonic partial.
Bytes MakeChime() {
    constexpr int kRate = 11025;
    constexpr int kSamples = 16506 - 44;
    const double notes[] = {1046.50, 1318.51, 1567.98, 2093.00};
    const double starts[] = {0.00, 0.14, 0.28, 0.42};
    Bytes b;
    PutTag(b, "RIFF");
    PutLe32(b, 36 + kSamples);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutLe32(b, 16);
    PutLe16(b, 1); // PCM
    PutLe16(b, 1); // mono
    PutLe32(b, kRate);
    PutLe32(b, kRate); // bytes per second
    PutLe16(b, 1);     // block align
    PutLe16(b, 8);     // bits per sample
    PutTag(b, "data");
    PutLe32(b, kSamples);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double s = 0;
        for (int n = 0; n < 4; ++n) {
            const double u = t - starts[n];
            if (u < 0) continue;
            const double attack = std::min(1.0, u / 0.004);
            const double decay = std::exp(-u * 3.2);
            s += attack * decay *
                 (std::sin(2 * pi * notes[n] * u) +
                  0.25 * std::exp(-u * 6.0) * std::sin(2 * pi * notes[n] * 2.76 * u));
        }
        const double fade =
            std::min(1.0, static_cast<double>(kSamples - 1 - i) / 600.0); // to silence at the end
        const long v = std::lround(128.0 + 40.0 * s * fade);
        b.push_back(static_cast<uint8_t>(std::max(0L, std::min(255L, v))));
    }
    return b;
}

// ---- STATIC_8.raw ---------------------------------------------------------------------------------------

Bytes MakeStatic() {
    uint32_t state = 0x5EED1234;
    Bytes b(32640);
    for (uint8_t& v : b) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = static_cast<uint8_t>(state >> 24);
    }
    return b;
}

// ---- gg_nor.all -----------------------------------------------------------------------------------------

// The picture is 320 x 240; the console's 160 x 144 window sits at columns 80-239, rows 48-191. Columns
// 32-287 are what the 640-wide modes show, so the controls stay inside them.
enum BorderColour : uint8_t {
    kBackdrop,
    kWindow,
    kBody,
    kBodyLight,
    kBodyDark,
    kBezel,
    kBezelEdge,
    kPadBase,
    kPad,
    kPadLight,
    kButton,
    kButtonLight,
    kStart,
    kGrille,
    kLedRed,
    kStripeRed,
    kStripeYellow,
    kStripeBlue,
};
const uint8_t kBorderPalette[32][3] = {
    {0x20, 0x28, 0x38}, {0x00, 0x00, 0x00}, {0x38, 0x38, 0x40}, {0x58, 0x58, 0x60}, {0x20, 0x20, 0x28},
    {0x18, 0x18, 0x20}, {0x48, 0x48, 0x50}, {0x28, 0x28, 0x30}, {0x10, 0x10, 0x18}, {0x40, 0x40, 0x48},
    {0x80, 0x10, 0x40}, {0xC0, 0x40, 0x70}, {0x30, 0x40, 0x90}, {0x18, 0x18, 0x18}, {0xF0, 0x20, 0x10},
    {0xE0, 0x30, 0x20}, {0xF0, 0xD0, 0x20}, {0x20, 0x60, 0xE0},
};

Bytes MakeBorder() {
    Picture p(320, 240, kBackdrop);
    // Body with a light top edge and a dark lower edge.
    p.RoundRect(6, 14, 313, 225, 26, kBodyDark);
    p.RoundRect(6, 12, 313, 222, 26, kBodyLight);
    p.RoundRect(7, 15, 312, 221, 25, kBody);
    // Screen bezel, the colour stripes above the window and the window itself.
    p.RoundRect(66, 28, 253, 209, 10, kBezelEdge);
    p.RoundRect(67, 29, 252, 208, 9, kBezel);
    p.Rect(84, 38, 103, 40, kStripeRed);
    p.Rect(106, 38, 125, 40, kStripeYellow);
    p.Rect(128, 38, 147, 40, kStripeBlue);
    p.Rect(79, 47, 240, 192, kBezelEdge);
    p.Rect(80, 48, 239, 191, kWindow);
    // Power light, left of the bezel.
    p.Ellipse(48, 62, 30, 30, [](int, int, double) { return uint8_t{kLedRed}; });
    // Direction pad: a round base and a cross with a lit upper-left edge.
    p.Ellipse(47, 128, 170, 170, [](int, int, double) { return uint8_t{kPadBase}; });
    p.Rect(35, 123, 59, 133, kPad);
    p.Rect(42, 116, 52, 140, kPad);
    p.Rect(35, 123, 59, 123, kPadLight);
    p.Rect(42, 116, 52, 116, kPadLight);
    p.Rect(35, 123, 35, 133, kPadLight);
    p.Rect(42, 116, 42, 140, kPadLight);
    // Two buttons with a highlight, and the start button.
    for (const auto& [cx, cy] : {std::pair{262, 134}, std::pair{276, 116}}) {
        p.Ellipse(cx, cy, 75, 75, [](int, int, double) { return uint8_t{kButton}; });
        p.Ellipse(cx - 2, cy - 2, 30, 30, [](int, int, double) { return uint8_t{kButtonLight}; });
    }
    p.RoundRect(264, 70, 280, 76, 3, kStart);
    // Speaker grille: a diamond of holes below the buttons.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (std::abs(x - 3) + std::abs(y - 3) <= 3)
                p.Rect(258 + 4 * x, 166 + 4 * y, 259 + 4 * x, 167 + 4 * y, kGrille);

    Bytes b(0x100, 0);
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 3; ++c)
            b[0x80 + 3 * i + c] = b[3 * i + c] = kBorderPalette[i][c];
    b.insert(b.end(), p.pixels.begin(), p.pixels.end());
    return b;
}

// ---- the ZIP archive ------------------------------------------------------------------------------------

Bytes Deflate(const Bytes& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : Bytes{};
}

struct Member {
    std::string name;
    Bytes data;
};

Bytes Zip(const std::vector<Member>& members, bool& ok) {
    constexpr uint16_t kDosDate = (2026 - 1980) << 9 | 1 << 5 | 1; // a fixed date: the archive never varies
    Bytes zip, directory;
    for (const Member& m : members) {
        const Bytes packed = Deflate(m.data);
        ok &= !packed.empty();
        const uint32_t crc = static_cast<uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const auto common = [&](Bytes& b) {
            PutLe16(b, 20); // version needed: deflate
            PutLe16(b, 0);  // flags: sizes in the header, no data descriptor
            PutLe16(b, 8);  // deflated
            PutLe16(b, 0);  // time
            PutLe16(b, kDosDate);
            PutLe32(b, crc);
            PutLe32(b, static_cast<uint32_t>(packed.size()));
            PutLe32(b, static_cast<uint32_t>(m.data.size()));
            PutLe16(b, static_cast<uint32_t>(m.name.size()));
            PutLe16(b, 0); // extra field
        };
        PutLe32(zip, 0x04034B50);
        common(zip);
        zip.insert(zip.end(), m.name.begin(), m.name.end());
        zip.insert(zip.end(), packed.begin(), packed.end());
        PutLe32(directory, 0x02014B50);
        PutLe16(directory, 20); // made by
        common(directory);
        PutLe16(directory, 0); // comment
        PutLe16(directory, 0); // disk
        PutLe16(directory, 0); // internal attributes
        PutLe32(directory, 0); // external attributes
        PutLe32(directory, offset);
        directory.insert(directory.end(), m.name.begin(), m.name.end());
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    PutLe32(zip, 0x06054B50);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    PutLe16(zip, static_cast<uint32_t>(members.size()));
    PutLe16(zip, static_cast<uint32_t>(members.size()));
    PutLe32(zip, static_cast<uint32_t>(directory.size()));
    PutLe32(zip, directoryOffset);
    PutLe16(zip, 0); // comment
    return zip;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    bool ok = true;
    const Bytes zip = Zip({{"CDTray.raw", MakeTray()},
                           {"TALO.WAV", MakeChime()},
                           {"STATIC_8.raw", MakeStatic()},
                           {"gg_nor.all", MakeBorder()}},
                          ok);
    if (!ok) {
        std::fprintf(stderr, "%s: deflate failed\n", argv[0]);
        return 1;
    }
    // Written under a temporary name and renamed, so a failed run leaves no half-written file behind.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time by assets/asset_generator.cpp: the stored archive's bytes.\n");
    std::fprintf(out, "const uint8_t kBuiltInArchiveBytes[%zu] = {", zip.size());
    for (size_t i = 0; i < zip.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", zip[i]);
    std::fprintf(out, "\n};\n");
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
