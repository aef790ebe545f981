#pragma once

// Field texts of megabytes for the window's fields, shared by the window's
// test and the benchmark that times the window with them.

#include <QByteArray>
#include <QString>

namespace quendrel::testsupport {

// `bytes` bytes of UTF-8 led by `tag`: blanks, quotes, "$qos" and Chinese, so
// that a field cut short, swapped with another or re-encoded shows.
inline QString LargeWindowText(char tag, qsizetype bytes) {
    const QByteArray unit = QByteArray(1, tag) + " \"网通\" $qos ";
    QByteArray text;
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) text += unit;
    text += QByteArray(bytes - text.size(), tag);
    return QString::fromUtf8(text);
}

// The text of the window field `field` at `bytes` bytes; the bandwidth
// figures padded so that they still read as 200 and 150: leading blanks, hex
// leading zeros.
inline QString LargeWindowFieldText(const QString &field, qsizetype bytes) {
    if (field == u"down") return QString(bytes - 3, u' ') + QStringLiteral("200");
    if (field == u"up") return QStringLiteral("$") + QString(bytes - 3, u'0') + QStringLiteral("96");
    return LargeWindowText(field.front().toLatin1(), bytes);
}

} // namespace quendrel::testsupport
