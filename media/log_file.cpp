#include "media/log_file.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "common/byte_order.h"
#include "common/host_services.h"
#include "media/whole_file.h"

FILE* LogFileCreate(LogFileState& state, const char* path, const uint8_t* header, size_t size) {
    if (!path || !*path) return nullptr;
    FILE* file = std::fopen(path, "w+b");
    if (!file) return nullptr;
    // The logs buffer their own data; every write then reaches the system at once and is checked there.
    std::setvbuf(file, nullptr, _IONBF, 0);
    state.Path = path;
    state.Written = 0;
    state.Failed = false;
    if (!LogFileAppend(file, state, header, size)) {
        // No log without its whole header: the file made for it goes (a device, such as /dev/full, stays).
        struct stat info {};
        const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
        std::fclose(file);
        if (regular) std::remove(path);
        return nullptr;
    }
    return file;
}

bool LogFileAppend(FILE* file, LogFileState& state, const uint8_t* data, size_t size) {
    if (size == 0) return true;
    if (std::fseek(file, 0, SEEK_END) != 0 || WholeFileWrite(file, data, size) != size) {
        if (!state.Failed) ShowMessage("ERROR Writing %s", WholeFileBaseName(state.Path.c_str()));
        state.Failed = true;
        return false;
    }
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
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && WholeFileWrite(file, bytes, 4) == 4;
}
