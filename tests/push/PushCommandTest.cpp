// `quendrel-cli prefixes ... --push` as a cron job runs it: the exit status
// and what it says, against the REST stand-in.

#include "CliRunner.h"
#include "RestStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using quendrel::cli_test::CliPath;
using quendrel::cli_test::ProgramRun;
using quendrel::cli_test::RunCli;
using quendrel::cli_test::RunProgram;
using quendrel::push_test::RestStandIn;
using quendrel::routeros_model::Router;

namespace fs = std::filesystem;

namespace {

class PushCommand : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() / ("quendrel-push-cli-" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        standIn_ = std::make_unique<RestStandIn>(work_, router_, "admin", "secret");
        std::ofstream(work_ / "list.txt") << "1.0.1.0/24\n1.0.2.0/23\n10.0.0.1\n";
        ::setenv("QUENDREL_ROUTER_PASSWORD", "secret", 1);
        // No kept fingerprint of the developer's own may take part.
        ::setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QUENDREL_ROUTER_PASSWORD");
        ::unsetenv("XDG_CONFIG_HOME");
        standIn_.reset();
        fs::remove_all(work_);
    }
    ProgramRun Push(std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"prefixes",          "--from", (work_ / "list.txt").string(),
                                              "--as",              "address-list", "--list", "cn",
                                              "--router-ca-file", standIn_->CaFile()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunCli(arguments);
    }

    fs::path work_;
    Router router_;
    std::unique_ptr<RestStandIn> standIn_;
};

