// The CUE-sheet source: a data track and audio tracks in one file or one file per track. The sheet is
// parsed into a scratch table and takes effect only when the whole sheet is good; a refused sheet leaves no
// disc and says why on screen.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/host_services.h"
#include "common/regular_file.h"
#include "common/settings_shared.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "segacd/disc_internal.h"

// CueReadSheet feeds the sheet line by line to a CueParse, which follows two running values, the
// position on the disc and the byte offset in the current file, and stores both for each track.
// CueInstallSheet copies the finished records into the shared table, and CueReadSector turns a
// position into a file offset with them, using the track that CddFindTrack last stored in
// CddState. One track file is kept open between reads, so whatever replaces the table must also
// close it and reset CueTrackFile.
CueTrackRecord CueTrackTable[kCueTrackRecords];
uint32_t CueTrackCount = 0;
int32_t CueLeadOut = 0;
// A Track of -1 equals no table index, so the next read of a loaded sheet opens its file.
CueTrackFileRecord CueTrackFile = {nullptr, -1, -1};

namespace {

constexpr size_t kCueLineLimit = 519;
constexpr uintmax_t kCueSheetLimit = 1024 * 1024;

namespace fs = std::filesystem;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits the next run of non-blank characters off the front of text.
std::string_view NextToken(std::string_view& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    size_t j = i;
    while (j < text.size() && !IsBlank(text[j]))
        ++j;
    std::string_view token = text.substr(i, j - i);
    text.remove_prefix(j);
    return token;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// mm:ss:ff as two digits, a separator, two digits, a separator, two digits.
bool ParseTime(std::string_view token, int64_t& frames) {
    if (token.size() != 8) return false;
    int v[3];
    for (int f = 0; f < 3; ++f) {
        const char a = token[f * 3], b = token[f * 3 + 1];
        if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
            return false;
        if (f < 2 && std::isdigit(static_cast<unsigned char>(token[f * 3 + 2]))) return false;
        v[f] = (a - '0') * 10 + (b - '0');
    }
    frames = (int64_t{v[0]} * 60 + v[1]) * 75 + v[2];
    return true;
}

// The sheet's folder joined with the file part of name; a name differing only in letter case is found too.
bool ResolveTrackFile(const fs::path& folder, std::string_view name, std::string& out, const char*& why) {
    // Folders written in the sheet are dropped, whichever slash they use, so track files are
    // looked for beside the sheet only.
    const size_t cut = name.find_last_of("/\\");
    const std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
    if (base.empty() || base == "." || base == "..") {
        why = "bad file name";
        return false;
    }
    std::error_code ec;
    fs::path path = folder / base;
    if (!fs::exists(path, ec)) {
        const std::string wanted = Upper(base);
        // The folder is searched only when the exact name does not exist; the first entry equal in
        // upper case is taken.
        for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
            if (Upper(entry.path().filename().string()) == wanted) {
                path = entry.path();
                break;
            }
        }
    }
    if (!fs::is_regular_file(path, ec)) {
        why = "track file missing or not a file";
        return false;
    }
    out = path.string();
    // Track() copies the path with its closing zero into the fixed Path array without another
    // check, so this limit must hold here.
    if (out.size() >= sizeof(CueTrackTable[0].Path)) {
        why = "track file path too long";
        return false;
    }
    return true;
}

struct CueParse {
    CueTrackRecord tracks[kCueTrackRecords] = {};
    int32_t trackIndex = -1;
    int64_t lba = 0;
    // Time of the last INDEX 01 in the current file. lba and offset belong to that same point, so
    // the three must move together.
    int64_t previousIndex = 0;
    uint64_t offset = 0;
    uint64_t fileSize = 0;
    bool haveFile = false;
    int tracksInFile = 0;
    std::string filePath;
    const char* why = nullptr;

    bool Fail(const char* reason) {
        why = reason;
        return false;
    }
    uint32_t LastSize() const { return trackIndex >= 0 ? tracks[trackIndex].SectorSize : 2048; }

    bool File(std::string_view rest, const fs::path& folder) {
        while (!rest.empty() && IsBlank(rest.front()))
            rest.remove_prefix(1);
        std::string_view name;
        if (!rest.empty() && rest.front() == '"') {
            const size_t close = rest.find('"', 1);
            if (close == std::string_view::npos) return Fail("unterminated quote");
            name = rest.substr(1, close - 1);
        } else {
            name = NextToken(rest);
        }
        if (haveFile && tracksInFile == 0) return Fail("FILE without a TRACK");
        std::string path;
        if (!ResolveTrackFile(folder, name, path, why)) return false;
        std::error_code ec;
        const uintmax_t size = fs::file_size(path, ec);
        std::FILE* probe = RegularFileOpen(path.c_str());
        if (ec || !probe) return Fail("track file cannot be opened");
        std::fclose(probe);
        // The rest of the previous file belongs to its last track and must be counted before
        // offset and fileSize are replaced. With 705600 bytes left at 2352 per sector, the next
        // file starts 300 positions later; a partial sector is dropped.
        if (trackIndex >= 0) lba += static_cast<int64_t>((fileSize - offset) / LastSize());
        previousIndex = 0;
        offset = 0;
        fileSize = size;
        filePath = path;
        haveFile = true;
        tracksInFile = 0;
        return true;
    }

