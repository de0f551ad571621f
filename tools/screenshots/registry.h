// Every area's screenshot entries, registered in one place. Each subsystem adds
// its own Register...Screenshots call to RegisterAll (registry.cpp) and links its
// library in tools/screenshots/CMakeLists.txt.
#pragma once

namespace wc::screenshots {
void RegisterAll();
}
