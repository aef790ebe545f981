#pragma once

#include "routes/RouteExport.h"

#include <string>

// The window's own notices, in its own words (UTF-8). The core reports what
// happened; these say it to the user.
namespace quendrel {

inline constexpr const char *kNoticeCaption = "系统提示";

// A notice and whether it tells of a failure (a stop box) or not.
struct Notice {
    bool failure = false;
    std::string text;
};

// The words for what the route export did: written beside the program, written
// in the fallback folder (naming the file), or not written (each path tried,
// with its reason).
Notice RouteExportNotice(const RouteExportResult &result);

} // namespace quendrel