    bool Track(std::string_view rest) {
        if (!haveFile) return Fail("TRACK before FILE");
        // Finish() writes a closing record after the last track, so the table needs at least one
        // slot more than this limit.
        if (trackIndex + 1 >= static_cast<int32_t>(kDiscMaxTracks)) return Fail("more than 99 tracks");
        NextToken(rest); // the track number; tracks count in their order
        const std::string type = Upper(NextToken(rest));
        uint32_t size;
        // The first track must be data and later ones audio; CddFindTrack and CueReadSector rely
        // on that, treating track 1 alone as data.
        if (trackIndex < 0 && type == "MODE1/2048")
            size = 2048;
        else if (trackIndex < 0 && type == "MODE1/2352")
            size = 2352;
        else if (trackIndex >= 0 && type == "AUDIO")
            size = 2352;
        else
            return Fail("track type not supported");
        ++trackIndex;
        ++tracksInFile;
        CueTrackRecord& t = tracks[trackIndex];
        std::memcpy(t.Path, filePath.c_str(), filePath.size() + 1);
        t.SectorSize = size;
        // These are provisional values: INDEX 01 replaces them, and they stand if none follows.
        t.ByteOffset = offset;
        t.StartLba = static_cast<int32_t>(lba);
        return true;
    }

    bool Pregap(std::string_view rest) {
        if (trackIndex < 0) return Fail("PREGAP before TRACK");
        int64_t frames;
        if (!ParseTime(NextToken(rest), frames)) return Fail("bad time");
        // A pregap takes up disc positions but no bytes in the file. After a track at 0, PREGAP
        // 00:02:00 and INDEX 01 00:10:00 in the same file start track 2 at 150 + 750 = 900, while
        // its bytes begin 750 sectors in.
        lba += frames;
        return true;
    }

    bool Index(std::string_view rest) {
        if (trackIndex < 0) return Fail("INDEX before TRACK");
        const std::string_view number = NextToken(rest);
        int64_t p;
        if (!ParseTime(NextToken(rest), p)) return Fail("bad time");
        // Other indexes, such as 00, must have a well-formed time but move nothing.
        if (number != "01") return true;
        const int64_t d = p - previousIndex;
        // The bytes up to this index are counted in the sector size of the track before this one; the
        // first track's own lead-in moves its position but not its byte offset.
        const int64_t before = trackIndex > 0 ? tracks[trackIndex - 1].SectorSize : 0;
        const int64_t newOffset = static_cast<int64_t>(offset) + d * before;
        // An index earlier than the previous one can make the offset negative. Keeping offset
        // below fileSize also stops the unsigned subtractions in File() and Finish() from
        // wrapping.
        if (newOffset < 0 || static_cast<uint64_t>(newOffset) >= fileSize)
            return Fail("INDEX past end of file");
        offset = static_cast<uint64_t>(newOffset);
        lba += d;
        previousIndex = p;
        tracks[trackIndex].ByteOffset = offset;
        tracks[trackIndex].StartLba = static_cast<int32_t>(lba);
        return true;
    }

    bool Finish() {
        if (trackIndex < 0) return Fail("no tracks");
        if (tracksInFile == 0) return Fail("FILE without a TRACK");
        const int64_t leadOut = lba + static_cast<int64_t>((fileSize - offset) / LastSize());
        // The disc table keeps positions in its low 24 bits, so a larger lead-out could not be
        // stored there.
        if (leadOut <= 0 || leadOut > 0x00FFFFFF) return Fail("disc too large or empty");
        CueTrackRecord& close = tracks[trackIndex + 1];
        close = {};
        close.StartLba = static_cast<int32_t>(leadOut);
        lba = leadOut;
        return true;
    }
};

} // namespace

