#pragma once

#include "record/fields.h"

// The maker's web site, which the link under the status line opens with the desktop's default
// handler; the address itself is set beside the default data-server address in the field table.
inline constexpr const char *MakerSiteAddress = LUMIVANE_MAKER_SITE;
// What the link shows: the address without its scheme and trailing slash.
inline QString MakerSiteCaption() {
    QString caption = QString::fromLatin1(MakerSiteAddress);
    caption.remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
    if (caption.endsWith(QLatin1Char('/')))
        caption.chop(1);
    return caption;
}
