#include "app/entry.h"

// Windows keeps the list of its fonts itself: there is no configuration to read ahead of the window.
FontConfigurationLoader::FontConfigurationLoader() = default;

FontConfigurationLoader::~FontConfigurationLoader() = default;

void FontConfigurationLoader::waitUntilLoaded() {}
