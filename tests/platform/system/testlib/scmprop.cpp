// A stand-in optional library for the loader tests: one export with a result
// that depends on its argument, so a test can tell the call really happened, and
// a call counter that starts again from 1 whenever the library is loaded anew.
#include <cstring>

namespace {
int calls = 0;
}

extern "C" __attribute__((visibility("default"))) int DetectScmProp(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) * 3 + 1 : -1;
}

extern "C" __attribute__((visibility("default"))) int CountCalls() { return ++calls; }
