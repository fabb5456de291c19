#include "debugger/register_names.h"

#include <array>

#include "machine/machine_state.h"

namespace debugger {

namespace {

using machine::MachineState;
using machine::RegisterSet;

uint8_t Low(uint16_t v) {
    return static_cast<uint8_t>(v);
}

// Set 0 is the current set, set 1 the primed one.
template <int Set, uint8_t RegisterSet::*Field>
uint16_t ReadByteField() {
    return machine::theMachine.machineState.registerSets[Set].*Field;
}
template <int Set, uint8_t RegisterSet::*Field>
void WriteByteField(uint16_t v) {
    machine::theMachine.machineState.registerSets[Set].*Field = Low(v);
}

template <int Set, uint8_t RegisterSet::*High, uint8_t RegisterSet::*LowField>
uint16_t ReadPair() {
    const RegisterSet& r = machine::theMachine.machineState.registerSets[Set];
    return static_cast<uint16_t>(r.*High << 8 | r.*LowField);
}
template <int Set, uint8_t RegisterSet::*High, uint8_t RegisterSet::*LowField>
void WritePair(uint16_t v) {
    RegisterSet& r = machine::theMachine.machineState.registerSets[Set];
    r.*High = static_cast<uint8_t>(v >> 8);
    r.*LowField = Low(v);
}

// F and the six flag bytes are two views of one thing: whichever is written,
// the other is rebuilt from it.
template <int Set>
void WriteF(uint16_t v) {
    machine::theMachine.machineState.registerSets[Set].f = Low(v);
    machine::UnpackFlags(machine::theMachine.machineState.registerSets[Set]);
}
template <int Set>
void WriteAF(uint16_t v) {
    machine::theMachine.machineState.registerSets[Set].a = static_cast<uint8_t>(v >> 8);
    WriteF<Set>(v);
}

template <uint8_t RegisterSet::*Flag>
uint16_t ReadFlag() {
    return machine::Regs().*Flag != 0;
}
template <uint8_t RegisterSet::*Flag>
void WriteFlag(uint16_t v) {
    machine::Regs().*Flag = static_cast<uint8_t>(v != 0);
    machine::PackFlags();
}

template <uint16_t MachineState::*Field>
uint16_t ReadWordField() {
    return machine::theMachine.machineState.*Field;
}
template <uint16_t MachineState::*Field>
void WriteWordField(uint16_t v) {
    machine::theMachine.machineState.*Field = v;
}
template <uint8_t MachineState::*Field>
uint16_t ReadControlByte() {
    return machine::theMachine.machineState.*Field;
}
template <uint8_t MachineState::*Field>
void WriteControlByte(uint16_t v) {
    machine::theMachine.machineState.*Field = Low(v);
}
template <bool MachineState::*Field>
uint16_t ReadControlBit() {
    return machine::theMachine.machineState.*Field;
}
template <bool MachineState::*Field>
void WriteControlBit(uint16_t v) {
    machine::theMachine.machineState.*Field = v != 0;
}

template <uint8_t RegisterSet::*Field>
constexpr RegisterName Byte(std::string_view name) {
    return {name, 2, 0xFF, ReadByteField<0, Field>, WriteByteField<0, Field>};
}
template <int Set, uint8_t RegisterSet::*High, uint8_t RegisterSet::*LowField>
constexpr RegisterName PairOf(std::string_view name) {
    return {name, 4, 0xFFFF, ReadPair<Set, High, LowField>, WritePair<Set, High, LowField>};
}
template <uint16_t MachineState::*Field>
constexpr RegisterName Word(std::string_view name) {
    return {name, 4, 0xFFFF, ReadWordField<Field>, WriteWordField<Field>};
}
template <uint8_t RegisterSet::*Flag>
constexpr RegisterName FlagOf(std::string_view name) {
    return {name, 1, 1, ReadFlag<Flag>, WriteFlag<Flag>};
}

const std::array Names = {
    Byte<&RegisterSet::a>("A"),
    RegisterName{"F", 2, 0xFF, ReadByteField<0, &RegisterSet::f>, WriteF<0>},
    Byte<&RegisterSet::b>("B"),
    Byte<&RegisterSet::c>("C"),
    Byte<&RegisterSet::d>("D"),
    Byte<&RegisterSet::e>("E"),
    Byte<&RegisterSet::h>("H"),
    Byte<&RegisterSet::l>("L"),
    RegisterName{"AF", 4, 0xFFFF, ReadPair<0, &RegisterSet::a, &RegisterSet::f>, WriteAF<0>},
    PairOf<0, &RegisterSet::b, &RegisterSet::c>("BC"),
    PairOf<0, &RegisterSet::d, &RegisterSet::e>("DE"),
    PairOf<0, &RegisterSet::h, &RegisterSet::l>("HL"),
    RegisterName{"AF'", 4, 0xFFFF, ReadPair<1, &RegisterSet::a, &RegisterSet::f>, WriteAF<1>},
    PairOf<1, &RegisterSet::b, &RegisterSet::c>("BC'"),
    PairOf<1, &RegisterSet::d, &RegisterSet::e>("DE'"),
    PairOf<1, &RegisterSet::h, &RegisterSet::l>("HL'"),
    Word<&MachineState::ix>("IX"),
    Word<&MachineState::iy>("IY"),
    Word<&MachineState::sp>("SP"),
    Word<&MachineState::pc>("PC"),
    RegisterName{"I", 2, 0xFF, ReadControlByte<&MachineState::i>,
                 WriteControlByte<&MachineState::i>},
    RegisterName{"R", 2, 0xFF, ReadControlByte<&MachineState::r>,
                 WriteControlByte<&MachineState::r>},
    // The chip's internal registers, which the silicon processor keeps.
    Word<&MachineState::memptr>("WZ"),
    RegisterName{"Q", 2, 0xFF, ReadControlByte<&MachineState::q>,
                 WriteControlByte<&MachineState::q>},
    RegisterName{"IM", 1, 2, ReadControlByte<&MachineState::interruptMode>,
                 WriteControlByte<&MachineState::interruptMode>},
    RegisterName{"IFF1", 1, 1, ReadControlBit<&MachineState::iff1>,
                 WriteControlBit<&MachineState::iff1>},
    RegisterName{"IFF2", 1, 1, ReadControlBit<&MachineState::iff2>,
                 WriteControlBit<&MachineState::iff2>},
    FlagOf<&RegisterSet::flagS>("F.S"),
    FlagOf<&RegisterSet::flagZ>("F.Z"),
    FlagOf<&RegisterSet::flagH>("F.H"),
    FlagOf<&RegisterSet::flagPV>("F.PV"),
    FlagOf<&RegisterSet::flagN>("F.N"),
    FlagOf<&RegisterSet::flagC>("F.C"),
};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view typed, std::string_view name) {
    if (typed.size() != name.size()) return false;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        const char t = typed[k] == '_' && name[k] == '\'' ? '\'' : Upper(typed[k]);
        if (t != name[k]) return false;
    }
    return true;
}

}  // namespace

std::optional<RegisterName> FindRegister(std::string_view name) {
    if (SameName(name, "F.P") || SameName(name, "F.V")) name = "F.PV";
    for (const RegisterName& r : Names)
        if (SameName(name, r.name)) return r;
    return std::nullopt;
}

int RegisterNameCount() {
    return static_cast<int>(Names.size());
}

const RegisterName& RegisterNameAt(int index) {
    return Names[static_cast<std::size_t>(index)];
}

}  // namespace debugger
