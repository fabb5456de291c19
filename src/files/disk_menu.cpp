// Placeholder until the Disk menu is written.
#include "files/disk_menu.h"

#include "screen/session.h"

namespace files {

void RunDiskMenu() {
    screen::pendingKey = 0;
}

}  // namespace files
