/*
 * Gives one of the two CPU core instances a flat memory of its own and lets a test place code, run
 * it and read back the outcome. The constructor claims the instance's slot and installs hook
 * functions, which find the fixture through that slot whenever the core accesses data. Hooks log
 * each read and write, whereas the poke and peek helpers reach the same memory without leaving a
 * trace. Run and RunOne note the starting counter, from which CyclesCharged works out the cost.
 * The destructor gives the slot back, so fixtures for the same instance must not overlap.
 */
#include "tests/cpu68k/test_cpu.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "common/byte_order.h"

namespace {
// One fixture per instance at a time: the hooks are plain functions, so they find it through this.
TestCpu* gActive[2] = {nullptr, nullptr};
// The mask works because the memory size is a power of two: address 0x01000000 wraps to 0.
constexpr uint32_t kMask = TestCpu::kMemorySize - 1;
} // namespace

// The slot is a template parameter, so each instance gets its own set of plain functions with no
// need for a context argument.
struct TestCpuHooks {
    template <int Slot> static TestCpu& T() { return *gActive[Slot]; }
    template <int Slot> static uint8_t* M(uint32_t a) { return T<Slot>().memory_.get() + (a & kMask); }
    template <int Slot> static void Log(char kind, int size, uint32_t a, uint32_t v) {
        T<Slot>().calls_.push_back(HookCall{kind, size, a, v});
    }
    // Word and long accesses are composed of byte accesses, so they wrap at the top of memory.
    template <int Slot> static uint8_t Byte(uint32_t a) { return *M<Slot>(a); }
    template <int Slot> static uint8_t Read8(uint32_t a) {
        uint8_t v = Byte<Slot>(a);
        Log<Slot>('R', 1, a, v);
        return v;
    }
    template <int Slot> static uint16_t Read16(uint32_t a) {
        uint16_t v = static_cast<uint16_t>((Byte<Slot>(a) << 8) | Byte<Slot>(a + 1));
        Log<Slot>('R', 2, a, v);
        return v;
    }
    template <int Slot> static uint32_t Read32(uint32_t a) {
        uint32_t v = (static_cast<uint32_t>(Byte<Slot>(a)) << 24) | (Byte<Slot>(a + 1) << 16) |
                     (Byte<Slot>(a + 2) << 8) | Byte<Slot>(a + 3);
        Log<Slot>('R', 4, a, v);
        return v;
    }
    template <int Slot> static void Write8(uint32_t a, uint8_t v) {
        Log<Slot>('W', 1, a, v);
        *M<Slot>(a) = v;
    }
    template <int Slot> static void Write16(uint32_t a, uint16_t v) {
        Log<Slot>('W', 2, a, v);
        *M<Slot>(a) = static_cast<uint8_t>(v >> 8);
        *M<Slot>(a + 1) = static_cast<uint8_t>(v);
    }
    template <int Slot> static void Write32(uint32_t a, uint32_t v) {
        Log<Slot>('W', 4, a, v);
        for (int i = 0; i < 4; ++i)
            *M<Slot>(a + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    // Translations are counted apart from the log, so fetching through a pointer does not show up
    // as a data read.
    template <int Slot> static const uint8_t* ToPointer(uint32_t a) {
        ++T<Slot>().translations_;
        return M<Slot>(a);
    }
    template <int Slot> static uint32_t ToAddress(const uint8_t* p) {
        return static_cast<uint32_t>(p - T<Slot>().memory_.get());
    }
    template <int Slot> static M68kHandlerTable Table() {
        return M68kHandlerTable{Read8<Slot>,   Read16<Slot>,  Read32<Slot>,    Write8<Slot>,
                                Write16<Slot>, Write32<Slot>, ToPointer<Slot>, ToAddress<Slot>};
    }
};

TestCpu::TestCpu(M68kCpu& instance) : cpu_(instance), slot_(&instance == &M68kSubCpu ? 1 : 0) {
    // Throwing before anything is changed leaves the existing fixture intact, since the destructor
    // does not run for an object whose constructor threw.
    if (gActive[slot_]) throw std::logic_error("one TestCpu per instance at a time");
    gActive[slot_] = this;
    // The trailing parentheses zero the memory. The guard bytes lie beyond the fetch region, which
    // covers kMemorySize only.
    memory_.reset(new uint8_t[kMemorySize + M68kFetchGuardBytes]());
    M68kBuildOpcodeTable();
    cpu_.Handlers = slot_ == 0 ? TestCpuHooks::Table<0>() : TestCpuHooks::Table<1>();
    const M68kFetchRegion region{memory_.get(), kMemorySize};
    M68kSetFetchRegions(cpu_, &region, 1);
    cpu_.Context = M68kContext{};
    cpu_.Context.Sr = 0x2700;
    // The shadow must match the high byte of SR, because SetSr compares against it to detect a
    // change of mode.
    cpu_.Context.SrHighShadow = 0x27;
    cpu_.Context.Regs[15] = kStackTop;
    cpu_.Context.Pc = kCodeStart;
}

TestCpu::~TestCpu() {
    // The instance outlives the fixture, so its fetch region is dropped before memory_ is freed.
    cpu_.RegionCount = 0;
    gActive[slot_] = nullptr;
}

void TestCpu::Place(uint32_t address, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        PokeWord(address, w);
        address += 2;
    }
}
void TestCpu::Place(uint32_t address, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        PokeWord(address, w);
        address += 2;
    }
}
void TestCpu::PokeByte(uint32_t a, uint8_t v) {
    // Masking each byte separately lets a word at 0xFFFFFF put its low byte at address 0.
    memory_[a & kMask] = v;
}
void TestCpu::PokeWord(uint32_t a, uint16_t v) {
    PokeByte(a, static_cast<uint8_t>(v >> 8));
    PokeByte(a + 1, static_cast<uint8_t>(v));
}
void TestCpu::PokeLong(uint32_t a, uint32_t v) {
    PokeWord(a, static_cast<uint16_t>(v >> 16));
    PokeWord(a + 2, static_cast<uint16_t>(v));
}
uint8_t TestCpu::PeekByte(uint32_t a) const {
    return memory_[a & kMask];
}
uint16_t TestCpu::PeekWord(uint32_t a) const {
    return static_cast<uint16_t>((PeekByte(a) << 8) | PeekByte(a + 1));
}
uint32_t TestCpu::PeekLong(uint32_t a) const {
    return (static_cast<uint32_t>(PeekWord(a)) << 16) | PeekWord(a + 2);
}

