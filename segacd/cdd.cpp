// The emulated CD drive: command execution, the 75 Hz tick that publishes status packets and moves the
// position, the sector step into the data controller and the CD-audio ring, and the track search.
#include "segacd/cdd.h"

#include <cstring>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/shared_state.h"
#include "segacd/cdc.h"
#include "segacd/disc.h"

// Each command becomes a ten-digit answer in CddState.CddPacket, which the sub CPU cannot see
// until CddTick copies it to the status registers and raises interrupt 4. Playing is only state: a
// play command sets position and flags, and later ticks ask DiscFetchSector for data and, once
// SectorReady is set, consume it through CddStepSector. CddLba is the position they share; after a
// command or step moves it, CddFindTrack must run so that the track number and data-track flag
// agree with it. CddLastStatus carries the drive's state from one command to the next.
CddStateRecord CddState = {{}, {}, 0, 0, 0, 2096, 0, -150, 0, 0, 0};
uint8_t CddaRing[kCddaRingSize];
uint32_t CddaFill = 0;
uint8_t CddaActive = 0;
uint8_t CddaStep = 1;

namespace {

uint8_t* Regs() {
    return DiscMachineLinks.SubRegisters;
}
uint8_t Command(int i) {
    return Regs()[kCddCommandRegisters + i] & 0x0F;
}
void SetDataMode(uint8_t data) {
    Regs()[kCddDataModeRegister] = data;
}
bool NoDisc() {
    return (DiscStatus & kDiscStatusNoDisc) != 0;
}
void ZeroData() {
    std::memset(CddState.CddPacket + 2, 0, 8);
}
void Answer(uint8_t p0, uint8_t p1) {
    CddState.CddPacket[0] = p0;
    CddState.CddPacket[1] = p1;
}
// The answer of a command that needs a disc when there is none.
void RefuseWithoutDisc() {
    ZeroData();
    Answer(7, 0xF);
}
void Rest(uint8_t status, uint8_t report) {
    CddState.CddLastStatus[0] = status;
    CddState.CddLastStatus[1] = report;
}
void StopAll() {
    CddaActive = 0;
    CddState.CddPlayFlags = 0;
    CddState.CddReading = 0;
}
void PutTrackNumber(uint8_t track) {
    CddState.CddPacket[2] = static_cast<uint8_t>((track / 10) & 0x0F);
    CddState.CddPacket[3] = static_cast<uint8_t>(track % 10);
}
uint32_t TrackStart(uint32_t track) {
    const uint32_t count = DiscTocTrackCount();
    if (count == 0 || track < 1 || track > count) return 0;
    return DiscToc[1 + track];
}
uint32_t LeadOut() {
    return DiscToc ? DiscToc[1] & 0x00FFFFFF : 0;
}

void Play(bool resume) {
    if (resume) {
        CddaActive = 0;
        CddState.CddReading = 0;
    } else {
        StopAll();
    }
    const int32_t target = resume ? CddState.CddLba : CddMsfToLba();
    // CddTick publishes no packet while this counts down, so the answer to a play command reaches
    // the sub CPU on the eleventh tick.
    CddState.CddStartDelay = 10;
    CddState.CddLba = target;
    CddFindTrack();
    CddState.CddPlayFlags = 1;
    CddState.CddReading = 1;
    Answer(1, 2);
    Rest(1, 2);
    SetDataMode(CddState.CddDataTrack);
    if (!CddState.CddDataTrack) {
        std::memset(CddaRing, 0, sizeof CddaRing);
        CddaFill = 0;
        // Bit 0 alone means fed but not primed, so the first CddStepSector puts one sector of
        // silence ahead of the music.
        CddaActive = 1;
    }
    ZeroData();
    PutTrackNumber(CddState.CddTrack);
}

void Report() {
    const uint8_t r = Command(3);
    // With bit 7 of CTRL0 clear the status digit is forced to 4, for later commands too; otherwise
    // the resting status stands.
    if (!(CdcRegisters.Write[kCdcCtrl0] & 0x80)) {
        CddState.CddPacket[0] = 4;
        CddState.CddLastStatus[0] = 4;
    }
    CddState.CddPacket[1] = r;
    CddState.CddLastStatus[1] = r;
    // This must come before the test below, because the disc status and table it leaves decide
    // this same answer.
    if (r == 4) DiscOpen();
    // A disc believed present but without a table (a tray closed on nothing) answers as no disc.
    const bool noDisc = NoDisc() || DiscToc == nullptr;
    switch (r) {
    case 0:
        if (noDisc) return Answer(0xB, 0xF);
        CddPutMsf(CddState.CddLba);
        CddState.CddPacket[8] = CddState.CddPacket[9] = 0;
        return;
    case 1:
        if (noDisc) return Answer(0xB, 0xF);
        // CddPutMsf adds 150, so 150 comes off first to give the time within the track: position
        // 1075 in a track starting at 1000 becomes -75, then 75, shown as 00:01:00.
        CddPutMsf(CddState.CddLba - static_cast<int32_t>(TrackStart(CddState.CddTrack) & 0x00FFFFFF) - 150);
        CddState.CddPacket[8] = CddState.CddPacket[9] = 0;
        return;
    case 2:
        if (noDisc) return Answer(0xB, 0xF);
        ZeroData();
        PutTrackNumber(CddState.CddTrack);
        CddState.CddPacket[5] = 1;
        return;
    case 3:
        if (noDisc) return Answer(7, 0xF);
        CddPutMsf(static_cast<int32_t>(LeadOut()));
        CddState.CddPacket[8] = CddState.CddPacket[9] = 0;
        return;
    case 4: {
        if (noDisc) return Answer(7, 0xF);
        ZeroData();
        CddState.CddPacket[3] = 1;
        const uint32_t count = DiscTocTrackCount();
        CddState.CddPacket[4] = static_cast<uint8_t>((count / 10) & 0x0F);
        CddState.CddPacket[5] = static_cast<uint8_t>(count % 10);
        if (CddState.CddPacket[0] == 0) {
            CddState.CddPacket[0] = 9;
            CddState.CddLastStatus[0] = 9;
        }
        return;
    }
    case 5: {
        if (noDisc) return Answer(7, 0xF);
        const uint32_t count = DiscTocTrackCount();
        uint32_t t = 10 * Command(4) + Command(5);
        uint8_t p8 = Command(5);
        // A track past the end is answered with the last one: asking for 45 on a 12-track disc
        // gives the start of track 12 and the digit 2.
        if (t > count) {
            t = count;
            p8 = static_cast<uint8_t>(count % 10);
        }
        if (t == 0) {
            t = 1;
            p8 = 1;
        }
        CddPutMsf(static_cast<int32_t>(TrackStart(t)));
        CddState.CddPacket[8] = p8;
        CddState.CddPacket[9] = 0;
        return;
    }
    default:
        if (noDisc) return Answer(7, 0xF);
        ZeroData();
        return;
    }
}

} // namespace

