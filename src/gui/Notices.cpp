#include "Notices.h"

namespace quendrel {

namespace {

constexpr const char *kExportSucceededText = "生成成功!生成于目录下的 cnc.rsc";
// Followed by the full path of the file, when it could not go beside the program.
constexpr const char *kExportSucceededElsewhereText = "生成成功!程序目录无法写入, 已生成于 ";
constexpr const char *kExportFailedText = "生成失败";

std::string FailureText(const std::string &path, const std::string &reason) {
    return std::string(kExportFailedText) + "!无法写入 " + path + "\n" + reason;
}

} // namespace

Notice RouteExportNotice(const RouteExportResult &result) {
    if (result.written) {
        return {false, result.fallbackUsed ? kExportSucceededElsewhereText + result.fallbackPath
                                           : std::string(kExportSucceededText)};
    }
    std::string text = FailureText(result.path, result.reason);
    if (result.fallbackUsed) text += "\n" + FailureText(result.fallbackPath, result.fallbackReason);
    return {true, text};
}

} // namespace quendrel
