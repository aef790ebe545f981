#include "routeros/LineChoice.h"

#include "routeros/LegacyLines.h"
#include "routeros/V7Lines.h"

#include <stdexcept>

namespace quendrel {

namespace {

std::string LegacyLine(ConsoleLine line, const FieldTexts &f) {
    switch (line) {
    case ConsoleLine::Queue: return legacy::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up);
    case ConsoleLine::Arp: return legacy::BuildArpBinding();
    case ConsoleLine::Mac: return legacy::BuildMacChange(f.lan, f.mac);
    case ConsoleLine::Nat: return legacy::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport);
    }
    throw std::invalid_argument("no such console line");
}

std::string V7Line(ConsoleLine line, const FieldTexts &f) {
    switch (line) {
    case ConsoleLine::Queue: return v7::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up);
    case ConsoleLine::Arp: return v7::BuildArpBinding();
    case ConsoleLine::Mac: return v7::BuildMacChange(f.lan, f.mac);
    case ConsoleLine::Nat: return v7::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport);
    }
    throw std::invalid_argument("no such console line");
}

std::string V7Undo(ConsoleLine line, const FieldTexts &f) {
    switch (line) {
    case ConsoleLine::Queue: return v7::BuildQueueUndo(f.startip, f.endip, f.pc);
    case ConsoleLine::Arp: return v7::BuildArpUndo();
    case ConsoleLine::Mac: return v7::BuildMacUndo(f.lan);
    case ConsoleLine::Nat: return v7::BuildPortMappingUndo(f.wip, f.tcp, f.wport, f.nip, f.nport);
    }
    throw std::invalid_argument("no such console line");
}

} // namespace

std::string BuildConsoleLine(ConsoleLine line, LineSyntax syntax, bool undo, const FieldTexts &fields) {
    if (syntax == LineSyntax::Legacy) {
        if (undo) throw std::invalid_argument("the legacy lines have no undo line");
        return LegacyLine(line, fields);
    }
    return undo ? V7Undo(line, fields) : V7Line(line, fields);
}

} // namespace quendrel
