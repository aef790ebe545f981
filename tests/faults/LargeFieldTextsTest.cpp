// Field texts of 1 MiB and 16 MiB (a paste gone wrong, or a file dropped into
// a field) through every builder that takes fields: the line is still built,
// every field whole and in its place, and a figure that long is read or
// rejected like a short one, the error naming it whole.

#include "routeros/LegacyLines.h"
#include "text/IntegerConversion.h"
#include "LargeFieldText.h"
#include "LinePieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

using namespace quendrel;
using namespace quendrel::legacy;
using testsupport::LargeFieldText;
using testsupport::LineMismatch;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The message of a rejected figure, compared without printing megabytes.
bool NamesWhole(const NotANumber &error, const std::string &text) {
    return error.RejectedText() == text && error.what() == "'" + text + "' is not a valid integer value";
}

class LargeFieldTexts : public ::testing::TestWithParam<std::size_t> {
protected:
    std::size_t Size() const { return GetParam(); }
};

} // namespace

TEST_P(LargeFieldTexts, QueueLoopKeepsEveryFieldWhole) {
    const std::string startip = LargeFieldText('s', Size()), endip = LargeFieldText('e', Size());
    const std::string pc = LargeFieldText('p', Size()), ip = LargeFieldText('i', Size());
    // Figures padded to the full size: leading blanks, and hex leading zeros.
    const std::string down = std::string(Size() - 3, ' ') + "200";
    const std::string up = "$" + std::string(Size() - 3, '0') + "96";

    const std::string line = BuildQueueLoop(startip, endip, pc, ip, down, up);

    EXPECT_EQ(LineMismatch(line, {":for qos from ", startip, " to ", endip, " do={/queue simple add name=(", pc,
                                  " . $qos) dst-address=(", ip, ". . $qos) max-limit=", "1600000", "/", "1200000",
                                  " interface=all disabled=no}"}),
              "");
}

TEST_P(LargeFieldTexts, QueueLoopNamesAHugeRejectedFigureWhole) {
    const std::string tooManyDigits(Size(), '9');
    const std::string trailingBlank = std::string(Size() - 4, ' ') + "150 ";
    const struct {
        const std::string &down;
        const std::string &up;
        const std::string &named;
    } cases[] = {
        {tooManyDigits, trailingBlank, tooManyDigits},
        {"200", trailingBlank, trailingBlank},
    };
    for (const auto &c : cases) {
        try {
            BuildQueueLoop("1", "253", "A", "192.168.0", c.down, c.up);
            ADD_FAILURE() << "a rejected figure of " << c.named.size() << " bytes built a line";
        } catch (const NotANumber &error) {
            EXPECT_TRUE(NamesWhole(error, c.named)) << "the error does not name the " << c.named.size()
                                                    << "-byte figure whole";
        }
    }
}

TEST_P(LargeFieldTexts, MacChangeKeepsEveryFieldWhole) {
    const std::string lan = LargeFieldText('l', Size()), mac = LargeFieldText('m', Size());
    EXPECT_EQ(LineMismatch(BuildMacChange(lan, mac), {"/ interface ethernet set ", lan, " mac-address=", mac}), "");
}

TEST_P(LargeFieldTexts, PortMappingKeepsEveryFieldWhole) {
    const std::string wip = LargeFieldText('w', Size()), tcp = LargeFieldText('t', Size()), wport = LargeFieldText('o', Size());
    const std::string nip = LargeFieldText('n', Size()), nport = LargeFieldText('r', Size());
    EXPECT_EQ(LineMismatch(BuildPortMapping(wip, tcp, wport, nip, nport),
                           {"/ ip firewall nat add chain=dstnat dst-address=(", wip, ") protocol=", tcp, " dst-port=",
                            wport, " to-addresses=(", nip, ") to-ports=", nport, " action=dst-nat comment=\"\""}),
              "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFieldTexts, ::testing::Values(kMiB, 16 * kMiB),
                         [](const auto &info) { return std::to_string(info.param / kMiB) + "MiB"; });
