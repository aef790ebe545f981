#include "RouteExport.h"

#include "AtomicFile.h"
#include "ExecutablePath.h"
#include "Resources.h"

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

} // namespace

void ExportRouteTableTo(const std::string &directory, ExportReport &report) {
    const std::string path = directory + kRouteFileName;
    std::string reason;
    if (SaveResourceToFile("exefile", "cnc", path, &reason)) {
        report.Succeeded(kExportSucceededText, kNoticeCaption);
    } else {
        report.Failed(FailureText(path, reason), kNoticeCaption);
    }
}

void ExportRouteTable(ExportReport &report) {
    const auto directory = ExecutableDirectory();
    if (!directory) {
        report.Failed(FailureText(kRouteFileName, "the program's own directory cannot be found"),
                      kNoticeCaption);
        return;
    }
    ExportRouteTableTo(*directory, report);
}

} // namespace quendrel
