/*
 * Records sound frames to a file whose header is written first with both sizes 0 and patched on
 * closing. WavLogFile tells whether a log is open, while LogFile counts the bytes written, and the
 * stop step derives both sizes from that count.
 */
#include "media/wav_log.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "media/log_file.h"

FILE* WavLogFile = nullptr;

namespace {

constexpr uint32_t kHeaderSize = 44;
LogFileState LogFile;

} // namespace

int WavLogStart(const char* path) {
    WavLogStop();
    // An index above 2 uses entry 2.
    const WaveFormatRecord& format = OutputWaveFormats[std::min<uint8_t>(CurrentWaveFormat, 2)];
    uint8_t header[kHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    WriteLe32(header + 16, 16);
    WriteLe16(header + 20, format.FormatTag);
    WriteLe16(header + 22, format.Channels);
    WriteLe32(header + 24, format.SamplesPerSecond);
    WriteLe32(header + 28, format.AverageBytesPerSecond);
    WriteLe16(header + 32, format.BlockAlign);
    WriteLe16(header + 34, format.BitsPerSample);
    header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
    WavLogFile = LogFileCreate(LogFile, path, header, sizeof header);
    return WavLogFile ? 1 : 0;
}

void WavLogWriteFrame(const int16_t* samples, int pairs) {
    if (!WavLogFile) return;
    static uint8_t bytes[kSoundMixPairs * 4];
    // Counts single samples, two per pair; a negative number of pairs gives 0, and a large one is
    // cut to the buffer.
    const int count = std::clamp(pairs, 0, kSoundMixPairs) * 2;
    for (int i = 0; i < count; ++i)
        WriteLe16(bytes + i * 2, static_cast<uint16_t>(samples[i]));
    if (!LogFileAppend(WavLogFile, LogFile, bytes, static_cast<size_t>(count) * 2)) WavLogStop();
}

void WavLogStop() {
    if (!WavLogFile) return;
    FILE* file = WavLogFile;
    WavLogFile = nullptr;
    LogFileCutBack(file, LogFile);
    const uint32_t length = static_cast<uint32_t>(LogFile.Written);
    // The count includes the header: one frame of 735 pairs makes 44 + 2940 = 2984 bytes, so the
    // sizes are 2976 and 2940.
    LogFilePatchLe32(file, 4, length - 8);
    LogFilePatchLe32(file, 40, length - kHeaderSize);
    std::fclose(file);
}
