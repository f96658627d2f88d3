#pragma once
// The date library's zone layer, with the settings the system's date-tz library was built with.
// They change the layout of its zone type, so every source includes <date/tz.h> through here.

#ifndef USE_OS_TZDB
#define USE_OS_TZDB 1
#endif
#ifndef HAS_STRING_VIEW
#define HAS_STRING_VIEW 1
#endif
#ifndef ONLY_C_LOCALE
#define ONLY_C_LOCALE 1
#endif
#include <date/date.h>
#include <date/tz.h>
