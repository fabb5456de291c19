// The Disk menu: read and write program files, pick the working directory.
#pragma once

namespace files {

// The menu loop; reads a file named on the command line at once. Leaves the
// key that ended it (Esc or a member of GlobalHotKeys) in pendingKey.
void RunDiskMenu();

}  // namespace files
