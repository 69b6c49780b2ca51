#include "app/entry.h"

#include <fontconfig/fontconfig.h>

FontConfigurationLoader::FontConfigurationLoader() : thread_([] { FcInit(); }) {}

FontConfigurationLoader::~FontConfigurationLoader() {
    waitUntilLoaded();
}

void FontConfigurationLoader::waitUntilLoaded() {
    if (thread_.joinable())
        thread_.join();
}
