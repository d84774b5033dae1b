#include "media/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

WholeFileFaultsRecord WholeFileFaults;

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
    WholeFileSaveRecord save;
    if (!WholeFileBegin(save, path)) return false;
    WholeFileAppend(save, data, size);
    return WholeFileCommit(save);
}

bool WholeFileBegin(WholeFileSaveRecord& save, const char* path, const char* suffix) {
    save.Path = path;
    save.Temporary = save.Path + suffix;
    save.File = std::fopen(save.Temporary.c_str(), "wb");
    save.Ok = save.File != nullptr;
    return save.Ok;
}

bool WholeFileAppend(WholeFileSaveRecord& save, const void* data, size_t size) {
    if (save.Ok && size) save.Ok = WholeFileWrite(save.File, data, size) == size;
    return save.Ok;
}

bool WholeFileCommit(WholeFileSaveRecord& save) {
    if (!save.File) return false;
    bool ok = save.Ok && WholeFileSync(save.File);
    ok = std::fclose(save.File) == 0 && ok;
    save.File = nullptr;
    ok = ok && WholeFileRename(save.Temporary.c_str(), save.Path.c_str());
    if (!ok) std::remove(save.Temporary.c_str());
    save.Ok = ok;
    return ok;
}

size_t WholeFileWrite(std::FILE* file, const void* data, size_t size) {
    WholeFileFaultsRecord& f = WholeFileFaults;
    if (f.FailWrite && ++f.Writes == f.FailWrite) {
        f.FailWrite = 0;
        size_t written = 0;
        if (f.WriteFault == WholeFileFault::ShortWrite) written = std::fwrite(data, 1, size / 2, file);
        errno = f.WriteFault == WholeFileFault::IoError ? EIO : ENOSPC;
        return written;
    }
    return std::fwrite(data, 1, size, file);
}

bool WholeFileSync(std::FILE* file) {
    if (WholeFileFaults.FailSync) {
        errno = EIO;
        return false;
    }
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool WholeFileRename(const char* from, const char* to) {
    if (WholeFileFaults.FailRename) {
        errno = EIO;
        return false;
    }
    return std::rename(from, to) == 0;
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
