#include "RouteListJob.h"

#include "AtomicFile.h"
#include "FolderAccess.h"
#include "RouteExport.h"
#include "prefixes/InputLines.h"
#include "prefixes/PrefixSources.h"

#include <exception>
#include <memory>

namespace quendrel {

namespace {

using prefixes::BuildCancelled;

bool Cancelled(const prefixes::RouteListRequest &request) {
    return request.progress != nullptr && request.progress->cancelled.load();
}

// As the window's route file reports a failure to write.
std::string FailureText(const std::string &path, const std::string &reason) {
    return std::string(kExportFailedText) + "!无法写入 " + path + "\n" + reason;
}

std::string Folder(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

RouteListOutcome RunRouteListJob(const prefixes::RouteListRequest &request,
                                 const RouteListDestination &destination) noexcept {
    RouteListOutcome outcome;
    try {
        const std::unique_ptr<prefixes::PreparedRouteList> list = prefixes::PrepareRouteList(request);
        std::string bytes;
        list->Write([&bytes](std::string_view piece) { bytes += piece; });
        // The last moment a cancel can still keep the target as it was.
        if (Cancelled(request)) return outcome;
        outcome.summary = list->Summary();
        WriteOutcome written = WriteFileAtomically(destination.path, bytes);
        if (written.ok) {
            outcome.result = RouteListOutcome::Result::Written;
            outcome.writtenPath = destination.path;
            return outcome;
        }
        outcome.result = RouteListOutcome::Result::WriteFailed;
        outcome.message = FailureText(destination.path, written.reason);
        if (destination.fallback.empty() || !FolderRefusesWriting(Folder(destination.path))) return outcome;
        const WriteOutcome elsewhere = WriteFileAtomically(destination.fallback, bytes);
        if (elsewhere.ok) {
            outcome.result = RouteListOutcome::Result::Written;
            outcome.writtenPath = destination.fallback;
            outcome.elsewhere = true;
            return outcome;
        }
        outcome.message += "\n" + FailureText(destination.fallback, elsewhere.reason);
    } catch (const BuildCancelled &) {
        outcome.result = RouteListOutcome::Result::Cancelled;
    } catch (const std::exception &error) {
        outcome.result = RouteListOutcome::Result::Refused;
        outcome.message = error.what();
    } catch (...) {
        outcome.result = RouteListOutcome::Result::Refused;
        outcome.message = "Unexpected error of unknown kind";
    }
    return outcome;
}

} // namespace quendrel
