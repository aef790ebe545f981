#include "routeros/LineChoice.h"

#include "routeros/LegacyLines.h"
#include "routeros/V7Lines.h"
#include "text/Refusals.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace quendrel;

namespace {

// Fields that differ from the defaults, so that a builder handed the wrong
// field, or the wrong builder, shows in the line.
FieldTexts SomeFields() {
    FieldTexts f;
    f.ip = "10.1.2";
    f.pc = "Q";
    f.startip = "5";
    f.endip = "9";
    f.down = "300";
    f.up = "40";
    f.lan = "ether7";
    f.mac = "02:11:22:33:44:55";
    f.wip = "1.2.3.4";
    f.wport = "8080";
    f.nip = "10.0.0.9";
    f.nport = "22";
    f.tcp = "udp";
    return f;
}

TEST(LineChoice, PicksTheBuilderOfEveryLineSyntaxAndUndo) {
    const FieldTexts f = SomeFields();
    const struct {
        ConsoleLine line;
        LineSyntax syntax;
        bool undo;
        std::string expected;
    } cases[] = {
        {ConsoleLine::Queue, LineSyntax::Legacy, false,
         legacy::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up)},
        {ConsoleLine::Queue, LineSyntax::V7, false, v7::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up)},
        {ConsoleLine::Queue, LineSyntax::V7, true, v7::BuildQueueUndo(f.startip, f.endip, f.pc)},
        {ConsoleLine::Arp, LineSyntax::Legacy, false, legacy::BuildArpBinding()},
        {ConsoleLine::Arp, LineSyntax::V7, false, v7::BuildArpBinding()},
        {ConsoleLine::Arp, LineSyntax::V7, true, v7::BuildArpUndo()},
        {ConsoleLine::Mac, LineSyntax::Legacy, false, legacy::BuildMacChange(f.lan, f.mac)},
        {ConsoleLine::Mac, LineSyntax::V7, false, v7::BuildMacChange(f.lan, f.mac)},
        {ConsoleLine::Mac, LineSyntax::V7, true, v7::BuildMacUndo(f.lan)},
        {ConsoleLine::Nat, LineSyntax::Legacy, false, legacy::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport)},
        {ConsoleLine::Nat, LineSyntax::V7, false, v7::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport)},
        {ConsoleLine::Nat, LineSyntax::V7, true, v7::BuildPortMappingUndo(f.wip, f.tcp, f.wport, f.nip, f.nport)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(BuildConsoleLine(c.line, c.syntax, c.undo, f), c.expected);
    }
}

// The legacy lines have no undo; the builders' refusals pass through as they are.
TEST(LineChoice, RefusesALegacyUndoAndPassesRefusalsOn) {
    FieldTexts f = SomeFields();
    EXPECT_THROW(BuildConsoleLine(ConsoleLine::Mac, LineSyntax::Legacy, true, f), std::invalid_argument);
    f.down = "fast";
    for (const auto syntax : {LineSyntax::Legacy, LineSyntax::V7}) {
        try {
            BuildConsoleLine(ConsoleLine::Queue, syntax, false, f);
            ADD_FAILURE() << "the figure 'fast' was taken";
        } catch (const NotANumber &error) {
            EXPECT_EQ(error.Field(), "down");
        }
    }
    f.startip = "300";
    EXPECT_THROW(BuildConsoleLine(ConsoleLine::Queue, LineSyntax::V7, true, f), FieldRefused);
}

} // namespace