bool CueReadSheet(const char* path, CueSheetRecord& sheet) {
    static CueParse parse;
    // The parser is static and reused, so state from an earlier sheet must be wiped first, and two
    // calls must not overlap.
    parse = CueParse{};
    const fs::path sheetPath(path);
    const fs::path folder = sheetPath.parent_path();
    bool good = true;
    unsigned lineNumber = 0;

    std::error_code ec;
    const uintmax_t sheetSize = fs::file_size(sheetPath, ec);
    std::FILE* file = (!ec && sheetSize <= kCueSheetLimit) ? RegularFileOpen(path) : nullptr;
    if (!file) good = parse.Fail("sheet cannot be read");
    std::string text;
    if (file) {
        text.resize(sheetSize);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
    }
    size_t pos = 0;
    while (good && pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kCueLineLimit) {
            good = parse.Fail("line too long");
            break;
        }
        const std::string keyword = Upper(NextToken(line));
        // Lines with other keywords are skipped. The first failure ends the loop, leaving
        // lineNumber at the line to report.
        if (keyword == "FILE")
            good = parse.File(line, folder);
        else if (keyword == "TRACK")
            good = parse.Track(line);
        else if (keyword == "PREGAP")
            good = parse.Pregap(line);
        else if (keyword == "INDEX")
            good = parse.Index(line);
    }
    if (good) good = parse.Finish();

    if (!good) {
        ShowMessage("CUE sheet refused (line %u): %s", lineNumber, parse.why);
        return false;
    }
    // trackIndex counts from 0 and the closing record is copied too: three tracks give trackIndex
    // 2 and four records, from which CueInstallSheet gets a count of 3.
    sheet.Tracks.assign(parse.tracks, parse.tracks + parse.trackIndex + 2);
    sheet.LeadOut = static_cast<int32_t>(parse.lba);
    return true;
}

void CueInstallSheet(const CueSheetRecord& sheet) {
    DiscCloseFile(CueTrackFile.File);
    CueTrackFile.Track = -1;
    std::memset(CueTrackTable, 0, sizeof CueTrackTable);
    const size_t count = std::min<size_t>(sheet.Tracks.size(), kCueTrackRecords);
    std::copy(sheet.Tracks.begin(), sheet.Tracks.begin() + static_cast<ptrdiff_t>(count), CueTrackTable);
    CueTrackCount = count ? static_cast<uint32_t>(count - 1) : 0;
    CueLeadOut = sheet.LeadOut;
    CueTrackFile.LastLba = -1;
}

bool CueLoad() {
    DiscCloseFile(CueTrackFile.File);
    CueTrackFile.Track = -1;
    CueTrackFile.LastLba = -1;
    CueSheetRecord sheet;
    if (!CueReadSheet(LastSegaCDImage, sheet)) {
        DiscStatus = kDiscStatusNoDisc;
        // With a count of 0, CueReadSector fills the buffer with zeros instead of using the old
        // table.
        CueTrackCount = 0;
        return false;
    }
    CueInstallSheet(sheet);
    return true;
}

void CueReadSector(int32_t lba) {
    if (lba != CueTrackFile.LastLba) {
        // The position is remembered as requested, before clamping, so a repeated request for -150
        // matches and does not read sector 0 again.
        CueTrackFile.LastLba = lba;
        if (lba < 0) lba = 0;
        if (lba >= CueLeadOut) lba = CueLeadOut - 1;
        int32_t track = CddState.CddTrack;
        if (track < 1) track = 1;
        if (CueTrackCount == 0) {
            std::memset(SectorBuffer, 0, sizeof SectorBuffer);
        } else {
            if (static_cast<uint32_t>(track) > CueTrackCount) track = static_cast<int32_t>(CueTrackCount);
            // The open file is tied to the track, not the path, so crossing into another track
            // reopens even a shared file.
            if (CueTrackFile.Track != track - 1) {
                DiscCloseFile(CueTrackFile.File);
                CueTrackFile.File = RegularFileOpen(CueTrackTable[track - 1].Path);
                CueTrackFile.Track = track - 1;
            }
            const CueTrackRecord& t = CueTrackTable[track - 1];
            // The product is taken in 64 bits because image files can pass 2 GB. For a track at
            // 900 whose bytes begin at 1536000, position 910 gives 10 * 2352 + 1536000 = 1559520.
            const int64_t offset =
                int64_t{lba - t.StartLba} * t.SectorSize + static_cast<int64_t>(t.ByteOffset);
            // Data tracks deliver 2048 bytes in either format: a raw 2352-byte sector has 12 sync
            // and 4 header bytes to skip first. Audio is taken whole.
            if (t.SectorSize == 2048)
                DiscReadAt(CueTrackFile.File, offset, SectorBuffer, 2048);
            else if (track == 1)
                DiscReadAt(CueTrackFile.File, offset + 16, SectorBuffer, 2048);
            else
                DiscReadAt(CueTrackFile.File, offset, SectorBuffer, 2352);
        }
    }
    // Set last, when the buffer is filled, because CddTick steps the sector once it sees this. A
    // repeated position sets it again without reading.
    if (CddState.CddReading) SectorReady = 1;
}
