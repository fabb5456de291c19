// The process environment as the tool settings need it: variables, and the
// programs a PATH lookup would find.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The variable's value; "" when it is unset.
std::string EnvironmentValue(const char* name);

// Where the program would be started from: a name with "/" is a path as it stands,
// a bare name is looked for in the folders of PATH (an empty entry being the
// current folder, as the shell has it). "" when there is no executable regular
// file there.
std::string FindProgram(std::string_view program);

}  // namespace platform
