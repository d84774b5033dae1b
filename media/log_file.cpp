#include "media/log_file.h"

#include <filesystem>
#include <system_error>

#include "common/byte_order.h"

FILE* LogFileCreate(LogFileState& state, const char* path, const uint8_t* header, size_t size) {
    if (!path || !*path) return nullptr;
    FILE* file = std::fopen(path, "w+b");
    if (!file) return nullptr;
    // The logs buffer their own data; every write then reaches the system at once and is checked there.
    std::setvbuf(file, nullptr, _IONBF, 0);
    state.Path = path;
    state.Written = 0;
    if (!LogFileAppend(file, state, header, size)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool LogFileAppend(FILE* file, LogFileState& state, const uint8_t* data, size_t size) {
    if (size == 0) return true;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    if (std::fwrite(data, 1, size, file) != size) return false;
    state.Written += size;
    return true;
}

void LogFileCutBack(FILE* file, const LogFileState& state) {
    std::fflush(file);
    std::error_code error;
    if (std::filesystem::is_regular_file(state.Path, error))
        std::filesystem::resize_file(state.Path, state.Written, error);
    std::clearerr(file);
}

bool LogFilePatchLe32(FILE* file, uint32_t offset, uint32_t value) {
    uint8_t bytes[4];
    WriteLe32(bytes, value);
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}
