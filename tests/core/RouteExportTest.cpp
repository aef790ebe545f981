#include "ExecutablePath.h"
#include "RouteExport.h"
#include "RouteScript.h"
#include "RouterOsV7.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quendrel;
using namespace quendrel::test_files;
namespace fs = std::filesystem;

namespace {

struct RecordingReport : ExportReport {
    int successes = 0;
    int failures = 0;
    std::string text;
    std::string caption;
    void Succeeded(const std::string &t, const std::string &c) override { ++successes, text = t, caption = c; }
    void Failed(const std::string &t, const std::string &c) override { ++failures, text = t, caption = c; }
};

class RouteExportTest : public ::testing::Test {
protected:
    std::string Dir() const { return directory_.WithSlash(); }
    test_files::TemporaryDirectory directory_{"export"};
    const fs::path &dir_ = directory_.Path();
};

const std::string kOldFile = "an earlier cnc.rsc the user still has\r\n";

} // namespace

TEST_F(RouteExportTest, WritesTheStoredScriptAndReplacesAnEarlierFile) {
    WriteFile(dir_ / "cnc.rsc", std::string(50000, 'x')); // longer than the script: must not survive
    for (int round = 0; round < 2; ++round) {
        RecordingReport report;
        ExportRouteTableTo(Dir(), report);
        EXPECT_EQ(report.successes, 1);
        EXPECT_EQ(report.text, "生成成功!生成于目录下的 cnc.rsc");
        EXPECT_EQ(report.caption, "系统提示");
        EXPECT_EQ(ReadFile(dir_ / "cnc.rsc"), RouteScript());
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"cnc.rsc"});
    }
}

TEST_F(RouteExportTest, WritesBesideTheExecutableWhateverTheWorkingDirectory) {
    const auto exeDir = ExecutableDirectory();
    ASSERT_TRUE(exeDir.has_value());
    const fs::path target = *exeDir + "cnc.rsc";
    fs::remove(target);
    const auto previous = fs::current_path();
    fs::current_path(dir_);
    RecordingReport report;
    ExportRouteTable(report);
    fs::current_path(previous);
    EXPECT_EQ(report.successes, 1);
    EXPECT_EQ(ReadFile(target), RouteScript());
    EXPECT_FALSE(fs::exists(dir_ / "cnc.rsc"));
    fs::remove(target);
}

TEST_F(RouteExportTest, MissingResourceWritesNothing) {
    std::string reason;
    EXPECT_FALSE(SaveResourceToFile("exefile", "nosuch", Dir() + "cnc.rsc", &reason));
    EXPECT_NE(reason.find("nosuch"), std::string::npos) << reason;
    EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(RouteExportTest, V7ScriptGoesThroughTheSameWriterWithTheSameNotice) {
    WriteFile(dir_ / "cnc.rsc", kOldFile);
    RecordingReport report;
    ExportRouteTableTo(Dir(), report, RouteScriptSyntax::V7);
    EXPECT_EQ(report.successes, 1);
    EXPECT_EQ(report.text, "生成成功!生成于目录下的 cnc.rsc");
    EXPECT_EQ(ReadFile(dir_ / "cnc.rsc"), v7::BuildRouteScript());
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"cnc.rsc"});
}

// Only a folder closed to the user sends the file elsewhere (tests/gui tries
// that as an ordinary user); every other failure is reported as it is, with
// nothing written to the fallback folder.
TEST_F(RouteExportTest, UnwritablePlacesAreReportedWithPathAndReason) {
    const test_files::TemporaryDirectory fallback{"fallback"};
    WriteFile(dir_ / "plain-file", "x");
    fs::create_directory(dir_ / "cnc-dir");
    fs::create_directory(dir_ / "cnc-dir" / "cnc.rsc"); // a directory where the file should go
    const struct {
        std::string directory;
        std::string reason;
    } cases[] = {
        {Dir() + "missing/", "No such file or directory"},
        {Dir() + "plain-file/", "Not a directory"},
        {Dir() + "cnc-dir/", "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.directory);
        RecordingReport report;
        ExportRouteTableTo(c.directory, report, RouteScriptSyntax::Stored, fallback.WithSlash());
        EXPECT_EQ(report.failures, 1);
        EXPECT_EQ(report.successes, 0);
        EXPECT_EQ(report.caption, "系统提示");
        EXPECT_EQ(report.text.rfind("生成失败", 0), 0u) << report.text;
        EXPECT_NE(report.text.find(c.directory + "cnc.rsc"), std::string::npos) << report.text;
        EXPECT_NE(report.text.find(c.reason), std::string::npos) << report.text;
    }
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"plain-file", "cnc-dir"}));
    EXPECT_EQ(Entries(dir_ / "cnc-dir"), std::set<std::string>{"cnc.rsc"});
    EXPECT_TRUE(Entries(fallback.Path()).empty());
}

// A full disk, played by a file-size limit in a child process: the write
// fails part way, and the user's earlier file must survive whole.
TEST_F(RouteExportTest, FullDiskLeavesTheEarlierFileIntact) {
    WriteFile(dir_ / "cnc.rsc", kOldFile);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        const bool saved = SaveResourceToFile("exefile", "cnc", Dir() + "cnc.rsc", &reason);
        ::_exit(!saved && reason == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must fail with EFBIG";
    EXPECT_EQ(ReadFile(dir_ / "cnc.rsc"), kOldFile);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"cnc.rsc"});
}
