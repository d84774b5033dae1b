#include "media/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/regular_file.h"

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

// A path that names something other than a file (a folder, a FIFO, a device) is there but cannot be read.
WholeFileResult NotOpened() {
    return errno == EISDIR || errno == ENXIO ? WholeFileResult::Failed : WholeFileResult::Missing;
}

// Creates a new file for the save: never through a link, never over anything already there.
int CreateExclusive(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

void SyncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

WholeFileResult WholeFileLength(const char* path, uint64_t& length) {
    FileCloser f{RegularFileOpen(path)};
    if (!f.file) return NotOpened();
    return LengthOf(f.file, length) ? WholeFileResult::Ok : WholeFileResult::Failed;
}

WholeFileResult WholeFileRead(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    FileCloser f{RegularFileOpen(path)};
    if (!f.file) return NotOpened();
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

bool WholeFileReplace(const char* path, const uint8_t* data, size_t size, uint64_t readLimit) {
    uint64_t oldLength = 0;
    const WholeFileResult old = WholeFileLength(path, oldLength);
    if (old == WholeFileResult::Failed) return false;
    const bool keepTail = old == WholeFileResult::Ok && oldLength > readLimit && oldLength > size;
    FileCloser oldFile{keepTail ? RegularFileOpen(path) : nullptr};
    if (keepTail && (!oldFile.file || fseeko(oldFile.file, static_cast<off_t>(size), SEEK_SET) != 0))
        return false;
    WholeFileSaveRecord save;
    if (!WholeFileBegin(save, path)) return false;
    WholeFileAppend(save, data, size);
    if (keepTail) {
        std::vector<uint8_t> chunk(64 * 1024);
        size_t got;
        while (save.Ok && (got = std::fread(chunk.data(), 1, chunk.size(), oldFile.file)) > 0)
            WholeFileAppend(save, chunk.data(), got);
        if (std::ferror(oldFile.file)) save.Ok = false;
    }
    return WholeFileCommit(save);
}

bool WholeFileBegin(WholeFileSaveRecord& save, const char* path, const char* suffix) {
    save.Path = path;
    save.Temporary = save.Path + suffix;
    save.File = nullptr;
    // What lies at the temporary name is what an earlier save left, or what someone else put there: a
    // file or a link is removed (a link is never followed). Anything that stays, such as a folder, or a
    // name planted again at once, makes the exclusive create fail, and the save fails with it.
    unlink(save.Temporary.c_str());
    const int fd = CreateExclusive(save.Temporary);
    if (fd >= 0) {
        save.File = fdopen(fd, "wb");
        if (!save.File) {
            close(fd);
            unlink(save.Temporary.c_str());
        }
    }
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
    if (!ok) unlink(save.Temporary.c_str());
    // The new name reaches the disk only with its folder. The file itself is in place by now, so a
    // folder that cannot be synced does not undo the save.
    if (ok) SyncFolderOf(save.Path);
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
