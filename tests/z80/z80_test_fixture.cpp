/*
 * Backs the Z80 core with a test-owned memory and records what the core does to it. Constructing a
 * machine points the core's handler table at static hooks, which find the machine through one
 * global pointer, so machines cannot overlap. The run methods set the cycle budget and call
 * Z80Run; the hooks then mask the address, log the access and touch memory or the port callbacks.
 */
#include "tests/z80/z80_test_fixture.h"

#include <cstdio>
#include <stdexcept>

namespace {
// The table's hooks are static and receive no machine argument, so they depend on this being set
// while the core runs.
Z80TestMachine* gActive = nullptr;
} // namespace

struct Z80TestHooks {
    static Z80TestMachine& T() { return *gActive; }
    static uint16_t Mask() { return T().map_ == Z80TestMachine::Map::Flat64K ? 0xFFFF : 0x1FFF; }
    static uint8_t& M(uint16_t a) { return T().memory_[a & Mask()]; }
    static void Log(char kind, uint16_t a, uint16_t v) {
        if (T().logging_) T().calls_.push_back(Z80HookCall{kind, a, v});
    }
    static uint8_t Read8(uint16_t a) {
        const uint8_t v = M(a);
        Log('r', a, v);
        return v;
    }
    static void Write8(uint16_t a, uint8_t v) {
        Log('w', a, v);
        M(a) = v;
    }
    static uint16_t Read16(uint16_t a) {
        // Low byte first. The second address is cast back to 16 bits, so a read at 0xFFFF takes
        // its high byte from 0x0000.
        const uint16_t v = static_cast<uint16_t>(M(a) | M(static_cast<uint16_t>(a + 1)) << 8);
        Log('R', a, v);
        return v;
    }
    static void Write16(uint16_t a, uint16_t v) {
        Log('W', a, v);
        M(a) = static_cast<uint8_t>(v);
        M(static_cast<uint16_t>(a + 1)) = static_cast<uint8_t>(v >> 8);
    }
    static uint8_t PortIn(uint16_t port) {
        const uint8_t v = T().OnPortIn ? T().OnPortIn(port) : T().PortInValue;
        Log('I', port, v);
        return v;
    }
    static void PortOut(uint16_t port, uint8_t v) {
        Log('O', port, v);
        if (T().OnPortOut) T().OnPortOut(port, v);
    }
    static uint16_t ToAddress(const uint8_t* p) {
        // The mask folds a pointer just past the end to 0: offset 0x2000 in Ram8K gives 0x0000.
        return static_cast<uint16_t>((p - T().memory_.get()) & Mask());
    }
    static const uint8_t* ToPointer(uint16_t a) {
        ++T().translations_;
        return &M(a);
    }
};

// The initializers rely on the member order in the class: size_ must be set before memory_ is
// allocated from it.
Z80TestMachine::Z80TestMachine(Map map)
    : map_(map), size_(map == Map::Flat64K ? 0x10000 : 0x2000), memory_(new uint8_t[size_]()) {
    // A throw here skips the destructor, so the first machine stays active.
    if (gActive) throw std::logic_error("one Z80TestMachine at a time");
    gActive = this;
    Z80HandlerTable = Z80HandlerTableRecord{
        Z80TestHooks::Read8,  Z80TestHooks::Write8,  Z80TestHooks::Read16,    Z80TestHooks::Write16,
        Z80TestHooks::PortIn, Z80TestHooks::PortOut, Z80TestHooks::ToAddress, Z80TestHooks::ToPointer};
    Z80ClearPages(); // no page of an earlier machine may outlive it
    Z80Reset();      // nor the EI delay of its last run
    Z80Context = Z80ContextRecord{};
    Z80Context.SP = 0xF000;
    Z80Context.Pc = kCodeStart;
}

void Z80TestMachine::DeclarePages() {
    Z80ClearPages();
    for (int n = 0; n < Z80PageCount; ++n) {
        const uint32_t address = n * Z80AddressPage;
        uint8_t* page = &Byte(static_cast<uint16_t>(address));
        Z80MemoryPages.Read[n] = page;
        Z80MemoryPages.Write[n] = page;
        if (address < size_) Z80MemoryPages.Fetch[n] = page;
    }
}

Z80TestMachine::~Z80TestMachine() {
    // The page tables may point into memory_, which is freed after this body.
    Z80ClearPages();
    gActive = nullptr;
}

void Z80TestMachine::Place(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        Byte(address++) = b;
}
void Z80TestMachine::Place(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        Byte(address++) = b;
}
uint8_t& Z80TestMachine::Byte(uint16_t address) {
    // Both sizes are powers of two, so size_ - 1 is a mask: 0x2005 becomes 0x0005 in Ram8K.
    return memory_[address & (size_ - 1)];
}

void Z80TestMachine::Run(int cycles) {
    // Adding keeps the previous overrun: from -3, Run(100) starts at 97.
    Z80Context.CycleBudget += cycles;
    Z80Run();
}

int Z80TestMachine::RunOne() {
    Z80Context.CycleBudget = 0;
    Z80Run();
    return -Z80Context.CycleBudget;
}

void Z80TestMachine::RunTo(uint16_t address, int limit) {
    int spent = 0;
    // PC is tested first, so nothing runs if it already matches; the last instruction may
    // overshoot the limit.
    while (Z80Context.Pc != address && spent < limit)
        spent += RunOne();
}

std::string ToString(const Z80HookCall& call) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c(0x%04X, 0x%X)", call.Kind, call.Address, call.Value);
    return buf;
}
void PrintTo(const Z80HookCall& call, std::ostream* os) {
    *os << ToString(call);
}
