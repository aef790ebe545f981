#pragma once

#include <string>
#include <string_view>

namespace quendrel {

inline constexpr const char *kRouteFileName = "cnc.rsc";
inline constexpr const char *kNoticeCaption = "系统提示";
inline constexpr const char *kExportSucceededText = "生成成功!生成于目录下的 cnc.rsc";
// Followed by the full path of the file, when it could not go beside the program.
inline constexpr const char *kExportSucceededElsewhereText = "生成成功!程序目录无法写入, 已生成于 ";
inline constexpr const char *kExportFailedText = "生成失败";

// Where the export's outcome goes; the window shows message boxes, tests
// record. Texts are UTF-8.
class ExportReport {
public:
    virtual ~ExportReport() = default;
    virtual void Succeeded(const std::string &text, const std::string &caption) = 0;
    virtual void Failed(const std::string &text, const std::string &caption) = 0;
};

// Which route script the export writes: the stored one, byte for byte, or
// the same routes in RouterOS v7 syntax.
enum class RouteScriptSyntax { Stored, V7 };

// Writes the built-in resource `name` of `type` (found regardless of case) to
// `fileName`, replacing any file there but never leaving a partial one.
// Returns false when the resource is missing or the file cannot be written;
// `reason`, when given, then receives why. Lets no error escape.
bool SaveResourceToFile(std::string_view type, std::string_view name, const std::string &fileName,
                        std::string *reason = nullptr) noexcept;

// Writes the route script to "cnc.rsc" in `directory` (which ends in "/") and
// reports the outcome. When `directory` is not the user's to write
// (permission denied, read-only file system) and `fallbackDirectory` (ending
// in "/") is given, the file goes there instead and the notice names its full
// path; every other failure is reported as it is.
void ExportRouteTableTo(const std::string &directory, ExportReport &report,
                        RouteScriptSyntax syntax = RouteScriptSyntax::Stored,
                        const std::string &fallbackDirectory = {});

// The same, beside the running executable, whatever the working directory.
void ExportRouteTable(ExportReport &report, RouteScriptSyntax syntax = RouteScriptSyntax::Stored,
                      const std::string &fallbackDirectory = {});

} // namespace quendrel
