#include "MGKit/Protocol/Error.hpp"
