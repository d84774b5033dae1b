#include "media/whole_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

bool LengthOf(std::FILE* file, uint64_t& length) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    length = static_cast<uint64_t>(end);
    return true;
}

} // namespace

WholeFileResult WholeFileLength(const char* path, uint64_t& length) {
    FileCloser f{std::fopen(path, "rb")};
    if (!f.file) return WholeFileResult::Missing;
    return LengthOf(f.file, length) ? WholeFileResult::Ok : WholeFileResult::Failed;
}

WholeFileResult WholeFileRead(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    FileCloser f{std::fopen(path, "rb")};
    if (!f.file) return WholeFileResult::Missing;
    uint64_t length = 0;
    if (!LengthOf(f.file, length)) return WholeFileResult::Failed;
    const uint64_t wanted = length < maxBytes ? length : maxBytes;
    out.resize(static_cast<size_t>(wanted));
    if (wanted && std::fread(out.data(), 1, out.size(), f.file) != out.size()) {
        out.clear();
        return WholeFileResult::Failed;
    }
    return WholeFileResult::Ok;
}

bool WholeFileReplace(const char* path, const uint8_t* data, size_t size) {
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    ok = ok && fsync(fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

const char* WholeFileBaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

bool WholeFileGamePath(const char* folder, const char* imagePath, const char* extension, char* out,
                       size_t outSize) {
    const char* name = WholeFileBaseName(imagePath);
    const char* dot = std::strrchr(name, '.');
    const size_t nameLength = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path.append(name, nameLength);
    path += extension;
    if (outSize == 0) return false;
    if (path.size() + 1 > outSize) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
