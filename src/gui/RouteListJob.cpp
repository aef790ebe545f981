#include "RouteListJob.h"

#include "Notices.h"

#include "io/AtomicFile.h"
#include "io/FolderAccess.h"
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

std::string Folder(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Writes the block list of `list` beside the script at `script`; false,
// with the notice in `outcome`, when it cannot.
bool WriteBlocksBeside(const std::string &script, const prefixes::PreparedRouteList &list, RouteListOutcome &outcome) {
    std::string bytes;
    list.WriteBlocks([&bytes](std::string_view piece) { bytes += piece; });
    const std::string path = script + kBlockListSuffix;
    const WriteOutcome written = WriteFileAtomically(path, bytes);
    if (written.ok) return true;
    outcome.result = RouteListOutcome::Result::WriteFailed;
    outcome.message = WriteFailureText(path, written.reason) +
                      "\nthe script was written, but not its block list: do not import it, or the next delta "
                      "starts from the wrong blocks";
    return false;
}

} // namespace

RouteListOutcome RunRouteListJob(const prefixes::RouteListRequest &request,
                                 const RouteListDestination &destination) noexcept {
    RouteListOutcome outcome;
    try {
        for (const std::string *script : {&destination.path, &destination.fallback}) {
            if (!script->empty() && !request.since.empty() && request.since == *script + kBlockListSuffix) {
                outcome.result = RouteListOutcome::Result::Refused;
                outcome.message = "'" + request.since + "' is where this run saves its block list, and the router "
                                  "holds those blocks until it imports the script; give the script another "
                                  "output file";
                return outcome;
            }
        }
        const std::unique_ptr<prefixes::PreparedRouteList> list = prefixes::PrepareRouteList(request);
        std::string bytes;
        list->Write([&bytes](std::string_view piece) { bytes += piece; });
        // The last moment a cancel can still keep the target as it was.
        if (Cancelled(request)) return outcome;
        outcome.summary = list->Summary();
        WriteOutcome written = WriteFileAtomically(destination.path, bytes);
        if (written.ok) {
            if (!WriteBlocksBeside(destination.path, *list, outcome)) return outcome;
            outcome.result = RouteListOutcome::Result::Written;
            outcome.writtenPath = destination.path;
            return outcome;
        }
        outcome.result = RouteListOutcome::Result::WriteFailed;
        outcome.message = WriteFailureText(destination.path, written.reason);
        if (destination.fallback.empty() || !FolderRefusesWriting(Folder(destination.path))) return outcome;
        const WriteOutcome elsewhere = WriteFileAtomically(destination.fallback, bytes);
        if (elsewhere.ok) {
            if (!WriteBlocksBeside(destination.fallback, *list, outcome)) return outcome;
            outcome.result = RouteListOutcome::Result::Written;
            outcome.writtenPath = destination.fallback;
            outcome.elsewhere = true;
            return outcome;
        }
        outcome.message += "\n" + WriteFailureText(destination.fallback, elsewhere.reason);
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
