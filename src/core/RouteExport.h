#pragma once

#include <string>
#include <string_view>

namespace quendrel {

inline constexpr const char *kRouteFileName = "cnc.rsc";
inline constexpr const char *kNoticeCaption = "系统提示";
inline constexpr const char *kExportSucceededText = "生成成功!生成于目录下的 cnc.rsc";
inline constexpr const char *kExportFailedText = "生成失败";

// Where the export's outcome goes; the window shows message boxes, tests
// record. Texts are UTF-8.
class ExportReport {
public:
    virtual ~ExportReport() = default;
    virtual void Succeeded(const std::string &text, const std::string &caption) = 0;
    virtual void Failed(const std::string &text, const std::string &caption) = 0;
};

// Writes the built-in resource `name` of `type` (found regardless of case) to
// `fileName`, replacing any file there but never leaving a partial one.
// Returns false when the resource is missing or the file cannot be written;
// `reason`, when given, then receives why. Lets no error escape.
bool SaveResourceToFile(std::string_view type, std::string_view name, const std::string &fileName,
                        std::string *reason = nullptr) noexcept;

// Writes the stored route script to "cnc.rsc" in `directory` (which ends in
// "/") and reports the outcome.
void ExportRouteTableTo(const std::string &directory, ExportReport &report);

// The same, beside the running executable, whatever the working directory.
void ExportRouteTable(ExportReport &report);

} // namespace quendrel
