#include "routeros/LegacyLines.h"
#include "text/IntegerConversion.h"
#include "routeros/FieldTexts.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel;
using namespace quendrel::legacy;

TEST(CommandBuilders, DefaultFieldsGiveTheKnownLines) {
    const FieldTexts in;
    EXPECT_EQ(BuildQueueLoop(in.startip, in.endip, in.pc, in.ip, in.down, in.up),
              ":for qos from 1 to 253 do={/queue simple add name=(A . $qos) dst-address=(192.168.0. . $qos) "
              "max-limit=1600000/1200000 interface=all disabled=no}");
    EXPECT_EQ(BuildArpBinding(),
              ":foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]");
    EXPECT_EQ(BuildMacChange(in.lan, in.mac), "/ interface ethernet set lan mac-address=AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(BuildPortMapping(in.wip, in.tcp, in.wport, in.nip, in.nport),
              "/ ip firewall nat add chain=dstnat dst-address=(222.222.222.222) protocol=tcp dst-port=80 "
              "to-addresses=(192.168.0.251) to-ports=80 action=dst-nat comment=\"\"");
}

TEST(CommandBuilders, EmptyFieldsAreNotErrors) {
    EXPECT_EQ(BuildQueueLoop("", "", "", "", "0", "0"),
              ":for qos from  to  do={/queue simple add name=( . $qos) dst-address=(. . $qos) "
              "max-limit=0/0 interface=all disabled=no}");
    EXPECT_EQ(BuildMacChange("", ""), "/ interface ethernet set  mac-address=");
    EXPECT_EQ(BuildPortMapping("", "", "", "", ""),
              "/ ip firewall nat add chain=dstnat dst-address=() protocol= dst-port= to-addresses=() "
              "to-ports= action=dst-nat comment=\"\"");
}

TEST(CommandBuilders, DownIsConvertedBeforeUp) {
    for (const auto &[down, up, named] : {std::tuple{"abc", "xyz", "abc"}, std::tuple{"200", "xyz", "xyz"},
                                          std::tuple{"", "150", ""}}) {
        try {
            BuildQueueLoop("1", "253", "A", "192.168.0", down, up);
            ADD_FAILURE() << "accepted " << down << "/" << up;
        } catch (const NotANumber &error) {
            EXPECT_EQ(error.what(), "'" + std::string(named) + "' is not a valid integer value");
        }
    }
}

// Field bytes reach the line untouched, whatever they hold: blanks, quotes,
// code page 936 and UTF-8 Chinese, a line break, a NUL.
TEST(CommandBuilders, CopyFieldBytesUnchanged) {
    const std::string samples[] = {
        " two  blanks ", "say \"hi\" 'x'", "\xCD\xF8\xCD\xA8" /* 网通, cp936 */,
        "\xE7\xBD\x91\xE9\x80\x9A" /* 网通, UTF-8 */, "line\r\nbreak", std::string("nul\0byte", 8),
        "$qos [/system reboot]", "\xFF\xFE\x80",
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s);
        EXPECT_EQ(BuildQueueLoop(s, s, s, s, "1", "2"),
                  ":for qos from " + s + " to " + s + " do={/queue simple add name=(" + s +
                      " . $qos) dst-address=(" + s + ". . $qos) max-limit=8000/16000 interface=all disabled=no}");
        EXPECT_EQ(BuildMacChange(s, s), "/ interface ethernet set " + s + " mac-address=" + s);
        EXPECT_EQ(BuildPortMapping(s, s, s, s, s),
                  "/ ip firewall nat add chain=dstnat dst-address=(" + s + ") protocol=" + s + " dst-port=" + s +
                      " to-addresses=(" + s + ") to-ports=" + s + " action=dst-nat comment=\"\"");
    }
}

TEST(CommandBuilders, RejectedFigureKeepsItsLeadingBlanksInTheMessage) {
    try {
        BuildQueueLoop("1", "2", "A", "10.0.0", "  12 ", "1");
        ADD_FAILURE() << "accepted";
    } catch (const NotANumber &error) {
        EXPECT_STREQ(error.what(), "'  12 ' is not a valid integer value");
    }
}
