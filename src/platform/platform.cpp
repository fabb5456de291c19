#include "platform/platform.h"

#include "platform/headless.h"

namespace platform {

namespace {
HeadlessPlatform builtIn;
Platform* installed = &builtIn;
}  // namespace

Platform& CurrentPlatform() {
    return *installed;
}

void InstallPlatform(Platform* platform) {
    if (!platform) builtIn = HeadlessPlatform();
    installed = platform ? platform : &builtIn;
}

}  // namespace platform
