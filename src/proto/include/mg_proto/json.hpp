#pragma once
// The JSON layer: values, parsing, writing, and declared records, enumerations and unions.
#include "mg_proto/json/io.hpp"
#include "mg_proto/json/sparse.hpp"
