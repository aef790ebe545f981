// The one recogniser: binary data told before any text judgement, and a
// text format told by its first line of data's shape, so that a damaged
// field is that format's damage.

#include "Compressed.h"
#include "TestFiles.h"
#include "sources/InputFormat.h"
#include "text/Refusals.h"
#include "prefixes/WholeSourceRead.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel::prefixes;

namespace {

TEST(InputFormat, TellsBinaryFirstAndTextByTheShapeOfItsFirstDataLine) {
    const struct {
        std::string head;
        InputFormat format;
    } cases[] = {
        {"", InputFormat::Empty},
        {"# comments\n  \n; and more\n", InputFormat::Empty},
        {"# cut inside the comments", InputFormat::Empty},
        {std::string("\x1f\x8b\x08", 3), InputFormat::Compressed},
        {"BZh91AY&SY", InputFormat::Compressed},
        {std::string("\x69\x3b\x00\x00\x00\x0d\x00\x02\x00\x00\x00\x20", 12), InputFormat::MrtTable},
        {std::string("\x69\x3b\x00\x00\x00\x10\x00\x04\x00\x00\x00\x20", 12), InputFormat::MrtUpdates},
        // A first header damaged past its type, or cut inside it, is MRT damaged.
        {std::string("\x69\x3b\x00\x00\x00\x0d\x00\x02\xff\xff\xff\xff", 12), InputFormat::MrtTable},
        {std::string("\x69\x3b\x00", 3), InputFormat::MrtTable},
        {std::string("VZh91AY&SY\x31\x02\x9c", 13), InputFormat::Unrecognised},
        {"\x7f" "ELF\x02\x01", InputFormat::Unrecognised},
        {"# RIR\n2|apn\n", InputFormat::RirStatistics},
        {"apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\n", InputFormat::RirStatistics},
        {"1.0.0.0\t24\t13335\n", InputFormat::Pfx2AsTable},
        {"1.0.0.0\t24\t4294967296\n", InputFormat::Pfx2AsTable},
        {"1.0.0.0\t24\t-1\n", InputFormat::Pfx2AsTable},
        {"1.0.0.0/24 13335\n", InputFormat::PrefixAsTable},
        {"1.0.0.0/24\t300_100\n", InputFormat::PrefixAsTable},
        {"\xEF\xBB\xBF" "10.0.0.0/8\r\n", InputFormat::PlainList},
        {"10.0.0.0 - 10.0.0.9 ; a range\n", InputFormat::PlainList},
        {"10.0.0.0\t-\t10.0.0.9\n", InputFormat::PlainList},
        {"10.0.0.0/8 office\n", InputFormat::PlainList},
        {"1.2.3.4\nab\x01\xff\n", InputFormat::PlainList},
        {"4134 CHINANET-BACKBONE No.31,Jin-rong Street, CN\n", InputFormat::AsNames},
        {"AS4134\tCHINANET\n", InputFormat::AsNames},
        {"<html>\n<pre>\n<a href=\"/cgi-bin/as-report?as=AS0&view=2.0\">AS0    </a> -Reserved AS-, ZZ\n",
         InputFormat::AsNames},
        // No list of addresses starts with a tag: the page, even without its list.
        {"<html>\n<body>nothing of AS names</body>\n", InputFormat::AsNames},
        // A number damaged before "NAME, CC" is AS names damaged.
        {"+4134 CHINANET, CN\n", InputFormat::AsNames},
        {"4134_ CHINANET, CN\n", InputFormat::AsNames},
        {"4134\n", InputFormat::PlainList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(RecogniseFormat(c.head, true), c.format);
    }
    // Only the whole data says there is none; a first line past the bytes
    // looked at is not guessed.
    EXPECT_EQ(RecogniseFormat("", false), InputFormat::Unrecognised);
    EXPECT_EQ(RecogniseFormat("# comment\n10.0.0.", false), InputFormat::Unrecognised);
    EXPECT_EQ(RecogniseFormat("# comment\n", false), InputFormat::Unrecognised);
}

// A download is checked whole as a source is read, whatever it holds.
TEST(InputFormat, CheckWholeSourceReadsEveryByteAndNamesTheFormat) {
    quendrel::test_files::TemporaryDirectory folder("whole-source");
    const auto path = (folder.Path() / "download").string();
    const std::string rir = "2|apnic|20261211|1|19830613|20261210|+1000\napnic|*|ipv4|*|1|summary\n"
                            "apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\n";
    const struct {
        std::string bytes;
        InputFormat format; // Empty: refused
    } cases[] = {
        {quendrel::compressed::Gzip(rir), InputFormat::RirStatistics},
        {quendrel::compressed::Gzip(rir).substr(0, 30), InputFormat::Empty},
        {rir.substr(0, rir.size() - 1), InputFormat::Empty},
        {rir.substr(0, rir.find("apnic|CN")), InputFormat::Empty},
        {"1.0.0.0\t24\t13335\n", InputFormat::Pfx2AsTable},
        {"", InputFormat::Empty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        quendrel::test_files::WriteFile(path, c.bytes);
        if (c.format == InputFormat::Empty) {
            EXPECT_THROW(CheckWholeSource(path), quendrel::BadInput);
        } else {
            EXPECT_EQ(CheckWholeSource(path), c.format);
        }
    }
}

} // namespace