void CddReset() {
    CddState.CddPacketReady = 0;
    CddState.CddDataTrack = 0;
    SectorReady = 0;
    DiscStatus = kDiscStatusNoDisc;
    CddState.CddPlayFlags = 0;
    CddaActive = 0;
    CddState.CddReading = 0;
    CddState.CddLba = -150;
    CddState.CddTrack = 0;
    CddState.CddTickAccumulator = 0;
    std::memset(CddState.CddPacket, 0, sizeof CddState.CddPacket);
    std::memset(CddState.CddLastStatus, 0, sizeof CddState.CddLastStatus);
    CddState.CddTickPeriod = CurrentCountry == static_cast<uint8_t>(Country::Europe) ? 2087 : 2096;
}

void CddExecuteCommand() {
    // A nonzero second digit turns the command into 0xFF, which matches no case, so the default
    // branch answers the resting status with zeroed data.
    const uint8_t c = Command(1) == 0 ? Command(0) : 0xFF;
    Answer(CddState.CddLastStatus[0], CddState.CddLastStatus[1]);
    const bool noDisc = NoDisc();
    // Status, stop, report and open tray answer without a disc too; every other command needs one.
    if (noDisc && c != 0x0 && c != 0x1 && c != 0x2 && c != 0xD) {
        RefuseWithoutDisc();
        CddState.CddPacketReady = 1;
        return;
    }
    switch (c) {
    // Only the two leading digits are renewed here; the data digits keep what the previous command
    // left in the packet.
    case 0x0:
        if (noDisc) Answer(0xB, 0xF);
        break;
    case 0x1:
        StopAll();
        SetDataMode(1);
        ZeroData();
        Answer(0, 0xF);
        Rest(0, 0xF);
        if (noDisc) Answer(0xB, 0xF);
        break;
    case 0x2: Report(); break;
    case 0x3:
    case 0x7: Play(c == 0x7); break;
    case 0x4:
        StopAll();
        CddState.CddLba = CddMsfToLba();
        CddFindTrack();
        SetDataMode(1);
        ZeroData();
        // The digit 2 is sent once, as the answer to this seek; the resting status makes the
        // following answers start from 4.
        Answer(2, 0xF);
        Rest(4, 0);
        break;
    case 0x6:
    case 0xA:
        StopAll();
        SetDataMode(1);
        Answer(4, 0);
        Rest(4, 0);
        break;
    case 0x8:
    case 0x9:
        CddState.CddPlayFlags = static_cast<uint8_t>((CddState.CddPlayFlags & 1) | (c == 0x8 ? 2 : 4));
        CddState.CddPacket[0] = 3;
        CddState.CddLastStatus[0] = 3;
        break;
    case 0xC:
        ZeroData();
        if (DiscStatus & kDiscStatusTrayOpen) {
            DiscStatus = 0;
            Answer(0xE, 0xF);
        } else {
            Answer(7, 0xF);
        }
        Rest(0, 0xF);
        break;
    case 0xD:
        ZeroData();
        if (!(DiscStatus & kDiscStatusTrayOpen)) {
            StopAll();
            DiscStatus = kDiscStatusTrayOpen;
            Answer(0xE, 0xF);
        } else {
            Answer(7, 0xF);
        }
        Rest(5, 0xF);
        break;
    default: ZeroData(); break;
    }
    CddState.CddPacketReady = 1;
}

