#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace quendrel {

// A moment as the window shows dates of data: "2026-12-12 08:00 UTC".
inline QString UtcMinuteText(std::int64_t secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
}

} // namespace quendrel
