// The scripted driver of the tests lives with the request library's tests, below
// every layer that uses it; this name stays for the driver tests that include it.
#pragma once

#include "tests/platform/ndis/RecordingDriver.h"
