// The Z80 test fixture: a memory behind a Z80HandlerTable that logs every data and port access, with
// helpers to place code, run a budget and read back the machine. The memory is allocated exactly, so
// AddressSanitizer reports any fetch outside it.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "z80/z80.h"

struct Z80HookCall {
    char Kind; // 'r' read8, 'w' write8, 'R' read16, 'W' write16, 'I' port in, 'O' port out
    uint16_t Address;
    uint16_t Value;
    bool operator==(const Z80HookCall&) const = default;
};
std::string ToString(const Z80HookCall& call);
void PrintTo(const Z80HookCall& call, std::ostream* os);

class Z80TestMachine {
  public:
    enum class Map {
        Flat64K, // 64 KB, address = offset
        Ram8K,   // 8 KB mirrored over the whole address space, as the Genesis sound CPU sees its RAM
    };
    static constexpr uint16_t kCodeStart = 0x0100;

    // Installs the hooks and puts the core in a known state: every register and flag 0, SP = 0xF000,
    // PC = kCodeStart, budget 0, no interrupt lines.
    explicit Z80TestMachine(Map map = Map::Flat64K);
    ~Z80TestMachine();
    Z80TestMachine(const Z80TestMachine&) = delete;
    Z80TestMachine& operator=(const Z80TestMachine&) = delete;

    Z80ContextRecord& Ctx() { return Z80Context; }
    uint8_t A() const { return static_cast<uint8_t>(Z80Context.AF >> 8); }
    uint8_t F() const { return static_cast<uint8_t>(Z80Context.AF); }
    void SetA(uint8_t a) { Z80Context.AF = static_cast<uint32_t>(a << 8 | F()); }
    void SetF(uint8_t f) { Z80Context.AF = static_cast<uint32_t>(A() << 8 | f); }

    void Place(uint16_t address, std::initializer_list<uint8_t> bytes);
    void Place(uint16_t address, const std::vector<uint8_t>& bytes);
    uint8_t& Byte(uint16_t address);
    uint8_t* Memory() { return memory_.get(); }
    size_t MemorySize() const { return size_; }

    // Declares every page of the memory to the core as plain RAM (Read and Write), and as fetchable where
    // the page's addresses are its own (all of Flat64K; the first 8 KB of Ram8K, not the mirror). The
    // hooks still log whatever reaches them.
    void DeclarePages();

    // Adds the T-states to the budget and runs.
    void Run(int cycles);
    // Runs exactly one instruction from a zero budget (an accepted interrupt comes first) and returns
    // the T-states charged.
    int RunOne();
    // Runs whole instructions until PC reaches the address or the T-state limit is spent.
    void RunTo(uint16_t address, int limit = 1000000);

    // Access log of the data and port hooks (not instruction fetch). Off: nothing is recorded.
    const std::vector<Z80HookCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetLogging(bool on) { logging_ = on; }
    int Translations() const { return translations_; }

    // Port behaviour: input returns PortInValue unless OnPortIn is set; OnPortOut sees every output.
    uint8_t PortInValue = 0xFF;
    std::function<uint8_t(uint16_t)> OnPortIn;
    std::function<void(uint16_t, uint8_t)> OnPortOut;

  private:
    friend struct Z80TestHooks;
    Map map_;
    size_t size_;
    std::unique_ptr<uint8_t[]> memory_;
    std::vector<Z80HookCall> calls_;
    bool logging_ = true;
    int translations_ = 0;
};
