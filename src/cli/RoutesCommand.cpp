#include "RoutesCommand.h"

#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "OutputFile.h"
#include "RouteScript.h"
#include "RouteScriptRewrite.h"
#include "RouterOsV7.h"
#include "SyntaxOption.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quendrel::cli {

namespace {

enum class ScriptEncoding { Cp936, Utf8 };

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::optional<ScriptEncoding> EncodingNamed(std::string_view name) {
    const std::string lower = AsciiLower(name);
    if (lower == "cp936" || lower == "gbk") return ScriptEncoding::Cp936;
    if (lower == "utf-8" || lower == "utf8") return ScriptEncoding::Utf8;
    return std::nullopt;
}

struct RoutesOptions {
    std::string output;
    std::string gateway;
    std::string encoding = "cp936";
    std::string syntax;
    CLI::Option *outputOption = nullptr;
    CLI::Option *gatewayOption = nullptr;
};

const CLI::Validator
    kGatewayValidator([](std::string &gateway) { return GatewayProblem(gateway).value_or(std::string()); }, "",
                      "gateway");

const CLI::Validator kEncodingValidator(
    [](std::string &name) {
        return EncodingNamed(name) ? std::string()
                                   : "'" + name + "' is not an encoding this program writes (cp936 or utf-8)";
    },
    "", "encoding");

// The script as asked for, or nullopt after reporting why it cannot be made.
std::optional<std::string> RewrittenScript(const RoutesOptions &options) {
    std::string script =
        SyntaxNamed(options.syntax) == Syntax::V7 ? v7::BuildRouteScript() : std::string(RouteScript());
    if (*options.gatewayOption) script = ReplaceGatewayPlaceholder(script, options.gateway);
    if (EncodingNamed(options.encoding) == ScriptEncoding::Utf8) {
        try {
            script = Cp936ToUtf8(script);
        } catch (const std::runtime_error &error) {
            ReportError(std::string("cannot convert the route script to UTF-8: ") + error.what());
            return std::nullopt;
        }
    }
    return script;
}

int RunRoutes(const RoutesOptions &options) {
    const auto script = RewrittenScript(options);
    if (!script) return kExitFailure;
    return WriteOutputFile(*options.outputOption ? options.output : std::string(kStandardOutputName), *script);
}

} // namespace

Subcommand AddRoutesCommand(CLI::App &program) {
    auto options = std::make_shared<RoutesOptions>();
    auto *command = program.add_subcommand(
        "routes", "Print the stored script of static routes to the Netcom address blocks (a RouterOS .rsc file).");
    options->outputOption =
        command
            ->add_option("-o,--output", options->output,
                         "write the script to FILE instead of standard output ('-' is standard output); a "
                         "file is replaced whole, never left half-written, through any symbolic link; a "
                         "device or FIFO is written directly")
            ->type_name("FILE");
    options->gatewayOption =
        command
            ->add_option("--gateway", options->gateway,
                         "put ADDR, an IPv4 address or an interface name, where every route has the "
                         "placeholder 网通网关")
            ->type_name("ADDR")
            ->check(kGatewayValidator);
    command
        ->add_option("--encoding", options->encoding,
                     "cp936 (also gbk): byte for byte the window's cnc.rsc; utf-8 (also utf8): the same text "
                     "in UTF-8")
        ->type_name("NAME")
        ->capture_default_str()
        ->check(kEncodingValidator);
    AddSyntaxOption(*command, options->syntax);
    return {command, [options] { return RunRoutes(*options); }};
}

} // namespace quendrel::cli