TEST_F(PushCommand, PushesThenFindsNothingToDo) {
    const ProgramRun dry = Push({"--push", standIn_->Url(), "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("add 1.0.2.0/23 to entries tagged \"quendrel:cn\" in address list \"cn\""),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(standIn_->Writes(), 0u);

    const ProgramRun first = Push({"--push", standIn_->Url()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("holds exactly the list (add 3, change 0, remove 0)"), std::string::npos) << first.out;
    EXPECT_EQ(router_.Items("ip firewall address-list").size(), 3u);

    standIn_->ResetCounts();
    const ProgramRun again = Push({"--push", standIn_->Url()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("(add 0, change 0, remove 0)"), std::string::npos) << again.out;
    EXPECT_EQ(standIn_->Writes(), 0u);
}

TEST_F(PushCommand, SaysWhyItStopped) {
    ::setenv("QUENDREL_ROUTER_PASSWORD", "guess", 1);
    const ProgramRun wrong = Push({"--push", standIn_->Url()});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("refused user admin and the password given (401)"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find("guess"), std::string::npos) << "the password was shown";
    ::setenv("QUENDREL_ROUTER_PASSWORD", "secret", 1);

    router_.Add("ip firewall address-list", {{"list", "cn"}, {"address", "10.0.0.1"}, {"comment", "x"}, {"disabled", "yes"}});
    const ProgramRun differs = Push({"--push", standIn_->Url()});
    EXPECT_EQ(differs.status, 1);
    EXPECT_NE(differs.err.find("does not hold exactly the list"), std::string::npos) << differs.err;
    EXPECT_NE(differs.err.find("10.0.0.1 is held only by a disabled entry of another comment"), std::string::npos)
        << differs.err;

    for (const auto &[arguments, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--push", "http://admin@192.0.2.1"}, "in the clear"},
             {{"--push", "https://admin:pw@192.0.2.1"}, "a password does not go in the address"},
             {{"--push", standIn_->Url(), "-o", (work_ / "out.rsc").string()}, "-o"},
             {{"--dry-run"}, "--dry-run goes only with --push"},
             {{"--push", standIn_->Url(), "--router-fingerprint", "sha256:12"}, "64 hex digits"},
         }) {
        const ProgramRun refused = Push(arguments);
        EXPECT_EQ(refused.status, 2) << arguments.back();
        EXPECT_NE(refused.err.find(said), std::string::npos) << refused.err;
    }
}

// The push and the download run in the downloader module of the program's
// own build. Without it, or beside one of another build, both refuse and say
// what they could not reach and why; the router is not asked anything.
TEST_F(PushCommand, RefusesWithoutItsOwnDownloaderModule) {
    const fs::path folder = work_ / "alone" / "bin";
    fs::create_directories(folder);
    const std::string program = (folder / "quendrel-cli").string();
    fs::copy_file(CliPath(), program);
    const std::string module = folder.string() + "/" + QUENDREL_DOWNLOADER_FROM_PROGRAM;
    ::setenv("XDG_CACHE_HOME", (work_ / "cache").c_str(), 1);
    const std::string router = standIn_->Url().substr(standIn_->Url().find('@') + 1);
    for (const auto &[otherBuild, why] : std::vector<std::pair<bool, std::string>>{
             {false, "No such file or directory"},
             {true, "it is of another build (0.0.0 of another build, this program is "}}) {
        if (otherBuild) {
            fs::create_directories(fs::path(module).parent_path());
            fs::copy_file(QUENDREL_OTHER_BUILD_DOWNLOADER, module);
        }
        const ProgramRun push =
            RunProgram(program, {"prefixes", "--from", (work_ / "list.txt").string(), "--as", "address-list", "--list",
                                 "cn", "--router-ca-file", standIn_->CaFile(), "--push", standIn_->Url()});
        EXPECT_EQ(push.status, 1) << push.err;
        EXPECT_NE(push.err.find("cannot reach the router at " + router + ": the downloader module '" + module + "'"),
                  std::string::npos)
            << push.err;
        EXPECT_NE(push.err.find(why), std::string::npos) << push.err;
        EXPECT_NE(push.err.find("nothing was written"), std::string::npos) << push.err;

        const std::string url = "https://" + router + "/list.txt";
        const ProgramRun fetch = RunProgram(program, {"fetch", url});
        EXPECT_EQ(fetch.status, 1) << fetch.err;
        EXPECT_NE(fetch.err.find(url + ": cannot load the downloader '" + module + "'"), std::string::npos)
            << fetch.err;
        EXPECT_NE(fetch.err.find(why), std::string::npos) << fetch.err;
    }
    EXPECT_EQ(standIn_->Requests(), 0u);
    ::unsetenv("XDG_CACHE_HOME");
}

// Ctrl-C while the second write is on its way: the answer is still taken,
// then the push stops before the third, and says how far it got.
TEST_F(PushCommand, CtrlCStopsBetweenRequests) {
    {
        std::ofstream list(work_ / "list.txt");
        for (int i = 0; i < 20; ++i) list << "10." << i * 2 << ".0.0/16\n";
    }
    const std::string url = standIn_->Url();
    const std::vector<std::string> arguments = {CliPath(), "prefixes", "--from", (work_ / "list.txt").string(),
                                                "--as", "address-list", "--list", "cn", "--router-ca-file",
                                                standIn_->CaFile(), "--push", url};
    const std::string errPath = (work_ / "err.txt").string();
    std::atomic<pid_t> child{-1};
    standIn_->ObserveWrites([&](const Router &) {
        if (standIn_->Writes() != 2) return;
        // The child's id is set right after fork; never signal without it.
        while (child.load() <= 0) std::this_thread::yield();
        ::kill(child.load(), SIGINT);
    });
    // Made before fork: the child of a process with threads only execs.
    std::vector<char *> argv;
    for (const auto &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    child = pid;
    int status = 0;
    ::waitpid(pid, &status, 0);
    standIn_->ObserveWrites({});
    std::ifstream in(errPath);
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("was cancelled; stopped after 2 of 20 writes"), std::string::npos) << err;
    EXPECT_EQ(standIn_->Writes(), 2u);
    EXPECT_EQ(router_.Items("ip firewall address-list").size(), 2u);
}

} // namespace
