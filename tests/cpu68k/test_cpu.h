// The 68000 test fixture: a flat 16 MB memory behind an M68kHandlerTable that logs every data access,
// with helpers to place code and data, run a budget and read back the machine.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cpu68k/m68k.h"

struct HookCall {
    char Kind;        // 'R' read, 'W' write
    int Size;         // 1, 2 or 4
    uint32_t Address; // as the core passed it (unmasked)
    uint32_t Value;
    bool operator==(const HookCall&) const = default;
};
std::string ToString(const HookCall& call);
void PrintTo(const HookCall& call, std::ostream* os);

class TestCpu {
  public:
    static constexpr uint32_t kMemorySize = 1u << 24;
    static constexpr uint32_t kCodeStart = 0x1000;
    static constexpr uint32_t kStackTop = 0x8000;

    // Installs the hooks into the instance and puts it into a known state: every register 0, supervisor
    // mode with mask 7 (SR 0x2700), A7 = kStackTop, PC = kCodeStart, counter 0, nothing pending.
    explicit TestCpu(M68kCpu& instance = M68kMainCpu);
    ~TestCpu();
    TestCpu(const TestCpu&) = delete;
    TestCpu& operator=(const TestCpu&) = delete;

    M68kCpu& Cpu() { return cpu_; }
    M68kContext& Ctx() { return cpu_.Context; }

    // Code and data, big-endian.
    void Place(uint32_t address, std::initializer_list<uint16_t> words);
    void Place(uint32_t address, const std::vector<uint16_t>& words);
    void PokeByte(uint32_t address, uint8_t v);
    void PokeWord(uint32_t address, uint16_t v);
    void PokeLong(uint32_t address, uint32_t v);
    uint8_t PeekByte(uint32_t address) const;
    uint16_t PeekWord(uint32_t address) const;
    uint32_t PeekLong(uint32_t address) const;
    uint8_t* Memory() { return memory_.get(); }

    // Condition codes in the core's layout (M68kFlagC ...), and SR as a whole.
    uint8_t Flags() const { return cpu_.Context.Flags; }
    void SetFlags(uint8_t flags) { cpu_.Context.Flags = flags; }
    uint16_t Sr();           // packs first
    void SetSr(uint16_t sr); // stores SR the way outside code must, exchanging stack pointers as needed

    // Runs with the counter raised by the given number of this instance's cycles.
    void Run(int cycles);
    // Runs exactly one instruction from a zero counter (an accepted interrupt comes first).
    void RunOne();
    // Cycles charged since the last Run/RunOne started, in this instance's cycles.
    int CyclesCharged() const;
    // The counter in main-CPU cycles as a double (for tests of fractional costs).
    int32_t Counter() const { return cpu_.Context.CycleCounter; }

    const std::vector<HookCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    int Translations() const { return translations_; }

  private:
    friend struct TestCpuHooks;
    M68kCpu& cpu_;
    int slot_;
    std::unique_ptr<uint8_t[]> memory_;
    std::vector<HookCall> calls_;
    int translations_ = 0;
    int32_t startCounter_ = 0;
};
