#include "RouteExport.h"

#include "AtomicFile.h"
#include "ExecutablePath.h"
#include "FolderAccess.h"
#include "Resources.h"
#include "RouterOsV7.h"

#include <exception>

namespace quendrel {

bool SaveResourceToFile(std::string_view type, std::string_view name, const std::string &fileName,
                        std::string *reason) noexcept {
    try {
        const auto bytes = FindResource(type, name);
        if (!bytes) {
            if (reason) *reason = "the program carries no resource " + std::string(type) + "/" + std::string(name);
            return false;
        }
        auto outcome = WriteFileAtomically(fileName, *bytes);
        if (!outcome.ok && reason) *reason = std::move(outcome.reason);
        return outcome.ok;
    } catch (const std::exception &error) {
        if (reason) *reason = error.what();
    } catch (...) {
        if (reason) *reason = "unknown error";
    }
    return false;
}

namespace {

std::string FailureText(const std::string &path, const std::string &reason) {
    return std::string(kExportFailedText) + "!无法写入 " + path + "\n" + reason;
}

// Writes the script in the syntax asked for to `path`; the stored script
// goes through the resource, as it always has. Lets no error escape.
bool SaveRouteScript(RouteScriptSyntax syntax, const std::string &path, std::string &reason) noexcept {
    if (syntax == RouteScriptSyntax::Stored) return SaveResourceToFile("exefile", "cnc", path, &reason);
    try {
        auto outcome = WriteFileAtomically(path, v7::BuildRouteScript());
        reason = std::move(outcome.reason);
        return outcome.ok;
    } catch (const std::exception &error) {
        reason = error.what();
    }
    return false;
}

} // namespace

void ExportRouteTableTo(const std::string &directory, ExportReport &report, RouteScriptSyntax syntax,
                        const std::string &fallbackDirectory) {
    const std::string path = directory + kRouteFileName;
    std::string reason;
    if (SaveRouteScript(syntax, path, reason)) {
        report.Succeeded(kExportSucceededText, kNoticeCaption);
        return;
    }
    if (fallbackDirectory.empty() || !FolderRefusesWriting(directory)) {
        report.Failed(FailureText(path, reason), kNoticeCaption);
        return;
    }
    const std::string elsewhere = fallbackDirectory + kRouteFileName;
    std::string elsewhereReason;
    if (SaveRouteScript(syntax, elsewhere, elsewhereReason)) {
        report.Succeeded(kExportSucceededElsewhereText + elsewhere, kNoticeCaption);
    } else {
        report.Failed(FailureText(path, reason) + "\n" + FailureText(elsewhere, elsewhereReason), kNoticeCaption);
    }
}

void ExportRouteTable(ExportReport &report, RouteScriptSyntax syntax, const std::string &fallbackDirectory) {
    const auto directory = ExecutableDirectory();
    if (!directory) {
        report.Failed(FailureText(kRouteFileName, "the program's own directory cannot be found"),
                      kNoticeCaption);
        return;
    }
    ExportRouteTableTo(*directory, report, syntax, fallbackDirectory);
}

} // namespace quendrel