void CddTick() {
    CddState.CddTickAccumulator += 10;
    if (CddState.CddTickAccumulator < CddState.CddTickPeriod) return;
    // The remainder is carried over: with a period of 2096 the 210th call reaches 2100 and leaves
    // 4, so ticks average 209.6 scan lines.
    CddState.CddTickAccumulator -= CddState.CddTickPeriod;
    if (CddState.CddStartDelay != 0) {
        --CddState.CddStartDelay;
    } else {
        if (SectorReady.load() && CddState.CddReading) {
            CddStepSector();
            SectorReady = 0;
        }
        if (CddState.CddPacketReady) {
            CddState.CddPacketReady = 0;
            uint8_t* status = Regs() + kCddStatusRegisters;
            uint32_t sum = 0;
            for (int i = 0; i < 9; ++i) {
                status[i] = CddState.CddPacket[i] & 0x0F;
                sum += status[i];
            }
            // The checksum makes the low four bits of all ten digits add up to 15: digits summing
            // to 4 give 11. It must be written before the interrupt tells the sub CPU to read.
            status[9] = static_cast<uint8_t>(~sum & 0x0F);
            DiscMachineLinks.RequestInterrupt(4);
        }
    }
    if (CddState.CddPlayFlags & 1) DiscFetchSector();
}

