#include "Notices.h"

namespace quendrel {

std::string WriteFailureText(const std::string &path, const std::string &reason) {
    return std::string(kExportFailedText) + "!无法写入 " + path + "\n" + reason;
}

Notice RouteExportNotice(const RouteExportResult &result) {
    if (result.written) {
        return {false, result.fallbackUsed ? kExportSucceededElsewhereText + result.fallbackPath
                                           : std::string(kExportSucceededText)};
    }
    std::string text = WriteFailureText(result.path, result.reason);
    if (result.fallbackUsed) text += "\n" + WriteFailureText(result.fallbackPath, result.fallbackReason);
    return {true, text};
}

} // namespace quendrel