uint16_t TestCpu::Sr() {
    // The condition codes are kept apart in Flags, so SR is current only after packing.
    M68kPackFlags(cpu_);
    return cpu_.Context.Sr;
}

void TestCpu::SetSr(uint16_t sr) {
    M68kContext& x = cpu_.Context;
    // Outside code stores SR, the shadow, and A7 / OtherStackPointer for the new mode.
    if ((sr ^ (static_cast<uint16_t>(x.SrHighShadow) << 8)) & 0x2000) {
        // Only a change of bit 13 swaps the stack pointers: going from 0x2700 to 0x0700 does,
        // going to 0x2000 does not.
        std::swap(x.Regs[15], x.OtherStackPointer);
    }
    x.Sr = sr;
    x.SrHighShadow = static_cast<uint8_t>(sr >> 8);
    M68kUnpackFlags(cpu_);
}

void TestCpu::Run(int cycles) {
    // The budget is added to what the last run left, so an overrun is paid back here.
    startCounter_ = cpu_.Context.CycleCounter + cycles * cpu_.CycleUnit;
    cpu_.Context.CycleCounter = startCounter_;
    M68kRun(cpu_);
}

void TestCpu::RunOne() {
    startCounter_ = 0;
    cpu_.Context.CycleCounter = 0;
    M68kRun(cpu_);
}

int TestCpu::CyclesCharged() const {
    // Charging lowers the counter: 12 main cycles take it from 0 to -786432, and dividing by 65536
    // gives 12. A fraction of a cycle is cut off.
    return (startCounter_ - cpu_.Context.CycleCounter) / cpu_.CycleUnit;
}

std::string ToString(const HookCall& call) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c%d(0x%08X, 0x%X)", call.Kind, call.Size, call.Address, call.Value);
    return buf;
}
void PrintTo(const HookCall& call, std::ostream* os) {
    *os << ToString(call);
}
