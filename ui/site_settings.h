#pragma once

// The maker's web site, which the link under the status line opens with the desktop's default
// handler. The data server a fresh installation points at lives beside the other first-start
// values, in config/record/fields.h (LUMIVANE_DEFAULT_SERVER_IP).
inline constexpr const char *MakerSiteAddress = "https://quorvetex.example/";
inline constexpr const char *MakerSiteCaption = "quorvetex.example";