void CddStepSector() {
    uint8_t head[3];
    DiscLbaToBcdMsf(head, CddState.CddLba);
    std::memcpy(CdcRegisters.Head, head, 3);
    CdcRegisters.Head[3] = 1;
    CdcDecodeSector();
    // The header is cleared only after CdcDecodeSector has run, so decoding still sees the real
    // position.
    if (CdcRegisters.Write[kCdcCtrl1] & 0x01) std::memset(CdcRegisters.Head, 0, 4);
    if (!(Regs()[kCddDataModeRegister] & 1)) {
        if (CddState.CddPlayFlags & 2)
            CddState.CddLba += 16;
        else if (CddState.CddPlayFlags & 4)
            CddState.CddLba -= 16;
        else
            CddState.CddLba += 1;
        if (CddaActive) {
            // Priming happens once per play command: from an empty ring it adds 2352 zero bytes,
            // and the first real sector then brings the fill to 4704, giving the mixer a sector in
            // reserve.
            if (!(CddaActive & 2) && CddaFill + 2352 < kCddaRingSize) {
                std::memset(CddaRing + CddaFill, 0, 2352);
                CddaFill += 2352;
            }
            // At 7056 bytes, three sectors, another would reach the ring size, so the sector is
            // not stored. Taking one off the position cancels the normal advance, and the same
            // sector is offered again next time.
            if (CddaFill + 2352 >= kCddaRingSize) {
                CddState.CddLba -= 1;
            } else {
                std::memcpy(CddaRing + CddaFill, SectorBuffer, 2352);
                CddaFill += 2352;
            }
            CddaActive |= 2;
        }
    }
    CddFindTrack();
    SetDataMode(CddState.CddDataTrack);
}

void CddFindTrack() {
    const uint32_t count = DiscTocTrackCount();
    if (count == 0) {
        CddState.CddTrack = 1;
        CddState.CddDataTrack = 0;
        return;
    }
    // Entries 2 .. count + 1 are the tracks; the lead-out and the end mark close the scan.
    uint32_t t = 1;
    // The loop stops at the first start beyond the position: with tracks at 0, 1000 and 2000,
    // position 1500 stops at t = 3 and the result is track 2. The table must be readable up to
    // entry count + 2.
    while (t <= count + 1 && CddState.CddLba >= static_cast<int32_t>(DiscToc[1 + t] & 0x00FFFFFF))
        ++t;
    t -= 1;
    if (t > count) {
        t = count;
        CddState.CddLba = static_cast<int32_t>(LeadOut()) - 1;
    }
    if (t == 0) t = 1;
    CddState.CddTrack = static_cast<uint8_t>(t);
    CddState.CddDataTrack = (t == 1 && (DiscToc[2] & kDiscTocDataFlag)) ? 1 : 0;
}

// Fills digits 2 to 7 and leaves 8 and 9 to the caller. Position 5000 becomes 5150, which is
// 01:08:50.
void CddPutMsf(int32_t lba) {
    // A position before the disc's start carries no data flag: the flag is bit 27 of a table entry only.
    bool data = false;
    int64_t position = lba;
    if (lba >= 0) {
        data = (static_cast<uint32_t>(lba) & kDiscTocDataFlag) != 0;
        position = static_cast<uint32_t>(lba) & 0x00FFFFFF;
    }
    position += 150;
    if (position < 0) position = 0;
    const int64_t minute = position / 4500, second = (position % 4500) / 75, frame = position % 75;
    uint8_t* p = CddState.CddPacket;
    p[2] = static_cast<uint8_t>((minute / 10) & 0x0F);
    p[3] = static_cast<uint8_t>(minute % 10);
    p[4] = static_cast<uint8_t>(second / 10);
    p[5] = static_cast<uint8_t>(second % 10);
    // Frames stay below 75, so their tens digit fits in three bits and the fourth can carry the
    // data flag: 5 becomes 13.
    p[6] = static_cast<uint8_t>((frame / 10) | (data ? 8 : 0));
    p[7] = static_cast<uint8_t>(frame % 10);
}

// The inverse of CddPutMsf, taken from the command digits: 00:02:00 is 150 frames and gives
// position 0.
int32_t CddMsfToLba() {
    return Command(7) + 10 * Command(6) + 75 * Command(5) + 750 * Command(4) + 4500 * Command(3) +
           45000 * Command(2) - 150;
}

void DiscLbaToBcdMsf(uint8_t out[3], int32_t lba) {
    int32_t v = lba + 150;
    if (v < 0) v = 0;
    const int32_t minute = (v / 4500) % 100, second = (v % 4500) / 75, frame = v % 75;
    // Adding 6 for each ten moves the tens into the upper four bits: 59 + 30 = 89, which is 0x59.
    const auto bcd = [](int32_t x) { return static_cast<uint8_t>(x + (x / 10) * 6); };
    out[0] = bcd(minute);
    out[1] = bcd(second);
    out[2] = bcd(frame);
}
